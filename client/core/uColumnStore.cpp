#include "uColumnStore.h"

#include "uDbEngine.h"

#include <QCollator>
#include <QDateTime>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <system_error>

namespace {

bool usesInts(ColumnKind k, bool lazy)
{
    return lazy || k == ColumnKind::Integer || k == ColumnKind::YesNo || k == ColumnKind::DateTime;
}
bool usesDoubles(ColumnKind k) { return k == ColumnKind::Double || k == ColumnKind::Currency; }
bool usesText(ColumnKind k) { return k == ColumnKind::Text || k == ColumnKind::Memo; }

constexpr qint64 kMsPerDay = 86400000;

int digits(const unsigned char* s, int n)
{
    int v = 0;
    for (int k = 0; k < n; ++k) {
        if (s[k] < '0' || s[k] > '9')
            return -1;
        v = v * 10 + (s[k] - '0');
    }
    return v;
}

// Reads the storage form "yyyy-MM-dd[ HH:mm:ss[.zzz]]" without the general
// parser, which is far too slow for a whole collection. Returns false for
// anything else.
bool parseStorageDateTime(const unsigned char* s, int n, qint64* packed)
{
    if (n != 10 && n != 19 && n != 23)
        return false;
    if (s[4] != '-' || s[7] != '-')
        return false;
    const int y = digits(s, 4), mo = digits(s + 5, 2), d = digits(s + 8, 2);
    int h = 0, mi = 0, se = 0, ms = 0;
    if (n >= 19) {
        if ((s[10] != ' ' && s[10] != 'T') || s[13] != ':' || s[16] != ':')
            return false;
        h = digits(s + 11, 2), mi = digits(s + 14, 2), se = digits(s + 17, 2);
        if (n == 23) {
            if (s[19] != '.')
                return false;
            ms = digits(s + 20, 3);
        }
    }
    const QDate date(y, mo, d);
    const QTime time(h, mi, se, ms);
    if (y < 0 || !date.isValid() || !time.isValid())
        return false;
    *packed = date.toJulianDay() * kMsPerDay + time.msecsSinceStartOfDay();
    return true;
}

qint64 dayOfPacked(qint64 packed) { return packed >= 0 ? packed / kMsPerDay : (packed - kMsPerDay + 1) / kMsPerDay; }

QDateTime unpackDateTime(qint64 packed)
{
    const qint64 day = dayOfPacked(packed);
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(packed - day * kMsPerDay)));
}

QVariant intVariant(qint64 v) { return v >= INT_MIN && v <= INT_MAX ? QVariant(int(v)) : QVariant(qlonglong(v)); }

} // namespace

// Order keys and folded texts of a text column (see TColumnStore::orderKey).
//
// Every distinct text (ignoring case) has a key; the keys ascend in collation
// order with gaps between them, so that a new text usually gets a key between
// its neighbours without touching any other row. When a gap is used up, all
// keys are dealt out afresh (generation counts these renumberings). A distinct
// entry names its text by offset into the store's arena, which only grows, or
// into side for values held in another form. Entries no row uses any more
// stay: they still order correctly and cost little.
struct TTextKeys {
    static constexpr qint64 Gap = qint64(1) << 24;

    struct Ref {
        quint32 offset = 0;
        quint32 length = 0;
        bool side = false;
    };
    struct Distinct {
        qint64 key;
        Ref text;
    };

    QCollator collator;
    std::vector<qint64> keys;       // per row
    std::vector<Distinct> distinct; // ascending keys, collation order
    QByteArray side;                // texts of rows held in another form
    quint64 generation = 0;

    TTextKeys()
    {
        collator.setCaseSensitivity(Qt::CaseInsensitive);
    }
};

// Case-folded texts of a text column for containsFolded, made on first use.
// A replaced row gets new bytes at the end; the old ones stay until the next
// rebuild.
struct TFoldedTexts {
    std::vector<std::pair<quint32, quint32>> rows; // per row: offset and length in arena
    QByteArray arena;
    qint64 garbage = 0;
    // The texts in the arena as they follow each other: offset and row, for
    // every text written, ascending by offset. A row replaced or removed
    // since leaves an entry that its rows entry no longer matches.
    std::vector<std::pair<quint32, int>> spans;
};

