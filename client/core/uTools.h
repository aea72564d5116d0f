#pragma once
// Text and encoding helpers shared by the web search, the upload and the export.
//
// The program's files and web requests carry 8-bit text in windows-1252, one
// byte per character. Every helper therefore has a byte form (QByteArray, the
// bytes as they are) and a text form (QString), which goes through
// windows-1252 with ToAnsi / FromAnsi. Characters that windows-1252 cannot hold
// become '?' on the way to bytes. A string literal (const char*) is read as
// UTF-8 text, like any literal in this source tree.
//
// Nothing here keeps state; everything runs on the user-interface thread.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

// --- windows-1252 ---------------------------------------------------------

// Text -> windows-1252 bytes; characters outside the code page become '?'.
QByteArray ToAnsi(const QString& text);
// windows-1252 bytes -> text. Every byte has a character, so
// ToAnsi(FromAnsi(bytes)) == bytes for any bytes.
QString FromAnsi(const QByteArray& bytes);

// --- encoders ---------------------------------------------------------------
// Both encoders stop at the end of the input or at its first NUL and cannot fail.

// Makes a value for a URL query: letters, digits and !$'()*-.@_ stay, a blank
// becomes '+', every other byte becomes %XX (upper-case hex). No UTF-8 step:
// the text form encodes the windows-1252 bytes (e-acute gives %E9).
QByteArray UrlEncode(const QByteArray& bytes);
QString UrlEncode(const QString& text);
QString UrlEncode(const char* utf8Text);

// Makes text safe inside XML character data and attribute values:
// " & < > become &quot; &amp; &lt; &gt;; everything else, the apostrophe
// included, stays. The text form works on characters, so nothing is lost
// before the text reaches the file.
QByteArray XmlEscape(const QByteArray& bytes);
QString XmlEscape(const QString& text);
QString XmlEscape(const char* utf8Text);

// MD5 (RFC 1321) of the bytes as 32 upper-case hex digits. The text form
// digests the windows-1252 bytes of the text.
QString Md5Hex(const QByteArray& bytes);
QString Md5Hex(const QString& text);
QString Md5Hex(const char* utf8Text);

// --- printf-style formatting ------------------------------------------------

// Formats args into format with printf directives: %d %i %u %x %X %o %c
// (integers), %f %F %e %E %g %G (floating point), %s (text) and %%, each with
// the usual flags, width and precision; length modifiers (l, ll, h, ...) are
// accepted and ignored. Numbers are always written with the C locale ('.' as
// decimal point). Unlike C's printf the argument kinds are checked:
// Fails (Exception) on an unknown directive, an argument of the wrong kind
// ("Format '%d' invalid or incompatible with argument") and a missing argument
// ("No argument for format '%s'"). Extra arguments are ignored.
QString FormatText(const QString& format, const QVariantList& args);

namespace TextFormatArgs {
// Turns one C++ argument into the QVariant that FormatText checks.
inline QVariant ToArg(const QString& v) { return v; }
inline QVariant ToArg(const char* v) { return QString::fromUtf8(v); }
inline QVariant ToArg(const QByteArray& v) { return FromAnsi(v); }
inline QVariant ToArg(QChar v) { return QString(v); }
inline QVariant ToArg(bool v) { return int(v); }
inline QVariant ToArg(char v) { return int(static_cast<unsigned char>(v)); }
inline QVariant ToArg(int v) { return v; }
inline QVariant ToArg(unsigned v) { return v; }
inline QVariant ToArg(long v) { return qlonglong(v); }
inline QVariant ToArg(unsigned long v) { return qulonglong(v); }
inline QVariant ToArg(long long v) { return qlonglong(v); }
inline QVariant ToArg(unsigned long long v) { return qulonglong(v); }
inline QVariant ToArg(double v) { return v; }
inline QVariant ToArg(float v) { return double(v); }
} // namespace TextFormatArgs

// --- TTextStream --------------------------------------------------------------

// A stream over a growable in-memory byte string, in which the export builds
// its XML and XSL files. It owns its bytes. Text written through the QString
// overloads is stored as windows-1252.
class TTextStream {
public:
    TTextStream() = default;

    // When true, WriteLine ends every line with CR LF. Set by the owner.
    bool LineBreaks = false;

    // Stream basics. The position may lie past the end: a write there fills
    // the gap with NUL bytes, a read there reads nothing.
    qint64 Position() const { return m_position; }
    void SetPosition(qint64 position);  // negative positions count as 0
    qint64 Size() const { return m_bytes.size(); }
    void SetSize(qint64 size);          // cuts or NUL-extends; the position is kept within the new size
    qint64 Read(char* buffer, qint64 count);  // returns the number of bytes read
    QByteArray Read(qint64 count);
    void Write(const char* data, qint64 count);
    void Write(const QByteArray& bytes) { Write(bytes.constData(), bytes.size()); }

    // The whole content from its first byte, whatever the position.
    const QByteArray& Bytes() const { return m_bytes; }
    QString Text() const { return FromAnsi(m_bytes); }

    // Writes the text, then CR LF when LineBreaks is true.
    void WriteLine(const QByteArray& bytes);
    void WriteLine(const QString& text) { WriteLine(ToAnsi(text)); }
    void WriteLine(const char* utf8Text) { WriteLine(QString::fromUtf8(utf8Text)); }

    // WriteLine(FormatText(format, args)); fails as FormatText does, and then
    // writes nothing. Example: WriteLineFmt("<%s id=\"%d\">", tag, id).
    template <typename... Args>
    void WriteLineFmt(const QString& format, const Args&... args)
    {
        WriteLine(FormatText(format, QVariantList{TextFormatArgs::ToArg(args)...}));
    }

    // Writes CR LF whatever LineBreaks says.
    void WriteNewLine();

    // Creates the file (or empties an existing one), writes the whole content
    // and closes it. Fails (Exception with the system's error text) when the
    // file cannot be created or written; a partial file may remain.
    void SaveToFile(const QString& path) const;

private:
    QByteArray m_bytes;
    qint64 m_position = 0;
};
