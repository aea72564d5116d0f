/*
 * Converts text between QString and windows-1252 bytes, and builds URL encoding, XML escaping and
 * upper-case MD5 hex digests on that conversion. Each QString or UTF-8 overload goes through
 * ToAnsi or QString, so a character outside the code page becomes '?' before it is encoded or
 * hashed. FormatText expands printf-style directives against a QVariantList. It checks each
 * argument's type against its conversion and throws an Exception on a mismatch. TTextStream holds
 * bytes in memory behind a read/write position that writes may extend, and writes them all to a
 * file at once.
 */
#include "uTools.h"

#include "uError.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMetaType>

#include <algorithm>
#include <cstring>

// --- windows-1252 ---------------------------------------------------------

namespace {

// Characters of bytes 0x80..0x9F, where windows-1252 differs from Latin-1.
// The five bytes the code page leaves undefined keep their C1 control
// character, as Windows itself decodes them, so every byte round-trips.
const char16_t kAnsi80to9F[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// ASCII and 0xA0..0xFF are the same in Latin-1 and pass straight through. Any other code point is
// searched for in the table, and a match gives its index plus 0x80. Anything not found becomes
// '?'.
char AnsiByteOf(char32_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return static_cast<char>(ch);
    for (int i = 0; i < 32; ++i)
        if (kAnsi80to9F[i] == ch)
            return static_cast<char>(0x80 + i);
    return '?';
}

const char kHexDigits[] = "0123456789ABCDEF";

// The b != 0 test is needed because strchr also finds the string's terminating NUL, which would
// otherwise count zero as a kept byte.
bool IsUrlKept(unsigned char b)
{
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9'))
        return true;
    return std::strchr("!$'()*-.@_", b) != nullptr && b != 0;
}

// The four characters double quote, ampersand, less-than and greater-than are the only ones
// replaced, and an apostrophe passes unchanged. The char16_t parameter lets both the byte version
// and the QString version of XmlEscape use this.
const char* XmlEntityOf(char16_t c)
{
    switch (c) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return nullptr;
    }
}

// Length of the input up to its end or its first NUL.
qsizetype LengthToNul(const char* data, qsizetype size)
{
    const void* nul = std::memchr(data, 0, size_t(size));
    return nul ? static_cast<const char*>(nul) - data : size;
}

// QString counterpart of the byte version, so XmlEscape(QString) also stops where a C string
// would.
qsizetype LengthToNul(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text.size() : nul;
}

} // namespace

// Each code point gives one byte. toUcs4 joins surrogate pairs first, so a character outside the
// BMP becomes a single '?' and not two.
QByteArray ToAnsi(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const char32_t ch : text.toUcs4())
        bytes.append(AnsiByteOf(ch));
    return bytes;
}

// Each byte becomes exactly one QChar, NUL included, so the preallocated text of bytes.size()
// characters is filled completely. Bytes outside 0x80..0x9F keep their value as in Latin-1.
QString FromAnsi(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = (b >= 0x80 && b <= 0x9F) ? QChar(kAnsi80to9F[b - 0x80]) : QChar(b);
    }
    return text;
}

// --- encoders ---------------------------------------------------------------

QByteArray UrlEncode(const QByteArray& bytes)
{
    const qsizetype length = LengthToNul(bytes.constData(), bytes.size());
    QByteArray out(length * 3, Qt::Uninitialized);  // worst case: every byte as %XX
    char* p = out.data();
    for (qsizetype i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // For example, "a b&" becomes "a+b%26": kept bytes are copied, a space becomes '+', and
        // any other byte becomes '%' plus two upper-case hex digits.
        if (IsUrlKept(b)) {
            *p++ = char(b);
        } else if (b == ' ') {
            *p++ = '+';
        } else {
            *p++ = '%';
            *p++ = kHexDigits[b >> 4];
            *p++ = kHexDigits[b & 0x0F];
        }
    }
    // Shrinks the output to what was written. With nothing escaped, it is as long as the input up
    // to its first NUL.
    out.truncate(p - out.constData());
    return out;
}

// A character windows-1252 lacks becomes '?', which is then encoded as %3F. The result is all
// ASCII, so fromLatin1 keeps it as it is.
QString UrlEncode(const QString& text) { return QString::fromLatin1(UrlEncode(ToAnsi(text))); }
QString UrlEncode(const char* utf8Text) { return UrlEncode(QString::fromUtf8(utf8Text)); }

