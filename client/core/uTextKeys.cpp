#include "uTextKeys.h"

#include "uColumnStore.h"
#include "uRowOrder.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

namespace {

QByteArrayView refText(const char* arena, const QByteArray& side, const TTextKeys::Ref& ref)
{
    return QByteArrayView((ref.side ? side.constData() : arena) + ref.offset, ref.length);
}

// The row's text as the keys see it: where it lies, copying a value held in
// another form into side.
TTextKeys::Ref rowTextRef(const TTextSource& source, QByteArray& side, int row)
{
    const auto it = source.odd.constFind(row);
    if (it == source.odd.cend())
        return {source.text[row].first, source.text[row].second, false};
    const QByteArray bytes = it.value().toString().toUtf8();
    TTextKeys::Ref ref{quint32(side.size()), quint32(bytes.size()), true};
    side.append(bytes);
    return ref;
}

// Whether needle occurs in the text: for the short texts of a column row
// after row, a scan for the first byte beats memmem, whose setup costs more
// than the search.
bool containsBytes(const char* text, size_t length, const char* needle, size_t needleLength)
{
    if (needleLength > length)
        return false;
    const char* last = text + (length - needleLength);
    for (const char* p = text; p <= last; ++p) {
        p = static_cast<const char*>(std::memchr(p, needle[0], size_t(last - p) + 1));
        if (!p)
            return false;
        if (std::memcmp(p + 1, needle + 1, needleLength - 1) == 0)
            return true;
    }
    return false;
}

} // namespace

// --- TTextKeys ---------------------------------------------------------------

TTextKeys::TTextKeys() : collation(std::make_unique<TCollation>()) {}

TTextKeys::~TTextKeys() = default;

namespace {

// Distinct texts by their bytes, in a table of open addressing that for a
// column's few distinct texts stays in the cache: a QHash looked up for
// every row of a million took well over 100 ms. The texts are not copied;
// they must stay where they are while the table is used.
class TDistinctTexts {
public:
    TDistinctTexts() : m_slots(64) {}

    int size() const { return m_count; }

    // The entry given to text before, or -1 after giving it entry.
    int FindOrAdd(QByteArrayView text, int entry)
    {
        const quint64 hash = hashOf(text.data(), size_t(text.size()));
        size_t at = size_t(hash) & (m_slots.size() - 1);
        for (;; at = (at + 1) & (m_slots.size() - 1)) {
            Slot& slot = m_slots[at];
            if (slot.entry < 0)
                break;
            if (slot.hash == hash && slot.length == quint32(text.size())
                && std::memcmp(slot.text, text.data(), size_t(text.size())) == 0)
                return slot.entry;
        }
        m_slots[at] = {text.data(), quint32(text.size()), entry, hash};
        if (++m_count * 2 > int(m_slots.size()))
            grow();
        return -1;
    }

private:
    struct Slot {
        const char* text = nullptr;
        quint32 length = 0;
        int entry = -1;
        quint64 hash = 0;
    };

    // Eight bytes at a time, mixed by multiplying: texts of a column are
    // short and differ anywhere.
    static quint64 hashOf(const char* s, size_t n)
    {
        quint64 h = 0x9e3779b97f4a7c15ull ^ n;
        size_t k = 0;
        for (; k + 8 <= n; k += 8) {
            quint64 w;
            std::memcpy(&w, s + k, 8);
            h = (h ^ w) * 0xff51afd7ed558ccdull;
            h ^= h >> 32;
        }
        quint64 tail = 0;
        if (n > k)
            std::memcpy(&tail, s + k, n - k);
        h = (h ^ tail) * 0xc4ceb9fe1a85ec53ull;
        return h ^ (h >> 29);
    }

    void grow()
    {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        for (const Slot& slot : old) {
            if (slot.entry < 0)
                continue;
            size_t at = size_t(slot.hash) & (m_slots.size() - 1);
            while (m_slots[at].entry >= 0)
                at = (at + 1) & (m_slots.size() - 1);
            m_slots[at] = slot;
        }
    }

    std::vector<Slot> m_slots; // a power of two, at most half of them used
    int m_count = 0;
};

// The rows whose texts get a sort key of their own (into unique) and the
// entry of unique each row's text has (uniqueOf; -1 for null). Repeated
// texts share one entry when the first rows show that texts repeat; in a
// column of nearly distinct texts (titles) looking every text up would cost
// more than the keys it saves. Equal texts get equal keys either way.
void collectTexts(const TTextSource& source, QByteArray& side, std::vector<TTextKeys::Ref>& unique,
                  std::vector<int>& uniqueOf, const std::function<void()>& step)
{
    const int n = source.rows;
    auto rowText = [&](int row) { return QByteArrayView(source.arena + source.text[row].first, source.text[row].second); };
    const bool lookUp = TextsRepeat(source);
    TDistinctTexts seen;
    for (int row = 0; row < n; ++row) {
        if ((row & 0xffff) == 0xffff && step)
            step();
        if (source.null[row])
            continue;
        const TTextKeys::Ref ref = rowTextRef(source, side, row);
        // Values held in another form (rare) live in side, which moves as
        // it grows: they are never looked up.
        if (lookUp && !ref.side) {
            const int found = seen.FindOrAdd(rowText(row), int(unique.size()));
            if (found >= 0) {
                uniqueOf[size_t(row)] = found;
                continue;
            }
        }
        uniqueOf[size_t(row)] = int(unique.size());
        unique.push_back(ref);
    }
}

} // namespace

