#include "uRowOrder.h"

#include "uColumnStore.h"

#include <algorithm>
#include <array>

namespace {

constexpr int kDigitBits = 11;
constexpr size_t kBuckets = size_t(1) << kDigitBits;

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
    bool any = false;
    qint64 low = 0, high = 0;
    for (const Item& item : items) {
        const qint64 key = keys[size_t(item.row)];
        if (special(key))
            continue;
        if (!any || key < low)
            low = key;
        if (!any || key > high)
            high = key;
        any = true;
    }
    quint64 spread = 0;
    if (any)
        for (const Item& item : items) {
            const qint64 key = keys[size_t(item.row)];
            if (!special(key))
                spread |= quint64(key) - quint64(low);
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

// One stable counting pass on the digit at shift.
void scatter(const std::vector<Item>& from, std::vector<Item>& to, int shift)
{
    std::array<size_t, kBuckets> start{};
    for (const Item& item : from)
        ++start[(item.code >> shift) & (kBuckets - 1)];
    size_t sum = 0;
    for (size_t& s : start) {
        const size_t count = s;
        s = sum;
        sum += count;
    }
    for (const Item& item : from)
        to[start[(item.code >> shift) & (kBuckets - 1)]++] = item;
}

} // namespace

std::vector<int> OrderRowsByKeys(const std::vector<std::vector<qint64>>& keys, int rowCount, int skip)
{
    std::vector<Item> items, spare;
    items.reserve(size_t(rowCount));
    for (int r = 0; r < rowCount; ++r)
        if (r != skip)
            items.push_back({0, r});
    spare.resize(items.size());
    // Least significant level first: each stable pass keeps the order the
    // later levels (and finally the row numbers) gave to equal keys.
    for (size_t k = keys.size(); k-- > 0;) {
        const int bits = codesOf(keys[k], items);
        for (int shift = 0; shift < bits; shift += kDigitBits) {
            scatter(items, spare, shift);
            items.swap(spare);
        }
    }
    std::vector<int> rows;
    rows.reserve(items.size());
    for (const Item& item : items)
        rows.push_back(item.row);
    return rows;
}