QByteArray XmlEscape(const QByteArray& bytes)
{
    const qsizetype length = LengthToNul(bytes.constData(), bytes.size());
    QByteArray out(length * 6, Qt::Uninitialized);  // worst case: every byte as &quot;
    char* p = out.data();
    for (qsizetype i = 0; i < length; ++i) {
        // The byte is widened through unsigned char, so bytes 0x80 and above match no entity and
        // are copied unchanged, which leaves UTF-8 sequences intact. For example, "a<b" becomes
        // "a&lt;b".
        if (const char* entity = XmlEntityOf(static_cast<unsigned char>(bytes[i]))) {
            const size_t n = std::strlen(entity);
            std::memcpy(p, entity, n);
            p += n;
        } else {
            *p++ = bytes[i];
        }
    }
    out.truncate(p - out.constData());
    return out;
}

QString XmlEscape(const QString& text)
{
    const qsizetype length = LengthToNul(text);
    QString out;
    // Reserves room for the worst case, and squeeze afterwards gives back the capacity not used.
    out.reserve(length * 6);
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = text[i];
        if (const char* entity = XmlEntityOf(c.unicode()))
            out.append(QLatin1String(entity));
        else
            out.append(c);
    }
    out.squeeze();
    return out;
}

QString XmlEscape(const char* utf8Text) { return XmlEscape(QString::fromUtf8(utf8Text)); }

QString Md5Hex(const QByteArray& bytes)
{
    // Gives 32 upper-case hex digits. The text overloads hash the windows-1252 bytes, not UTF-8.
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
    return QString::fromLatin1(digest.toHex().toUpper());
}

QString Md5Hex(const QString& text) { return Md5Hex(ToAnsi(text)); }
QString Md5Hex(const char* utf8Text) { return Md5Hex(QString::fromUtf8(utf8Text)); }

// --- printf-style formatting ------------------------------------------------

