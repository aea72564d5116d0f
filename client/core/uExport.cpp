/*
 * Writes the rows of an SQL statement to a file as tab-separated text or as an XML collection, and
 * builds an HTML report by running an XSLT stylesheet over such a collection. ExportRows steps the
 * statement and turns each value into UTF-8 text, using TExportValueFormat for numbers, dates and
 * yes/no values. The writers gather the text in a ChunkedOutput, which hands it to an ExportTarget
 * in 64 KiB pieces. Nothing reaches the destination until Commit, so an export that throws leaves
 * the destination untouched. A text export that meets a character outside windows-1252 starts over
 * in UTF-8 with a byte-order mark.
 */
#include "uExport.h"

#include "uTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTemporaryFile>

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#include <sqlite3.h>

// Only the suffix after the last dot counts, and case is ignored: "Data.TXT" gives Text,
// "a.tar.xml" gives Xml, and "a.csv" or a name with no suffix gives nullopt.
std::optional<TExportFormat> ExportFormatOfName(const QString& fileName)
{
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (extension == QLatin1String("txt"))
        return TExportFormat::Text;
    if (extension == QLatin1String("xml"))
        return TExportFormat::Xml;
    return std::nullopt;
}

// --- value texts ------------------------------------------------------------

namespace {

// The locale's short date with a four-digit year: a two-digit year would
// lose the century of every date exported.
QString fullYearDateFormat(QString format)
{
    // The check for "yyyy" comes first because replacing "yy" in a format that already has four
    // y's would double them. "dd.MM.yy" becomes "dd.MM.yyyy", and every "yy" is replaced.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

// The locale's long time without the time zone ('t' outside quotes), which a
// stored time does not have.
QString timeFormatWithoutZone(const QString& format)
{
    // Each quote character is copied and flips the quoted state, so a 't' inside literal text is
    // kept. "HH:mm:ss t" loses its 't' and becomes "HH:mm:ss ", and trimmed then removes the blank
    // that is left.
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t'))
            out += c;
    }
    return out.trimmed();
}

} // namespace

// The decimal point is held as UTF-8 bytes so that appendNumber can splice it straight into the
// UTF-8 output.
TExportValueFormat::TExportValueFormat(const QLocale& locale)
    : m_locale(locale),
      m_decimalPoint(locale.decimalPoint().toStdString()),
      m_dateFormat(fullYearDateFormat(locale.dateFormat(QLocale::ShortFormat))),
      m_timeFormat(timeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat)))
{
}

// std::to_chars writes no digit grouping, so '.' is the only character that depends on the locale.
// With a "," decimal point, "3.5" comes out as "3,5".
void TExportValueFormat::appendNumber(std::string& out, const char* begin, const char* end) const
{
    for (const char* p = begin; p != end; ++p) {
        if (*p == '.')
            out += m_decimalPoint;
        else
            out += *p;
    }
}

void TExportValueFormat::AppendInteger(std::string& out, qint64 value) const
{
    // 24 bytes hold any qint64: at most 19 digits and a sign.
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, r.ptr - buffer);
}

void TExportValueFormat::AppendFloat(std::string& out, double value) const
{
    char buffer[40];
    // General format with 15 significant digits: 0.1 prints as "0.1" and not as its full binary
    // expansion, and very large or very small values take an exponent with no '.' in it.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    appendNumber(out, buffer, r.ptr);
}

void TExportValueFormat::AppendCurrency(std::string& out, double value) const
{
    // Fixed format writes every integer digit of the double, which can be over 300 for the largest
    // values, so the buffer is sized for that.
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    const char* end = r.ptr;
    // Fixed format with 4 decimals always has a '.', so this loop stops at the point at the
    // latest: "12.5000" becomes "12.5", and "3.0000" becomes "3." and then "3".
    while (end[-1] == '0')
        --end;
    if (end[-1] == '.')
        --end;
    // A small negative value rounds to "-0.0000", which the trimming turns into "-0"; it is
    // written as "0".
    if (std::string_view(buffer, end - buffer) == "-0")
        out += '0';
    else
        appendNumber(out, buffer, end);
}

std::string TExportValueFormat::DateText(const QDate& date) const { return m_locale.toString(date, m_dateFormat).toStdString(); }

std::string TExportValueFormat::TimeText(const QTime& time) const { return m_locale.toString(time, m_timeFormat).toStdString(); }

// A value whose time is exactly midnight is written as its date alone, with no time part.
void TExportValueFormat::AppendDateTime(std::string& out, const QDateTime& value) const
{
    out += DateText(value.date());
    if (value.time() != QTime(0, 0))
        out += ' ' + TimeText(value.time());
}

