// Text and encoding helpers: URL and XML encoding, MD5, the windows-1252
// mapping, printf-style formatting and the in-memory text stream.
#include "TestSupport.h"
#include "uError.h"
#include "uTools.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// QtTest runs each private slot below as a test, in declared order. A slot whose name ends in
// _data runs first and fills the row table that the slot of the same name then reads with QFETCH,
// once per row.
class TestTools : public QObject {
    Q_OBJECT

private slots:
    void urlEncode_data();
    void urlEncode();
    void urlEncodeKeepsExactlyTheListedBytes();
    void urlEncodeText_data();
    void urlEncodeText();

    void xmlEscape_data();
    void xmlEscape();
    void xmlEscapeText_data();
    void xmlEscapeText();

    void md5Hex_data();
    void md5Hex();

    void ansiMapping_data();
    void ansiMapping();
    void ansiRoundTripsEveryByte();

    void formatText_data();
    void formatText();
    void formatTextRejects_data();
    void formatTextRejects();

    void streamLines_data();
    void streamLines();
    void streamFormattedLine();
    void streamReadWriteAndPosition();
    void streamSavesWholeContent();
    void streamSaveToUnwritablePathFails_data();
    void streamSaveToUnwritablePathFails();

private:
    // One temporary folder for the whole object. It is made when QtTest constructs TestTools and
    // removed when the object is destroyed, so the save tests and the rows of
    // streamSaveToUnwritablePathFails_data share it.
    QTemporaryDir m_dir;
};

// --- UrlEncode ----------------------------------------------------------------

void TestTools::urlEncode_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // A blank becomes '+' rather than %20, while '&' and '/' become uppercase %XX escapes.
    QTest::newRow("blank, ampersand, slash") << QByteArray("a b&c/") << QByteArray("a+b%26c%2F");
    QTest::newRow("at sign and apostrophe stay") << QByteArray("me@home's") << QByteArray("me@home's");
    QTest::newRow("tilde") << QByteArray("~") << QByteArray("%7E");
    QTest::newRow("plus, percent, equals") << QByteArray("+%=") << QByteArray("%2B%25%3D");
    QTest::newRow("kept marks") << QByteArray("!$'()*-.@_") << QByteArray("!$'()*-.@_");
    QTest::newRow("control bytes") << QByteArray("\t\r\n\x01") << QByteArray("%09%0D%0A%01");
    // Each byte is escaped as it stands, with no UTF-8 step: 0xE9 gives the single escape %E9, not
    // two.
    QTest::newRow("high bytes, no UTF-8") << QByteArray("caf\xE9\xFF\x80") << QByteArray("caf%E9%FF%80");
    // The input ends at the first NUL even though the QByteArray holds five bytes, and the next
    // row shows a leading NUL gives an empty result.
    QTest::newRow("stops at NUL") << QByteArray("ab\0cd", 5) << QByteArray("ab");
    QTest::newRow("leading NUL") << QByteArray("\0cd", 3) << QByteArray();
}

void TestTools::urlEncode()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(UrlEncode(input), expected);
}

// Every byte value: the 72 kept ones unchanged, blank as '+', the rest as %XX.
void TestTools::urlEncodeKeepsExactlyTheListedBytes()
{
    int kept = 0;
    // The loop starts at 1 because a NUL byte ends the input and would encode to nothing. For b =
    // 9 the expected escape is "%09", the digit padded to two places. For b = 0xE9 it is "%E9"
    // after toUpper.
    for (int b = 1; b < 256; ++b) {
        const QByteArray out = UrlEncode(QByteArray(1, char(b)));
        if (out.size() == 1 && out[0] == char(b))
            ++kept;
        else if (b == ' ')
            QCOMPARE(out, QByteArray("+"));
        else
            QCOMPARE(out, "%" + QByteArray::number(b, 16).rightJustified(2, '0').toUpper());
    }
    // Only the count is checked, so which bytes are kept is pinned by the rows of urlEncode_data.
    // The 72 matches 52 letters, 10 digits and the ten marks of the "kept marks" row.
    QCOMPARE(kept, 72);
}

