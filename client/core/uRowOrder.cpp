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

struct Item {
    quint64 code; // the key of the level being sorted, made small (see codesOf)
    int row;
};

// The keys of the rows in their present order, turned into small unsigned
// codes in the same order: empty and odd values (and their reversed forms at
// the top) get the lowest and highest codes, other keys their distance from
// the smallest, divided by the gap they all share. Text keys are spread out
// with wide gaps and most columns hold a narrow range, so few digits are left.
// Returns the number of significant bits of the largest code.
int codesOf(const std::vector<qint64>& keys, std::vector<Item>& items)
{
    const qint64 lowSpecial[] = {TColumnStore::NullKey, TColumnStore::OddKey};
    const qint64 highSpecial[] = {~TColumnStore::OddKey, ~TColumnStore::NullKey};
    auto special = [&](qint64 key) {
        return key == lowSpecial[0] || key == lowSpecial[1] || key == highSpecial[0] || key == highSpecial[1];
    };
    // One pass for the range and the gap: every key's distance from the
    // first key has as many trailing zero bits in common as its distance
    // from the smallest, as the first key's own distance is among them.
    bool any = false;
    qint64 low = 0, high = 0, first = 0;
    quint64 spread = 0;
    for (const Item& item : items) {
        const qint64 key = keys[size_t(item.row)];
        if (special(key))
            continue;
        if (!any) {
            low = high = first = key;
            any = true;
        }
        low = std::min(low, key);
        high = std::max(high, key);
        spread |= quint64(key) - quint64(first);
    }
    const int shift = spread == 0 ? 0 : __builtin_ctzll(spread);
    const quint64 top = any ? ((quint64(high) - quint64(low)) >> shift) + 2 : 1; // the largest ordinary code
    quint64 largest = 0;
    for (Item& item : items) {
        const qint64 key = keys[size_t(item.row)];
        if (key == lowSpecial[0])
            item.code = 0;
        else if (key == lowSpecial[1])
            item.code = 1;
        else if (key == highSpecial[0])
            item.code = top + 1;
        else if (key == highSpecial[1])
            item.code = top + 2;
        else
            item.code = ((quint64(key) - quint64(low)) >> shift) + 2;
        largest = std::max(largest, item.code);
    }
    return largest == 0 ? 0 : 64 - __builtin_clzll(largest);
}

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

// The codes of every level packed into one, the first level highest, while
// the items are still in row order: the rows are then sorted in one go. Level
// by level, each later level's keys would be read in the order the passes
// before left, a cache miss per row. Returns the bits used, or -1 when the
// levels do not fit into 64 bits together (items' codes are then undefined).
// firstShift: where the first level's code begins.
int packedCodesOf(const std::vector<std::vector<qint64>>& keys, std::vector<Item>& items, int& firstShift)
{
    std::vector<quint64> packed(items.size(), 0);
    int used = 0;
    for (size_t k = keys.size(); k-- > 0;) {
        firstShift = used;
        const int bits = codesOf(keys[k], items);
        if (bits == 0)
            continue;
        if (used + bits > 64)
            return -1;
        for (size_t i = 0; i < items.size(); ++i)
            packed[i] |= items[i].code << used;
        used += bits;
    }
    for (size_t i = 0; i < items.size(); ++i)
        items[i].code = packed[i];
    return used;
}

void sortPasses(std::vector<Item>& items, std::vector<Item>& spare, int bits)
{
    const auto code = [](const Item& item) { return item.code; };
    if (bits > kDigitBits && bits <= kWideDigitBits) {
        if (scatter<kWideDigitBits>(items.data(), spare.data(), items.size(), 0, code))
            items.swap(spare);
        return;
    }
    for (int shift = 0; shift < bits; shift += kDigitBits)
        if (scatter(items.data(), spare.data(), items.size(), shift, code))
            items.swap(spare);
}

} // namespace

std::vector<int> OrderRowsByKeys(const std::vector<std::vector<qint64>>& keys, int rowCount, int skip,
                                 std::vector<quint64>* firstCodes)
{
    std::vector<Item> items, spare;
    items.reserve(size_t(rowCount));
    for (int r = 0; r < rowCount; ++r)
        if (r != skip)
            items.push_back({0, r});
    spare.resize(items.size());
    int firstShift = 0; // where the items' codes hold keys[0]'s at the end
    const int packedBits = keys.size() > 1 ? packedCodesOf(keys, items, firstShift) : -1;
    if (packedBits >= 0) {
        sortPasses(items, spare, packedBits);
    } else {
        // Least significant level first: each stable pass keeps the order the
        // later levels (and finally the row numbers) gave to equal keys.
        firstShift = 0;
        for (size_t k = keys.size(); k-- > 0;)
            sortPasses(items, spare, codesOf(keys[k], items));
    }
    std::vector<int> rows;
    rows.reserve(items.size());
    for (const Item& item : items)
        rows.push_back(item.row);
    if (firstCodes) {
        firstCodes->clear();
        firstCodes->reserve(items.size());
        for (const Item& item : items)
            firstCodes->push_back(keys.empty() || firstShift >= 64 ? 0 : item.code >> firstShift);
    }
    return rows;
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