namespace {

// One parsed directive: "%-08.3lld" gives flags "-0", width 8, precision 3,
// conversion 'd'.
struct Directive {
    QString text;       // as written, for messages
    QString flags;
    int width = -1;
    int precision = -1;
    char conversion = 0;
};

// Bool and the char types count as integers, so %d of true gives 1 and %c accepts a char.
bool IsIntegerArg(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// FormatOne rejects an integer given for %f or a double given for %d; it never converts one to the
// other.
bool IsFloatArg(const QVariant& v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

bool IsTextArg(const QVariant& v) { return v.typeId() == QMetaType::QString; }

[[noreturn]] void FailIncompatible(const Directive& d)
{
    throw Exception::fmt("Format '%1' invalid or incompatible with argument", d.text);
}

// Reads a width or precision; absurd sizes are format errors, not allocations.
int ReadNumber(const QString& format, qsizetype& i)
{
    // Once the value passes 100000 it becomes -2 and stays there, because the n >= 0 test skips
    // later digits. The remaining digits are still consumed, so i ends after the whole number and
    // ParseDirective fails. For example, "123456" reaches 123456 and turns to -2.
    int n = 0;
    for (; i < format.size() && format[i].isDigit(); ++i) {
        if (n >= 0)
            n = n * 10 + format[i].digitValue();
        if (n > 100000)
            n = -2;
    }
    return n;
}

// Parses the directive starting at the '%' at format[i]; moves i past it.
Directive ParseDirective(const QString& format, qsizetype& i)
{
    const qsizetype start = i++;
    Directive d;
    while (i < format.size() && QStringLiteral("-+ 0#").contains(format[i]))
        d.flags += format[i++];
    // Width is read only when a digit follows. Precision is read after '.' even with no digits,
    // which gives 0.
    if (i < format.size() && format[i].isDigit())
        d.width = ReadNumber(format, i);
    if (i < format.size() && format[i] == '.') {
        ++i;
        d.precision = ReadNumber(format, i);
    }
    // Length modifiers are skipped, because the argument's QVariant type decides how it is passed.
    while (i < format.size() && QStringLiteral("hlLqjzt").contains(format[i]))
        ++i;
    // A non-ASCII character leaves conversion at 0 but is still consumed, so the error message
    // shows it.
    if (i < format.size() && format[i].unicode() < 128)
        d.conversion = char(format[i].unicode());
    if (i < format.size())
        ++i;
    d.text = format.mid(start, i - start);
    // For example, "%5" at the end of the format has width 5 but no conversion and throws, and
    // "%*d" throws because '*' is not a conversion letter.
    if (d.width == -2 || d.precision == -2 || !d.conversion
        || !std::strchr("diuxXocfFeEgGs", d.conversion))
        FailIncompatible(d);
    return d;
}

QString Pad(const QString& text, const Directive& d)
{
    // Pads with spaces only, so the '0' flag has no effect here. Text longer than the width is
    // never cut.
    if (d.width <= text.size())
        return text;
    return d.flags.contains('-') ? text.leftJustified(d.width) : text.rightJustified(d.width);
}

// Qt's printf is locale-independent, unlike the C library's once the
// application has set the user's locale.
QByteArray NumberFormat(const Directive& d, const char* lengthModifier)
{
    // For example, flags "-0", width 8, precision 3 and modifier "ll" with 'd' rebuild
    // "%-08.3lld".
    QByteArray f = "%" + d.flags.toLatin1();
    if (d.width >= 0)
        f += QByteArray::number(d.width);
    if (d.precision >= 0)
        f += "." + QByteArray::number(d.precision);
    return f + lengthModifier + d.conversion;
}

QString FormatOne(const Directive& d, const QVariant& arg)
{
    switch (d.conversion) {
    case 's': {
        if (!IsTextArg(arg))
            FailIncompatible(d);
        const QString s = arg.toString();
        // Precision cuts the text to that many QChars before it is padded.
        return Pad(d.precision >= 0 ? s.left(d.precision) : s, d);
    }
    case 'c':
        if (!IsIntegerArg(arg))
            FailIncompatible(d);
        // The integer's low byte is decoded as windows-1252, so 0x41 gives "A".
        return Pad(FromAnsi(QByteArray(1, char(arg.toLongLong()))), d);
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
        if (!IsFloatArg(arg))
            FailIncompatible(d);
        return QString::asprintf(NumberFormat(d, "").constData(), arg.toDouble());
    default:  // d i u x X o
        if (!IsIntegerArg(arg))
            FailIncompatible(d);
        // Unsigned 64-bit and unsigned long arguments are read with toULongLong so values above
        // the signed range keep their bits. Every other integer goes through toLongLong, and both
        // match the "ll" modifier.
        if (arg.typeId() == QMetaType::ULongLong || arg.typeId() == QMetaType::ULong)
            return QString::asprintf(NumberFormat(d, "ll").constData(), arg.toULongLong());
        return QString::asprintf(NumberFormat(d, "ll").constData(), arg.toLongLong());
    }
}

} // namespace

// Uses arguments left to right, one per directive. "%%" gives a literal '%' and uses none, and
// arguments left over are ignored. For example, "%s=%03d" with "n" and 7 gives "n=007".
QString FormatText(const QString& format, const QVariantList& args)
{
    QString out;
    out.reserve(format.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size();) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        const Directive d = ParseDirective(format, i);
        if (next >= args.size())
            throw Exception::fmt("No argument for format '%1'", d.text);
        out += FormatOne(d, args[next++]);
    }
    return out;
}

// --- TTextStream --------------------------------------------------------------

void TTextStream::SetPosition(qint64 position) { m_position = std::max<qint64>(0, position); }

void TTextStream::SetSize(qint64 size)
{
    // Grows the buffer with NUL bytes or cuts it, then pulls back a position that lies past the
    // new end.
    m_bytes.resize(std::max<qint64>(0, size), '\0');
    m_position = std::min<qint64>(m_position, m_bytes.size());
}

qint64 TTextStream::Read(char* buffer, qint64 count)
{
    // Copies only what lies between the position and the end. A position at or past the end copies
    // nothing and stays where it is.
    const qint64 n = std::max<qint64>(0, std::min(count, Size() - m_position));
    if (n > 0)
        std::memcpy(buffer, m_bytes.constData() + m_position, size_t(n));
    m_position += n;
    return n;
}

QByteArray TTextStream::Read(qint64 count)
{
    // Sizes the buffer to what remains, then trims it to what Read actually copied.
    QByteArray out(std::max<qint64>(0, std::min(count, Size() - m_position)), Qt::Uninitialized);
    out.truncate(Read(out.data(), out.size()));
    return out;
}

void TTextStream::Write(const char* data, qint64 count)
{
    if (count <= 0)
        return;
    // When the position was set beyond the end, the gap between the old end and the written data
    // fills with NUL bytes.
    if (m_position + count > Size())
        m_bytes.resize(m_position + count, '\0');
    std::memcpy(m_bytes.data() + m_position, data, size_t(count));
    m_position += count;
}

void TTextStream::WriteLine(const QByteArray& bytes)
{
    Write(bytes);
    // The line break is CRLF, and it is written only when LineBreaks is set.
    if (LineBreaks)
        WriteNewLine();
}

void TTextStream::WriteNewLine() { Write("\r\n", 2); }

void TTextStream::SaveToFile(const QString& path) const
{
    // An existing file is truncated. Open, the written count, flush and the error state after
    // close are each checked in turn, so a failure at any step throws with the file's error text.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception::fmt("Cannot create file \"%1\". %2", path, file.errorString());
    if (file.write(m_bytes) != m_bytes.size() || !file.flush())
        throw Exception::fmt("Cannot write file \"%1\". %2", path, file.errorString());
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw Exception::fmt("Cannot write file \"%1\". %2", path, file.errorString());
}
