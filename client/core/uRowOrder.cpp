#include "uRowOrder.h"

#include "uColumnStore.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <future>
#include <numeric>
#include <system_error>

namespace {

constexpr int kDigitBits = 11;
// Codes of up to this many bits are sorted in one pass of a wider digit: a
// grouping and a sort level together often need a few bits more than one
// digit, and a second pass over the rows costs more than the wider count.
constexpr int kWideDigitBits = 14;

// A row and the code it is sorted by; items of codes that fit into 32 bits
// take half the memory, which a million rows' passes feel.
template <typename Code>
struct TItem {
    Code code;
    int row;
};
using Item = TItem<quint64>;

// How one level's keys become small unsigned codes in the same order: empty
// and odd values (and their reversed forms at the top) get the lowest and
// highest codes, other keys their distance from the smallest, divided by the
// gap they all share. Text keys are spread out with wide gaps and most
// columns hold a narrow range, so few digits are left.
class TLevelCodes {
public:
    // One pass over every row but skip, in any order.
    TLevelCodes(const std::vector<qint64>& keys, int skip)
    {
        // The gap in the same pass as the range: every key's distance from
        // the first key has as many trailing zero bits in common as its
        // distance from the smallest, as the first key's own is among them.
        bool any = false, lowOdd = false, highOdd = false, highNull = false;
        qint64 high = 0, first = 0;
        quint64 spread = 0;
        for (size_t r = 0; r < keys.size(); ++r) {
            const qint64 key = keys[r];
            if (int(r) == skip || key == kLowNull)
                continue;
            if (key == kLowOdd || key == kHighOdd || key == kHighNull) {
                lowOdd |= key == kLowOdd;
                highOdd |= key == kHighOdd;
                highNull |= key == kHighNull;
                continue;
            }
            if (!any) {
                m_low = high = first = key;
                any = true;
            }
            m_low = std::min(m_low, key);
            high = std::max(high, key);
            spread |= quint64(key) - quint64(first);
        }
        m_shift = spread == 0 ? 0 : __builtin_ctzll(spread);
        m_top = any ? ((quint64(high) - quint64(m_low)) >> m_shift) + 2 : 1;
        const quint64 largest = highNull ? m_top + 2 : highOdd ? m_top + 1 : any ? m_top : lowOdd ? 1 : 0;
        m_bits = largest == 0 ? 0 : 64 - __builtin_clzll(largest);
    }

    // The significant bits of the largest code.
    int Bits() const { return m_bits; }

    quint64 CodeOf(qint64 key) const
    {
        if (key == kLowNull)
            return 0;
        if (key == kLowOdd)
            return 1;
        if (key == kHighOdd)
            return m_top + 1;
        if (key == kHighNull)
            return m_top + 2;
        return ((quint64(key) - quint64(m_low)) >> m_shift) + 2;
    }

private:
    static constexpr qint64 kLowNull = TColumnStore::NullKey;
    static constexpr qint64 kLowOdd = TColumnStore::OddKey;
    static constexpr qint64 kHighOdd = ~TColumnStore::OddKey;
    static constexpr qint64 kHighNull = ~TColumnStore::NullKey;
    qint64 m_low = 0;
    int m_shift = 0;
    quint64 m_top = 1; // the largest ordinary code
    int m_bits = 0;
};

// One stable counting pass of n elements on the digit at shift of their
// code(element), from into to. Returns false, moving nothing, where every
// element has the same digit there. A digit has DigitBits bits.
template <int DigitBits = kDigitBits, typename T, typename Code>
bool scatter(const T* from, T* to, size_t n, int shift, Code code)
{
    constexpr size_t buckets = size_t(1) << DigitBits;
    auto digit = [&](const T& element) { return size_t(code(element) >> shift) & (buckets - 1); };
    std::array<size_t, buckets> start{};
    for (size_t i = 0; i < n; ++i)
        ++start[digit(from[i])];
    if (n == 0 || start[digit(from[0])] == n)
        return false;
    size_t sum = 0;
    for (size_t& s : start) {
        const size_t count = s;
        s = sum;
        sum += count;
    }
    for (size_t i = 0; i < n; ++i)
        to[start[digit(from[i])]++] = from[i];
    return true;
}

template <typename T>
void sortPasses(std::vector<T>& items, std::vector<T>& spare, int bits)
{
    const auto code = [](const T& item) { return item.code; };
    if (bits > kDigitBits && bits <= kWideDigitBits) {
        if (scatter<kWideDigitBits>(items.data(), spare.data(), items.size(), 0, code))
            items.swap(spare);
        return;
    }
    for (int shift = 0; shift < bits; shift += kDigitBits)
        if (scatter(items.data(), spare.data(), items.size(), shift, code))
            items.swap(spare);
}

// The items' rows, and if asked for, each one's code of the first level,
// which begins at firstShift of its code (64: there is none).
template <typename T>
std::vector<int> rowsOf(const std::vector<T>& items, int firstShift, std::vector<quint64>* firstCodes)
{
    std::vector<int> rows;
    rows.reserve(items.size());
    for (const T& item : items)
        rows.push_back(item.row);
    if (firstCodes) {
        firstCodes->clear();
        firstCodes->reserve(items.size());
        for (const T& item : items)
            firstCodes->push_back(firstShift >= 64 ? 0 : quint64(item.code) >> firstShift);
    }
    return rows;
}

// The codes of every level packed into one, the first level highest, made
// in row order, and the rows sorted by them in one go. Level by level, each
// later level's keys would be read in the order the passes before left, a
// cache miss per row. bits: the levels' bits together, which fit into Code.
template <typename Code>
std::vector<int> orderPacked(const std::vector<std::vector<qint64>>& keys, const std::vector<TLevelCodes>& levels, int bits,
                             int rowCount, int skip, std::vector<quint64>* firstCodes)
{
    std::vector<TItem<Code>> items, spare;
    items.reserve(size_t(rowCount));
    for (int r = 0; r < rowCount; ++r) {
        if (r == skip)
            continue;
        quint64 code = 0;
        for (size_t k = 0; k < keys.size(); ++k)
            if (levels[k].Bits() > 0) // shifted in two steps: a level may take all 64 bits
                code = ((code << (levels[k].Bits() - 1)) << 1) | levels[k].CodeOf(keys[k][size_t(r)]);
        items.push_back({Code(code), r});
    }
    spare.resize(items.size());
    sortPasses(items, spare, bits);
    return rowsOf(items, keys.empty() ? 64 : bits - levels[0].Bits(), firstCodes);
}

} // namespace

