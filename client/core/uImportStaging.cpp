/*
 * Turns a delimited text file, or the rows of a query, into an in-memory table of values.
 * DecodeImportText rejects binary control bytes and picks UTF-8 or windows-1252. LoadFromFile cuts
 * the text into lines and, as LoadFromLines does, passes the first non-blank line to beginText,
 * every non-blank line to stageLine, and ends with finishText. beginText fixes the delimiter and
 * the column count. stageLine packs each split row into large shared string blocks, with its value
 * ends in m_ends, and TextValue reads values back as views into those blocks. Each load starts
 * with clear.
 */
#include "uImportStaging.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace {

// Shared by beginText and finishText. It is raised both when the first line splits into fewer than
// two values and when no non-blank line was staged at all.
const QString NoDelimiters = QStringLiteral("Import source does not contain tab or comma delimiters.");

bool isLineBreak(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

// Returns the first index at or after i that is not CR or LF. splitInto uses it at the line's
// start, after each value and after each delimiter, so no value starts with a line break.
qsizetype skipLineBreaks(QStringView line, qsizetype i)
{
    while (i < line.size() && isLineBreak(line[i]))
        ++i;
    return i;
}

// Blank once blanks and control characters are trimmed from both ends.
bool isBlankLine(QStringView line)
{
    // Any character at or below space counts as blank, so a line of only tabs or control
    // characters is skipped; an empty view is blank too.
    for (QChar c : line)
        if (c.unicode() > ' ')
            return false;
    return true;
}

// windows-1252's characters for the bytes 0x80..0x9F; 0 where it has none.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Control characters that text files hold: tab, line feed, form feed, carriage
// return, and the end-of-file mark some old programs append.
bool isTextControl(uchar b) { return b == '\t' || b == '\n' || b == '\f' || b == '\r' || b == 0x1A; }

// Throws every time, so callers never go on past a refused byte. The message shows the byte as two
// zero-padded hex digits, its offset in bytes from the start, and only the file's name without its
// directory.
void refuseBinary(const QString& fileName, uchar byte, qsizetype offset)
{
    throw Exception(QStringLiteral("%1 is not a text file: it holds the byte 0x%2 at offset %3.")
                        .arg(QFileInfo(fileName).fileName())
                        .arg(uint(byte), 2, 16, QLatin1Char('0'))
                        .arg(offset));
}

// Runs before any decoding, so the rule holds for UTF-8 and windows-1252 alike. The first byte by
// offset that is below 0x20 and not a text control, or is 0x7F, refuses the file. Bytes from 0x80
// up are left to decoding.
void checkControls(const QByteArray& bytes, const QString& fileName)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes[i]);
        if ((b < 0x20 && !isTextControl(b)) || b == 0x7F)
            refuseBinary(fileName, b, i);
    }
}

// Maps each byte to one UTF-16 unit, so the result has exactly bytes.size() characters. Bytes
// below 0x80 and from 0xA0 up keep their value as the code point, so byte 0xE9 becomes U+00E9.
// Bytes 0x80..0x9F go through Cp1252High, whose zero entries refuse the file.
QString decodeCp1252(const QByteArray& bytes, const QString& fileName)
{
    // Left uninitialized because the loop writes every position before the text is returned, or
    // throws.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes[i]);
        char16_t c = b;
        if (b >= 0x80 && b < 0xA0) {
            c = Cp1252High[b - 0x80];
            if (c == 0)
                refuseBinary(fileName, b, i);
        }
        out[i] = QChar(c);
    }
    return text;
}

} // namespace

namespace {

// Where c next stands in line from i on, or line's size. Values are short:
// a plain loop beats the general search, which dominated splitting.
qsizetype findFrom(QStringView line, qsizetype i, QChar c)
{
    const QChar* p = line.data();
    const qsizetype n = line.size();
    while (i < n && p[i] != c)
        ++i;
    return i;
}

// The values of line appended to row (see SplitDelimited); a value longer
// than maxChars characters (0: no limit) keeps its first maxChars.
void splitInto(QStringView line, QChar delimiter, QChar quote, int maxChars, TImportStaging::TTextRow& row)
{
    // Values are appended straight to row.text; endValue records where each one ends, and start
    // marks where the current value began in text.
    QString& text = row.text;
    const auto endValue = [&](qsizetype start) {
        // Only a value longer than maxChars UTF-16 units is cut; the cut walks maxChars characters
        // from start. With maxChars 3, abcdef keeps abc. A surrogate pair followed by two letters
        // is 4 units but 3 characters, so it is kept whole.
        if (maxChars > 0 && text.size() - start > maxChars) {
            qsizetype keep = start;
            // The cut counts characters: a pair of UTF-16 halves stays whole.
            for (int chars = 0; keep < text.size() && chars < maxChars; ++chars)
                keep += text[keep].isHighSurrogate() && keep + 1 < text.size() ? 2 : 1;
            text.truncate(keep);
        }
        // Ends are offsets from the row's start, so each end is also where the next value begins.
        row.ends.push_back(int(text.size()));
    };
    const qsizetype n = line.size();
    qsizetype i = skipLineBreaks(line, 0);
    while (i < n) {
        const qsizetype start = text.size();
        // A value counts as quoted only when its first character is the quote; a quote later in an
        // unquoted value stays as text.
        if (line[i] == quote) {
            ++i;
            while (i < n) {
                const qsizetype next = findFrom(line, i, quote); // no closing quote: the value runs to the end
                text += line.mid(i, next - i);
                i = next;
                // A quote directly followed by another is an escaped quote, and the scan goes on
                // inside the value, so "a""b" gives a"b.
                if (i < n && i + 1 < n && line[i + 1] == quote) {
                    text += quote; // a doubled quote stands for one
                    i += 2;
                    continue;
                }
                if (i < n)
                    ++i; // the closing quote
                break;
            }
        } else {
            const qsizetype next = findFrom(line, i, delimiter);
            text += line.mid(i, next - i);
            i = next;
        }
        endValue(start);
        i = skipLineBreaks(line, i);
        // A delimiter that is the line's last character closes one more, empty value, since the
        // loop ends before a value could start there. In a,b, (n 4) the last comma is at 3, so a
        // third, empty value is ended.
        if (i < n && line[i] == delimiter) {
            if (i == n - 1)
                endValue(text.size());
            i = skipLineBreaks(line, i + 1);
        }
        // Otherwise text after a closing quote becomes a value of its own.
    }
}

} // namespace

