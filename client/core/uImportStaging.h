#pragma once
// Staging of rows to import: a delimited text file or the rows of a query on
// another database, held in memory as a table of values (no index, no change
// log) until they are appended as records (uImportRows.h).
//
// A staged value is missing when its QVariant is invalid: a text row shorter
// than the first one, or a null of a query. An empty value between two
// delimiters is an empty text, which is not missing.
//
// Failures raise Exception with the message the user sees; a failed load
// leaves the staging empty. Runs on the user-interface thread.
#include "uDbEngine.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <QVector>
#include <vector>

// Splits one line into its values (see doc/import.md for the rules):
// "a,,b" gives a, an empty value and b; "\"x,y\",z" gives x,y and z; a quoted
// value runs to the next quote not doubled, or to the end of the line;
// "\"ab\"cd,e" gives ab, cd and e; "a," gives a and an empty value.
void SplitDelimited(QStringView line, QChar delimiter, QChar quote, QStringList& values);

// The text of a file's bytes: UTF-8 when it starts with the UTF-8 byte-order
// mark or is valid UTF-8, windows-1252 otherwise. Raises "%1 is not a text
// file: ..." for a byte that is no text in either (NUL, most control
// characters, the five bytes windows-1252 leaves undefined), naming fileName.
QString DecodeImportText(const QByteArray& bytes, const QString& fileName);

// The rows of a query on another database, read once, in order
// (uImportSource.h makes them). Owned by whoever opened it.
class TImportQuery {
public:
    virtual ~TImportQuery() = default;
    virtual QString ConnectionText() const = 0;
    virtual QVector<TDbColumn> Columns() const = 0;
    // Fills row with the next row's values (an invalid QVariant for null);
    // false after the last row. Raises the database's message.
    virtual bool Next(QVariantList& row) = 0;
};

class TImportStaging {
public:
    // A value from a text file keeps at most this many characters.
    static constexpr int TextValueLength = 100;

    // Line one of the dialog's information text: the file or connection.
    QString Source() const { return m_source; }
    bool FromQuery() const { return m_fromQuery; }

    // Reads the file (DecodeImportText), splits it into lines at CR LF, CR or
    // LF and stages them as LoadFromLines does. Raises when the file cannot be
    // read, is no text, or holds nothing to stage.
    void LoadFromFile(const QString& path);
    // Stages text lines: the delimiter is the tab when the first non-blank
    // line holds one, else the comma; columns Field1..FieldN after that line.
    // Raises "Import source does not contain tab or comma delimiters." and
    // "List index out of bounds (%d)".
    void LoadFromLines(const QStringList& lines);
    // Stages every row of query with its columns' names and types.
    void LoadFromQuery(TImportQuery& query);

    // The first row's values become the column names and the row goes.
    // Raises "The first row is missing names for some fields." or
    // "A component named %s already exists"; then nothing changes.
    void ApplyFirstRowNames();

    int ColumnCount() const { return m_columns.size(); }
    const QVector<TDbColumn>& Columns() const { return m_columns; }
    int RowCount() const { return int(m_fromQuery ? m_rows.size() : m_textRows.size()); }
    // Invalid when the value is missing; row and column must be in range.
    QVariant Value(int row, int column) const;
    // A text source's value without a copy, valid while the staging is
    // unchanged; false when it is missing or the source is a query.
    bool TextValue(int row, int column, QStringView* value) const;
    // "Rows = %d, Fields = %d"
    QString CountsText() const;

    // One split line of a text source: its values one after the other in
    // one string, each ending where ends says. Values past the last end are
    // missing.
    struct TTextRow {
        QString text;
        std::vector<int> ends;
    };

private:
    void beginText(QStringView firstLine);
    void stageLine(QStringView line);
    void finishText();
    void clear();

    QString m_source;
    bool m_fromQuery = false;
    QChar m_delimiter = QLatin1Char(',');
    QVector<TDbColumn> m_columns;
    // A text source's rows are kept in large shared blocks rather than in
    // one string and one list per line: no allocation per line, and less
    // memory for large files. A row's text lies whole in one block.
    struct TStagedRow {
        int block;     // index into m_blocks
        int start;     // where the row's text begins in its block
        int firstEnd;  // where the row's ends begin in m_ends
        int count;     // its number of values
    };
    static constexpr int BlockChars = 1 << 20;
    std::vector<QString> m_blocks;     // reserved once, never reallocated
    std::vector<int> m_ends;           // each row's value ends, from its start
    std::vector<TStagedRow> m_textRows; // a text source's rows
    TTextRow m_line;                    // the line being split, kept for its capacity
    std::vector<QVariantList> m_rows; // a query's rows
};

// For each staged column, the destination that current holds for it, or the
// target whose name equals the column's ignoring case (spelt as the target
// is, so that the drop-down shows it selected). current may be shorter than
// the column count.
QStringList AutoDestinations(const QVector<TDbColumn>& columns, const QStringList& targets, const QStringList& current);