std::vector<int> OrderRowsByKeys(const std::vector<std::vector<qint64>>& keys, int rowCount, int skip,
                                 std::vector<quint64>* firstCodes)
{
    std::vector<TLevelCodes> levels;
    int bits = 0;
    for (const auto& level : keys) {
        levels.emplace_back(level, skip);
        bits += levels.back().Bits();
    }
    if (bits <= 32)
        return orderPacked<quint32>(keys, levels, bits, rowCount, skip, firstCodes);
    if (bits <= 64)
        return orderPacked<quint64>(keys, levels, bits, rowCount, skip, firstCodes);
    // Least significant level first: each stable pass keeps the order the
    // later levels (and finally the row numbers) gave to equal keys.
    std::vector<Item> items, spare;
    items.reserve(size_t(rowCount));
    for (int r = 0; r < rowCount; ++r)
        if (r != skip)
            items.push_back({0, r});
    spare.resize(items.size());
    for (size_t k = keys.size(); k-- > 0;) {
        for (Item& item : items)
            item.code = levels[k].CodeOf(keys[k][size_t(item.row)]);
        sortPasses(items, spare, levels[k].Bits());
    }
    return rowsOf(items, 0, firstCodes); // the last pass's codes are the first level's
}

// --- Byte keys -----------------------------------------------------------------

namespace {

// A key's eight bytes from depth on, as a number that orders as they do; a
// key that ends early counts as followed by zero bytes, and its length tells
// it from a key that goes on with zero bytes.
struct Chunk {
    quint64 bytes;
    quint32 reach; // how far the key goes, at most past this chunk
    int index;
    bool operator<(const Chunk& o) const
    {
        if (bytes != o.bytes)
            return bytes < o.bytes;
        if (reach != o.reach)
            return reach < o.reach;
        return index < o.index;
    }
};

Chunk chunkOf(const TByteKey& key, int index, size_t depth)
{
    quint64 v = 0;
    if (depth + 8 <= key.length) {
        std::memcpy(&v, key.bytes + depth, 8);
        v = qFromBigEndian(v);
    } else {
        for (size_t i = depth; i < depth + 8; ++i)
            v = (v << 8) | (i < key.length ? static_cast<unsigned char>(key.bytes[i]) : 0u);
    }
    return {v, quint32(std::min<size_t>(key.length, depth + 9)), index};
}

constexpr size_t kRadixFrom = 1024; // fewer chunks are compared

// Runs of chunks with equal bytes put in order by reach and index where they
// are not: keys that hold zero bytes, or chunks that came in out of order.
void orderEqualBytes(Chunk* chunks, size_t n)
{
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        bool inOrder = true;
        for (; j < n && chunks[j].bytes == chunks[i].bytes; ++j)
            inOrder = inOrder && chunks[j - 1] < chunks[j];
        if (!inOrder)
            std::sort(chunks + i, chunks + j);
        i = j;
    }
}