// What making the keys reads of a store: its buffers as they stand, which no
// one changes while the keys are being made (see TColumnStore::settle).
struct TTextSource {
    int rows;
    const char* null;
    const std::pair<quint32, quint32>* text;
    const char* arena;
    QHash<int, QVariant> odd; // a copy: the store's own may be changed meanwhile
};

TColumnStore::TColumnStore(ColumnKind kind, bool lazy) : m_kind(kind), m_lazy(lazy) {}

TColumnStore::~TColumnStore()
{
    // Keys being made read this store's buffers: they must be done first.
    if (m_keysInMaking.valid()) {
        *m_keysUnwanted = true;
        m_keysInMaking.wait();
    }
}

// Moving keeps the buffers where they are, so keys being made go along.
TColumnStore::TColumnStore(TColumnStore&&) noexcept = default;

TColumnStore& TColumnStore::operator=(TColumnStore&& other) noexcept
{
    // The buffers replaced here may still be read by keys being made for
    // them: the destructor waits for those before anything is freed.
    if (this != &other) {
        this->~TColumnStore();
        new (this) TColumnStore(std::move(other));
    }
    return *this;
}

void TColumnStore::reserve(int rows, qsizetype textBytes)
{
    settle();
    if (textBytes > m_arena.capacity())
        m_arena.reserve(textBytes);
    m_null.reserve(rows);
    if (usesInts(m_kind, m_lazy))
        m_ints.reserve(rows);
    else if (usesDoubles(m_kind))
        m_doubles.reserve(rows);
    else if (usesText(m_kind))
        m_text.reserve(rows);
}

void TColumnStore::appendNull()
{
    settle();
    m_null.push_back(1);
    if (usesInts(m_kind, m_lazy))
        m_ints.push_back(0);
    else if (usesDoubles(m_kind))
        m_doubles.push_back(0);
    else if (usesText(m_kind))
        m_text.push_back({0, 0});
    if (m_textKeys)
        m_textKeys->keys.push_back(NullKey);
    if (m_folded)
        m_folded->rows.push_back({0, 0});
}

void TColumnStore::appendStore(TColumnStore&& other)
{
    settle();
    other.settle();
    const int base = size();
    const quint32 shift = quint32(m_arena.size());
    m_null.insert(m_null.end(), other.m_null.begin(), other.m_null.end());
    m_ints.insert(m_ints.end(), other.m_ints.begin(), other.m_ints.end());
    m_doubles.insert(m_doubles.end(), other.m_doubles.begin(), other.m_doubles.end());
    m_text.reserve(m_text.size() + other.m_text.size());
    for (const auto& [offset, length] : other.m_text)
        m_text.emplace_back(offset + shift, length);
    m_arena.append(other.m_arena);
    for (auto it = other.m_odd.cbegin(); it != other.m_odd.cend(); ++it)
        m_odd.insert(base + it.key(), it.value());
    m_folded.reset();
    if (!m_textKeys)
        return;
    // Many rows at once: the keys are made afresh when next asked for, under a
    // new generation, rather than placed one row at a time.
    m_keyGenerationBase += m_textKeys->generation + 1;
    m_textKeys.reset();
}

void TColumnStore::appendFrom(sqlite3_stmt* st, int i)
{
    appendNull();
    readInto(size() - 1, st, i);
    textRowChanged(size() - 1);
}

void TColumnStore::replaceFrom(int row, sqlite3_stmt* st, int i)
{
    settle();
    m_odd.remove(row);
    m_null[row] = 1;
    readInto(row, st, i);
    textRowChanged(row);
}

void TColumnStore::setOdd(int row, const QVariant& v)
{
    m_null[row] = 0;
    m_odd.insert(row, v);
}