void TestTools::urlEncodeText_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // The text overload first maps each character to one windows-1252 byte and then escapes it: é
    // becomes byte 0xE9, so "%E9".
    QTest::newRow("e-acute is one byte") << QString::fromUtf8("caf\u00E9") << QString("caf%E9");
    QTest::newRow("euro sign is 0x80") << QString::fromUtf8("\u20AC5") << QString("%805");
    // A character windows-1252 lacks becomes '?', which is then escaped as %3F.
    QTest::newRow("outside windows-1252") << QString::fromUtf8("\u0151") << QString("%3F");
    // The emoji is two QChars (a surrogate pair) yet yields a single '?', so the mapping counts
    // code points, not QChars.
    QTest::newRow("character beyond the BMP is one ?") << QString::fromUtf8("a\U0001F600b") << QString("a%3Fb");
    QTest::newRow("stops at NUL") << QString("ab") + QChar(0) + "cd" << QString("ab");
    QTest::newRow("user name") << QString("Tom Smith") << QString("Tom+Smith");
}

void TestTools::urlEncodeText()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(UrlEncode(input), expected);
}

// --- XmlEscape ----------------------------------------------------------------

void TestTools::xmlEscape_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("apostrophe stays") << QByteArray("Tom & Jerry's 5 > 4") << QByteArray("Tom &amp; Jerry's 5 &gt; 4");
    QTest::newRow("all four") << QByteArray("\"&<>") << QByteArray("&quot;&amp;&lt;&gt;");
    // Each '"' grows to six bytes, so three input bytes give 18.
    QTest::newRow("worst case") << QByteArray("\"\"\"") << QByteArray("&quot;&quot;&quot;");
    // Control bytes and bytes above 0x7F pass through byte for byte.
    QTest::newRow("controls and high bytes stay") << QByteArray("\t\x01\xE9\xFF") << QByteArray("\t\x01\xE9\xFF");
    QTest::newRow("stops at NUL") << QByteArray("a<\0>", 4) << QByteArray("a&lt;");
}

void TestTools::xmlEscape()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(XmlEscape(input), expected);
}

void TestTools::xmlEscapeText_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("apostrophe stays") << QString("Tom & Jerry's 5 > 4") << QString("Tom &amp; Jerry's 5 &gt; 4");
    // Characters outside windows-1252, such as ő, stay as they are here, whereas the text
    // UrlEncode turns them into '?'.
    QTest::newRow("non-ASCII kept as characters") << QString::fromUtf8("\u00E9<\u0151") << QString::fromUtf8("\u00E9&lt;\u0151");
    QTest::newRow("stops at NUL") << QString("a\"") + QChar(0) + "<" << QString("a&quot;");
}

void TestTools::xmlEscapeText()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(XmlEscape(input), expected);
}

// --- Md5Hex -------------------------------------------------------------------

void TestTools::md5Hex_data()
{
    // The test suite of RFC 1321, appendix A.5.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QByteArray("") << QString("D41D8CD98F00B204E9800998ECF8427E");
    QTest::newRow("a") << QByteArray("a") << QString("0CC175B9C0F1B6A831C399E269772661");
    QTest::newRow("abc") << QByteArray("abc") << QString("900150983CD24FB0D6963F7D28E17F72");
    QTest::newRow("message digest") << QByteArray("message digest") << QString("F96B697D7CB7938D525A2F31AAF161D0");
    QTest::newRow("a-z") << QByteArray("abcdefghijklmnopqrstuvwxyz") << QString("C3FCD3D76192E4007DFB496CCA67E13B");
    QTest::newRow("A-Za-z0-9")
        << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
        << QString("D174AB98D277D9F5A5611C2C9F419D9F");
    QTest::newRow("8 x 1234567890")
        << QByteArray("12345678901234567890123456789012345678901234567890123456789012345678901234567890")
        << QString("57EDF4A22BE3C955AC49DA2E2107B67A");
}