// Chunks in order (Chunk::operator<) by a stable radix sort on their bytes,
// a digit at a time from the last, skipping digits all chunks share: for
// many chunks several times quicker than comparing them. A run of equal
// bytes comes out in the order it came in, then checked. spare holds as
// many chunks, for the passes.
void sortChunks(Chunk* chunks, Chunk* spare, size_t n)
{
    if (n < kRadixFrom) {
        std::sort(chunks, chunks + n);
        return;
    }
    Chunk* from = chunks;
    Chunk* to = spare;
    for (int shift = 0; shift < 64; shift += kDigitBits)
        if (scatter(from, to, n, shift, [](const Chunk& chunk) { return chunk.bytes; }))
            std::swap(from, to);
    if (from != chunks)
        std::copy(from, from + n, chunks);
    orderEqualBytes(chunks, n);
}

// Keys that share their chunk and go on past it: they are ordered by the
// chunks after.
struct Tie {
    size_t from, to;
};

// Orders sorted chunks' indexes into order and lists their ties; keys that
// end in this chunk alike are equal, and are marked so in same (if given,
// beside order).
void takeOrder(const std::vector<Chunk>& chunks, int* order, char* same, size_t depth, std::vector<Tie>& ties)
{
    const size_t n = chunks.size();
    for (size_t i = 0; i < n; ++i)
        order[i] = chunks[i].index;
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && chunks[j].bytes == chunks[i].bytes && chunks[j].reach == chunks[i].reach)
            ++j;
        if (j - i > 1 && chunks[i].reach > depth + 8)
            ties.push_back({i, j});
        else if (same)
            std::fill(same + i + 1, same + j, 1);
        i = j;
    }
}

void orderRange(const std::vector<TByteKey>& keys, int* order, char* same, size_t n, size_t depth,
                const std::function<void()>& step)
{
    if (n < 2)
        return;
    if (step)
        step();
    std::vector<Chunk> chunks(n), spare(n < kRadixFrom ? 0 : n);
    for (size_t i = 0; i < n; ++i)
        chunks[i] = chunkOf(keys[size_t(order[i])], order[i], depth);
    sortChunks(chunks.data(), spare.data(), n);
    spare = {};
    std::vector<Tie> ties;
    takeOrder(chunks, order, same, depth, ties);
    chunks = {};
    for (const Tie& tie : ties)
        orderRange(keys, order + tie.from, same ? same + tie.from : nullptr, tie.to - tie.from, depth + 8, step);
}

} // namespace

void RunOnTwoThreads(const std::function<void()>& first, const std::function<void()>& second)
{
    std::future<void> aside;
    try {
        aside = std::async(std::launch::async, first);
    } catch (const std::system_error&) {
        first();
        second();
        return;
    }
    std::exception_ptr failed;
    try {
        second();
    } catch (...) {
        failed = std::current_exception();
    }
    try {
        aside.get();
    } catch (...) {
        if (!failed)
            failed = std::current_exception();
    }
    if (failed)
        std::rethrow_exception(failed);
}

std::vector<int> OrderByteKeys(const std::vector<TByteKey>& keys, const std::function<void()>& step,
                               std::vector<char>* sameAsBefore)
{
    const size_t n = keys.size();
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    char* same = nullptr;
    if (sameAsBefore) {
        sameAsBefore->assign(n, 0);
        same = sameAsBefore->data();
    }
    if (n < 65536) {
        orderRange(keys, order.data(), same, n, 0, step);
        return order;
    }
    // The first chunks sorted in two halves at once and merged; then the
    // ties, split at a tie's edge near the middle, on two threads again.
    std::vector<Chunk> halves(n), chunks(n);
    const size_t middle = n / 2;
    auto sortHalf = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            halves[i] = chunkOf(keys[i], int(i), 0);
        if (step)
            step();
        // chunks, not needed before the merge, holds the passes.
        sortChunks(halves.data() + from, chunks.data() + from, to - from);
    };
    RunOnTwoThreads([&] { sortHalf(0, middle); }, [&] { sortHalf(middle, n); });
    std::merge(halves.begin(), halves.begin() + qsizetype(middle), halves.begin() + qsizetype(middle), halves.end(), chunks.begin());
    halves = {};
    std::vector<Tie> ties;
    takeOrder(chunks, order.data(), same, 0, ties);
    chunks = {};
    size_t cut = 0;
    while (cut < ties.size() && ties[cut].to <= middle)
        ++cut;
    auto orderTies = [&](size_t from, size_t to) {
        for (size_t t = from; t < to; ++t)
            orderRange(keys, order.data() + ties[t].from, same ? same + ties[t].from : nullptr,
                       ties[t].to - ties[t].from, 8, step);
    };
    RunOnTwoThreads([&] { orderTies(0, cut); }, [&] { orderTies(cut, ties.size()); });
    return order;
}