void TColumnStore::readInto(int row, sqlite3_stmt* st, int i)
{
    const int storage = sqlite3_column_type(st, i);
    if (storage == SQLITE_NULL)
        return;
    if (m_lazy) {
        m_ints[row] = sqlite3_column_int64(st, i);
        m_null[row] = 0;
        return;
    }
    switch (m_kind) {
    case ColumnKind::Integer:
    case ColumnKind::YesNo:
        if (storage == SQLITE_INTEGER || (m_kind == ColumnKind::YesNo && storage == SQLITE_FLOAT)) {
            m_ints[row] = sqlite3_column_int64(st, i);
            m_null[row] = 0;
            return;
        }
        break;
    case ColumnKind::Double:
    case ColumnKind::Currency:
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
            m_doubles[row] = sqlite3_column_double(st, i);
            m_null[row] = 0;
            return;
        }
        break;
    case ColumnKind::DateTime:
        if (storage == SQLITE_TEXT) {
            qint64 packed = 0;
            if (parseStorageDateTime(sqlite3_column_text(st, i), sqlite3_column_bytes(st, i), &packed)) {
                m_ints[row] = packed;
                m_null[row] = 0;
                return;
            }
        }
        break;
    case ColumnKind::Text:
    case ColumnKind::Memo:
        if (storage != SQLITE_BLOB) {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            const int bytes = sqlite3_column_bytes(st, i);
            m_text[row] = {quint32(m_arena.size()), quint32(bytes)};
            m_arena.append(text, bytes);
            m_null[row] = 0;
            return;
        }
        break;
    default:
        break;
    }
    // Stored in another form than the column's kind: keep it as SQLite gives it.
    switch (storage) {
    case SQLITE_INTEGER:
        setOdd(row, intVariant(sqlite3_column_int64(st, i)));
        break;
    case SQLITE_FLOAT:
        setOdd(row, sqlite3_column_double(st, i));
        break;
    case SQLITE_BLOB:
        setOdd(row, QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
        break;
    default: {
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
        if (m_kind == ColumnKind::DateTime) {
            // Another text form of a date: the general parser reads it once.
            try {
                const QVariant dt = DbValue::FromText(text, ColumnKind::DateTime, QString());
                qint64 packed = 0;
                const QByteArray storageForm = DbValue::DateTimeToStorage(dt.toDateTime()).toUtf8();
                if (parseStorageDateTime(reinterpret_cast<const unsigned char*>(storageForm.constData()), storageForm.size(), &packed)) {
                    m_ints[row] = packed;
                    m_null[row] = 0;
                    break;
                }
            } catch (const Exception&) {
            }
        }
        setOdd(row, text);
    }
    }
}

void TColumnStore::remove(int row)
{
    settle();
    removeTextKeys(row);
    m_null.erase(m_null.begin() + row);
    if (usesInts(m_kind, m_lazy))
        m_ints.erase(m_ints.begin() + row);
    else if (usesDoubles(m_kind))
        m_doubles.erase(m_doubles.begin() + row);
    else if (usesText(m_kind))
        m_text.erase(m_text.begin() + row);
    if (m_odd.isEmpty())
        return;
    QHash<int, QVariant> shifted;
    for (auto it = m_odd.cbegin(); it != m_odd.cend(); ++it)
        if (it.key() != row)
            shifted.insert(it.key() > row ? it.key() - 1 : it.key(), it.value());
    m_odd = shifted;
}

void TColumnStore::removeTextKeys(int row)
{
    if (m_textKeys)
        m_textKeys->keys.erase(m_textKeys->keys.begin() + row);
    if (!m_folded)
        return;
    m_folded->rows.erase(m_folded->rows.begin() + row);
    for (auto& span : m_folded->spans)
        if (span.second == row)
            span.second = -1;
        else if (span.second > row)
            --span.second;
}

