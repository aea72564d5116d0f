/*
 * Writes and reads recordsets in ADO's binary TableGram (ADTG) form. TAdtgColumn maps each column
 * kind onto an OLE DB type, a described length and flags. TAdtgWriter first emits the fixed header
 * and one descriptor per column, then one row record per AddRow, and Finish closes with the done
 * token once exactly the announced number of rows is written. TGramReader walks the tokens back,
 * rebuilding the columns from their descriptors and the rows from their presence bitmaps, and
 * applies changes and deletions to the row read before them. Both sides share the helpers for
 * value sizes and length prefixes, so a value's width is worked out the same way on each side.
 */
#include "uAdtg.h"

#include "uError.h"

#include <QBuffer>
#include <QDateTime>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

// The layout is described in doc/adtg.md; the names below follow it.
namespace {

// Tokens that open the parts of a TableGram.
constexpr quint8 TokenHeader = 0x01;
constexpr quint8 TokenHandlerOptions = 0x02;
constexpr quint8 TokenResultDescriptor = 0x03;
constexpr quint8 TokenTableDescriptor = 0x05;
constexpr quint8 TokenColumnDescriptor = 0x06;
constexpr quint8 TokenUnchangedRow = 0x07;
// The writer emits only unchanged or inserted rows; changed and deleted rows are only read. The
// reader skips handler options, table descriptors and rowset properties by their size fields.
constexpr quint8 TokenChangedRow = 0x0A;
constexpr quint8 TokenDeletedRow = 0x0C;
constexpr quint8 TokenInsertedRow = 0x0D;
// The reader stops at this token and ignores any bytes after it.
constexpr quint8 TokenDone = 0x0F;
constexpr quint8 TokenRowsetProperties = 0x10;

// Header: "TG!", version 0.0, little-endian, text as UTF-16.
const char HeaderBody[] = {'T', 'G', '!', 0, 0, 0, 0};

// Handler options: the default handler (its class id) and no options.
const unsigned char HandlerOptionsBody[] = {
    0xb6, 0x92, 0xf2, 0x3f, 0x04, 0xb2, 0xcf, 0x11, 0x8d, 0x23, 0x00, 0xaa, 0x00, 0x5f, 0xfe, 0x58,
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// Result descriptor: the recordset's class id opens it ...
const unsigned char ResultClassId[] = {0xd2, 0xad, 0x63, 0xf6, 0x02, 0xeb, 0xcf, 0x11,
                                       0xb0, 0xe3, 0x00, 0xaa, 0x00, 0x3f, 0x00, 0x0f};
// ... and the rowset properties of a static client cursor that may be
// updated end it: the property set's id, the count, then id, length, value.
const unsigned char ResultProperties[] = {
    0xc1, 0x3c, 0x8e, 0xb6, 0xeb, 0x6d, 0xd0, 0x11, 0x8d, 0xf6, 0x00, 0xaa, 0x00, 0x5f, 0xfe, 0x58,
    0x07, 0x00,
    0x0b, 0x00, 0x00, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x13, 0x00, 0x00, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x0d, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x0e, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x0f, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x10, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x12, 0x00, 0x00, 0x00, 0x00, 0x00};
// The result descriptor's size field: what ADO writes for one table without
// base-table information (one less than the bytes that follow it).
constexpr quint16 ResultDescriptorSize = 0x67;

// Rowset properties: the cursor's behaviour (two property sets).
const unsigned char RowsetPropertiesBody[] = {
    0x02, 0x00,
    0xbe, 0x22, 0xb5, 0xc8, 0xf3, 0x5c, 0xce, 0x11, 0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d,
    0x04, 0x00,
    0x7f, 0x00, 0x00, 0x00, 0x02, 0x00, 0xff, 0xff,
    0x86, 0x00, 0x00, 0x00, 0x02, 0x00, 0xff, 0xff,
    0x22, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x49, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
    0xc1, 0x3c, 0x8e, 0xb6, 0xeb, 0x6d, 0xd0, 0x11, 0x8d, 0xf6, 0x00, 0xaa, 0x00, 0x5f, 0xfe, 0x58,
    0x05, 0x00,
    0x04, 0x00, 0x00, 0x00, 0x04, 0x00, 0x0f, 0x00, 0x00, 0x00,
    0x05, 0x00, 0x00, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00,
    0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x0f, 0x00, 0x00, 0x00,
    0x07, 0x00, 0x00, 0x00, 0x04, 0x00, 0x32, 0x00, 0x00, 0x00,
    0x08, 0x00, 0x00, 0x00, 0x04, 0x00, 0x03, 0x00, 0x00, 0x00};

// Column descriptor: present are the column's name and IsAutoIncrement.
const unsigned char ColumnPresence[] = {0x80, 0x01, 0x00};
// A true boolean has all bits set. The writer uses this for values and for the column's visible
// field, while the reader takes any nonzero value as true.
constexpr quint16 VariantTrue = 0xFFFF;

// OLE DB types and column flags.
constexpr quint16 DbTypeI4 = 3, DbTypeR8 = 5, DbTypeCy = 6, DbTypeDate = 7, DbTypeBool = 11, DbTypeBytes = 128,
                  DbTypeWStr = 130;
// Flags() sets FlagWrite on every column; the reader looks only at FlagLong, FlagFixedLength and
// FlagNullable.
constexpr quint32 FlagWrite = 0x04, FlagFixedLength = 0x10, FlagNullable = 0x20, FlagLong = 0x80;

// Day 0 of OLE automation dates.
const QDate OleEpoch(1899, 12, 30);
// Used to turn the fraction of an OLE date into the time of day, and back.
constexpr double MsecsPerDay = 86400000.0;

bool isFixed(TAdtgType t) { return t == TAdtgType::FixedText || t == TAdtgType::FixedBinary; }
bool isLong(TAdtgType t) { return t == TAdtgType::LongText || t == TAdtgType::LongBinary; }
bool isText(TAdtgType t) { return t == TAdtgType::Text || t == TAdtgType::FixedText || t == TAdtgType::LongText; }

// Bytes of a fixed value, or 0 for kinds of varying length.
int fixedSize(const TAdtgColumn& c)
{
    switch (c.Type) {
    case TAdtgType::Integer: return 4;
    case TAdtgType::Boolean: return 2;
    case TAdtgType::Currency:
    case TAdtgType::Double:
    case TAdtgType::Date: return 8;
    // Fixed text is UTF-16, two bytes per character, so MaxLength 10 gives 20 bytes. The cap keeps
    // the doubled count within an int.
    case TAdtgType::FixedText: return int(qMin<quint32>(c.MaxLength, 0x3FFFFFFF)) * 2;
    case TAdtgType::FixedBinary: return int(qMin<quint32>(c.MaxLength, 0x7FFFFFFF));
    default: return 0;
    }
}

// Bytes of the length that precedes a value of varying length: one when the
// column's longest value fits in 255 bytes (also for a long column), four for
// a long column, two otherwise.
int lengthPrefixSize(const TAdtgColumn& c)
{
    // Text lengths count UTF-16 bytes. Text of MaxLength 100 needs up to 200 bytes and gets a
    // one-byte length; MaxLength 200 needs 400 and gets two bytes; a long column over 255 bytes
    // gets four. Binary compares MaxLength directly.
    const bool text = c.Type == TAdtgType::Text || c.Type == TAdtgType::LongText;
    const quint64 bytes = text ? quint64(c.MaxLength) * 2 : c.MaxLength;
    if (bytes <= 0xFF)
        return 1;
    return isLong(c.Type) ? 4 : 2;
}

template <typename T> QByteArray le(T value)
{
    // Lays the number out as sizeof(T) little-endian bytes whatever the host's byte order.
    QByteArray bytes(int(sizeof(T)), Qt::Uninitialized);
    qToLittleEndian<T>(value, bytes.data());
    return bytes;
}

QByteArray utf16(const QString& text)
{
    // Each UTF-16 code unit goes out little-endian with no terminator; a surrogate pair stays two
    // units.
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar ch : text)
        bytes += le<quint16>(ch.unicode());
    return bytes;
}

// A bitmap of flags, first flag in the highest bit of the first byte; the
// bits after the last flag are pad.
QByteArray bitmap(const QVector<bool>& flags, bool pad)
{
    // The bytes start all pad, then each flag sets or clears its bit. For example, true, false,
    // true with pad set gives one byte 0xBF: 0x40 is cleared and the five pad bits stay set. No
    // flags give no bytes.
    QByteArray bytes((flags.size() + 7) / 8, pad ? char(0xFF) : char(0));
    for (int i = 0; i < flags.size(); ++i) {
        const char bit = char(0x80 >> (i % 8));
        bytes[i / 8] = flags[i] ? char(bytes[i / 8] | bit) : char(bytes[i / 8] & ~bit);
    }
    return bytes;
}

QVector<int> nullableColumns(const QVector<TAdtgColumn>& columns)
{
    // The indices of the nullable columns in order; an unchanged row carries a presence bit for
    // these columns only.
    QVector<int> result;
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].Nullable)
            result << i;
    return result;
}

} // namespace

