#include "uReadingKeys.h"

#include "uColumnStore.h"
#include "uRowOrder.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// A run's row word: the row, its top bit set where the key equals the one
// before.
constexpr quint32 SameBit = 0x80000000u;

// What a merge does with a key's flag of being equal to the one before.
enum class Flag { Own, Set, Clear };

// A run read from its start.
struct TRunReader {
    const char* key;
    const quint32* word;
    const quint32* end;
    explicit TRunReader(const TReadingKeys::Run& run)
        : key(run.keys.data()), word(run.words.data()), end(run.words.data() + run.words.size()) {}
    bool AtEnd() const { return word == end; }
};

// A run written from its start, into room made for it.
struct TRunWriter {
    char* key;
    quint32* word;
    qint64 distinct = 0; // words written whose flag is clear

    // Copies from's next key and word, its flag as told.
    void Copy(TRunReader& from, Flag flag)
    {
        const size_t keyBytes = std::strlen(from.key) + 1;
        std::memcpy(key, from.key, keyBytes);
        key += keyBytes;
        from.key += keyBytes;
        quint32 w = *from.word++;
        if (flag == Flag::Set)
            w |= SameBit;
        else if (flag == Flag::Clear)
            w &= ~SameBit;
        distinct += (w & SameBit) ? 0 : 1;
        *word++ = w;
    }
};

// Merges run b, whose rows all come after a's, with a: equal keys keep a's
// rows first. Whether a key equals the one before follows from the
// comparisons the merge makes anyway: a key taken from a after one from b is
// greater than it (else it would have come first), one taken from b after
// one from a equals it where that comparison found them equal.
TReadingKeys::Run mergeRuns(const TReadingKeys::Run& a, const TReadingKeys::Run& b, qint64& distinct)
{
    TReadingKeys::Run out;
    out.keys.resize(a.keys.size() + b.keys.size());
    out.words.resize(a.words.size() + b.words.size());
    TRunReader ra(a), rb(b);
    TRunWriter o{out.keys.data(), out.words.data()};
    enum { None, FromA, FromB } last = None;
    bool equalToB = false; // the key last taken from a equals b's next one
    auto takeA = [&] {
        o.Copy(ra, last == FromA ? Flag::Own : Flag::Clear);
        last = FromA;
    };
    auto takeB = [&] {
        o.Copy(rb, last == FromB ? Flag::Own : (last == FromA && equalToB ? Flag::Set : Flag::Clear));
        last = FromB;
    };
    while (!ra.AtEnd() && !rb.AtEnd()) {
        const int c = std::strcmp(ra.key, rb.key);
        if (c > 0) {
            takeB();
        } else {
            takeA();
            equalToB = c == 0;
        }
    }
    while (!ra.AtEnd())
        takeA();
    while (!rb.AtEnd())
        takeB();
    distinct = o.distinct;
    return out;
}

bool allAscii(const TTextSource& block)
{
    for (int r = 0; r < block.rows; ++r)
        if (!block.null[r] && !IsAsciiText(block.arena + block.text[r].first, block.text[r].second))
            return false;
    return true;
}

bool hasText(const TTextSource& block)
{
    return std::find(block.null, block.null + block.rows, 0) != block.null + block.rows;
}

// Thrown on the worker where a block cannot be keyed the way the first was.
struct NotKeyable {};

} // namespace

TReadingKeys::TReadingKeys()
{
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        m_working = false; // no thread to spare: Finish makes the keys
    }
}

TReadingKeys::~TReadingKeys()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_stop = true;
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void TReadingKeys::Add(const TTextSource& block, std::shared_ptr<const void> keep)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_working)
            return;
        m_queue.push_back({block, std::move(keep)});
    }
    m_changed.notify_all();
}

bool TReadingKeys::Working() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_working;
}

void TReadingKeys::run()
{
    for (;;) {
        Block block;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_quit || !m_queue.empty(); });
            if (m_stop || m_queue.empty())
                return;
            block = std::move(m_queue.front());
            m_queue.pop_front();
            if (!m_working)
                continue;
            m_busy = true;
        }
        bool worked = true;
        try {
            work(block);
        } catch (...) {
            // Not keyable as begun, stopped, or no memory: Finish makes the
            // keys of the whole column instead.
            worked = false;
        }
        block = {};
        if (!worked)
            stopWorking();
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_busy = false;
            if (!worked)
                m_working = false;
        }
        m_changed.notify_all();
    }
}

void TReadingKeys::stopWorking()
{
    m_run = {};
    m_nulls = {};
    m_tallies = {};
}

void TReadingKeys::work(const Block& block)
{
    const TTextSource& source = block.source;
    if (!source.odd.isEmpty())
        throw NotKeyable();
    if (!m_decided && hasText(source)) {
        m_decided = true;
        if (!decide(source))
            throw NotKeyable();
    }
    const int base = m_rows;
    qint64 distinct = 0;
    Run run = sortedRun(source, base, distinct);
    Tally tally{source.rows, 0, 0};
    for (int r = 0; r < source.rows; ++r) {
        tally.nulls += source.null[r] ? 1 : 0;
        tally.bytes += source.null[r] ? 0 : source.text[r].second;
    }
    if (m_run.words.empty()) {
        m_run = std::move(run);
        m_distinct = distinct;
    } else {
        Run merged = mergeRuns(m_run, run, m_distinct);
        run = {};
        m_run = std::move(merged);
    }
    m_tallies.push_back(tally);
    m_rows += source.rows;
}

