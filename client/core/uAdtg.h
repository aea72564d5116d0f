#pragma once
// Recordsets in the ADTG (Advanced Data TableGram) format, the binary form in
// which ADO persists a recordset and the form the website reads the entries of
// the replication archive in. Written from Microsoft's published format
// document [MS-ADTG] (the TableGram); doc/adtg.md gives the layout we write, the
// choices the format leaves to a writer, and where our files differ from
// ADO's.
//
// TAdtgWriter streams a recordset to a device: the header and column
// descriptions first (they carry the row count, so the caller says up front
// how many rows follow), then one row at a time. ReadAdtg reads a whole
// TableGram back into memory: plain rows, and the inserted, changed and
// deleted rows of an edited recordset, giving the rows as they stand after
// those changes. Both handle the column kinds of our tables: integer, yes/no,
// short and fixed text, memo, double, currency, date-time, binary and long
// binary. Text travels as UTF-16, so every character survives.
//
// Values, as QVariant: Integer int, Boolean bool, Currency qint64 in
// ten-thousandths (what the format stores), Double double, Date QDateTime
// (local time, whole milliseconds), text kinds QString, binary kinds
// QByteArray; a null QVariant is a null value.
//
// Failures raise Exception: the writer on a device that refuses data, a row
// of the wrong width, a text or binary value longer than its column allows, a
// value that is not of its column's kind; the reader on anything that is not
// a TableGram of the kinds above ("... is not a recordset in ADTG format
// (...)"). The reader never reads outside its input, whatever it holds.
#include "uJetSql.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QtGlobal>

enum class TAdtgType {
    Integer,     // 4-byte signed integer
    Boolean,     // yes/no
    Currency,    // 8-byte integer in ten-thousandths
    Double,      // 8-byte float
    Date,        // OLE automation date: days since 1899-12-30 as a double
    Text,        // text of at most MaxLength characters
    FixedText,   // text of exactly MaxLength characters (padded with blanks)
    LongText,    // memo
    Binary,      // bytes, at most MaxLength
    FixedBinary, // exactly MaxLength bytes
    LongBinary,  // pictures and other long binary values
};

struct TAdtgColumn {
    QString Name;
    TAdtgType Type = TAdtgType::Integer;
    quint32 MaxLength = 0; // characters for text, bytes for binary; fixed kinds ignore it
    bool Nullable = true;

    // The lengths our long kinds announce: what the Jet provider reports for a
    // memo (characters) and an OLE object column (bytes).
    static constexpr quint32 LongTextLength = 536870910;
    static constexpr quint32 LongBinaryLength = 1073741823;

    TAdtgColumn() = default;
    TAdtgColumn(QString name, TAdtgType type, quint32 maxLength = 0, bool nullable = true);
    // The column that carries a database column of the kind: Text of size
    // characters (255 when 0), Memo (and Unknown) as long text.
    static TAdtgColumn ForKind(const QString& name, ColumnKind kind, int size, bool nullable);

    // What the column descriptor carries: the OLE DB type, the length in its
    // unit and the column flags (DBCOLUMNFLAGS).
    quint16 DbType() const;
    quint32 DescribedLength() const;
    quint32 Flags() const;
    bool operator==(const TAdtgColumn& other) const;
};

// How a row is marked in the TableGram. A recordset read from a query holds
// only unchanged rows; Inserted is what a recordset whose rows were added by
// a program and never sent carries.
enum class TAdtgRowState { Unchanged, Inserted };

struct TAdtgRecordset {
    QVector<TAdtgColumn> Columns;
    QVector<QVector<QVariant>> Rows;
};

class TAdtgWriter {
public:
    // Writes the header and the column descriptions to target, which the
    // caller owns and keeps open; exactly rowCount rows must follow.
    TAdtgWriter(QIODevice* target, const QVector<TAdtgColumn>& columns, quint32 rowCount,
                TAdtgRowState state = TAdtgRowState::Unchanged);
    TAdtgWriter(const TAdtgWriter&) = delete;
    TAdtgWriter& operator=(const TAdtgWriter&) = delete;

    // One value per column, in column order.
    void AddRow(const QVector<QVariant>& values);
    // Ends the TableGram; fails when fewer or more rows came than announced.
    void Finish();

private:
    void writeHeader(quint32 rowCount);
    void writeColumn(int ordinal, const TAdtgColumn& column);
    void writeValue(const TAdtgColumn& column, const QVariant& value);
    void write(const QByteArray& bytes);

    QIODevice* m_target;
    QVector<TAdtgColumn> m_columns;
    quint32 m_announced;
    quint32 m_written = 0;
    TAdtgRowState m_state;
};

// The whole recordset as one TableGram.
QByteArray WriteAdtg(const TAdtgRecordset& recordset, TAdtgRowState state = TAdtgRowState::Unchanged);
// Reads a TableGram; what names the source in messages is what.
TAdtgRecordset ReadAdtg(const QByteArray& bytes, const QString& what = QStringLiteral("The data"));

// OLE automation dates, as the format stores them.
double OleDateFromDateTime(const QDateTime& value);
QDateTime DateTimeFromOleDate(double days);