// --- columns -----------------------------------------------------------------

TAdtgColumn::TAdtgColumn(QString name, TAdtgType type, quint32 maxLength, bool nullable)
    : Name(std::move(name)), Type(type), MaxLength(maxLength), Nullable(nullable)
{
}

TAdtgColumn TAdtgColumn::ForKind(const QString& name, ColumnKind kind, int size, bool nullable)
{
    switch (kind) {
    // A text size of zero or less falls back to 255 characters. Any kind not listed becomes long
    // text of LongTextLength.
    case ColumnKind::Text: return TAdtgColumn(name, TAdtgType::Text, quint32(size > 0 ? size : 255), nullable);
    case ColumnKind::Integer: return TAdtgColumn(name, TAdtgType::Integer, 0, nullable);
    case ColumnKind::Double: return TAdtgColumn(name, TAdtgType::Double, 0, nullable);
    case ColumnKind::Currency: return TAdtgColumn(name, TAdtgType::Currency, 0, nullable);
    case ColumnKind::DateTime: return TAdtgColumn(name, TAdtgType::Date, 0, nullable);
    case ColumnKind::YesNo: return TAdtgColumn(name, TAdtgType::Boolean, 0, nullable);
    case ColumnKind::LongBinary: return TAdtgColumn(name, TAdtgType::LongBinary, LongBinaryLength, nullable);
    default: return TAdtgColumn(name, TAdtgType::LongText, LongTextLength, nullable);
    }
}

