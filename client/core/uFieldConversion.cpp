/*
 * Converts stored SQLite values from one column type to another inside SQL. Register adds the
 * scalar functions tovra_convert and tovra_convertible. Expression wraps a column in tovra_convert
 * only when Needed says the change matters, and FailsCondition gives a test for non-null values
 * that have no form in the target. Both functions decode their four arguments the same way and run
 * the shared convert rule; tovra_convert writes the result back as a SQLite value, while
 * tovra_convertible returns only 1 or 0.
 */
#include "uFieldConversion.h"

#include <sqlite3.h>

#include <climits>
#include <cmath>

namespace {

// The stored value as the program reads it from a column of kind source.
QVariant storedValue(sqlite3_value* v, ColumnKind source)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        // Integers from a yes/no column become bools, so that convert and setResult treat them as
        // yes/no values rather than numbers.
        if (source == ColumnKind::YesNo)
            return sqlite3_value_int64(v) != 0;
        return qlonglong(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    default:
        return QVariant();
    }
}

bool isText(ColumnKind k) { return k == ColumnKind::Text || k == ColumnKind::Memo; }

// A whole number as Number holds it (32 bits), or invalid.
QVariant wholeNumber(double d)
{
    // Only finite whole values within 32 bits pass: 7.0 gives 7, while 7.5 and 3e9 give invalid.
    if (!std::isfinite(d) || d != std::floor(d) || d < INT_MIN || d > INT_MAX)
        return QVariant();
    return qlonglong(d);
}

// The converted value; ok is false when value has no form in the target.
QVariant convert(const QVariant& value, ColumnKind source, const ColumnType& target, bool* ok)
{
    *ok = true;
    if (!value.isValid())
        return QVariant();
    const bool blob = value.typeId() == QMetaType::QByteArray;
    const bool text = value.typeId() == QMetaType::QString;
    // Blank text turns to null with ok still true, so it never counts as a failure.
    if (text && value.toString().trimmed().isEmpty() && !isText(target.kind))
        return QVariant(); // an empty text is no value: null in any other kind
    // A binary target accepts only a blob; an unknown target keeps any value unchanged.
    if (target.kind == ColumnKind::LongBinary || target.kind == ColumnKind::Unknown) {
        *ok = blob || target.kind == ColumnKind::Unknown;
        return *ok ? value : QVariant();
    }
    if (blob) {
        *ok = false;
        return QVariant();
    }
    try {
        if (isText(target.kind)) {
            const QString s = text ? value.toString() : DbValue::ToText(value, source);
            *ok = target.kind == ColumnKind::Memo || target.size <= 0 || s.size() <= target.size;
            return *ok ? QVariant(s) : QVariant();
        }
        if (text) {
            const QVariant read = DbValue::FromText(value.toString(), target.kind, QString());
            // Parsed text bound for Integer must also fit in 32 bits.
            if (target.kind == ColumnKind::Integer)
                return (*ok = read.isValid() && read.toLongLong() >= INT_MIN && read.toLongLong() <= INT_MAX) ? read : QVariant();
            return read;
        }
        // A number or yes/no stored as a number.
        switch (target.kind) {
        case ColumnKind::Integer: {
            const QVariant n = value.typeId() == QMetaType::Bool ? QVariant(qlonglong(value.toBool())) : wholeNumber(value.toDouble());
            *ok = n.isValid();
            return n;
        }
        case ColumnKind::Double:
        case ColumnKind::Currency:
            return value.toDouble();
        case ColumnKind::YesNo:
            return value.toDouble() != 0;
        default: // a date is never made from a number
            *ok = false;
            return QVariant();
        }
    } catch (const Exception&) {
        *ok = false;
        return QVariant();
    }
}

struct Args {
    QVariant value;
    ColumnKind source;
    ColumnType target;
};

Args readArgs(sqlite3_value** argv)
{
    // The argument order matches arguments(): value, target kind, target size, source kind.
    const ColumnKind source = ColumnKind(sqlite3_value_int(argv[3]));
    return {storedValue(argv[0], source), source, {ColumnKind(sqlite3_value_int(argv[1])), sqlite3_value_int(argv[2])}};
}

void setResult(sqlite3_context* ctx, const QVariant& v, ColumnKind kind)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_result_null(ctx);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        sqlite3_result_int(ctx, v.toBool() ? 1 : 0);
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
        // A whole number bound for Double or Currency is stored as a real, so 5 becomes 5.0.
        if (kind == ColumnKind::Double || kind == ColumnKind::Currency)
            sqlite3_result_double(ctx, v.toDouble());
        else
            sqlite3_result_int64(ctx, v.toLongLong());
        return;
    case QMetaType::Double:
        sqlite3_result_double(ctx, v.toDouble());
        return;
    case QMetaType::QDateTime: {
        const QByteArray s = DbValue::DateTimeToStorage(v.toDateTime()).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since the local QByteArray is gone once
        // the function returns.
        sqlite3_result_text(ctx, s.constData(), int(s.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QByteArray s = v.toString().toUtf8();
        sqlite3_result_text(ctx, s.constData(), int(s.size()), SQLITE_TRANSIENT);
    }
    }
}

void convertFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const Args a = readArgs(argv);
    bool ok = true;
    setResult(ctx, convert(a.value, a.source, a.target, &ok), a.target.kind);
}

void convertibleFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const Args a = readArgs(argv);
    bool ok = true;
    convert(a.value, a.source, a.target, &ok);
    sqlite3_result_int(ctx, ok ? 1 : 0);
}

QString arguments(const QString& column, const ColumnType& from, const ColumnType& to)
{
    return QStringLiteral("%1, %2, %3, %4").arg(column).arg(int(to.kind)).arg(to.size).arg(int(from.kind));
}

} // namespace

void FieldConversion::Register(TDbConnection& conn)
{
    // SQLITE_DETERMINISTIC tells SQLite that the same arguments always give the same result, which
    // lets it reuse results and allow the functions in indexed expressions.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    conn.Check(sqlite3_create_function_v2(conn.Handle(), "tovra_convert", 4, flags, nullptr, convertFunction, nullptr, nullptr, nullptr));
    conn.Check(sqlite3_create_function_v2(conn.Handle(), "tovra_convertible", 4, flags, nullptr, convertibleFunction, nullptr, nullptr, nullptr));
}

bool FieldConversion::Needed(const ColumnType& from, const ColumnType& to)
{
    // For the same kind, only narrowing text needs conversion: Text of size 50, or of unlimited
    // size, into Text 20 does; Text 20 into Text 50 does not.
    if (from.kind == to.kind)
        return to.kind == ColumnKind::Text && to.size > 0 && (from.size <= 0 || from.size > to.size);
    // Text into Memo keeps every value as it is, an unknown target needs nothing, and every other
    // change of kind is converted.
    if (to.kind == ColumnKind::Memo && from.kind == ColumnKind::Text)
        return false;
    return to.kind != ColumnKind::Unknown;
}

QString FieldConversion::Expression(const QString& bracketedColumn, const ColumnType& from, const ColumnType& to)
{
    if (!Needed(from, to))
        return bracketedColumn;
    return QStringLiteral("tovra_convert(%1)").arg(arguments(bracketedColumn, from, to));
}

QString FieldConversion::FailsCondition(const QString& bracketedColumn, const ColumnType& from, const ColumnType& to)
{
    // Nulls never fail. The condition does not consult Needed, so it also calls the function for
    // types whose values would pass unchanged.
    return QStringLiteral("(%1 IS NOT NULL AND tovra_convertible(%2) = 0)").arg(bracketedColumn, arguments(bracketedColumn, from, to));
}