void TestTools::md5Hex()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, expected);
    QCOMPARE(Md5Hex(input), expected);
    // Every input is ASCII, so FromAnsi yields the same characters and the text overload must give
    // the same digest. This does not show which encoding the text overload hashes for other
    // characters.
    QCOMPARE(Md5Hex(FromAnsi(input)), expected);
    // The digest is always exactly 32 uppercase hex digits: 128 bits at four bits per digit.
    QVERIFY(QRegularExpression("^[0-9A-F]{32}$").match(Md5Hex(input)).hasMatch());
}

// --- windows-1252 -------------------------------------------------------------

void TestTools::ansiMapping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ASCII") << QString("Abc 123") << QByteArray("Abc 123");
    // These bytes map to the code point of the same number, for example 0xE9 to U+00E9.
    QTest::newRow("Latin-1 range") << QString::fromUtf8("\u00E9\u00FF\u00A0") << QByteArray("\xE9\xFF\xA0");
    QTest::newRow("0x80..0x9F") << QString::fromUtf8("\u20AC\u201C\u201D\u2122\u0178") << QByteArray("\x80\x93\x94\x99\x9F");
    // Bytes with no windows-1252 character map to the C1 control of the same number (U+0081,
    // U+009D), so they survive both directions.
    QTest::newRow("undefined bytes keep C1 controls") << QString(QChar(0x81)) + QChar(0x9D) << QByteArray("\x81\x9D");
}

void TestTools::ansiMapping()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ToAnsi(text), bytes);
    QCOMPARE(FromAnsi(bytes), text);
}

void TestTools::ansiRoundTripsEveryByte()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // All 256 bytes, NUL included, go to text and back unchanged.
    QCOMPARE(ToAnsi(FromAnsi(all)), all);
    // Each character without a windows-1252 byte becomes exactly one '?'.
    QCOMPARE(ToAnsi(QString::fromUtf8("\u0151\u4E2D")), QByteArray("??"));
}

// --- FormatText ---------------------------------------------------------------

void TestTools::formatText_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "no directives" << QVariantList{} << "no directives";
    // Arguments are used left to right, one per directive: "field" fills %s and 42 fills %d.
    QTest::newRow("%s and %d") << "<%s id=\"%d\">" << QVariantList{QString("field"), 42} << "<field id=\"42\">";
    QTest::newRow("percent") << "100%%" << QVariantList{} << "100%";
    // Trace for 7: %5d pads on the left to "    7", %-5d pads on the right to "7    ", %05d pads
    // with zeros to "00007", and %+d adds the sign to give "+7".
    QTest::newRow("width and flags") << "[%5d|%-5d|%05d|%+d]" << QVariantList{7, 7, 7, 7} << "[    7|7    |00007|+7]";
    // %.2s cuts "abcdef" to "ab", and the width pads strings the same way it pads numbers.
    QTest::newRow("string width and precision") << "[%6s|%-6s|%.2s]" << QVariantList{"ab", "ab", "abcdef"} << "[    ab|ab    |ab]";
    QTest::newRow("hex") << "%x %X %#x" << QVariantList{255, 255, 255} << "ff FF 0xff";
    // 64-bit values pass through %lld and %llu without truncation, up to 2^64 − 1 for the unsigned
    // one.
    QTest::newRow("64-bit") << "%lld %llu" << QVariantList{qlonglong(-9000000000LL), qulonglong(18446744073709551615ULL)}
                            << "-9000000000 18446744073709551615";
    // %.2f rounds 3.14159 to 3.14, and %g prints 0.5 with no trailing zeros.
    QTest::newRow("floats use '.'") << "%.2f %g" << QVariantList{3.14159, 0.5} << "3.14 0.5";
    // %c takes an integer code: 65 gives 'A' and 0xE9 gives é.
    QTest::newRow("char") << "%c%c" << QVariantList{65, 0xE9} << QString::fromUtf8("A\u00E9");
    // Surplus arguments are ignored, while too few make FormatText throw (see the last row of
    // formatTextRejects_data).
    QTest::newRow("extra arguments ignored") << "%d" << QVariantList{1, 2} << "1";
}