// The way a column is keyed, from its first block with text: not at all
// where its texts repeat; with keys of ASCII where its first texts are all
// ASCII and the collation has them (as TTextKeys::Build decides for the
// whole column).
bool TReadingKeys::decide(const TTextSource& first)
{
    if (TextsRepeat(first))
        return false;
    m_collation = std::make_unique<TCollation>();
    m_ascii = allAscii(first) && m_collation->HasAsciiKeys();
    return true;
}

// The block's rows with text as a run, their keys sorted; its null rows go
// to m_nulls. Rows are numbered from base; distinct gets the number of
// different keys among them.
TReadingKeys::Run TReadingKeys::sortedRun(const TTextSource& block, int base, qint64& distinct)
{
    const std::function<void()> step = [this] {
        if (m_stop.load(std::memory_order_relaxed))
            throw TTextKeys::Unwanted();
    };
    std::string bytes;
    bytes.reserve(size_t(block.rows) * 24);
    std::vector<std::pair<size_t, quint32>> spans; // offset into bytes, length
    std::vector<int> rows;
    spans.reserve(size_t(block.rows));
    rows.reserve(size_t(block.rows));
    for (int r = 0; r < block.rows; ++r) {
        if ((r & 0xfff) == 0xfff)
            step();
        if (block.null[r]) {
            m_nulls.push_back(base + r);
            continue;
        }
        const char* text = block.arena + block.text[r].first;
        const qsizetype length = block.text[r].second;
        const size_t offset = bytes.size();
        if (!m_ascii)
            m_collation->AppendKey(bytes, text, length);
        else if (IsAsciiText(text, length))
            m_collation->AppendAsciiKey(bytes, text, length);
        else
            throw NotKeyable();
        // A run ends a key at its first zero byte.
        if (std::memchr(bytes.data() + offset, 0, bytes.size() - offset))
            throw NotKeyable();
        spans.emplace_back(offset, quint32(bytes.size() - offset));
        rows.push_back(base + r);
    }
    std::vector<TByteKey> keys(spans.size());
    size_t keyBytes = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
        keys[i] = {bytes.data() + spans[i].first, spans[i].second};
        keyBytes += spans[i].second + 1;
    }
    spans = {};
    std::vector<char> same;
    const std::vector<int> order = OrderByteKeys(keys, step, &same);
    Run run;
    run.keys.resize(keyBytes);
    run.words.resize(order.size());
    char* out = run.keys.data();
    for (size_t i = 0; i < order.size(); ++i) {
        const TByteKey& key = keys[size_t(order[i])];
        std::memcpy(out, key.bytes, key.length);
        out[key.length] = 0;
        out += key.length + 1;
        run.words[i] = quint32(rows[size_t(order[i])]) | (same[i] ? SameBit : 0);
        distinct += same[i] ? 0 : 1;
    }
    return run;
}

std::unique_ptr<TTextKeys> TReadingKeys::Finish(const TTextSource& whole, const std::atomic<bool>* unwanted)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_working || (m_queue.empty() && !m_busy); });
        m_quit = true;
        m_queue.clear();
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    std::unique_ptr<TTextKeys> keys;
    if (m_working && matches(whole)) {
        std::string().swap(m_run.keys); // dealing out the keys reads only the words
        keys = keysOf(whole, unwanted);
    }
    stopWorking();
    return keys ? std::move(keys) : TTextKeys::Build(whole, unwanted);
}

// Whether whole holds the rows added, block by block: as many, as many
// nulls and as many bytes of text, and no value in another form.
bool TReadingKeys::matches(const TTextSource& whole) const
{
    if (whole.rows != m_rows || !whole.odd.isEmpty())
        return false;
    int row = 0;
    for (const Tally& tally : m_tallies) {
        Tally found{tally.rows, 0, 0};
        for (const int end = row + tally.rows; row < end; ++row) {
            found.nulls += whole.null[row] ? 1 : 0;
            found.bytes += whole.null[row] ? 0 : whole.text[row].second;
        }
        if (found.nulls != tally.nulls || found.bytes != tally.bytes)
            return false;
    }
    return true;
}

// The keys dealt out along the run, as TTextKeys::Build deals them: nulls
// first, then a key per distinct text, each Gap above the one before.
std::unique_ptr<TTextKeys> TReadingKeys::keysOf(const TTextSource& whole, const std::atomic<bool>* unwanted) const
{
    auto k = std::make_unique<TTextKeys>();
    k->keys.assign(size_t(whole.rows), TColumnStore::NullKey);
    k->distinct.reserve(size_t(m_distinct));
    k->rowsInOrder.reserve(size_t(whole.rows));
    k->rowsInOrder.insert(k->rowsInOrder.end(), m_nulls.begin(), m_nulls.end());
    // Rows come in key order, anywhere in the column: their keys and texts
    // are fetched ahead, as each is a miss of the cache.
    constexpr size_t Ahead = 16;
    const std::vector<quint32>& words = m_run.words;
    qint64 key = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        if ((i & 0xffff) == 0xffff && unwanted && unwanted->load(std::memory_order_relaxed))
            throw TTextKeys::Unwanted();
        if (i + Ahead < words.size()) {
            const size_t later = words[i + Ahead] & ~SameBit;
            __builtin_prefetch(k->keys.data() + later, 1);
            __builtin_prefetch(whole.text + later, 0);
        }
        const int row = int(words[i] & ~SameBit);
        if (!(words[i] & SameBit)) {
            key += TTextKeys::Gap;
            k->distinct.push_back({key, {whole.text[row].first, whole.text[row].second, false}});
        }
        k->keys[size_t(row)] = key;
        k->rowsInOrder.push_back(row);
    }
    return k;
}