quint16 TAdtgColumn::DbType() const
{
    // All binary kinds fall to the bytes type, and all three text kinds share the wide-string
    // type; Flags() is what tells them apart.
    switch (Type) {
    case TAdtgType::Integer: return DbTypeI4;
    case TAdtgType::Boolean: return DbTypeBool;
    case TAdtgType::Currency: return DbTypeCy;
    case TAdtgType::Double: return DbTypeR8;
    case TAdtgType::Date: return DbTypeDate;
    case TAdtgType::Text:
    case TAdtgType::FixedText:
    case TAdtgType::LongText: return DbTypeWStr;
    default: return DbTypeBytes;
    }
}

quint32 TAdtgColumn::DescribedLength() const
{
    // The numeric kinds describe their byte size (4, 2 or 8) whatever MaxLength holds; text and
    // binary describe MaxLength, which counts characters for text.
    if (Type == TAdtgType::Integer || Type == TAdtgType::Boolean || Type == TAdtgType::Currency ||
        Type == TAdtgType::Double || Type == TAdtgType::Date)
        return quint32(fixedSize(*this));
    return MaxLength;
}

quint32 TAdtgColumn::Flags() const
{
    // Long kinds get FlagLong but not FlagFixedLength, plain text and binary get neither, and
    // every other kind is fixed-length. typeFor in the reader depends on exactly these flags.
    quint32 flags = FlagWrite;
    if (isLong(Type))
        flags |= FlagLong;
    else if (Type != TAdtgType::Text && Type != TAdtgType::Binary)
        flags |= FlagFixedLength;
    if (Nullable)
        flags |= FlagNullable;
    return flags;
}

bool TAdtgColumn::operator==(const TAdtgColumn& o) const
{
    // This compares the described length rather than MaxLength. An integer column from ForKind
    // (MaxLength 0) thus equals the same column read back from a gram (MaxLength 4).
    return Name == o.Name && Type == o.Type && DescribedLength() == o.DescribedLength() && Nullable == o.Nullable;
}

// --- dates -------------------------------------------------------------------