void TestTools::formatText()
{
    QFETCH(QString, format);
    QFETCH(QVariantList, args);
    QFETCH(QString, expected);
    QCOMPARE(FormatText(format, args), expected);
}

void TestTools::formatTextRejects_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("message");
    // The message quotes only the failing directive, not the whole format string.
    QTest::newRow("text for %d") << "%d" << QVariantList{QString("x")} << "Format '%d' invalid or incompatible with argument";
    QTest::newRow("number for %s") << "%s" << QVariantList{5} << "Format '%s' invalid or incompatible with argument";
    // An int argument is refused for %f: it is not widened to double.
    QTest::newRow("integer for %f") << "%.1f" << QVariantList{5} << "Format '%.1f' invalid or incompatible with argument";
    QTest::newRow("unknown directive") << "%n" << QVariantList{5} << "Format '%n' invalid or incompatible with argument";
    // A '%' at the very end, with nothing after it, is reported as the directive '%'.
    QTest::newRow("dangling percent") << "50%" << QVariantList{} << "Format '%' invalid or incompatible with argument";
    // The width is refused outright rather than padded out to nearly a billion characters.
    QTest::newRow("absurd width") << "%999999999d" << QVariantList{1} << "Format '%999999999d' invalid or incompatible with argument";
    // Running out of arguments has its own message, which names the directive left without one.
    QTest::newRow("missing argument") << "%s and %s" << QVariantList{"a"} << "No argument for format '%s'";
}

void TestTools::formatTextRejects()
{
    QFETCH(QString, format);
    QFETCH(QVariantList, args);
    QFETCH(QString, message);
    try {
        FormatText(format, args);
        // QFAIL is reached only if FormatText returned normally, and it ends the test there.
        QFAIL("no exception");
    } catch (const Exception& e) {
        // Only the message text of the thrown Exception is compared.
        QCOMPARE(e.message(), message);
    }
}

// --- TTextStream --------------------------------------------------------------

void TestTools::streamLines_data()
{
    QTest::addColumn<bool>("lineBreaks");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("LineBreaks off") << false << QByteArray("ab\r\nc");
    QTest::newRow("LineBreaks on") << true << QByteArray("a\r\nb\r\n\r\nc\r\n");
}

void TestTools::streamLines()
{
    QFETCH(bool, lineBreaks);
    QFETCH(QByteArray, expected);
    TTextStream stream;
    // LineBreaks starts off.
    QVERIFY(!stream.LineBreaks);
    stream.LineBreaks = lineBreaks;
    // With LineBreaks off, WriteLine adds no terminator, so "a" and "b" run together as "ab". With
    // it on, each line ends in CR LF, and the extra WriteNewLine then adds an empty line.
    stream.WriteLine("a");
    stream.WriteLine(QString("b"));
    stream.WriteNewLine();  // CR LF whatever LineBreaks says
    stream.WriteLine(QByteArray("c"));
    QCOMPARE(stream.Bytes(), expected);
    QCOMPARE(stream.Size(), qint64(expected.size()));
    // Every byte here is ASCII, so the Latin-1 reading of the bytes equals Text.
    QCOMPARE(stream.Text(), QString::fromLatin1(expected));
}

void TestTools::streamFormattedLine()
{
    TTextStream stream;
    stream.LineBreaks = true;
    stream.WriteLineFmt("<xsl:value-of select=\"%s\"/><!-- %d -->", QString::fromUtf8("caf\u00E9"), 3);
    // é is written as the single windows-1252 byte 0xE9, followed by CR LF because LineBreaks is
    // on.
    QCOMPARE(stream.Bytes(), QByteArray("<xsl:value-of select=\"caf\xE9\"/><!-- 3 -->\r\n"));
    // One call mixes argument kinds: a C string, a QByteArray read as windows-1252 (0x80 becomes
    // €), a char for %c, and a float that %.1f rounds from 2.75 to 2.8.
    stream.WriteLineFmt("%s|%s|%c|%.1f", "lit", QByteArray("\x80"), 'x', 2.75f);
    // section takes the second line, the text between the first and second CR LF.
    QCOMPARE(stream.Text().section("\r\n", 1, 1), QString::fromUtf8("lit|\u20AC|x|2.8"));

    // A failed format writes nothing.
    const qint64 size = stream.Size();
    // The mismatch is found before anything is written, so Size stays as recorded.
    QVERIFY_THROWS_EXCEPTION(Exception, stream.WriteLineFmt("%d", "text"));
    QCOMPARE(stream.Size(), size);
}