void TExportValueFormat::AppendBool(std::string& out, bool value) { out += value ? "True" : "False"; }

// Each kind is formatted only when the variant has the type that kind expects. Any other
// combination leaves out empty and falls through to toString below: text in an Integer column, for
// example, since strings are excluded even though they can convert to qlonglong.
QString TExportValueFormat::Text(const QVariant& value, ColumnKind kind) const
{
    if (value.isNull())
        return QString();
    std::string out;
    switch (kind) {
    case ColumnKind::Integer:
        if (value.canConvert<qlonglong>() && value.typeId() != QMetaType::QString)
            AppendInteger(out, value.toLongLong());
        break;
    case ColumnKind::Double:
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
            AppendFloat(out, value.toDouble());
        break;
    case ColumnKind::Currency:
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
            AppendCurrency(out, value.toDouble());
        break;
    case ColumnKind::DateTime:
        if (value.typeId() == QMetaType::QDateTime)
            AppendDateTime(out, value.toDateTime());
        break;
    case ColumnKind::YesNo:
        if (value.typeId() == QMetaType::Bool)
            AppendBool(out, value.toBool());
        break;
    default:
        break;
    }
    // A value stored in another form than its column's (a foreign file) is
    // written as it was stored.
    return out.empty() ? value.toString() : QString::fromStdString(out);
}

// These names go into the Type attribute of each Column element in the XML head. Unknown, and any
// kind not listed, gives "Variant".
QString ExportTypeName(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Text: return QStringLiteral("WideString");
    case ColumnKind::Integer: return QStringLiteral("Integer");
    case ColumnKind::Double: return QStringLiteral("Float");
    case ColumnKind::Currency: return QStringLiteral("BCD");
    case ColumnKind::DateTime: return QStringLiteral("DateTime");
    case ColumnKind::YesNo: return QStringLiteral("Boolean");
    case ColumnKind::Memo: return QStringLiteral("WideMemo");
    case ColumnKind::LongBinary: return QStringLiteral("Blob");
    case ColumnKind::Unknown: break;
    }
    return QStringLiteral("Variant");
}

// --- encodings --------------------------------------------------------------