QVariant TColumnStore::value(int row) const
{
    if (m_null[row])
        return QVariant();
    if (!m_odd.isEmpty()) {
        const auto it = m_odd.constFind(row);
        if (it != m_odd.cend())
            return it.value();
    }
    if (m_lazy)
        return qlonglong(m_ints[row]);
    switch (m_kind) {
    case ColumnKind::Integer:
        return intVariant(m_ints[row]);
    case ColumnKind::YesNo:
        return m_ints[row] != 0;
    case ColumnKind::DateTime:
        return unpackDateTime(m_ints[row]);
    case ColumnKind::Double:
    case ColumnKind::Currency:
        return m_doubles[row];
    case ColumnKind::Text:
    case ColumnKind::Memo: {
        const auto& [offset, length] = m_text[row];
        return QString::fromUtf8(m_arena.constData() + offset, int(length));
    }
    default:
        return QVariant();
    }
}

// --- Read access for sorting, grouping and filtering -------------------------

namespace {

// Doubles as integers of the same order: negative values have their magnitude
// bits flipped. -0 counts as 0; every NaN sorts last.
qint64 doubleKey(double d)
{
    if (std::isnan(d))
        return std::numeric_limits<qint64>::max();
    if (d == 0)
        d = 0;
    qint64 bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return bits < 0 ? bits ^ std::numeric_limits<qint64>::max() : bits;
}

// Keeps genuine values clear of the keys reserved for null and odd values.
qint64 valueKey(qint64 v) { return std::max(v, TColumnStore::OddKey + 1); }

bool isAscii(const char* s, qsizetype n)
{
    for (qsizetype k = 0; k < n; ++k)
        if (static_cast<unsigned char>(s[k]) >= 0x80)
            return false;
    return true;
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

// Case-folds UTF-8 text; ASCII, by far the most common, without decoding.
void appendFolded(QByteArray& out, const char* s, qsizetype n)
{
    if (isAscii(s, n)) {
        const qsizetype start = out.size();
        out.append(s, n);
        char* d = out.data() + start;
        for (qsizetype k = 0; k < n; ++k)
            if (d[k] >= 'A' && d[k] <= 'Z')
                d[k] = char(d[k] + ('a' - 'A'));
        return;
    }
    out.append(QString::fromUtf8(s, n).toCaseFolded().toUtf8());
}

} // namespace

bool TColumnStore::usesTextKeys() const { return !m_lazy && usesText(m_kind); }

QByteArrayView TColumnStore::textAt(int row) const
{
    const auto& [offset, length] = m_text[row];
    return QByteArrayView(m_arena.constData() + offset, length);
}

qint64 TColumnStore::PackDateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return NullKey;
    return dt.date().toJulianDay() * kMsPerDay + dt.time().msecsSinceStartOfDay();
}

QDateTime TColumnStore::UnpackDateTime(qint64 packed) { return unpackDateTime(packed); }

qint64 TColumnStore::MonthOfPacked(qint64 packed)
{
    const QDate date = QDate::fromJulianDay(dayOfPacked(packed));
    return qint64(date.year()) * 12 + date.month() - 1;
}

qint64 TColumnStore::DoubleOrderKey(double value) { return doubleKey(value); }

QByteArray TColumnStore::FoldText(const QString& text)
{
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    appendFolded(out, utf8.constData(), utf8.size());
    return out;
}

qint64 TColumnStore::orderKey(int row) const
{
    if (m_null[row])
        return NullKey;
    if (usesTextKeys())
        return textKeys().keys[row];
    if (isOdd(row))
        return OddKey;
    if (m_lazy)
        return valueKey(m_ints[row]);
    switch (m_kind) {
    case ColumnKind::Integer:
    case ColumnKind::DateTime:
        return valueKey(m_ints[row]);
    case ColumnKind::YesNo:
        return m_ints[row] != 0 ? 1 : 0;
    case ColumnKind::Double:
    case ColumnKind::Currency:
        return doubleKey(m_doubles[row]);
    default:
        return OddKey;
    }
}

int TColumnStore::compare(int rowA, int rowB) const
{
    const qint64 a = orderKey(rowA), b = orderKey(rowB);
    return a < b ? -1 : (a > b ? 1 : 0);
}

