#include "uColumnStore.h"

#include "uDbEngine.h"

#include <QDateTime>
#include <sqlite3.h>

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

QDateTime unpackDateTime(qint64 packed)
{
    const qint64 day = packed >= 0 ? packed / kMsPerDay : (packed - kMsPerDay + 1) / kMsPerDay;
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(packed - day * kMsPerDay)));
}

QVariant intVariant(qint64 v) { return v >= INT_MIN && v <= INT_MAX ? QVariant(int(v)) : QVariant(qlonglong(v)); }

} // namespace

TColumnStore::TColumnStore(ColumnKind kind, bool lazy) : m_kind(kind), m_lazy(lazy) {}

void TColumnStore::reserve(int rows)
{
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
    m_null.push_back(1);
    if (usesInts(m_kind, m_lazy))
        m_ints.push_back(0);
    else if (usesDoubles(m_kind))
        m_doubles.push_back(0);
    else if (usesText(m_kind))
        m_text.push_back({0, 0});
}

void TColumnStore::appendFrom(sqlite3_stmt* st, int i)
{
    appendNull();
    readInto(size() - 1, st, i);
}

void TColumnStore::replaceFrom(int row, sqlite3_stmt* st, int i)
{
    m_odd.remove(row);
    m_null[row] = 1;
    readInto(row, st, i);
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