namespace {

constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

// Decodes the UTF-8 sequence at p (before end); sets n to its length. A
// broken sequence reads as U+FFFD, one byte long.
char32_t decodeUtf8(const unsigned char* p, const unsigned char* end, int& n)
{
    const unsigned char b = *p;
    int length = b >= 0xF0 && b < 0xF8 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    if (b >= 0xF8)
        length = 0;
    n = 1;
    if (length == 0 || end - p < length)
        return 0xFFFD;
    // The mask keeps the payload bits of the lead byte: 0x1F for 2 bytes, 0x0F for 3, 0x07 for 4.
    // For C3 A9 this gives 0x03, then (0x03 << 6) | 0x29 = 0xE9, 'é', with n = 2.
    char32_t cp = b & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        // n is still 1 here, so after a bad continuation byte the caller resumes at the byte that
        // broke the sequence.
        if ((p[i] & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    n = length;
    return cp;
}

// The windows-1252 byte of a character beyond ASCII, or -1 when it has none.
int ansiByteOf(char32_t cp)
{
    // windows-1252 agrees with Unicode from U+00A0 to U+00FF, so those characters skip the
    // conversion. Only 0x80 to 0x9F and characters beyond U+00FF go through ToAnsi, where a "?"
    // result means there is no byte.
    if (cp >= 0xA0 && cp <= 0xFF)
        return int(cp);
    const QByteArray b = ToAnsi(QString::fromUcs4(&cp, 1));
    return b == "?" ? -1 : static_cast<unsigned char>(b[0]);
}

void appendCharacterReference(std::string& out, char32_t cp)
{
    char buffer[16];
    const int n = std::snprintf(buffer, sizeof buffer, "&#%u;", unsigned(cp));
    out.append(buffer, n);
}

// These are the bytes that end a plain run in appendXml: anything beyond ASCII, the characters XML
// attributes must escape, and NUL. The single quote is not among them because every attribute is
// written in double quotes.
bool needsXmlCare(unsigned char b) { return b >= 0x80 || b == '"' || b == '&' || b == '<' || b == '>' || b == 0; }

// The UTF-8 text in windows-1252 for an XML file: escaped as XmlEscape does
// when escape is set (up to a NUL, as XmlEscape stops there), characters
// outside the code page as references.
void appendXml(std::string& out, std::string_view text, bool escape = true)
{
    // Plain ASCII is copied one run at a time, and only bytes that need care are handled singly.
    // With escape off, as for column names and the stylesheet href, the special ASCII characters
    // are written unchanged.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const auto* run = p;
        while (p < end && !needsXmlCare(*p))
            ++p;
        out.append(reinterpret_cast<const char*>(run), size_t(p - run));
        // Output ends at a NUL, and whatever follows it in the value is dropped.
        if (p == end || *p == 0)
            return;
        if (*p < 0x80) {
            if (escape) {
                const QByteArray entity = XmlEscape(QByteArray(1, char(*p)));
                out.append(entity.constData(), size_t(entity.size()));
            } else {
                out += char(*p);
            }
            ++p;
            continue;
        }
        int n = 0;
        const char32_t cp = decodeUtf8(p, end, n);
        const int byte = ansiByteOf(cp);
        // "é" becomes the single byte 0xE9, while a character with no windows-1252 byte, such as
        // "€"'s neighbours outside the code page, becomes a numeric reference like "&#8364;"-style
        // "&#NNNN;" that a reader of the declared encoding can still decode.
        if (byte >= 0)
            out += char(byte);
        else
            appendCharacterReference(out, cp);
        p += n;
    }
}

// The UTF-8 text in windows-1252; false (with out partly written) when a
// character does not fit.
bool appendAnsi(std::string& out, std::string_view text)
{
    // A text field cannot hold a character reference, so the first character with no windows-1252
    // byte ends the conversion. The partly written line is thrown away with the whole first pass
    // in ExportText.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const auto* run = p;
        while (p < end && *p < 0x80)
            ++p;
        out.append(reinterpret_cast<const char*>(run), size_t(p - run));
        if (p == end)
            return true;
        int n = 0;
        const int byte = ansiByteOf(decodeUtf8(p, end, n));
        if (byte < 0)
            return false;
        out += char(byte);
        p += n;
    }
    return true;
}

QString nativePath(const QString& path) { return QDir::toNativeSeparators(path); }

// --- the file written -------------------------------------------------------

// A file written beside its target and put in its place by Commit; dropped
// unless committed. "-" is standard output, written at Commit from a
// temporary file so that a failed export writes nothing there either.
class ExportTarget {
public:
    // "-" stands for standard output. Any other path is a QSaveFile, which writes to a temporary
    // file beside the target and discards it if commit is never called.
    explicit ExportTarget(const QString& path) : m_path(path)
    {
        if (path == QLatin1String("-")) {
            auto temp = std::make_unique<QTemporaryFile>();
            if (!temp->open())
                throw Exception::fmt("Cannot create file \"%1\". %2", temp->fileTemplate(), temp->errorString());
            m_file = std::move(temp);
        } else {
            auto file = std::make_unique<QSaveFile>(path);
            // A folder at the path is tested before opening so that the message can name the
            // folder, which reads more clearly than the error text from open.
            if (QFileInfo(path).isDir() || !file->open(QIODevice::WriteOnly))
                throw Exception::fmt("Cannot create file \"%1\". %2", nativePath(path),
                                     QFileInfo(path).isDir() ? QStringLiteral("A folder of that name is in the way.") : file->errorString());
            m_file = std::move(file);
        }
    }

    void Write(const QByteArray& bytes)
    {
        if (m_file->write(bytes) != bytes.size())
            throw Exception::fmt("Cannot write file \"%1\". %2", nativePath(m_path), m_file->errorString());
    }

    void Commit()
    {
        // The kind of the owned device tells the two cases apart: a QSaveFile is committed by
        // renaming it into place, and a temporary file is copied to standard output.
        if (auto* save = qobject_cast<QSaveFile*>(m_file.get())) {
            if (!save->commit())
                throw Exception::fmt("Cannot write file \"%1\". %2", nativePath(m_path), save->errorString());
            return;
        }
        copyToStandardOutput();
    }

private:
    void copyToStandardOutput()
    {
        QFile out;
        // The temporary file was filled by writing, so it is rewound before it is read back in 64
        // KiB pieces.
        if (!m_file->seek(0) || !out.open(stdout, QIODevice::WriteOnly))
            throw Exception::fmt("Cannot write file \"%1\". %2", m_path, out.errorString());
        while (!m_file->atEnd()) {
            const QByteArray chunk = m_file->read(1 << 16);
            if (out.write(chunk) != chunk.size())
                throw Exception::fmt("Cannot write file \"%1\". %2", m_path, out.errorString());
        }
        if (!out.flush())
            throw Exception::fmt("Cannot write file \"%1\". %2", m_path, out.errorString());
    }

