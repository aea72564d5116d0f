/*
 * Reads one column of a Qt item model row by row and gives either its kind or one sortable key per
 * row. If any non-empty value is textual, textKeys hands the whole column to TTextKeys::Build;
 * otherwise valueKey keys each value on its own.
 */
#include "uModelKeys.h"

#include "uTextKeys.h"

#include <algorithm>

namespace {

QVariant valueAt(const QAbstractItemModel& model, int row, int column)
{
    return model.data(model.index(row, column), Qt::EditRole);
}

// Any type not listed counts as text, strings included, so a time of day or a character also sends
// the whole column to text keys.
bool isTextual(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QByteArray:
        return false;
    default:
        return true;
    }
}

// Texts keyed as a column store keys its texts: equal ignoring case, equal key.
std::vector<qint64> textKeys(const std::vector<QVariant>& values)
{
    // Lays the values out as TTextKeys::Build reads a column: each non-null value's UTF-8 bytes
    // appended to one arena with its offset and length per row, a null flag otherwise, and the
    // last member left empty.
    const size_t n = values.size();
    QByteArray arena;
    std::vector<char> null(n, 0);
    std::vector<std::pair<quint32, quint32>> text(n, {0, 0});
    for (size_t r = 0; r < n; ++r) {
        if (values[r].isNull()) {
            null[r] = 1;
            continue;
        }
        const QByteArray utf8 = values[r].toString().toUtf8();
        text[r] = {quint32(arena.size()), quint32(utf8.size())};
        arena += utf8;
    }
    return TTextKeys::Build({int(n), null.data(), text.data(), arena.constData(), {}})->keys;
}

qint64 valueKey(const QVariant& v, bool month)
{
    if (v.isNull())
        return TColumnStore::NullKey;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::Double:
    case QMetaType::Float:
        return TColumnStore::DoubleOrderKey(v.toDouble());
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        const qint64 packed = TColumnStore::PackDateTime(v.toDateTime());
        // With month, a packed date-time is cut to its month, so all dates of one month share a
        // key; an empty date stays NullKey.
        return month && packed != TColumnStore::NullKey ? TColumnStore::MonthOfPacked(packed) : packed;
    }
    case QMetaType::QByteArray:
        return v.toByteArray().size();
    default:
        // Only the four integer types reach here; their value is the key, raised to OddKey + 1
        // when lower.
        return std::max(v.toLongLong(), TColumnStore::OddKey + 1);
    }
}

} // namespace

ColumnKind ModelColumnKind(const QAbstractItemModel& model, int column)
{
    const int rows = model.rowCount();
    for (int r = 0; r < rows; ++r) {
        const QVariant v = valueAt(model, r, column);
        if (v.isNull())
            continue;
        // The first non-null value decides alone: a column of 3 then "x" is Integer, and a first
        // value of an unlisted type gives Unknown without looking further.
        switch (v.typeId()) {
        case QMetaType::QString:
            return ColumnKind::Text;
        case QMetaType::Bool:
            return ColumnKind::YesNo;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return ColumnKind::Integer;
        case QMetaType::Double:
        case QMetaType::Float:
            return ColumnKind::Double;
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            return ColumnKind::DateTime;
        case QMetaType::QByteArray:
            return ColumnKind::LongBinary;
        default:
            return ColumnKind::Unknown;
        }
    }
    return ColumnKind::Unknown;
}

// A column holding any text is ranked as text throughout.
std::vector<qint64> ModelOrderKeys(const QAbstractItemModel& model, int column, bool month)
{
    const int n = model.rowCount();
    std::vector<QVariant> values(static_cast<size_t>(n));
    bool textual = false;
    for (int r = 0; r < n; ++r) {
        values[size_t(r)] = valueAt(model, r, column);
        textual = textual || (!values[size_t(r)].isNull() && isTextual(values[size_t(r)]));
    }
    // One text among numbers makes the whole column text-keyed: 3, "abc" and 10 are then all
    // ranked by their string forms, and month is not used.
    if (textual)
        return textKeys(values);
    std::vector<qint64> keys(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r)
        keys[size_t(r)] = valueKey(values[size_t(r)], month);
    return keys;
}