qint64 TColumnStore::monthKey(int row) const
{
    if (m_kind != ColumnKind::DateTime || m_lazy)
        return orderKey(row);
    if (m_null[row])
        return NullKey;
    if (isOdd(row))
        return OddKey;
    return MonthOfPacked(m_ints[row]);
}

quint64 TColumnStore::keyGeneration() const
{
    settle();
    return m_keyGenerationBase + (m_textKeys ? m_textKeys->generation : 0);
}

// --- Text keys ---

namespace {

QByteArrayView refText(const char* arena, const QByteArray& side, const TTextKeys::Ref& ref)
{
    return QByteArrayView((ref.side ? side.constData() : arena) + ref.offset, ref.length);
}

// Position of the first distinct entry not before text, and whether it equals text.
std::pair<size_t, bool> lowerBound(const TTextKeys& k, const char* arena, const QString& text)
{
    size_t lo = 0, hi = k.distinct.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const QByteArrayView other = refText(arena, k.side, k.distinct[mid].text);
        const int c = k.collator.compare(text, QString::fromUtf8(other.data(), other.size()));
        if (c == 0)
            return {mid, true};
        if (c > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return {lo, false};
}

// The row's text as the keys see it: where it lies, copying a value held in
// another form into side.
TTextKeys::Ref rowTextRef(const std::pair<quint32, quint32>* text, const QHash<int, QVariant>& odd, TTextKeys& k, int row)
{
    const auto it = odd.constFind(row);
    if (it == odd.cend())
        return {text[row].first, text[row].second, false};
    const QByteArray bytes = it.value().toString().toUtf8();
    TTextKeys::Ref ref{quint32(k.side.size()), quint32(bytes.size()), true};
    k.side.append(bytes);
    return ref;
}

// Thrown out of making keys that are no longer wanted.
struct KeysUnwanted {};

// The keys of every row of a text column. It touches nothing but source and
// what it makes, so it may run on any thread. unwanted (may be null) is
// looked at now and then: once set, the work stops with KeysUnwanted.
std::unique_ptr<TTextKeys> buildTextKeys(const TTextSource& source, const std::atomic<bool>* unwanted = nullptr)
{
    quint32 steps = 0;
    auto step = [&] {
        if (unwanted && (++steps & 0xffff) == 0 && unwanted->load(std::memory_order_relaxed))
            throw KeysUnwanted();
    };
    auto k = std::make_unique<TTextKeys>();
    const int n = source.rows;
    k->keys.assign(size_t(n), TColumnStore::NullKey);

    // Equal byte strings share one sort key; only distinct ones go to the collator.
    std::vector<TTextKeys::Ref> unique;
    std::vector<int> uniqueOf(size_t(n), -1);
    {
        QHash<QByteArrayView, int> seen;
        for (int row = 0; row < n; ++row) {
            step();
            if (source.null[row])
                continue;
            const TTextKeys::Ref ref = rowTextRef(source.text, source.odd, *k, row);
            // Values held in another form (rare) live in side, which moves
            // as it grows: they are not looked up, each gets an entry of its
            // own, and equal sort keys still share one key below.
            const QByteArrayView bytes = refText(source.arena, k->side, ref);
            const auto found = ref.side ? seen.cend() : seen.constFind(bytes);
            if (found != seen.cend()) {
                uniqueOf[size_t(row)] = found.value();
                continue;
            }
            const int u = int(unique.size());
            if (!ref.side)
                seen.insert(bytes, u);
            unique.push_back(ref);
            uniqueOf[size_t(row)] = u;
        }
    }

    // The C locale's sort key is the text itself, case and all, while its
    // compare ignores case: the keys are made of the folded text there, so
    // that equal texts ignoring case share a key and a text inserted later
    // (placed by compare) lands where a fresh sort would put it.
    const bool plain = k->collator.locale().language() == QLocale::C;
    std::vector<QCollatorSortKey> sortKeys;
    sortKeys.reserve(unique.size());
    for (const TTextKeys::Ref& ref : unique) {
        step();
        const QByteArrayView bytes = refText(source.arena, k->side, ref);
        const QString text = QString::fromUtf8(bytes.data(), bytes.size());
        sortKeys.push_back(k->collator.sortKey(plain ? text.toCaseFolded() : text));
    }
    std::vector<int> order(unique.size());
    for (size_t u = 0; u < order.size(); ++u)
        order[u] = int(u);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        step();
        return sortKeys[size_t(a)].compare(sortKeys[size_t(b)]) < 0;
    });

