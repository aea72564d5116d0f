#pragma once
// Order keys of a text column made while its rows are read in blocks (a
// record set reading a large table in the background): each block's keys
// are made and sorted as it comes, on a thread of this object's own, and
// merged with those of the blocks before. The keys of a million titles are
// then ready a few tens of milliseconds after the last row has come, where
// making them all at the end (TTextKeys::Build) takes a few hundred, which
// a user who clicks the header at once would wait for.
//
// It takes on a column of nearly distinct texts (titles), whose keys take
// longest. It stops working on blocks, and Finish makes the keys as
// TTextKeys::Build does, for a column whose first rows repeat (genres:
// Build looks those up quickly), and where a block holds what the way it
// began cannot key: a text outside ASCII after texts that took keys of
// ASCII, a text whose key holds a zero byte, a value held in another form.
// Either way the keys are those TTextKeys::Build makes of the whole column.
//
// Memory while reading: every row's key and row number in key order, some
// 25 bytes per row for a short title, twice that while a block is merged.
//
// Threads: Add is called from one thread, Finish once after the last Add
// (from any thread, where the last Add happened before it). The work runs on
// the object's own thread, which the destructor stops and waits for.
#include "uTextKeys.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TReadingKeys {
public:
    // Rows in key order, equal keys by row: their keys one after another,
    // each ended by a zero byte (a key holds none), and per row a word, the
    // row with its top bit set where its key equals the one before. Merging
    // two runs reads both in turn, never a key elsewhere in memory.
    struct Run {
        std::string keys;
        std::vector<quint32> words;
    };

    TReadingKeys();
    ~TReadingKeys();
    TReadingKeys(const TReadingKeys&) = delete;
    TReadingKeys& operator=(const TReadingKeys&) = delete;

    // Adds a block's rows after those added before. block reads buffers that
    // keep holds; they must not change until this object is done with them
    // (Finish has returned, or the object is gone).
    void Add(const TTextSource& block, std::shared_ptr<const void> keep);

    // The keys of whole, whose rows are those added, in the order added, with
    // the same texts (else they are made as TTextKeys::Build makes them). Waits
    // for the blocks still being worked on; throws TTextKeys::Unwanted when
    // unwanted (may be null) is set.
    std::unique_ptr<TTextKeys> Finish(const TTextSource& whole, const std::atomic<bool>* unwanted = nullptr);

    // Whether the keys are still made block by block (a test's view).
    bool Working() const;

private:
    struct Block {
        TTextSource source;
        std::shared_ptr<const void> keep;
    };
    // What Finish checks whole against: a block's rows, nulls and text bytes.
    struct Tally {
        int rows;
        int nulls;
        qint64 bytes;
    };

    void run();
    void work(const Block& block);
    bool decide(const TTextSource& first);
    Run sortedRun(const TTextSource& block, int base, qint64& distinct);
    bool matches(const TTextSource& whole) const;
    std::unique_ptr<TTextKeys> keysOf(const TTextSource& whole, const std::atomic<bool>* unwanted) const;
    void stopWorking();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Block> m_queue; // blocks not worked on yet
    bool m_busy = false;       // a block is being worked on
    bool m_quit = false;
    bool m_working = true;     // false once it stopped working on blocks
    std::atomic<bool> m_stop{false};

    // The worker's own, until it is through with every block.
    std::unique_ptr<TCollation> m_collation;
    bool m_decided = false;
    bool m_ascii = false;     // keys of ASCII (TCollation::AppendAsciiKey)
    int m_rows = 0;
    std::vector<int> m_nulls; // rows with no text, ascending
    std::vector<Tally> m_tallies;
    Run m_run;             // every row with text
    qint64 m_distinct = 0; // keys of m_run that differ from the one before

    std::thread m_thread; // last: started once the rest is set up
};