// Splits with no length cap, then cuts row.text at each recorded end, so values gets one string
// per end, in order.
void SplitDelimited(QStringView line, QChar delimiter, QChar quote, QStringList& values)
{
    TImportStaging::TTextRow row;
    splitInto(line, delimiter, quote, 0, row);
    values.clear();
    int start = 0;
    for (int end : row.ends) {
        values << row.text.mid(start, end - start);
        start = end;
    }
}

// Order matters. Control bytes are refused first. A byte-order mark forces UTF-8 and is dropped,
// with bad sequences left to fromUtf8. Otherwise a stateless UTF-8 decode is kept only when it
// reports no error, and windows-1252 is the fallback. Empty bytes give empty text.
QString DecodeImportText(const QByteArray& bytes, const QString& fileName)
{
    checkControls(bytes, fileName);
    static const QByteArray Bom("\xEF\xBB\xBF");
    if (bytes.startsWith(Bom))
        return QString::fromUtf8(bytes.constData() + Bom.size(), bytes.size() - Bom.size());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return decodeCp1252(bytes, fileName);
}

// --- staging ---------------------------------------------------------------------

void TImportStaging::clear()
{
    // m_source is not reset here. The delimiter returns to the comma, so the next text load
    // detects it afresh.
    m_columns.clear();
    m_rows.clear();
    m_textRows.clear();
    m_blocks.clear();
    m_ends.clear();
    m_fromQuery = false;
    m_delimiter = QLatin1Char(',');
}

// clear runs only after the file has been opened, read and decoded.
void TImportStaging::LoadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception::fmt("Cannot open %1: %2", path, file.errorString());
    const QString text = DecodeImportText(file.readAll(), path);
    file.close();
    clear();
    m_source = path;
    const QStringView all(text);
    qsizetype start = 0;
    bool begun = false;
    // Each line is a view into text, not a copy; blank lines are skipped before the first-line
    // check.
    while (start < all.size()) {
        qsizetype end = start;
        while (end < all.size() && !isLineBreak(all[end]))
            ++end;
        const QStringView line = all.mid(start, end - start);
        if (!isBlankLine(line)) {
            if (!begun)
                beginText(line);
            begun = true;
            stageLine(line);
        }
        // Steps past the break: two characters for CR LF, otherwise one. In a\r\nb, end is 1 and
        // all[1..2] is CR LF, so start becomes 3. A trailing break adds no empty line, because
        // start then reaches the size.
        start = end + (end + 1 < all.size() && all[end] == QLatin1Char('\r') && all[end + 1] == QLatin1Char('\n') ? 2 : 1);
    }
    // Raises when nothing was staged, for example in an empty or all-blank file.
    finishText();
}

// Each element is treated as one line. Blank ones are skipped before beginText, so leading blank
// lines never decide the delimiter.
void TImportStaging::LoadFromLines(const QStringList& lines)
{
    clear();
    bool begun = false;
    for (const QString& line : lines) {
        if (isBlankLine(line))
            continue;
        if (!begun)
            beginText(line);
        begun = true;
        stageLine(line);
    }
    finishText();
}

// Only the first non-blank line sets the delimiter and column count: any tab makes it
// tab-delimited, else it is comma-delimited. The line must split into at least two values. The
// columns get Text type of TextValueLength, so id,name,age yields Field1..Field3.
void TImportStaging::beginText(QStringView firstLine)
{
    if (firstLine.contains(QLatin1Char('\t')))
        m_delimiter = QLatin1Char('\t');
    TTextRow first;
    splitInto(firstLine, m_delimiter, QLatin1Char('"'), TextValueLength, first);
    if (first.ends.size() < 2) {
        clear();
        throw Exception(NoDelimiters);
    }
    for (size_t k = 1; k <= first.ends.size(); ++k)
        m_columns.push_back({QStringLiteral("Field%1").arg(k), ColumnType{ColumnKind::Text, TextValueLength}});
}