void TestTools::streamReadWriteAndPosition()
{
    TTextStream stream;
    stream.Write(QByteArray("hello world"));
    // The position advances by the bytes written, ending at 11 after "hello world".
    QCOMPARE(stream.Position(), qint64(11));
    QCOMPARE(stream.Read(4), QByteArray());  // at the end: nothing to read

    stream.SetPosition(6);
    // From position 6 only five bytes remain, so a request for 100 returns just "world".
    QCOMPARE(stream.Read(100), QByteArray("world"));
    stream.SetPosition(0);
    stream.Write(QByteArray("J"));  // overwrites in place
    QCOMPARE(stream.Bytes(), QByteArray("Jello world"));

    stream.SetPosition(13);  // past the end: the gap fills with NULs
    // Position 13 is two past the size of 11, so this write puts NUL at 11 and 12 and '!' at 13,
    // giving a size of 14.
    stream.Write(QByteArray("!"));
    QCOMPARE(stream.Bytes(), QByteArray("Jello world\0\0!", 14));

    stream.SetSize(5);
    QCOMPARE(stream.Bytes(), QByteArray("Jello"));
    // Truncating to 5 also pulls the position back from 14 to the new end, 5.
    QCOMPARE(stream.Position(), qint64(5));
    stream.SetPosition(-3);
    // A negative position is clamped to 0.
    QCOMPARE(stream.Position(), qint64(0));
    char buffer[3];
    // The pointer overload returns the number of bytes read, here all 3 that were asked for.
    QCOMPARE(stream.Read(buffer, 3), qint64(3));
    QCOMPARE(QByteArray(buffer, 3), QByteArray("Jel"));
}

void TestTools::streamSavesWholeContent()
{
    // If the temporary folder could not be made, every path built from it is meaningless, so this
    // is checked first.
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath("report.xsl");
    {
        // The scope closes this QFile before SaveToFile opens the same path. The 1000 old bytes
        // must not survive as a tail after the 11 new ones.
        QFile old(path);  // an existing longer file is emptied first
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(1000, 'x'));
    }
    TTextStream stream;
    stream.LineBreaks = true;
    stream.WriteLine(QString::fromUtf8("<a>\u00E9</a>"));
    stream.SetPosition(2);  // the whole content is saved whatever the position
    stream.SaveToFile(path);

    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The file holds the windows-1252 bytes, é as 0xE9, then the CR LF added by LineBreaks.
    QCOMPARE(saved.readAll(), QByteArray("<a>\xE9</a>\r\n"));
}

void TestTools::streamSaveToUnwritablePathFails_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    // These rows already call m_dir.filePath, which works because the member folder exists from
    // construction, before any data function runs.
    QTest::newRow("missing folder") << m_dir.filePath("no/such/folder/report.xml") << "No such file or directory";
    // The reasons are the system's error texts for these failures. Matching with contains leaves
    // the rest of the message free.
    QTest::newRow("a folder") << m_dir.path() << "Is a directory";
}

void TestTools::streamSaveToUnwritablePathFails()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    TTextStream stream;
    stream.WriteLine("x");
    try {
        stream.SaveToFile(path);
        QFAIL("no exception");
    } catch (const Exception& e) {
        // The message must begin with the path in double quotes and a full stop, and the system
        // reason follows after it.
        QVERIFY2(e.message().startsWith("Cannot create file \"" + path + "\"."), qPrintable(e.message()));
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
}

// Runs the tests under a QCoreApplication, with no GUI, since nothing here needs a window.
QTEST_GUILESS_MAIN(TestTools)
#include "tst_uTools.moc"