    std::vector<qint64> keyOfUnique(unique.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const int u = order[i];
        if (i == 0 || sortKeys[size_t(order[i - 1])].compare(sortKeys[size_t(u)]) != 0)
            k->distinct.push_back({qint64(k->distinct.size() + 1) * TTextKeys::Gap, unique[size_t(u)]});
        keyOfUnique[size_t(u)] = k->distinct.back().key;
    }
    for (int row = 0; row < n; ++row)
        if (uniqueOf[size_t(row)] >= 0)
            k->keys[size_t(row)] = keyOfUnique[size_t(uniqueOf[size_t(row)])];
    return k;
}

} // namespace

TTextSource TColumnStore::textSource() const { return {size(), m_null.data(), m_text.data(), m_arena.constData(), m_odd}; }

TTextKeys& TColumnStore::textKeys() const
{
    settle();
    if (!m_textKeys)
        m_textKeys = buildTextKeys(textSource());
    return *m_textKeys;
}

void TColumnStore::PrepareOrderKeys()
{
    if (!usesTextKeys() || m_textKeys || m_keysInMaking.valid() || size() == 0)
        return;
    // One column at a time, whatever the number of stores asking: the
    // memory a column's keys take while being made is then needed once.
    static std::mutex oneAtATime;
    m_keysUnwanted = std::make_shared<std::atomic<bool>>(false);
    try {
        m_keysInMaking = std::async(std::launch::async, [source = textSource(), unwanted = m_keysUnwanted] {
            const std::lock_guard<std::mutex> lock(oneAtATime);
            try {
                return buildTextKeys(source, unwanted.get());
            } catch (const KeysUnwanted&) {
                return std::unique_ptr<TTextKeys>();
            }
        });
    } catch (const std::system_error&) {
        // No thread to spare: the keys are made when first asked for.
    }
}

void TColumnStore::settle() const
{
    if (!m_keysInMaking.valid())
        return;
    std::unique_ptr<TTextKeys> keys = m_keysInMaking.get();
    if (!m_textKeys)
        m_textKeys = std::move(keys);
}

// Deals out all keys afresh with full gaps; rows keep their order.
static void renumber(TTextKeys& k)
{
    std::vector<qint64> old(k.distinct.size());
    for (size_t i = 0; i < k.distinct.size(); ++i) {
        old[i] = k.distinct[i].key;
        k.distinct[i].key = qint64(i + 1) * TTextKeys::Gap;
    }
    for (qint64& key : k.keys) {
        if (key == TColumnStore::NullKey)
            continue;
        const size_t i = size_t(std::lower_bound(old.begin(), old.end(), key) - old.begin());
        key = k.distinct[i].key;
    }
    ++k.generation;
}

// The row's case-folded text at the end of the folded arena.
void TColumnStore::appendFoldedRow(int row) const
{
    TFoldedTexts& f = *m_folded;
    f.rows[size_t(row)] = {0, 0};
    if (m_null[row])
        return;
    const quint32 offset = quint32(f.arena.size());
    if (isOdd(row)) {
        const QByteArray bytes = value(row).toString().toUtf8();
        appendFolded(f.arena, bytes.constData(), bytes.size());
    } else {
        appendFolded(f.arena, m_arena.constData() + m_text[row].first, m_text[row].second);
    }
    f.rows[size_t(row)] = {offset, quint32(f.arena.size()) - offset};
    if (f.arena.size() > qsizetype(offset))
        f.spans.emplace_back(offset, row);
}