bool TextsRepeat(const TTextSource& source)
{
    constexpr int Sample = 4096;
    int sampled = 0;
    TDistinctTexts seen;
    for (int row = 0; row < source.rows && sampled < Sample; ++row)
        if (!source.null[row] && !source.odd.contains(row)) {
            ++sampled;
            seen.FindOrAdd(QByteArrayView(source.arena + source.text[row].first, source.text[row].second), 0);
        }
    return seen.size() * 2 <= sampled;
}

namespace {

bool allAscii(const char* arena, const QByteArray& side, const std::vector<TTextKeys::Ref>& texts)
{
    for (const TTextKeys::Ref& ref : texts) {
        const QByteArrayView text = refText(arena, side, ref);
        if (!IsAsciiText(text.data(), text.size()))
            return false;
    }
    return true;
}

} // namespace

std::unique_ptr<TTextKeys> TTextKeys::Build(const TTextSource& source, const std::atomic<bool>* unwanted)
{
    const std::function<void()> step = [unwanted] {
        if (unwanted && unwanted->load(std::memory_order_relaxed))
            throw Unwanted();
    };
    auto k = std::make_unique<TTextKeys>();
    const int n = source.rows;
    k->keys.assign(size_t(n), TColumnStore::NullKey);
    std::vector<Ref> unique;
    std::vector<int> uniqueOf(size_t(n), -1);
    collectTexts(source, k->side, unique, uniqueOf, step);

    // Sort keys of the texts, many of them in two halves at once, each with a
    // collation of its own; a column of ASCII texts only gets the quick keys
    // of ASCII, from the keys' collation, which both halves read.
    const TCollation& plain = *k->collation;
    const bool ascii = allAscii(source.arena, k->side, unique) && plain.HasAsciiKeys();
    std::string bytes[2];
    std::vector<std::pair<size_t, quint32>> spans(unique.size()); // offset into bytes[half], length
    const size_t middle = unique.size() < 65536 ? unique.size() : unique.size() / 2;
    auto makeKeys = [&](int half, size_t from, size_t to) {
        TCollation collation;
        std::string& out = bytes[half];
        out.reserve((to - from) * 24);
        for (size_t u = from; u < to; ++u) {
            if ((u & 0xffff) == 0)
                step();
            const QByteArrayView text = refText(source.arena, k->side, unique[u]);
            const size_t offset = out.size();
            if (ascii)
                plain.AppendAsciiKey(out, text.data(), text.size());
            else
                collation.AppendKey(out, text.data(), text.size());
            spans[u] = {offset, quint32(out.size() - offset)};
        }
    };
    if (middle == unique.size())
        makeKeys(0, 0, middle);
    else
        RunOnTwoThreads([&] { makeKeys(0, 0, middle); }, [&] { makeKeys(1, middle, unique.size()); });
    std::vector<TByteKey> sortKeys(unique.size());
    for (size_t u = 0; u < unique.size(); ++u)
        sortKeys[u] = {bytes[u < middle ? 0 : 1].data() + spans[u].first, spans[u].second};
    spans = {};

    // Equal keys told by the sort itself: comparing neighbours again would
    // read every key a second time, in an order that misses the cache.
    std::vector<char> same;
    const std::vector<int> order = OrderByteKeys(sortKeys, step, &same);
    sortKeys = {};
    k->distinct.reserve(order.size() - size_t(std::count(same.begin(), same.end(), 1)));
    std::vector<qint64> keyOfUnique(unique.size());
    for (size_t i = 0; i < order.size(); ++i) {
        if (!same[i])
            k->distinct.push_back({qint64(k->distinct.size() + 1) * Gap, unique[size_t(order[i])]});
        keyOfUnique[size_t(order[i])] = k->distinct.back().key;
    }
    for (int row = 0; row < n; ++row)
        if (uniqueOf[size_t(row)] >= 0)
            k->keys[size_t(row)] = keyOfUnique[size_t(uniqueOf[size_t(row)])];
    k->keepRowOrder(order, uniqueOf);
    return k;
}

