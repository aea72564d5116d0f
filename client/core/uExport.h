#pragma once
// The export files of a collection type and the printed report; doc/export.md
// describes them byte for byte.
//
// - ExportText: tab-separated text, a header line of column names, then one
//   line per record; CR LF line ends; nothing quoted.
// - ExportXml: the XML document <Collection><Columns/><Records/></Collection>
//   with line breaks only after each Column and Record element.
// - WriteReportStylesheet: the XSL stylesheet that turns that document into
//   an HTML table styled by report.css.
// - WriteReport: the Print steps (report.xsl, report.xml, and report.html made
//   from them with libxslt, since browsers no longer apply XSL to local files).
//
// Every writer reads the records through a forward cursor and writes them in
// chunks, so memory stays flat whatever the number of records. A file is
// written beside its target and renamed over it only when complete: a failure
// leaves no partial file and keeps an earlier file of that name. The path "-"
// stands for standard output (written once the whole file is made).
//
// Characters: the files are windows-1252 whenever every character fits. In the
// XML files a character outside windows-1252 is written as a numeric
// character reference; a text export holding one is written as UTF-8 with a
// byte-order mark instead (TExportResult::encoding says which).
//
// Failures raise Exception: the database's message when the statement does not
// open, "Cannot create file "<path>". <reason>" / "Cannot write file
// "<path>". <reason>" for the file, libxslt's message for the report.
// Everything runs on the calling thread; nothing is kept between calls.
#include "uDbEngine.h"
#include "uExportQuery.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVector>
#include <optional>
#include <string>

enum class TExportFormat { Text, Xml };

// The format that a file name's extension names (.txt or .xml, any case);
// none for any other extension.
std::optional<TExportFormat> ExportFormatOfName(const QString& fileName);

// The value texts of an export in one locale (the user's by default):
// ShortText as it is; Number in decimal; NumberF in the shortest general form
// with up to 15 significant digits, Number$ with up to four decimals, both
// with the locale's decimal separator and no thousands separators; DateTime
// as the locale's short date (the year always with four digits), a blank and
// its long time without the time zone, the time left out at midnight; Bool
// "True" or "False"; null empty.
class TExportValueFormat {
public:
    explicit TExportValueFormat(const QLocale& locale = QLocale());

    QString Text(const QVariant& value, ColumnKind kind) const;

    // The same texts in UTF-8, appended to out (the writers' fast path).
    void AppendInteger(std::string& out, qint64 value) const;
    void AppendFloat(std::string& out, double value) const;
    void AppendCurrency(std::string& out, double value) const;
    void AppendDateTime(std::string& out, const QDateTime& value) const;
    static void AppendBool(std::string& out, bool value);
    std::string DateText(const QDate& date) const; // the short date alone
    std::string TimeText(const QTime& time) const; // the long time alone

    QString DateFormat() const { return m_dateFormat; }
    QString TimeFormat() const { return m_timeFormat; }

private:
    void appendNumber(std::string& out, const char* begin, const char* end) const;

    QLocale m_locale;
    std::string m_decimalPoint;
    QString m_dateFormat;
    QString m_timeFormat;
};

// The type name of a column in the XML document's Column elements:
// WideString, Integer, Float, BCD, DateTime, Boolean (and WideMemo, Blob,
// Variant for columns that no grid shows).
QString ExportTypeName(ColumnKind kind);

// What the XML document says of its collection.
struct TExportDocument {
    QString title;      // the type's caption
    QString moduleId;   // the type's id
    QDateTime created;  // written as yyyy-MM-dd HH:mm
    QString stylesheet; // referenced by its file name without folder; empty: none
};

enum class TExportEncoding { Windows1252, Utf8WithBom };

struct TExportResult {
    TExportEncoding encoding = TExportEncoding::Windows1252;
    qint64 records = 0;
};

// Writes the records of statement (an export statement, see uExportQuery.h).
TExportResult ExportText(const TDbConnection& conn, const QString& statement, const QString& path,
                         const TExportValueFormat& format = TExportValueFormat());
TExportResult ExportXml(const TDbConnection& conn, const QString& statement, const QString& path,
                        const TExportDocument& document, const TExportValueFormat& format = TExportValueFormat());
// Either of the two.
TExportResult ExportFile(TExportFormat kind, const TDbConnection& conn, const QString& statement, const QString& path,
                         const TExportDocument& document, const TExportValueFormat& format = TExportValueFormat());

// The report stylesheet: one th (the caption, escaped) and one td (the value
// of the field's attribute) per column, in order.
void WriteReportStylesheet(const QString& path, const QVector<TExportColumn>& columns);

// Applies the stylesheet at xslPath to the document at xmlPath and writes the
// result to htmlPath as an HTML page in UTF-8 (with a byte-order mark, so that
// a browser reads it as such). Raises libxslt's message.
void TransformReport(const QString& xmlPath, const QString& xslPath, const QString& htmlPath);

// The Print steps in folder (which must exist): report.xsl, report.xml with
// its stylesheet reference, report.html beside them (linking report.css).
// Returns the path of report.html.
QString WriteReport(const TDbConnection& conn, const QString& statement, const QString& folder,
                    const TExportDocument& document, const QVector<TExportColumn>& columns,
                    const TExportValueFormat& format = TExportValueFormat());

// "Export saved to " + the file, and a sentence on UTF-8 when it was needed.
QString ExportSavedMessage(const QString& path, const TExportResult& result);