    QString m_path;
    std::unique_ptr<QFileDevice> m_file;
};

// The text buffer of the writers, handed to the file whenever a chunk is
// full, so that no whole document is held.
class ChunkedOutput {
public:
    // Nothing is flushed when a ChunkedOutput is destroyed, so each writer calls Flush itself
    // before its target commits; bytes still buffered otherwise never reach the file.
    explicit ChunkedOutput(ExportTarget& target) : m_target(target) {}

    // The buffer can grow past ChunkSize by one write before it is handed on, so a chunk is at
    // least 64 KiB plus whatever the last write added.
    void Write(std::string_view bytes)
    {
        m_stream.Write(bytes.data(), qint64(bytes.size()));
        if (m_stream.Size() >= ChunkSize)
            Flush();
    }
    void Write(const QByteArray& bytes) { Write(std::string_view(bytes.constData(), size_t(bytes.size()))); }
    void Write(const char* text) { Write(std::string_view(text)); }
    void WriteNewLine() { m_stream.WriteNewLine(); }
    void Flush()
    {
        m_target.Write(m_stream.Bytes());
        m_stream.SetSize(0);
    }

private:
    static constexpr qint64 ChunkSize = 1 << 16; // large enough for few writes, small enough to stay in cache
    ExportTarget& m_target;
    TTextStream m_stream; // LineBreaks off: line ends only where WriteNewLine puts them
};

// --- the records ------------------------------------------------------------

// Reads the stored forms "yyyy-MM-dd", "yyyy-MM-dd HH:mm[:ss[.zzz]]" (a 'T'
// in place of the blank too); false for anything else.
bool readStoredDateTime(std::string_view s, QDate& date, QTime& time)
{
    // Each digit field tests the length before it reads, so the later direct indexes like s[4] or
    // s[13] are reached only once the string is long enough.
    auto number = [&s](size_t at, size_t width, int& value) {
        if (at + width > s.size())
            return false;
        value = 0;
        for (size_t k = at; k < at + width; ++k) {
            if (s[k] < '0' || s[k] > '9')
                return false;
            value = value * 10 + (s[k] - '0');
        }
        return true;
    };
    int y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
    // The date part is exactly 10 characters long. The s.size() < 10 test comes before s[4], and a
    // field that is not a number fails the parse.
    if (!number(0, 4, y) || s.size() < 10 || s[4] != '-' || !number(5, 2, mo) || s[7] != '-' || !number(8, 2, d))
        return false;
    if (s.size() > 10) {
        // A time must have at least hours and minutes, 16 characters in all. Seconds make 19
        // characters, and after seconds only a '.' with exactly three millisecond digits is
        // accepted, giving 23 characters.
        if ((s[10] != ' ' && s[10] != 'T') || !number(11, 2, h) || s.size() < 16 || s[13] != ':' || !number(14, 2, mi))
            return false;
        if (s.size() > 16 && (s[16] != ':' || !number(17, 2, sec)))
            return false;
        if (s.size() > 19 && (s[19] != '.' || !number(20, s.size() - 20, ms) || s.size() != 23))
            return false;
    }
    // A wrong calendar value, such as month 13 or hour 25, passes the digit checks but fails here
    // through isValid.
    date = QDate(y, mo, d);
    time = QTime(h, mi, sec, ms);
    return date.isValid() && time.isValid();
}

// The export statement's rows, each value read as its text in UTF-8.
class ExportRows {
public:
    // The kind of each column comes from its declared type and not from the stored values, which
    // SQLite lets differ from row to row.
    ExportRows(const TDbConnection& conn, const QString& statement, const TExportValueFormat& format)
        : m_stmt(conn, TranslateJetSql(statement)), m_format(format)
    {
        for (int i = 0; i < m_stmt.ColumnCount(); ++i)
            m_columns.push_back({m_stmt.ColumnName(i), ColumnTypeFromDeclared(m_stmt.ColumnDeclaredType(i))});
    }

    const QVector<TDbColumn>& Columns() const { return m_columns; }
    bool Next() { return m_stmt.Step(); }