// Where every text has an entry of its own, the entries' order is the rows'.
void TTextKeys::keepRowOrder(const std::vector<int>& order, const std::vector<int>& uniqueOf)
{
    const size_t n = uniqueOf.size();
    const size_t nulls = size_t(std::count(uniqueOf.begin(), uniqueOf.end(), -1));
    if (order.size() + nulls != n)
        return; // texts shared entries
    std::vector<int> rowOfUnique(order.size());
    rowsInOrder.reserve(n);
    for (size_t row = 0; row < n; ++row) {
        if (uniqueOf[row] < 0)
            rowsInOrder.push_back(int(row));
        else
            rowOfUnique[size_t(uniqueOf[row])] = int(row);
    }
    for (const int u : order)
        rowsInOrder.push_back(rowOfUnique[size_t(u)]);
}

void TTextKeys::AppendNull()
{
    keys.push_back(TColumnStore::NullKey);
    rowsInOrder = {};
}

void TTextKeys::Remove(int row)
{
    keys.erase(keys.begin() + row);
    rowsInOrder = {};
}

std::pair<size_t, bool> TTextKeys::LowerBound(const char* arena, const QString& text) const
{
    size_t lo = 0, hi = distinct.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const QByteArrayView other = refText(arena, side, distinct[mid].text);
        const int c = collation->Compare(text, QString::fromUtf8(other.data(), other.size()));
        if (c == 0)
            return {mid, true};
        if (c > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return {lo, false};
}

// Deals out all keys afresh with full gaps; rows keep their order.
void TTextKeys::renumber()
{
    std::vector<qint64> old(distinct.size());
    for (size_t i = 0; i < distinct.size(); ++i) {
        old[i] = distinct[i].key;
        distinct[i].key = qint64(i + 1) * Gap;
    }
    for (qint64& key : keys) {
        if (key == TColumnStore::NullKey)
            continue;
        const size_t i = size_t(std::lower_bound(old.begin(), old.end(), key) - old.begin());
        key = distinct[i].key;
    }
    ++generation;
}

void TTextKeys::Place(int row, const TTextSource& source)
{
    rowsInOrder = {};
    if (source.null[row]) {
        keys[size_t(row)] = TColumnStore::NullKey;
        return;
    }
    const Ref ref = rowTextRef(source, side, row);
    const QByteArrayView bytes = refText(source.arena, side, ref);
    const QString text = QString::fromUtf8(bytes.data(), bytes.size());
    auto [pos, exact] = LowerBound(source.arena, text);
    if (exact) {
        keys[size_t(row)] = distinct[pos].key;
        return;
    }
    auto gapAt = [this](size_t p) {
        const qint64 below = p > 0 ? distinct[p - 1].key : 0;
        const qint64 above = p < distinct.size() ? distinct[p].key : below + 2 * Gap;
        return std::make_pair(below, above);
    };
    auto [below, above] = gapAt(pos);
    if (above - below < 2) {
        renumber();
        std::tie(below, above) = gapAt(pos);
    }
    const qint64 key = pos == distinct.size() ? below + Gap : below + (above - below) / 2;
    distinct.insert(distinct.begin() + qsizetype(pos), {key, ref});
    keys[size_t(row)] = key;
}

// --- TFoldedTexts ------------------------------------------------------------

namespace {

// Where the texts of source's rows end in its arena, when they follow each
// other in row order (as read, none written since).
std::optional<size_t> endOfTextsInRowOrder(const TTextSource& source)
{
    size_t end = 0;
    for (int r = 0; r < source.rows; ++r) {
        if (source.null[r] || source.text[r].second == 0)
            continue;
        if (source.text[r].first < end)
            return std::nullopt;
        end = size_t(source.text[r].first) + source.text[r].second;
    }
    return end;
}

} // namespace

// The common case made quickly: every text ASCII and lying in row order, as
// a column just read has them. The folded arena is then the column's arena
// in lower case, with the same offsets. Returns null otherwise.
std::unique_ptr<TFoldedTexts> TFoldedTexts::buildPlain(const TTextSource& source)
{
    const std::optional<size_t> end = endOfTextsInRowOrder(source);
    if (!source.odd.isEmpty() || !end)
        return nullptr; // held in another form, or written again since read
    auto f = std::make_unique<TFoldedTexts>();
    f->rows.resize(size_t(source.rows));
    f->spans.reserve(size_t(source.rows));
    for (int r = 0; r < source.rows; ++r)
        if (!source.null[r] && source.text[r].second != 0) {
            f->rows[size_t(r)] = source.text[r];
            f->spans.emplace_back(source.text[r].first, r);
        }
    f->arena = QByteArray(qsizetype(*end), Qt::Uninitialized);
    if (!CopyFoldedAscii(f->arena.data(), source.arena, *end))
        return nullptr;
    return f;
}

std::unique_ptr<TFoldedTexts> TFoldedTexts::Build(const TTextSource& source)
{
    if (auto plain = buildPlain(source))
        return plain;
    auto f = std::make_unique<TFoldedTexts>();
    f->rows.resize(size_t(source.rows));
    for (int r = 0; r < source.rows; ++r)
        f->Write(r, source);
    f->garbage = 0;
    return f;
}

// The row's case-folded text at the end of the arena.
void TFoldedTexts::Write(int row, const TTextSource& source)
{
    garbage += rows[size_t(row)].second;
    rows[size_t(row)] = {0, 0};
    if (source.null[row])
        return;
    const quint32 offset = quint32(arena.size());
    const auto odd = source.odd.constFind(row);
    if (odd != source.odd.cend()) {
        const QByteArray bytes = odd.value().toString().toUtf8();
        AppendFolded(arena, bytes.constData(), bytes.size());
    } else {
        AppendFolded(arena, source.arena + source.text[row].first, source.text[row].second);
    }
    rows[size_t(row)] = {offset, quint32(arena.size()) - offset};
    if (arena.size() > qsizetype(offset))
        spans.emplace_back(offset, row);
}

void TFoldedTexts::Remove(int row)
{
    rows.erase(rows.begin() + row);
    for (auto& span : spans)
        if (span.second == row)
            span.second = -1;
        else if (span.second > row)
            --span.second;
}

bool TFoldedTexts::Contains(int row, const QByteArray& needle) const
{
    const auto& [offset, length] = rows[size_t(row)];
    return containsBytes(arena.constData() + offset, length, needle.constData(), size_t(needle.size()));
}

bool TFoldedTexts::RowsContainingAscii(const TTextSource& source, const QByteArray& needle, std::vector<char>& hits)
{
    const size_t length = size_t(needle.size());
    if (!source.odd.isEmpty() || length == 0)
        return false;
    const std::optional<size_t> inOrder = endOfTextsInRowOrder(source);
    if (!inOrder)
        return false;
    const size_t end = *inOrder;
    hits.assign(size_t(source.rows), 0);
    // The arena folded a piece at a time into a buffer that stays in the
    // cache, each piece searched with the needle's length less one byte of
    // the next, so that a find across two pieces is not missed.
    constexpr size_t Piece = 1 << 16;
    std::vector<char> folded(Piece + length);
    int row = 0;
    for (size_t at = 0; at < end; at += Piece) {
        const size_t bytes = std::min(Piece + length - 1, end - at);
        if (!CopyFoldedAscii(folded.data(), source.arena + at, bytes))
            return false;
        size_t from = 0;
        while (from < std::min(Piece, bytes)) {
            const void* found = memmem(folded.data() + from, bytes - from, needle.constData(), length);
            if (!found)
                break;
            const size_t pos = at + size_t(static_cast<const char*>(found) - folded.data());
            if (pos >= at + Piece)
                break; // the next piece's
            // The row whose text the find starts in, if any (not in the
            // bytes of a text written again since).
            while (row < source.rows
                   && (source.null[row] || size_t(source.text[row].first) + source.text[row].second <= pos))
                ++row;
            if (row == source.rows)
                break;
            const size_t textEnd = size_t(source.text[row].first) + source.text[row].second;
            if (source.text[row].first <= pos && pos + length <= textEnd) {
                hits[size_t(row)] = 1;
                from = textEnd - at; // found: the rest of this text need not be searched
            } else {
                from = pos - at + 1;
            }
        }
    }
    return true;
}

std::vector<char> TFoldedTexts::RowsContaining(const QByteArray& needle, const char* null) const
{
    // One search through the whole arena; a find is matched to the text it
    // lies in by walking the spans along with it.
    std::vector<char> hits(rows.size(), 0);
    const char* bytes = arena.constData();
    const size_t end = size_t(arena.size()), length = size_t(needle.size());
    size_t at = 0, span = 0;
    while (at < end) {
        const void* found = memmem(bytes + at, end - at, needle.constData(), length);
        if (!found)
            break;
        const size_t pos = size_t(static_cast<const char*>(found) - bytes);
        while (span + 1 < spans.size() && spans[span + 1].first <= pos)
            ++span;
        at = pos + 1;
        if (span >= spans.size() || spans[span].first > pos)
            continue;
        const auto [offset, row] = spans[span];
        if (row < 0 || rows[size_t(row)].first != offset || null[row])
            continue; // bytes of a text written again since
        const size_t textEnd = size_t(offset) + rows[size_t(row)].second;
        if (pos + length <= textEnd) {
            hits[size_t(row)] = 1;
            at = textEnd; // found: the rest of this text need not be searched
        }
    }
    return hits;
}
