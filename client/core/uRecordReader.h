#pragma once
// Reads the rows of one table on a worker thread, for a record set that shows
// a large collection before all of it is read (TDbRecordset::
// SetReadInBackground). The worker opens a read-only connection of its own to
// the database file and reads the table in row-id order, in blocks that grow
// from a few thousand rows (the first screenful comes quickly) to a few
// hundred thousand; each block is a statement of its own, so that writers on
// other connections get in between blocks. Each finished block (row ids and
// one column store per column read) is handed to deliver, and at the end
// finished is called once, with an empty text or the engine's message.
//
// Threads: deliver and finished run on the worker thread; they must only
// hand their argument over (e.g. a queued call to the user-interface thread).
// Nothing else of the reader is shared with the worker. The destructor stops
// the worker and waits for it, so the callbacks never run after it.
#include "uColumnStore.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

struct sqlite3;

struct TRecordBlock {
    qint64 tableRows = -1; // first block: the table's row count when the reading began, for reserving room
    std::vector<qint64> rowids;
    std::vector<TColumnStore> stores; // in the order of the reader's columns
};

// One column the reader reads: the select-list entry and the store it fills.
struct TRecordReaderColumn {
    QString expression; // as SQLite reads it, e.g. "Title" or length("Cover")
    ColumnKind kind;
    bool lazy;          // a picture read as its size
};

class TRecordReader {
public:
    using Deliver = std::function<void(std::shared_ptr<TRecordBlock>)>;
    using Finished = std::function<void(const QString& error)>;

    // Starts the worker at once. count: the first block tells the table's
    // rows (TRecordBlock::tableRows), counted before the reading.
    TRecordReader(const QString& databaseFile, const QString& table, const std::vector<TRecordReaderColumn>& columns,
                  Deliver deliver, Finished finished, bool count = true);
    ~TRecordReader();
    TRecordReader(const TRecordReader&) = delete;
    TRecordReader& operator=(const TRecordReader&) = delete;

    // Waits until the worker has delivered everything (or stopped).
    void Join();
    // Asks the worker to stop after the row it reads and waits for it.
    void Stop();

    static constexpr int FirstBlockRows = 4000;     // about a screenful, and quick
    static constexpr int LargestBlockRows = 262144; // few hand-overs for a million rows
    // A large table's last rows, read as a block of their own: the work on
    // the block before them takes about as long as reading them.
    static constexpr int TailRows = 32768;

private:
    void run();
    QString readAll();
    qint64 countRows(sqlite3* db) const;

    QString m_file;
    QString m_table;
    std::vector<TRecordReaderColumn> m_columns;
    Deliver m_deliver;
    Finished m_finished;
    bool m_count;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// One column of a table read on a worker of its own (a TRecordReader), its
// blocks gathered on the worker: rowids, store and error belong to the
// user-interface thread only once Join has returned. done runs on the
// worker when it is through; like a reader's callbacks, it must only hand
// over (e.g. a queued call). The destructor stops the worker and waits.
class TColumnReading {
public:
    TColumnReading(const QString& databaseFile, const QString& table, const TRecordReaderColumn& column, std::function<void()> done);

    void Join() { m_reader->Join(); }
    void Stop() { m_reader->Stop(); }

    std::vector<qint64> rowids;
    TColumnStore store;
    QString error;

private:
    std::unique_ptr<TRecordReader> m_reader; // last: stopped before what it fills goes
};
