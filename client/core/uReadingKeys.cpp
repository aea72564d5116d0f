#include "uReadingKeys.h"

#include "uColumnStore.h"
#include "uRowOrder.h"

#include <algorithm>
#include <cstring>

namespace {

// A record of a run (see TReadingKeys::m_run): the key, a zero byte, the row.
constexpr quint32 SameBit = 0x80000000u;
constexpr size_t RowBytes = 4;

// What a merge does with a record's flag of being equal to the one before.
enum class Flag { Own, Set, Clear };

// Copies the record at p to out, its flag as told; returns the record's end.
// distinct counts the records copied whose flag ends up clear.
const char* copyRecord(const char* p, char*& out, Flag flag, qint64& distinct)
{
    const size_t keyBytes = std::strlen(p) + 1;
    std::memcpy(out, p, keyBytes);
    quint32 word;
    std::memcpy(&word, p + keyBytes, RowBytes);
    if (flag == Flag::Set)
        word |= SameBit;
    else if (flag == Flag::Clear)
        word &= ~SameBit;
    distinct += (word & SameBit) ? 0 : 1;
    std::memcpy(out + keyBytes, &word, RowBytes);
    out += keyBytes + RowBytes;
    return p + keyBytes + RowBytes;
}

// Merges run b, whose rows all come after a's, with a: equal keys keep a's
// rows first. Whether a record equals the one before follows from the
// comparisons the merge makes anyway: a record taken from a after one from
// b is greater than it (else it would have come first), one taken from b
// after one from a equals it where that comparison found them equal.
std::string mergeRuns(const std::string& a, const std::string& b, qint64& distinct)
{
    std::string out(a.size() + b.size(), '\0');
    const char *pa = a.data(), *endA = pa + a.size();
    const char *pb = b.data(), *endB = pb + b.size();
    char* o = out.data();
    enum { None, FromA, FromB } last = None;
    bool equalToB = false; // the record last taken from a equals b's next one
    distinct = 0;
    auto takeB = [&] {
        const Flag flag = last == FromB ? Flag::Own : (last == FromA && equalToB ? Flag::Set : Flag::Clear);
        pb = copyRecord(pb, o, flag, distinct);
        last = FromB;
    };
    while (pa < endA && pb < endB) {
        const int c = std::strcmp(pa, pb);
        if (c > 0) {
            takeB();
            continue;
        }
        pa = copyRecord(pa, o, last == FromA ? Flag::Own : Flag::Clear, distinct);
        last = FromA;
        equalToB = c == 0;
    }
    while (pa < endA) {
        pa = copyRecord(pa, o, last == FromA ? Flag::Own : Flag::Clear, distinct);
        last = FromA;
    }
    while (pb < endB)
        takeB();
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
    std::string run = sortedRun(source, base, distinct);
    Tally tally{source.rows, 0, 0};
    for (int r = 0; r < source.rows; ++r) {
        tally.nulls += source.null[r] ? 1 : 0;
        tally.bytes += source.null[r] ? 0 : source.text[r].second;
    }
    if (m_run.empty()) {
        m_run = std::move(run);
        m_distinct = distinct;
    } else {
        std::string merged = mergeRuns(m_run, run, m_distinct);
        run = {};
        m_run = std::move(merged);
    }
    m_tallies.push_back(tally);
    m_rows += source.rows;
}

// The way a column is keyed, from its first block with text: not at all where its
// texts repeat; with keys of ASCII where its first texts are all ASCII and
// the collation has them (as TTextKeys::Build decides for the whole column).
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
std::string TReadingKeys::sortedRun(const TTextSource& block, int base, qint64& distinct)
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
    size_t runBytes = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
        keys[i] = {bytes.data() + spans[i].first, spans[i].second};
        runBytes += spans[i].second + 1 + RowBytes;
    }
    spans = {};
    std::vector<char> same;
    const std::vector<int> order = OrderByteKeys(keys, step, &same);
    std::string run(runBytes, '\0');
    char* out = run.data();
    for (size_t i = 0; i < order.size(); ++i) {
        const TByteKey& key = keys[size_t(order[i])];
        std::memcpy(out, key.bytes, key.length);
        out[key.length] = 0;
        const quint32 word = quint32(rows[size_t(order[i])]) | (same[i] ? SameBit : 0);
        distinct += same[i] ? 0 : 1;
        std::memcpy(out + key.length + 1, &word, RowBytes);
        out += key.length + 1 + RowBytes;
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
    if (m_working && matches(whole))
        keys = keysOf(whole, unwanted);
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
    qint64 key = 0;
    const char* p = m_run.data();
    const char* const end = p + m_run.size();
    for (size_t i = 0; p < end; ++i) {
        if ((i & 0xffff) == 0xffff && unwanted && unwanted->load(std::memory_order_relaxed))
            throw TTextKeys::Unwanted();
        const size_t keyBytes = std::strlen(p) + 1;
        quint32 word;
        std::memcpy(&word, p + keyBytes, RowBytes);
        p += keyBytes + RowBytes;
        const int row = int(word & ~SameBit);
        if (!(word & SameBit)) {
            key += TTextKeys::Gap;
            k->distinct.push_back({key, {whole.text[row].first, whole.text[row].second, false}});
        }
        k->keys[size_t(row)] = key;
        k->rowsInOrder.push_back(row);
    }
    return k;
}