    // The value's text, false for null: a view of the database's own bytes
    // for text, else of scratch, where it is formatted.
    bool Text(int i, std::string& scratch, std::string_view& text)
    {
        // The view returned in text stays valid only until the next Step, or the next Text call
        // with the same scratch. Both writers copy it into their line before asking for the next
        // column.
        sqlite3_stmt* raw = m_stmt.Raw();
        const ColumnKind kind = m_columns[i].type.kind;
        scratch.clear();
        text = {};
        if (kind == ColumnKind::Text || kind == ColumnKind::Memo) {
            // Most columns are text: two calls into the engine instead of three.
            const auto* stored = reinterpret_cast<const char*>(sqlite3_column_text(raw, i));
            // A null pointer from sqlite3_column_text is read as SQL NULL, and the writers then
            // leave the field empty.
            if (!stored)
                return false;
            text = {stored, size_t(sqlite3_column_bytes(raw, i))};
            return true;
        }
        const int storage = sqlite3_column_type(raw, i);
        if (storage == SQLITE_NULL)
            return false;
        // Numeric kinds are formatted straight from the engine when the storage is a number;
        // INTEGER or FLOAT storage is converted by SQLite to the type asked for. Text or blob
        // storage in those columns goes to the slower paths below.
        if (storage == SQLITE_INTEGER && kind == ColumnKind::Integer) {
            m_format.AppendInteger(scratch, sqlite3_column_int64(raw, i));
        } else if (storage != SQLITE_TEXT && storage != SQLITE_BLOB && kind == ColumnKind::Double) {
            m_format.AppendFloat(scratch, sqlite3_column_double(raw, i));
        } else if (storage != SQLITE_TEXT && storage != SQLITE_BLOB && kind == ColumnKind::Currency) {
            m_format.AppendCurrency(scratch, sqlite3_column_double(raw, i));
        } else if (storage != SQLITE_TEXT && storage != SQLITE_BLOB && kind == ColumnKind::YesNo) {
            TExportValueFormat::AppendBool(scratch, sqlite3_column_int64(raw, i) != 0);
        } else if (storage == SQLITE_TEXT && kind == ColumnKind::DateTime) {
            text = dateTimeText(i, raw);
            return true;
        } else if (storage == SQLITE_TEXT && kind != ColumnKind::LongBinary) {
            const char* stored = reinterpret_cast<const char*>(sqlite3_column_text(raw, i));
            text = {stored, size_t(sqlite3_column_bytes(raw, i))};
            return true;
        } else {
            // Everything else goes through the QVariant path and TExportValueFormat::Text: blobs,
            // long binary, and dates stored as numbers.
            scratch = m_format.Text(m_stmt.ColumnValue(i, kind), kind).toStdString();
        }
        text = scratch;
        return true;
    }

private:
    // Dates repeat in a collection: each day and each time of day is
    // formatted once. The stored form is read here rather than through
    // QDateTime, whose local-time rules consult the time zone per value.
    std::string_view dateTimeText(int i, sqlite3_stmt* raw)
    {
        // The result is a view of m_dateTime, which the next call overwrites.
        const char* stored = reinterpret_cast<const char*>(sqlite3_column_text(raw, i));
        const int size = sqlite3_column_bytes(raw, i);
        QDate date;
        QTime time;
        m_dateTime.clear();
        if (!readStoredDateTime(std::string_view(stored, size_t(size)), date, time)) {
            // A text that is not in a known stored form gets one more try through the connection's
            // own conversion before it is written unchanged.
            const QVariant value = m_stmt.ColumnValue(i, ColumnKind::DateTime);
            if (value.typeId() == QMetaType::QDateTime)
                m_format.AppendDateTime(m_dateTime, value.toDateTime());
            else
                m_dateTime.append(stored, size_t(size)); // not a date: written as stored
            return m_dateTime;
        }
        // The day's text is keyed by Julian day number and the time's by milliseconds since
        // midnight, so equal values share one formatting call.
        m_dateTime += cached(m_days, date.toJulianDay(), [&] { return m_format.DateText(date); });
        if (time != QTime(0, 0)) {
            m_dateTime += ' ';
            m_dateTime += cached(m_times, time.msecsSinceStartOfDay(), [&] { return m_format.TimeText(time); });
        }
        return m_dateTime;
    }

    template <typename Key, typename Make>
    static const std::string& cached(QHash<Key, std::string>& cache, Key key, Make make)
    {
        // The reference returned points into the hash and is appended at once by the caller,
        // before any later insert can move it.
        auto it = cache.constFind(key);
        if (it == cache.constEnd()) {
            // When the cache is full it is emptied completely rather than trimmed: after 65536
            // different days, formatting simply starts over.
            if (cache.size() >= MaxCached)
                cache.clear();
            it = cache.insert(key, make());
        }
        return *it;
    }