double OleDateFromDateTime(const QDateTime& value)
{
    // The value is converted to local time first, so the OLE date holds the wall-clock date and
    // time. For example, 1900-01-01 12:00 is 2 days after the epoch plus 0.5, giving 2.5, and
    // 1899-12-29 06:00 gives -1 - 0.25 = -1.25.
    const QDateTime local = value.toLocalTime();
    const qint64 days = OleEpoch.daysTo(local.date());
    const double fraction = local.time().msecsSinceStartOfDay() / MsecsPerDay;
    // Before the epoch the whole days count backwards and the time forwards.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime DateTimeFromOleDate(double days)
{
    // NaN, the infinities and any day count past that limit give an invalid QDateTime, which the
    // reader turns into a failure.
    if (!std::isfinite(days) || std::fabs(days) > 2958466.0) // beyond 9999-12-31
        return QDateTime();
    const double whole = std::trunc(days);
    // The whole part picks the day and the absolute fraction picks the time, mirroring the writer:
    // -1.25 is 1899-12-29 plus 6 hours.
    const qint64 msecs = qint64(std::llround(std::fabs(days - whole) * MsecsPerDay));
    QDateTime result(OleEpoch.addDays(qint64(whole)), QTime(0, 0));
    return result.addMSecs(msecs);
}

// --- writer ------------------------------------------------------------------

TAdtgWriter::TAdtgWriter(QIODevice* target, const QVector<TAdtgColumn>& columns, quint32 rowCount, TAdtgRowState state)
    : m_target(target), m_columns(columns), m_announced(rowCount), m_state(state)
{
    Q_ASSERT(target);
    // The column counts are 16-bit fields, so more than 65535 columns cannot be described. This
    // check raises before anything is written.
    if (columns.isEmpty() || columns.size() > 0xFFFF)
        throw Exception(QStringLiteral("A recordset needs between 1 and 65535 columns."));
    // The header and every column descriptor go out at once, so the device already holds them
    // before the first AddRow.
    writeHeader(rowCount);
    for (int i = 0; i < columns.size(); ++i)
        writeColumn(i + 1, columns[i]);
}

void TAdtgWriter::writeHeader(quint32 rowCount)
{
    // The parts go out in this order: header, handler options, result descriptor, rowset
    // properties. The header's size is one byte; the other parts have 16-bit sizes.
    QByteArray out;
    out += char(TokenHeader);
    out += char(sizeof HeaderBody);
    out.append(HeaderBody, sizeof HeaderBody);

    out += char(TokenHandlerOptions);
    out += le<quint16>(sizeof HandlerOptionsBody);
    out.append(reinterpret_cast<const char*>(HandlerOptionsBody), sizeof HandlerOptionsBody);

    out += char(TokenResultDescriptor);
    out += le<quint16>(ResultDescriptorSize);
    out.append(reinterpret_cast<const char*>(ResultClassId), sizeof ResultClassId);
    out += QByteArray(3, 0);                              // cursor model and reserved
    out += le<quint16>(quint16(m_columns.size()));        // all columns
    out += le<quint16>(quint16(m_columns.size()));        // visible columns
    out += QByteArray(6, 0);                              // no fetch or field size limits
    // The announced count sits in the descriptor, which is why the row count must be known before
    // any row; Finish checks it.
    out += le<quint32>(rowCount);
    out += le<quint16>(1);                                // one table
    out.append(reinterpret_cast<const char*>(ResultProperties), sizeof ResultProperties);

    out += char(TokenRowsetProperties);
    out += le<quint16>(sizeof RowsetPropertiesBody);
    out.append(reinterpret_cast<const char*>(RowsetPropertiesBody), sizeof RowsetPropertiesBody);
    // The whole header goes out in one write; write() raises when the device takes fewer bytes.
    write(out);
}

void TAdtgWriter::writeColumn(int ordinal, const TAdtgColumn& column)
{
    QByteArray body;
    body.append(reinterpret_cast<const char*>(ColumnPresence), sizeof ColumnPresence);
    // Ordinals count from 1, matching the reader's check that columns arrive in order. The name's
    // length is given in characters, and UTF-16 follows.
    body += le<quint16>(quint16(ordinal));
    body += le<quint16>(quint16(column.Name.size()));
    body += utf16(column.Name);
    body += le<quint16>(column.DbType());
    body += le<quint32>(column.DescribedLength());
    body += QByteArray(8, 0); // precision and scale
    body += le<quint32>(column.Flags());
    body += le<quint16>(0);           // not auto-increment
    body += le<quint16>(VariantTrue); // visible
    // The body is built first because its size depends on the name, and the 16-bit size field
    // cannot hold more than 0xFFFF. The message quotes at most 40 characters of the name.
    if (column.Name.size() > 0x7FFF || body.size() > 0xFFFF)
        throw Exception::fmt("The column name %1 is too long for a recordset.", column.Name.left(40));
    QByteArray out(1, char(TokenColumnDescriptor));
    out += le<quint16>(quint16(body.size()));
    write(out + body);
}

void TAdtgWriter::AddRow(const QVector<QVariant>& values)
{
    // Both checks run before anything is written, so a refused row leaves the device unchanged. A
    // null QVariant means the column has no value.
    if (values.size() != m_columns.size())
        throw Exception::fmt("A row of %1 values does not fit a recordset of %2 columns.", QString::number(values.size()), QString::number(m_columns.size()));
    if (m_written >= m_announced)
        throw Exception(QStringLiteral("More rows than announced were written to the recordset."));
    QVector<bool> present(values.size());
    for (int i = 0; i < values.size(); ++i)
        present[i] = !values[i].isNull();
    QByteArray head;
    // An unchanged row has presence bits for the nullable columns only, padded with set bits. An
    // inserted row has a presence bitmap and a null bitmap over all columns, each padded with
    // zeros; three columns with the second null give 0xA0 then 0x40.
    if (m_state == TAdtgRowState::Unchanged) {
        // Only nullable columns have a bit: set when the value follows.
        QVector<bool> flags;
        for (const int i : nullableColumns(m_columns))
            flags << present[i];
        head = char(TokenUnchangedRow) + bitmap(flags, true);
    } else {
        QVector<bool> nulls(values.size());
        for (int i = 0; i < values.size(); ++i)
            nulls[i] = !present[i];
        head = char(TokenInsertedRow) + bitmap(present, false) + bitmap(nulls, false);
    }
    // This check comes before the head is written, so a missing value in a column that is not
    // nullable leaves the device as it was.
    for (int i = 0; i < values.size(); ++i)
        if (!present[i] && !m_columns[i].Nullable)
            throw Exception::fmt("The column %1 cannot hold an empty value.", m_columns[i].Name);
    write(head);
    for (int i = 0; i < values.size(); ++i)
        if (present[i])
            writeValue(m_columns[i], values[i]);
    // The row is counted only after all its values are written, so Finish compares rows fully
    // written.
    ++m_written;
}

void TAdtgWriter::writeValue(const TAdtgColumn& column, const QVariant& value)
{
    const auto wrongKind = [&] { return Exception::fmt("The value of column %1 is not of its kind.", column.Name); };
    switch (column.Type) {
    case TAdtgType::Integer: {
        bool ok = false;
        // toLongLong accepts whatever QVariant converts, such as numeric text. Values outside 32
        // bits are refused rather than wrapped.
        const qlonglong v = value.toLongLong(&ok);
        if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
            throw wrongKind();
        write(le<qint32>(qint32(v)));
        return;
    }
    // Whatever toBool takes as true is written as all bits set; anything else is written as 0.
    case TAdtgType::Boolean: write(le<quint16>(value.toBool() ? VariantTrue : 0)); return;
    case TAdtgType::Currency: {
        bool ok = false;
        // The 64-bit integer goes out as given, with no scaling applied here.
        const qint64 v = value.toLongLong(&ok);
        if (!ok)
            throw wrongKind();
        write(le<qint64>(v));
        return;
    }
    case TAdtgType::Double:
    case TAdtgType::Date: {
        double d = 0;
        if (column.Type == TAdtgType::Date) {
            if (!value.canConvert<QDateTime>() || !value.toDateTime().isValid())
                throw wrongKind();
            d = OleDateFromDateTime(value.toDateTime());
        } else {
            bool ok = false;
            d = value.toDouble(&ok);
            if (!ok)
                throw wrongKind();
        }
        // The double's IEEE bits go out as a little-endian 64-bit integer, the same layout the
        // reader copies back.
        quint64 bits = 0;
        std::memcpy(&bits, &d, sizeof d);
        write(le<quint64>(bits));
        return;
    }
    default: break;
    }
    QByteArray data = isText(column.Type) ? utf16(value.toString()) : value.toByteArray();
    // Fixed text is padded with spaces and fixed binary with zero bytes up to MaxLength.
    // leftJustified never cuts, so a longer value misses the fixed size and is refused.
    if (isFixed(column.Type)) {
        if (column.Type == TAdtgType::FixedText)
            data = utf16(value.toString().leftJustified(int(column.MaxLength), QLatin1Char(' ')));
        else
            data = data.leftJustified(int(column.MaxLength), '\0');
        if (data.size() != fixedSize(column))
            throw Exception::fmt("The value of column %1 is longer than the column allows.", column.Name);
        write(data);
        return;
    }
    // The limit counts bytes: Text of MaxLength 50 allows 100 bytes of UTF-16. Long kinds allow up
    // to 0x7FFFFFFF bytes whatever MaxLength holds.
    const quint64 limit = isLong(column.Type) ? 0x7FFFFFFFull
                          : column.Type == TAdtgType::Text ? quint64(column.MaxLength) * 2 : column.MaxLength;
    if (quint64(data.size()) > limit)
        throw Exception::fmt("The value of column %1 is longer than the column allows.", column.Name);
    // The prefix width comes from lengthPrefixSize, so the reader, working from the same column,
    // reads the same width.
    switch (lengthPrefixSize(column)) {
    case 1: write(QByteArray(1, char(data.size()))); break;
    case 2: write(le<quint16>(quint16(data.size()))); break;
    default: write(le<quint32>(quint32(data.size()))); break;
    }
    write(data);
}

void TAdtgWriter::Finish()
{
    // More rows than announced cannot get here, because AddRow refuses them, so this only catches
    // too few.
    if (m_written != m_announced)
        throw Exception::fmt("The recordset announced %1 rows but %2 were written.", QString::number(m_announced), QString::number(m_written));
    write(QByteArray(1, char(TokenDone)));
}

void TAdtgWriter::write(const QByteArray& bytes)
{
    // Every write goes through here, so a short write raises wherever it happens and callers need
    // no checks of their own.
    if (m_target->write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Stream write error"));
}

QByteArray WriteAdtg(const TAdtgRecordset& recordset, TAdtgRowState state)
{
    // The whole gram is built in memory. A row that does not fit the columns raises from AddRow,
    // and then no bytes are returned.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    TAdtgWriter writer(&buffer, recordset.Columns, quint32(recordset.Rows.size()), state);
    for (const auto& row : recordset.Rows)
        writer.AddRow(row);
    writer.Finish();
    return bytes;
}

// --- reader ------------------------------------------------------------------

namespace {

// Reads one gram from a byte array held by reference, so the array must outlive the reader. m_what
// names the source in every failure message, and m_pos tells where the failure happened.
class TGramReader {
public:
    TGramReader(const QByteArray& bytes, QString what) : m_bytes(bytes), m_what(std::move(what)) {}

    TAdtgRecordset Read();

private:
    [[noreturn]] void fail(const QString& why) const
    {
        throw Exception::fmt("%1 is not a recordset in ADTG format (%2 at byte %3).", m_what, why, QString::number(m_pos));
    }
    void need(qint64 count) const
    {
        // Comparing with the bytes left avoids overflowing m_pos + count, and a negative count
        // fails too.
        if (count < 0 || count > m_bytes.size() - m_pos)
            fail(QStringLiteral("it ends early"));
    }
    quint8 u8() { need(1); return quint8(m_bytes[int(m_pos++)]); }
    template <typename T> T get()
    {
        need(sizeof(T));
        const T v = qFromLittleEndian<T>(m_bytes.constData() + m_pos);
        m_pos += sizeof(T);
        return v;
    }
    QByteArray take(qint64 count)
    {
        need(count);
        const QByteArray part = m_bytes.mid(int(m_pos), int(count));
        m_pos += count;
        return part;
    }
    QString text(qint64 bytes)
    {
        // An odd byte count cannot be UTF-16 and fails before anything is taken.
        if (bytes % 2)
            fail(QStringLiteral("a text of an odd number of bytes"));
        const QByteArray raw = take(bytes);
        QString s(int(bytes / 2), Qt::Uninitialized);
        for (int i = 0; i < s.size(); ++i)
            s[i] = QChar(qFromLittleEndian<quint16>(raw.constData() + 2 * i));
        return s;
    }
    QVector<bool> bits(int count)
    {
        // Reads the layout bitmap() writes; the pad bits of the last byte are ignored.
        const QByteArray raw = take((count + 7) / 8);
        QVector<bool> flags(count);
        for (int i = 0; i < count; ++i)
            flags[i] = (quint8(raw[i / 8]) & (0x80 >> (i % 8))) != 0;
        return flags;
    }

    void readHeader();
    void readResultDescriptor();
    void readColumn();
    TAdtgType typeFor(quint16 dbType, quint32 length, quint32 flags) const;
    QVector<QVariant> readValues(const QVector<bool>& present);
    QVariant readValue(const TAdtgColumn& column);

    const QByteArray& m_bytes;
    QString m_what;
    qint64 m_pos = 0;
    int m_columnCount = 0;
    TAdtgRecordset m_result;
};

void TGramReader::readHeader()
{
    if (u8() != TokenHeader)
        fail(QStringLiteral("no header"));
    // Any header of at least seven bytes is accepted. After the three signature bytes and two
    // version bytes, a zero byte means little-endian, and size - 6 skips whatever remains.
    const int size = u8();
    if (size < int(sizeof HeaderBody) || take(3) != QByteArray("TG!"))
        fail(QStringLiteral("no signature"));
    take(2); // version
    if (u8() != 0)
        fail(QStringLiteral("big-endian numbers"));
    take(size - 6);
}

void TGramReader::readResultDescriptor()
{
    // Walks the descriptor field by field in the writer's order, keeping only the column count,
    // rather than skipping by its size field.
    take(2);  // size; see ResultDescriptorSize
    take(16); // class id
    take(3);
    m_columnCount = get<quint16>();
    take(2 + 6 + 4); // visible columns, limits, row count
    if (get<quint16>() != 1)
        fail(QStringLiteral("more than one table"));
    take(16);
    // One property set is read: after its 16-byte id and the count, each property is a 4-byte id
    // followed by a length-prefixed value.
    const int properties = get<quint16>();
    for (int i = 0; i < properties; ++i) {
        take(4);
        take(get<quint16>());
    }
    // Zero columns fail here, just as the writer refuses to write them.
    if (m_columnCount == 0)
        fail(QStringLiteral("no columns"));
}

TAdtgType TGramReader::typeFor(quint16 dbType, quint32 length, quint32 flags) const
{
    // A fixed flag with a length at or above the cap gives the varying text or binary kind instead
    // of the fixed one.
    const bool isLongColumn = flags & FlagLong;
    const bool fixed = flags & FlagFixedLength;
    switch (dbType) {
    case DbTypeI4: return TAdtgType::Integer;
    case DbTypeBool: return TAdtgType::Boolean;
    case DbTypeCy: return TAdtgType::Currency;
    case DbTypeR8: return TAdtgType::Double;
    case DbTypeDate: return TAdtgType::Date;
    case DbTypeWStr:
        return isLongColumn ? TAdtgType::LongText : (fixed && length < 0x100000 ? TAdtgType::FixedText : TAdtgType::Text);
    case DbTypeBytes:
        return isLongColumn ? TAdtgType::LongBinary : (fixed && length < 0x1000000 ? TAdtgType::FixedBinary : TAdtgType::Binary);
    default: break;
    }
    // Any other OLE DB type fails, and fail() never returns, so no return statement follows.
    const_cast<TGramReader*>(this)->fail(QStringLiteral("a column of type %1").arg(dbType));
}

void TGramReader::readColumn()
{
    // The size field bounds the descriptor: fields are read inside it, and whatever follows the
    // flags (auto-increment, visible) is skipped by jumping to end.
    const qint64 size = get<quint16>();
    const qint64 end = m_pos + size;
    need(size);
    const QByteArray presence = take(3);
    // Any presence bit other than the name bit means base-table details, whose layout is not read,
    // so the gram is refused.
    if ((quint8(presence[0]) & 0x7F) != 0)
        fail(QStringLiteral("base-table details"));
    const int ordinal = get<quint16>();
    if (ordinal != m_result.Columns.size() + 1)
        fail(QStringLiteral("columns out of order"));
    QString name;
    if (quint8(presence[0]) & 0x80)
        name = text(qint64(get<quint16>()) * 2);
    const quint16 dbType = get<quint16>();
    const quint32 length = get<quint32>();
    take(8);
    const quint32 flags = get<quint32>();
    if (m_pos > end)
        fail(QStringLiteral("a column description longer than its size"));
    m_pos = end;
    // The described length becomes MaxLength, so a numeric column comes back with its byte size.
    m_result.Columns << TAdtgColumn(name, typeFor(dbType, length, flags), length, flags & FlagNullable);
}

QVariant TGramReader::readValue(const TAdtgColumn& column)
{
    switch (column.Type) {
    case TAdtgType::Integer: return get<qint32>();
    case TAdtgType::Boolean: return get<quint16>() != 0;
    case TAdtgType::Currency: return get<qint64>();
    case TAdtgType::Double:
    case TAdtgType::Date: {
        const quint64 bits = get<quint64>();
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        if (column.Type == TAdtgType::Double)
            return d;
        const QDateTime dt = DateTimeFromOleDate(d);
        if (!dt.isValid())
            fail(QStringLiteral("a date out of range"));
        return dt;
    }
    default: break;
    }
    // Fixed kinds take their size from the column; the others read a prefix of the width
    // lengthPrefixSize gives, which must agree with the writer.
    qint64 bytes = fixedSize(column);
    if (!isFixed(column.Type)) {
        switch (lengthPrefixSize(column)) {
        case 1: bytes = u8(); break;
        case 2: bytes = get<quint16>(); break;
        default: bytes = get<quint32>(); break;
        }
    }
    if (isText(column.Type))
        return text(bytes);
    return take(bytes);
}

QVector<QVariant> TGramReader::readValues(const QVector<bool>& present)
{
    // Columns not marked present stay null QVariants.
    QVector<QVariant> row(m_result.Columns.size());
    for (int i = 0; i < row.size(); ++i)
        if (present[i])
            row[i] = readValue(m_result.Columns[i]);
    return row;
}

TAdtgRecordset TGramReader::Read()
{
    // Only one result descriptor is allowed; exactly m_columnCount column descriptors must follow
    // it, then the rows, and any unknown token fails.
    readHeader();
    bool haveResult = false;
    QVector<bool> deleted; // per row of m_result.Rows
    for (;;) {
        const quint8 token = u8();
        if (token == TokenDone)
            break;
        switch (token) {
        case TokenHandlerOptions:
        case TokenTableDescriptor:
        case TokenRowsetProperties:
            take(get<quint16>());
            break;
        case TokenResultDescriptor:
            if (haveResult)
                fail(QStringLiteral("a second result"));
            readResultDescriptor();
            haveResult = true;
            break;
        case TokenColumnDescriptor:
            if (!haveResult || m_result.Columns.size() >= m_columnCount || !m_result.Rows.isEmpty())
                fail(QStringLiteral("a column out of place"));
            readColumn();
            break;
        case TokenUnchangedRow: {
            if (!haveResult || m_result.Columns.size() != m_columnCount)
                fail(QStringLiteral("a row before the columns"));
            const QVector<int> nullable = nullableColumns(m_result.Columns);
            const QVector<bool> flags = bits(nullable.size());
            // Columns that are not nullable are always present in an unchanged row.
            QVector<bool> present(m_columnCount, true);
            for (int k = 0; k < nullable.size(); ++k)
                present[nullable[k]] = flags[k];
            m_result.Rows << readValues(present);
            deleted << false;
            break;
        }
        case TokenInsertedRow:
        case TokenChangedRow: {
            if (!haveResult || m_result.Columns.size() != m_columnCount)
                fail(QStringLiteral("a row before the columns"));
            if (token == TokenChangedRow && m_result.Rows.isEmpty())
                fail(QStringLiteral("a change without its row"));
            // Both bitmaps come before the values, and only present columns have a value after
            // them.
            const QVector<bool> present = bits(m_columnCount);
            const QVector<bool> nulls = bits(m_columnCount);
            const QVector<QVariant> values = readValues(present);
            if (token == TokenInsertedRow) {
                m_result.Rows << values;
                deleted << false;
                break;
            }
            // A change applies to the row read last: a present value replaces the old one, a null
            // bit clears it, and a column with neither bit keeps its value.
            QVector<QVariant>& row = m_result.Rows.last();
            for (int i = 0; i < m_columnCount; ++i)
                if (present[i] || nulls[i])
                    row[i] = present[i] ? values[i] : QVariant();
            break;
        }
        case TokenDeletedRow:
            if (deleted.isEmpty())
                fail(QStringLiteral("a deletion without its row"));
            // A deletion only marks the row read last; marking it again changes nothing.
            deleted.last() = true;
            break;
        default:
            fail(QStringLiteral("the unknown token %1").arg(token));
        }
    }
    // Reaching the done token before every column is described fails, even for a gram with no
    // rows.
    if (!haveResult || m_result.Columns.size() != m_columnCount)
        fail(QStringLiteral("missing columns"));
    // Marked rows are removed from the highest index down, so the indices still to be visited stay
    // valid.
    for (int i = deleted.size() - 1; i >= 0; --i)
        if (deleted[i])
            m_result.Rows.remove(i);
    return m_result;
}

} // namespace

TAdtgRecordset ReadAdtg(const QByteArray& bytes, const QString& what)
{
    return TGramReader(bytes, what).Read();
}