void TColumnStore::textRowChanged(int row)
{
    if (m_folded) {
        m_folded->garbage += m_folded->rows[size_t(row)].second;
        appendFoldedRow(row);
    }
    if (!m_textKeys)
        return;
    TTextKeys& k = *m_textKeys;
    if (m_null[row]) {
        k.keys[size_t(row)] = NullKey;
        return;
    }
    const TTextKeys::Ref ref = rowTextRef(m_text.data(), m_odd, k, row);
    const QByteArrayView bytes = refText(m_arena.constData(), k.side, ref);
    const QString text = QString::fromUtf8(bytes.data(), bytes.size());
    auto [pos, exact] = lowerBound(k, m_arena.constData(), text);
    if (exact) {
        k.keys[size_t(row)] = k.distinct[pos].key;
        return;
    }
    auto gapAt = [&k](size_t p) {
        const qint64 below = p > 0 ? k.distinct[p - 1].key : 0;
        const qint64 above = p < k.distinct.size() ? k.distinct[p].key : below + 2 * TTextKeys::Gap;
        return std::make_pair(below, above);
    };
    auto [below, above] = gapAt(pos);
    if (above - below < 2) {
        renumber(k);
        std::tie(below, above) = gapAt(pos);
    }
    const qint64 key = pos == k.distinct.size() ? below + TTextKeys::Gap : below + (above - below) / 2;
    k.distinct.insert(k.distinct.begin() + qsizetype(pos), {key, ref});
    k.keys[size_t(row)] = key;
}

TColumnStore::TextBound TColumnStore::textBound(const QString& text) const
{
    if (!usesTextKeys())
        return {std::numeric_limits<qint64>::max(), false};
    const TTextKeys& k = textKeys();
    const auto [pos, exact] = lowerBound(k, m_arena.constData(), text);
    if (pos == k.distinct.size())
        return {std::numeric_limits<qint64>::max(), false};
    return {k.distinct[pos].key, exact};
}

const TFoldedTexts& TColumnStore::foldedTexts() const
{
    if (!m_folded || m_folded->garbage > m_folded->arena.size() / 2 + (1 << 20)) {
        m_folded = std::make_unique<TFoldedTexts>();
        m_folded->rows.resize(size_t(size()));
        for (int r = 0; r < size(); ++r)
            appendFoldedRow(r);
    }
    return *m_folded;
}

bool TColumnStore::containsFolded(int row, const QByteArray& needle) const
{
    if (!usesTextKeys() || m_null[row])
        return false;
    if (needle.isEmpty())
        return true;
    const TFoldedTexts& f = foldedTexts();
    const auto& [offset, length] = f.rows[size_t(row)];
    return containsBytes(f.arena.constData() + offset, length, needle.constData(), size_t(needle.size()));
}

std::vector<char> TColumnStore::RowsContainingFolded(const QByteArray& needle) const
{
    std::vector<char> hits(size_t(size()), 0);
    if (!usesTextKeys())
        return hits;
    if (needle.isEmpty()) {
        for (int r = 0; r < size(); ++r)
            hits[size_t(r)] = !m_null[r];
        return hits;
    }
    // One search through the whole arena; a find is matched to the text it
    // lies in by walking the spans along with it.
    const TFoldedTexts& f = foldedTexts();
    const char* arena = f.arena.constData();
    const size_t end = size_t(f.arena.size()), length = size_t(needle.size());
    size_t at = 0, span = 0;
    while (at < end) {
        const void* found = memmem(arena + at, end - at, needle.constData(), length);
        if (!found)
            break;
        const size_t pos = size_t(static_cast<const char*>(found) - arena);
        while (span + 1 < f.spans.size() && f.spans[span + 1].first <= pos)
            ++span;
        at = pos + 1;
        if (span >= f.spans.size() || f.spans[span].first > pos)
            continue;
        const auto [offset, row] = f.spans[span];
        if (row < 0 || f.rows[size_t(row)].first != offset || m_null[row])
            continue; // bytes of a text replaced since
        const size_t textEnd = size_t(offset) + f.rows[size_t(row)].second;
        if (pos + length <= textEnd) {
            hits[size_t(row)] = 1;
            at = textEnd; // found: the rest of this text need not be searched
        }
    }
    return hits;
}