    static constexpr int MaxCached = 1 << 16; // keeps memory bounded however varied the dates
    TDbStatement m_stmt;
    const TExportValueFormat& m_format;
    QVector<TDbColumn> m_columns;
    QHash<qint64, std::string> m_days;
    QHash<int, std::string> m_times;
    std::string m_dateTime;
};

// --- tab-separated text -----------------------------------------------------

// Raised inside the text writer when a character does not fit windows-1252.
struct NeedsUtf8 {};

void appendTextField(std::string& out, std::string_view text, TExportEncoding encoding)
{
    // The UTF-8 case copies bytes as they are, since the database text is already UTF-8.
    if (encoding == TExportEncoding::Utf8WithBom)
        out.append(text);
    else if (!appendAnsi(out, text))
        throw NeedsUtf8();
}

qint64 writeText(const TDbConnection& conn, const QString& statement, ExportTarget& target,
                 const TExportValueFormat& format, TExportEncoding encoding)
{
    ExportRows rows(conn, statement, format);
    ChunkedOutput out(target);
    std::string line, scratch;
    std::string_view text;
    // The byte-order mark opens the header line, so it is the first thing in the file.
    if (encoding == TExportEncoding::Utf8WithBom)
        line += Utf8Bom;
    for (int i = 0; i < rows.Columns().size(); ++i) {
        if (i > 0)
            line += '\t';
        // Column names pass through the same encoding check as values, so a name outside
        // windows-1252 also switches the file to UTF-8.
        appendTextField(line, rows.Columns()[i].name.toStdString(), encoding);
    }
    qint64 records = 0;
    // The line ending is added at the top of the loop, so the header and every record end in CRLF,
    // the last one included. With no rows, the file holds just the header line.
    do {
        line += "\r\n";
        out.Write(line);
        line.clear();
        if (!rows.Next())
            break;
        ++records;
        for (int i = 0; i < rows.Columns().size(); ++i) {
            if (i > 0)
                line += '\t';
            // A null value leaves the field empty between its tabs.
            if (rows.Text(i, scratch, text))
                appendTextField(line, text, encoding);
        }
    } while (true);
    out.Flush();
    return records;
}

// --- the XML document ---------------------------------------------------------

QByteArray xmlText(const QString& text, bool escape = true)
{
    std::string out;
    appendXml(out, text.toStdString(), escape);
    return QByteArray::fromStdString(out);
}

void writeXmlHead(ChunkedOutput& out, const TExportDocument& document, const QVector<TDbColumn>& columns)
{
    // The declared encoding matches what appendXml writes: windows-1252 bytes, with numeric
    // references for everything else.
    out.Write("<?xml version=\"1.0\" encoding=\"windows-1252\"?>");
    if (!document.stylesheet.isEmpty())
        out.Write("<?xml-stylesheet type=\"text/xsl\" href=\"" + xmlText(QFileInfo(document.stylesheet).fileName(), false) + "\"?>");
    out.Write("<Collection Title=\"" + xmlText(document.title) + "\" Type=\"" + xmlText(document.moduleId) + "\" Created=\""
              + document.created.toString(QStringLiteral("yyyy-MM-dd HH:mm")).toLatin1() + "\">");
    out.Write("<Columns>");
    for (const TDbColumn& c : columns) {
        out.Write("<Column Name=\"" + xmlText(c.name, false) + "\" Type=\"" + ExportTypeName(c.type.kind).toLatin1() + "\" />");
        out.WriteNewLine();
    }
    out.Write("</Columns>");
    out.Write("<Records>");
}

qint64 writeXml(const TDbConnection& conn, const QString& statement, ExportTarget& target,
                const TExportDocument& document, const TExportValueFormat& format)
{
    ExportRows rows(conn, statement, format);
    ChunkedOutput out(target);
    writeXmlHead(out, document, rows.Columns());
    // Each attribute's opening, name=", made once.
    std::vector<std::string> openings;
    for (const TDbColumn& c : rows.Columns())
        openings.push_back((xmlText(c.name, false) + "=\"").toStdString());
    std::string record, scratch;
    std::string_view text;
    qint64 records = 0;
    while (rows.Next()) {
        ++records;
        record.clear();
        record += "<Record ";
        for (size_t i = 0; i < openings.size(); ++i) {
            // A null value has no attribute at all in the record, which tells it apart from an
            // empty string.
            if (!rows.Text(int(i), scratch, text))
                continue;
            record += openings[i];
            appendXml(record, text);
            record += "\" ";
        }
        record += "/>";
        out.Write(record);
        out.WriteNewLine();
    }
    out.Write("</Records>");
    out.Write("</Collection>");
    out.Flush();
    return records;
}

} // namespace

