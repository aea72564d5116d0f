#include "uColumnStore.h"

#include "uDbEngine.h"
#include "uTextKeys.h"

#include <QDateTime>
#include <sqlite3.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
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

// Making the keys of a large column frees as much as it keeps, in many small
// pieces: hand the freed pages back, or the next large column stacks on top.
void releaseFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

QVariant intVariant(qint64 v) { return v >= INT_MIN && v <= INT_MAX ? QVariant(int(v)) : QVariant(qlonglong(v)); }

} // namespace

// Keys made on another thread for one store: waiting for their turn, being
// made, or dropped before their turn came (the store needed them at once or
// went). The store keeps the future of keys; the thread the rest.
struct TKeysJob {
    enum State { Waiting, Making, Dropped };
    std::atomic<int> state{Waiting};
    std::atomic<bool> unwanted{false}; // stops keys being made (the store is going)
    TTextSource source;
    TColumnStore::KeysMaker make; // empty: TTextKeys::Build
    std::promise<std::unique_ptr<TTextKeys>> keys;

    void run()
    {
        int waiting = Waiting;
        if (!state.compare_exchange_strong(waiting, Making)) {
            keys.set_value(nullptr);
            return;
        }
        std::unique_ptr<TTextKeys> made;
        try {
            made = make ? make(source, &unwanted) : TTextKeys::Build(source, &unwanted);
        } catch (...) {
            // Not wanted any more, or no memory: made when asked for, if ever.
        }
        releaseFreedMemory();
        keys.set_value(std::move(made));
    }
};

TColumnStore::TColumnStore(ColumnKind kind, bool lazy) : m_kind(kind), m_lazy(lazy) {}

TColumnStore::~TColumnStore()
{
    // Keys being made read this store's buffers: they must be done first.
    if (m_keysInMaking.valid()) {
        m_keysJob->unwanted = true;
        int waiting = TKeysJob::Waiting;
        if (!m_keysJob->state.compare_exchange_strong(waiting, TKeysJob::Dropped))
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
        m_textKeys->AppendNull();
    if (m_folded)
        m_folded->AppendEmpty();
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
        m_textKeys->Remove(row);
    if (m_folded)
        m_folded->Remove(row);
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
    AppendFolded(out, utf8.constData(), utf8.size());
    return out;
}

// A text column's keys are copied whole: null rows hold NullKey there too.
void TColumnStore::OrderKeys(std::vector<qint64>& out) const
{
    if (usesTextKeys()) {
        const std::vector<qint64>& keys = textKeys().keys;
        out.assign(keys.begin(), keys.end());
        return;
    }
    out.resize(size_t(size()));
    for (int r = 0; r < size(); ++r)
        out[size_t(r)] = orderKey(r);
}

const std::vector<int>* TColumnStore::RowsInKeyOrder() const
{
    if (!usesTextKeys())
        return nullptr;
    const std::vector<int>& rows = textKeys().rowsInOrder;
    return rows.size() == size_t(size()) ? &rows : nullptr;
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

TTextSource TColumnStore::textSource() const { return {size(), m_null.data(), m_text.data(), m_arena.constData(), m_odd}; }

TTextKeys& TColumnStore::textKeys() const
{
    settle();
    if (!m_textKeys) {
        m_textKeys = TTextKeys::Build(textSource());
        releaseFreedMemory();
    }
    return *m_textKeys;
}

void TColumnStore::PrepareOrderKeys(const std::vector<TColumnStore*>& stores, const std::vector<KeysMaker>& makers)
{
    std::vector<std::shared_ptr<TKeysJob>> jobs;
    for (size_t i = 0; i < stores.size(); ++i) {
        TColumnStore* store = stores[i];
        if (!store->usesTextKeys() || store->m_textKeys || store->m_keysInMaking.valid() || store->size() == 0)
            continue;
        auto job = std::make_shared<TKeysJob>();
        job->source = store->textSource();
        if (i < makers.size())
            job->make = makers[i];
        store->m_keysInMaking = job->keys.get_future();
        store->m_keysJob = job;
        jobs.push_back(std::move(job));
    }
    if (jobs.empty())
        return;
    // One column after another, in the order given: the memory a column's
    // keys take while being made is needed once, and the first column is
    // ready first.
    try {
        std::thread([jobs] {
            for (const auto& job : jobs)
                job->run();
        }).detach();
    } catch (const std::system_error&) {
        for (const auto& job : jobs) { // no thread to spare: made when asked for
            job->state = TKeysJob::Dropped;
            job->keys.set_value(nullptr);
        }
    }
}

// Keys being made are waited for; keys still waiting for their turn are
// dropped and made here when asked for, rather than waiting for the columns
// before them.
void TColumnStore::settle() const
{
    if (!m_keysInMaking.valid())
        return;
    int waiting = TKeysJob::Waiting;
    std::unique_ptr<TTextKeys> keys;
    if (!m_keysJob->state.compare_exchange_strong(waiting, TKeysJob::Dropped))
        keys = m_keysInMaking.get();
    m_keysInMaking = {};
    m_keysJob.reset();
    if (!m_textKeys)
        m_textKeys = std::move(keys);
}

void TColumnStore::textRowChanged(int row)
{
    if (m_folded)
        m_folded->Write(row, textSource());
    if (m_textKeys)
        m_textKeys->Place(row, textSource());
}

TColumnStore::TextBound TColumnStore::textBound(const QString& text) const
{
    if (!usesTextKeys())
        return {std::numeric_limits<qint64>::max(), false};
    const TTextKeys& k = textKeys();
    const auto [pos, exact] = k.LowerBound(m_arena.constData(), text);
    if (pos == k.distinct.size())
        return {std::numeric_limits<qint64>::max(), false};
    return {k.distinct[pos].key, exact};
}

const TFoldedTexts& TColumnStore::foldedTexts() const
{
    if (!m_folded || m_folded->Wasteful())
        m_folded = TFoldedTexts::Build(textSource());
    return *m_folded;
}

bool TColumnStore::containsFolded(int row, const QByteArray& needle) const
{
    if (!usesTextKeys() || m_null[row])
        return false;
    return needle.isEmpty() || foldedTexts().Contains(row, needle);
}

std::vector<char> TColumnStore::RowsContainingFolded(const QByteArray& needle) const
{
    if (!usesTextKeys())
        return std::vector<char>(size_t(size()), 0);
    if (needle.isEmpty()) {
        std::vector<char> hits(static_cast<size_t>(size()));
        for (int r = 0; r < size(); ++r)
            hits[size_t(r)] = !m_null[r];
        return hits;
    }
    std::vector<char> hits;
    if (!m_folded && TFoldedTexts::RowsContainingAscii(textSource(), needle, hits))
        return hits;
    return foldedTexts().RowsContaining(needle, m_null.data());
}