void TImportStaging::stageLine(QStringView line)
{
    // Reuses m_line's buffers, so splitting allocates only when a line outgrows them.
    TTextRow& row = m_line;
    row.text.clear();
    row.ends.clear();
    splitInto(line, m_delimiter, QLatin1Char('"'), TextValueLength, row);
    // A line with more values than the first one raises; a shorter one is allowed and its missing
    // values read as invalid.
    if (row.ends.size() > size_t(m_columns.size())) {
        const int n = m_columns.size();
        clear();
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(n));
    }
    // Opens a new block when the current one lacks spare capacity for this row. This keeps each
    // row whole in one block and keeps appending within reserved capacity. A row longer than
    // BlockChars gets a block of its own size.
    if (m_blocks.empty() || m_blocks.back().capacity() - m_blocks.back().size() < row.text.size()) {
        m_blocks.emplace_back();
        m_blocks.back().reserve(std::max<qsizetype>(BlockChars, row.text.size()));
    }
    QString& block = m_blocks.back();
    // Recorded before appending, so start is the offset of the row's first character in its block
    // and firstEnd is where its ends begin in m_ends.
    m_textRows.push_back({int(m_blocks.size() - 1), int(block.size()), int(m_ends.size()), int(row.ends.size())});
    block += row.text;
    m_ends.insert(m_ends.end(), row.ends.begin(), row.ends.end());
}

void TImportStaging::finishText()
{
    if (m_textRows.empty()) {
        clear();
        throw Exception(NoDelimiters);
    }
}

void TImportStaging::LoadFromQuery(TImportQuery& query)
{
    clear();
    m_source = query.ConnectionText();
    m_fromQuery = true;
    m_columns = query.Columns();
    QVariantList row;
    try {
        while (query.Next(row)) {
            // Pads or cuts each row to the column count; padded positions hold invalid QVariants
            // that read as missing.
            row.resize(m_columns.size());
            m_rows.push_back(row);
        }
    } catch (...) {
        // Any exception from the query leaves the staging cleared and is rethrown unchanged.
        clear();
        throw;
    }
}

QVariant TImportStaging::Value(int row, int column) const
{
    // QVariantList::value returns an invalid QVariant for a column beyond the row. Text rows copy
    // the view found by TextValue into a QString.
    if (m_fromQuery)
        return m_rows[size_t(row)].value(column);
    QStringView text;
    return TextValue(row, column, &text) ? QVariant(text.toString()) : QVariant();
}

bool TImportStaging::TextValue(int row, int column, QStringView* value) const
{
    if (m_fromQuery)
        return false;
    const TStagedRow& r = m_textRows[size_t(row)];
    if (column >= r.count)
        return false;
    // Column c spans from the previous end (0 for column 0) to its own end, offset by the row's
    // start. With ends {2,2,5} and start 10, column 1 is empty and column 2 is block[12..15).
    const int* ends = m_ends.data() + r.firstEnd;
    const int start = column == 0 ? 0 : ends[column - 1];
    *value = QStringView(m_blocks[size_t(r.block)]).mid(r.start + start, ends[column] - start);
    return true;
}

QString TImportStaging::CountsText() const
{
    return QStringLiteral("Rows = %1, Fields = %2").arg(RowCount()).arg(ColumnCount());
}

void TImportStaging::ApplyFirstRowNames()
{
    // Every check runs before any change, so a raise leaves columns and rows as they were; with no
    // rows nothing happens.
    if (RowCount() == 0)
        return;
    QStringList names;
    for (int c = 0; c < m_columns.size(); ++c) {
        const QVariant v = Value(0, c);
        // Each column needs a non-empty value in row 0, so a first row shorter than the column
        // count fails.
        if (!v.isValid() || v.toString().isEmpty())
            throw Exception(QStringLiteral("The first row is missing names for some fields."));
        names << v.toString();
    }
    QSet<QString> seen;
    // Names must be distinct ignoring case: Id and ID clash.
    for (const QString& name : names) {
        if (seen.contains(name.toLower()))
            throw Exception(QStringLiteral("A component named %1 already exists").arg(name));
        seen.insert(name.toLower());
    }
    for (int c = 0; c < m_columns.size(); ++c)
        m_columns[c].name = names[c];
    // Only the row's index entry is removed; its text stays in its block and its ends in m_ends.
    if (m_fromQuery)
        m_rows.erase(m_rows.begin());
    else
        m_textRows.erase(m_textRows.begin());
}

// Starts from current's entry, which is empty where current is shorter, and overwrites it with any
// target matching the column's name ignoring case; when several targets match, the last one wins.
QStringList AutoDestinations(const QVector<TDbColumn>& columns, const QStringList& targets, const QStringList& current)
{
    QStringList result;
    for (int c = 0; c < columns.size(); ++c) {
        QString destination = current.value(c);
        for (const QString& target : targets)
            if (target.compare(columns[c].name, Qt::CaseInsensitive) == 0)
                destination = target;
        result << destination;
    }
    return result;
}