TExportResult ExportText(const TDbConnection& conn, const QString& statement, const QString& path, const TExportValueFormat& format)
{
    TExportResult result;
    try {
        ExportTarget target(path);
        // A first pass writes in the encoding the result starts with. When NeedsUtf8 escapes from
        // it, the ExportTarget is destroyed during unwinding and its temporary file with it, so
        // the destination is untouched.
        result.records = writeText(conn, statement, target, format, result.encoding);
        target.Commit();
    } catch (const NeedsUtf8&) {
        // The first attempt is dropped unwritten; the second keeps every character.
        result.encoding = TExportEncoding::Utf8WithBom;
        // The retry runs the statement again from the start in UTF-8. Other exceptions are not
        // caught here and pass to the caller.
        ExportTarget target(path);
        result.records = writeText(conn, statement, target, format, result.encoding);
        target.Commit();
    }
    return result;
}

TExportResult ExportXml(const TDbConnection& conn, const QString& statement, const QString& path,
                        const TExportDocument& document, const TExportValueFormat& format)
{
    TExportResult result;
    ExportTarget target(path);
    result.records = writeXml(conn, statement, target, document, format);
    target.Commit();
    return result;
}

TExportResult ExportFile(TExportFormat kind, const TDbConnection& conn, const QString& statement, const QString& path,
                         const TExportDocument& document, const TExportValueFormat& format)
{
    // Every kind other than Xml, Text among them, is exported as tab-separated text.
    return kind == TExportFormat::Xml ? ExportXml(conn, statement, path, document, format) : ExportText(conn, statement, path, format);
}

// --- the report -----------------------------------------------------------------

void WriteReportStylesheet(const QString& path, const QVector<TExportColumn>& columns)
{
    TTextStream xsl;
    // Unlike ChunkedOutput's stream, this one ends each WriteLine with a line break.
    xsl.LineBreaks = true;
    xsl.WriteLine("<?xml version=\"1.0\" encoding=\"windows-1252\"?>");
    // The DTD declares nbsp because XML predefines only five entities; without it the "&nbsp;" in
    // each cell would not parse.
    xsl.WriteLine("<!DOCTYPE stylesheet [ <!ENTITY nbsp \"&#x00A0;\"> ]>");
    xsl.WriteLine("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" xmlns=\"http://www.w3.org/1999/xhtml\">");
    xsl.WriteLine("<xsl:output indent=\"yes\"/>");
    xsl.WriteLine("<xsl:template match=\"/Collection/Records\">");
    xsl.WriteLine("<head>");
    xsl.WriteLine("<title><xsl:value-of select=\"/Collection/@Title\"/></title>");
    xsl.WriteLine("<link href=\"report.css\" rel=\"stylesheet\" type=\"text/css\" />");
    xsl.WriteLine("</head>");
    xsl.WriteLine("<body>");
    xsl.WriteLine("<table cellspacing=\"0\">");
    xsl.WriteLine("<thead><tr>");
    for (const TExportColumn& c : columns)
        xsl.WriteLine("<th>" + xmlText(c.caption) + "</th>");
    xsl.WriteLine("</tr></thead>");
    xsl.WriteLine("<xsl:apply-templates select=\"Record\">");
    xsl.WriteLine("</xsl:apply-templates>");
    xsl.WriteLine("</table>");
    xsl.WriteLine("</body>");
    xsl.WriteLine("</xsl:template>");
    xsl.WriteLine("<xsl:template match=\"Record\">");
    xsl.WriteLine("<tr>");
    for (const TExportColumn& c : columns)
        xsl.WriteLine("<td><xsl:value-of select=\"@" + xmlText(c.field, false) + "\"/>&nbsp;</td>");
    xsl.WriteLine("</tr>");
    xsl.WriteLine("</xsl:template>");
    xsl.WriteLine("</xsl:stylesheet>");
    // The stylesheet is written through an ExportTarget, so a failure leaves any earlier
    // report.xsl in place.
    ExportTarget target(path);
    target.Write(xsl.Bytes());
    target.Commit();
}

namespace {

// libxml2 and libxslt report their errors through a callback; the messages of
// one transformation are gathered for the exception.
struct XsltErrors {
    QString text;
    // Each message is formatted into a fixed 1024-byte buffer, so vsnprintf cuts longer ones
    // short.
    static void collect(void* context, const char* format, ...)
    {
        char buffer[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        static_cast<XsltErrors*>(context)->text += QString::fromUtf8(buffer);
    }
    XsltErrors()
    {
        // The handlers are global to both libraries and point at this object. It must therefore
        // outlive every libxml2 and libxslt call it is meant to catch, and it cannot be copied.
        xmlSetGenericErrorFunc(this, &XsltErrors::collect);
        xsltSetGenericErrorFunc(this, &XsltErrors::collect);
    }
    ~XsltErrors()
    {
        xmlSetGenericErrorFunc(nullptr, nullptr);
        xsltSetGenericErrorFunc(nullptr, nullptr);
    }
    XsltErrors(const XsltErrors&) = delete;
    XsltErrors& operator=(const XsltErrors&) = delete;
};

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct StyleFree {
    void operator()(xsltStylesheet* style) const { xsltFreeStylesheet(style); }
};
struct XmlCharFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};

[[noreturn]] void reportFailed(const QString& what, const QString& path, const XsltErrors& errors)
{
    throw Exception::fmt("Cannot %1 \"%2\". %3", what, nativePath(path), errors.text.simplified());
}

} // namespace

void TransformReport(const QString& xmlPath, const QString& xslPath, const QString& htmlPath)
{
    XsltErrors errors;
    // The stylesheet is parsed before the document so that a bad stylesheet is reported even when
    // the XML is also unreadable.
    const std::unique_ptr<xsltStylesheet, StyleFree> style(xsltParseStylesheetFile(
        reinterpret_cast<const xmlChar*>(QFile::encodeName(xslPath).constData())));
    if (!style)
        reportFailed(QStringLiteral("read the stylesheet"), xslPath, errors);
    // XML_PARSE_NONET stops libxml2 from fetching anything over the network while it reads the
    // report.
    const std::unique_ptr<xmlDoc, DocFree> doc(xmlReadFile(QFile::encodeName(xmlPath).constData(), nullptr, XML_PARSE_NONET));
    if (!doc)
        reportFailed(QStringLiteral("read the report"), xmlPath, errors);
    const std::unique_ptr<xmlDoc, DocFree> result(xsltApplyStylesheet(style.get(), doc.get(), nullptr));
    if (!result)
        reportFailed(QStringLiteral("apply the stylesheet"), xslPath, errors);
    // An HTML page, not an XML document: no declaration, UTF-8 made known by
    // the byte-order mark.
    style->omitXmlDeclaration = 1;
    xmlChar* raw = nullptr;
    int size = 0;
    if (xsltSaveResultToString(&raw, &size, result.get(), style.get()) != 0)
        reportFailed(QStringLiteral("apply the stylesheet"), xslPath, errors);
    // The buffer is taken into a unique_ptr only once saving succeeded, and it is freed after the
    // target has written its copy.
    const std::unique_ptr<xmlChar, XmlCharFree> html(raw);
    ExportTarget target(htmlPath);
    // The byte-order mark and a doctype come before the result, which libxslt saved in UTF-8 with
    // no XML declaration.
    target.Write(QByteArray(Utf8Bom) + "<!DOCTYPE html>\r\n" + QByteArray(reinterpret_cast<const char*>(raw), size));
    target.Commit();
}

QString WriteReport(const TDbConnection& conn, const QString& statement, const QString& folder,
                    const TExportDocument& document, const QVector<TExportColumn>& columns, const TExportValueFormat& format)
{
    const QDir dir(folder);
    // The three files have fixed names in the folder, so a new report replaces the last one.
    const QString xsl = dir.filePath(QStringLiteral("report.xsl"));
    const QString xml = dir.filePath(QStringLiteral("report.xml"));
    const QString html = dir.filePath(QStringLiteral("report.html"));
    // The stylesheet is written first because the XML file names it in its xml-stylesheet
    // instruction, and TransformReport reads both of them.
    WriteReportStylesheet(xsl, columns);
    TExportDocument withStylesheet = document;
    withStylesheet.stylesheet = xsl;
    // The record count from the XML export is not passed on; only the path of the HTML page is
    // returned.
    ExportXml(conn, statement, xml, withStylesheet, format);
    TransformReport(xml, xsl, html);
    return html;
}

QString ExportSavedMessage(const QString& path, const TExportResult& result)
{
    QString message = QStringLiteral("Export saved to ") + nativePath(path);
    // The note is added only when the text export fell back to UTF-8.
    if (result.encoding == TExportEncoding::Utf8WithBom)
        message += QStringLiteral("\n\nSome values hold characters that windows-1252 cannot represent, so the file is written as UTF-8 (with a byte-order mark).");
    return message;
}
