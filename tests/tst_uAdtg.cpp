// ADTG recordsets: our bytes against recordsets that ADO itself wrote (the
// shared fixtures, each with the same recordset in ADO's XML form beside it),
// reading them back, our own kinds round trip, and broken input.
#include "TestSupport.h"
#include "uAdtg.h"
#include "uError.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Returns an empty array when the file cannot be opened, so a missing fixture shows up as a failed
// comparison rather than an exception.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "-922337203685477.5808" -> ten-thousandths, exactly.
qint64 currencyUnits(const QString& text)
{
    // The sign is split off so that the magnitude can be built in quint64. The most negative
    // value's magnitude, 9223372036854775808, fits there but not in qint64, and 0 - magnitude
    // converts to exactly the qint64 minimum under two's-complement conversion.
    const bool negative = text.startsWith('-');
    const QString digits = negative ? text.mid(1) : text;
    const QString whole = digits.section('.', 0, 0);
    // The fraction is padded to four digits on the right. "12.5" gives whole "12" and fraction
    // "5000", so 12 * 10000 + 5000 = 125000; text without a point gets the fraction "0000".
    const QString fraction = digits.section('.', 1, 1).leftJustified(4, '0');
    const quint64 magnitude = whole.toULongLong() * 10000 + fraction.toULongLong();
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

// Maps the dt:type of an s:datatype element to a column type. Here number means Currency, and any
// dt:type not listed falls through to one of the binary types. For strings and binaries, rs:long
// wins over rs:fixedlength.
TAdtgType typeFromXml(const QXmlStreamAttributes& a)
{
    const QString type = a.value("dt:type").toString();
    const bool isLong = a.value("rs:long") == QLatin1String("true");
    const bool fixed = a.value("rs:fixedlength") == QLatin1String("true");
    if (type == "int") return TAdtgType::Integer;
    if (type == "boolean") return TAdtgType::Boolean;
    if (type == "number") return TAdtgType::Currency;
    if (type == "float") return TAdtgType::Double;
    if (type == "dateTime") return TAdtgType::Date;
    if (type == "string") return isLong ? TAdtgType::LongText : fixed ? TAdtgType::FixedText : TAdtgType::Text;
    return isLong ? TAdtgType::LongBinary : fixed ? TAdtgType::FixedBinary : TAdtgType::Binary;
}

// Turns one z:row attribute into the value the reader is expected to produce. Boolean is true only
// for the exact text True, Currency becomes the scaled integer from currencyUnits, and binaries
// are decoded from hex.
QVariant valueFromXml(const TAdtgColumn& c, const QString& text)
{
    switch (c.Type) {
    case TAdtgType::Integer: return text.toInt();
    case TAdtgType::Boolean: return text == "True";
    case TAdtgType::Currency: return currencyUnits(text);
    case TAdtgType::Double: return text.toDouble();
    case TAdtgType::Date: return QDateTime::fromString(text, Qt::ISODate);
    case TAdtgType::Binary:
    case TAdtgType::FixedBinary:
    case TAdtgType::LongBinary: return QByteArray::fromHex(text.toLatin1());
    default: return text;
    }
}

// The recordset of an ADO XML file: columns from its schema, rows from
// rs:data (plain rows, or those under rs:insert).
struct XmlRecordset {
    TAdtgRecordset recordset;
    // Set when any rs:insert element appears; writerMatchesAdo then writes every row as Inserted.
    bool inserted = false;
    bool edited = false; // holds changed or deleted rows
};

// Works in one pass over start elements. Each s:AttributeType appends a column with a placeholder
// Integer type, and the following s:datatype fills the real type and length into that last column
// through current. A z:row gets one slot per column, and the attributes it lacks stay as null
// QVariants. Rows under rs:insert, rs:update or rs:delete are appended like any other; only the
// flags record that those elements were there.
XmlRecordset readXml(const QString& path)
{
    XmlRecordset result;
    QByteArray bytes = readFile(path);
    QXmlStreamReader xml(bytes);
    auto& rs = result.recordset;
    TAdtgColumn* current = nullptr;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.qualifiedName().toString();
        const auto a = xml.attributes();
        if (name == "s:AttributeType") {
            rs.Columns << TAdtgColumn(a.value("name").toString(), TAdtgType::Integer, 0,
                                      a.value("rs:nullable") == QLatin1String("true"));
            current = &rs.Columns.last();
        } else if (name == "s:datatype" && current) {
            current->Type = typeFromXml(a);
            current->MaxLength = a.value("dt:maxLength").toUInt();
        } else if (name == "rs:insert") {
            result.inserted = true;
        } else if (name == "rs:update" || name == "rs:delete") {
            result.edited = true;
        } else if (name == "z:row") {
            QVector<QVariant> row(rs.Columns.size());
            for (int i = 0; i < rs.Columns.size(); ++i)
                if (a.hasAttribute(rs.Columns[i].Name))
                    row[i] = valueFromXml(rs.Columns[i], a.value(rs.Columns[i].Name).toString());
            rs.Rows << row;
        }
    }
    return result;
}

QString fixture(const QString& name) { return TestSupport::fixturePath("adtg/" + name); }

// Names are the .adtg files in the adtg fixture folder, sorted, with the five-character extension
// removed. The _null_states files are left out unless withEdited is set.
QStringList fixtureNames(bool withEdited)
{
    QStringList names;
    const auto files = QDir(TestSupport::fixturePath("adtg")).entryList({"*.adtg"}, QDir::Files, QDir::Name);
    for (const QString& f : files) {
        const QString base = f.chopped(5);
        if (withEdited || !base.endsWith("_null_states"))
            names << base;
    }
    return names;
}

// MaxLength is not compared, so callers check it themselves. Null-ness must agree in every cell.
// Date cells are compared as QDateTime; other non-null values use QVariant equality, and the
// message names the row and column.
void compareRecordsets(const TAdtgRecordset& actual, const TAdtgRecordset& expected)
{
    QCOMPARE(actual.Columns.size(), expected.Columns.size());
    for (int i = 0; i < actual.Columns.size(); ++i) {
        QCOMPARE(actual.Columns[i].Name, expected.Columns[i].Name);
        QCOMPARE(int(actual.Columns[i].Type), int(expected.Columns[i].Type));
        QCOMPARE(actual.Columns[i].Nullable, expected.Columns[i].Nullable);
    }
    QCOMPARE(actual.Rows.size(), expected.Rows.size());
    for (int r = 0; r < actual.Rows.size(); ++r)
        for (int c = 0; c < actual.Columns.size(); ++c) {
            const QVariant& a = actual.Rows[r][c];
            const QVariant& e = expected.Rows[r][c];
            QVERIFY2(a.isNull() == e.isNull(), qPrintable(QString("row %1 column %2").arg(r).arg(c)));
            if (actual.Columns[c].Type == TAdtgType::Date)
                QCOMPARE(a.toDateTime(), e.toDateTime());
            else if (!a.isNull())
                QVERIFY2(a == e, qPrintable(QString("row %1 column %2: %3 / %4").arg(r).arg(c).arg(a.toString(), e.toString())));
        }
}

} // namespace

class TestAdtg : public QObject {
    Q_OBJECT

private slots:
    void writerMatchesAdo_data();
    void writerMatchesAdo();
    void readerMatchesXml_data();
    void readerMatchesXml();
    void editedRowsReadAsTheyStand_data();
    void editedRowsReadAsTheyStand();
    void ourKindsRoundTrip();
    void lengthPrefixFollowsTheColumn_data();
    void lengthPrefixFollowsTheColumn();
    void writerRefuses_data();
    void writerRefuses();
    void brokenInput_data();
    void brokenInput();
    void oleDates_data();
    void oleDates();
};

void TestAdtg::writerMatchesAdo_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : fixtureNames(false))
        QTest::newRow(qPrintable(name)) << name;
}

void TestAdtg::writerMatchesAdo()
{
    QFETCH(QString, name);
    const XmlRecordset xml = readXml(fixture(name + ".xml"));
    QVERIFY(!xml.recordset.Columns.isEmpty());
    // The writer is fed the recordset read from ADO's own XML. If that file contained rs:insert,
    // every row is written as Inserted.
    const QByteArray ours = WriteAdtg(xml.recordset, xml.inserted ? TAdtgRowState::Inserted : TAdtgRowState::Unchanged);
    const QByteArray ado = readFile(fixture(name + ".adtg"));
    // same counts the leading bytes that agree. The window starts 8 bytes before the first
    // difference and spans 24 bytes, with the offset appended. For a difference at offset 100,
    // both sides show bytes 92 to 115 followed by " at 100", so a failure prints the bytes around
    // it in hex.
    int same = 0;
    while (same < ours.size() && same < ado.size() && ours[same] == ado[same])
        ++same;
    const int from = qMax(0, same - 8);
    QCOMPARE(ours.mid(from, 24).toHex(' ') + " at " + QByteArray::number(same),
             ado.mid(from, 24).toHex(' ') + " at " + QByteArray::number(same));
    // When one output is a prefix of the other, the windows can match, and this size check catches
    // the longer one.
    QCOMPARE(ours.size(), ado.size());
}

void TestAdtg::readerMatchesXml_data() { writerMatchesAdo_data(); }

void TestAdtg::readerMatchesXml()
{
    QFETCH(QString, name);
    TAdtgRecordset read;
    // An Exception from the reader becomes a test failure carrying its message, instead of
    // escaping the slot.
    try {
        read = ReadAdtg(readFile(fixture(name + ".adtg")));
    } catch (const Exception& e) {
        QFAIL(qPrintable(e.message()));
    }
    compareRecordsets(read, readXml(fixture(name + ".xml")).recordset);
}

void TestAdtg::editedRowsReadAsTheyStand_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : fixtureNames(true))
        if (name.endsWith("_null_states"))
            QTest::newRow(qPrintable(name)) << name;
}

// Each file: row 2 deleted, row 1 changed to null, row 3 with a null, row 4
// inserted with a null.
void TestAdtg::editedRowsReadAsTheyStand()
{
    QFETCH(QString, name);
    const TAdtgRecordset read = ReadAdtg(readFile(fixture(name + ".adtg")));
    QCOMPARE(read.Columns.size(), 2);
    // Row 2 was deleted and does not come back. Rows 1, 3 and 4 remain in stored order, and the
    // second column reads as null in each of them: from the edit, from the start, or from the
    // insert.
    QCOMPARE(read.Rows.size(), 3);
    QList<int> ids;
    for (const auto& row : read.Rows) {
        ids << row[0].toInt();
        QVERIFY(row[1].isNull());
    }
    QCOMPARE(ids, (QList<int>{1, 3, 4}));
}

void TestAdtg::ourKindsRoundTrip()
{
    TAdtgRecordset rs;
    // The columns are built from the program's column kinds rather than from raw ADTG types; only
    // rec_id cannot be null.
    rs.Columns = {TAdtgColumn::ForKind("rec_id", ColumnKind::Integer, 0, false),
                  TAdtgColumn::ForKind("rec_dirty", ColumnKind::YesNo, 0, true),
                  TAdtgColumn::ForKind("Title", ColumnKind::Text, 255, true),
                  TAdtgColumn::ForKind("Notes", ColumnKind::Memo, 0, true),
                  TAdtgColumn::ForKind("Rating", ColumnKind::Double, 0, true),
                  TAdtgColumn::ForKind("Price", ColumnKind::Currency, 0, true),
                  TAdtgColumn::ForKind("Bought", ColumnKind::DateTime, 0, true),
                  TAdtgColumn::ForKind("Cover", ColumnKind::LongBinary, 0, true),
                  TAdtgColumn::ForKind("Extra", ColumnKind::Text, 10, true)};
    // The picture is 70000 bytes, above 65535, and the memo is 40000 characters. The pattern i * 7
    // goes through every byte value because 7 and 256 share no factor.
    QByteArray picture(70000, '\0');
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = char(i * 7);
    // The text mixes multi-byte UTF-8 characters, including one outside the 16-bit range, with 200
    // x's, and still stays under Title's 255.
    const QString wide = QString::fromUtf8("Żółw 한글 \xF0\x9F\x98\x80 ") + QString(200, QChar('x'));
    rs.Rows << QVector<QVariant>{2147483646, true, wide, QString(40000, QChar(0x263A)), 8.25, qint64(-123456789),
                                 QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 500)), picture, "ten chars!"};
    // The second row is null in every nullable column except Extra, whose empty string must come
    // back as an empty string, not as null. The third row holds empty and zero values, negative
    // zero, the date whose OLE value is 0.0, and an empty byte array.
    rs.Rows << QVector<QVariant>{0, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                 ""};
    rs.Rows << QVector<QVariant>{-1, false, "", "", -0.0, qint64(0), QDateTime(QDate(1899, 12, 30), QTime(0, 0)),
                                 QByteArray(), QVariant()};
    const TAdtgRecordset back = ReadAdtg(WriteAdtg(rs));
    compareRecordsets(back, rs);
    // compareRecordsets ignores MaxLength, so it is checked here.
    QCOMPARE(back.Columns[2].MaxLength, 255u);
}

// A text column's longest value decides the bytes of each value's length.
void TestAdtg::lengthPrefixFollowsTheColumn_data()
{
    QTest::addColumn<int>("chars");
    QTest::addColumn<int>("prefix");
    QTest::newRow("127 characters, 254 bytes: one byte") << 127 << 1;
    QTest::newRow("128 characters, 256 bytes: two bytes") << 128 << 2;
    QTest::newRow("255 characters, as Jet's longest: two bytes") << 255 << 2;
}

void TestAdtg::lengthPrefixFollowsTheColumn()
{
    QFETCH(int, chars);
    QFETCH(int, prefix);
    TAdtgRecordset rs;
    // The column's length equals the value's length in every row, so the column is always exactly
    // full.
    rs.Columns = {TAdtgColumn("T", TAdtgType::Text, quint32(chars), false)};
    rs.Rows << QVector<QVariant>{QString(chars, QChar('a'))};
    // The same recordset without rows gives the bytes that come before the first row. Its last
    // byte is the end token, so in the full output the row starts at that offset.
    TAdtgRecordset empty = rs;
    empty.Rows.clear();
    const QByteArray bytes = WriteAdtg(rs);
    const int rowStart = int(WriteAdtg(empty).size()) - 1; // before the end token
    QCOMPARE(int(quint8(bytes[rowStart])), 0x07);
    const QByteArray length = bytes.mid(rowStart + 1, prefix); // no bitmap: T cannot be null
    // Text is stored as UTF-16, two bytes per character. 127 characters are 254 bytes and fit one
    // byte, while 128 characters are 256 bytes, read from the two little-endian bytes 00 01.
    QCOMPARE(prefix == 1 ? int(quint8(length[0])) : qFromLittleEndian<quint16>(length.constData()), chars * 2);
    QCOMPARE(ReadAdtg(bytes).Rows[0][0].toString(), QString(chars, QChar('a')));
}

void TestAdtg::writerRefuses_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("nullable");
    QTest::addColumn<QString>("message");
    // Both rows use a text column C limited to 10 characters. The first gives 11 characters in a
    // nullable column, the second a null in a column that cannot be null, and the whole message
    // text must match.
    QTest::newRow("text longer than the column") << QVariant(QString(11, 'x')) << true
                                                 << "The value of column C is longer than the column allows.";
    QTest::newRow("null in a column that cannot be null") << QVariant() << false
                                                          << "The column C cannot hold an empty value.";
}

void TestAdtg::writerRefuses()
{
    QFETCH(QVariant, value);
    QFETCH(bool, nullable);
    QFETCH(QString, message);
    TAdtgRecordset rs;
    rs.Columns = {TAdtgColumn("C", TAdtgType::Text, 10, nullable)};
    rs.Rows << QVector<QVariant>{value};
    try {
        WriteAdtg(rs);
        QFAIL("no failure");
    } catch (const Exception& e) {
        QCOMPARE(e.message(), message);
    }
}

void TestAdtg::brokenInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why");
    // Each broken input starts from a fixture that reads cleanly and changes one thing. chopped(1)
    // drops only the final byte, the end token. why is the start of the reason inside the
    // parentheses of the message.
    const QByteArray good = readFile(fixture("strings_ascii.adtg"));
    QTest::newRow("empty") << QByteArray() << "it ends early";
    QTest::newRow("zip file") << QByteArray("PK\x03\x04", 4) << "no header";
    QTest::newRow("cut in the header") << good.left(20) << "it ends early";
    QTest::newRow("cut in a row") << good.left(good.size() - 5) << "it ends early";
    QTest::newRow("no end token") << good.chopped(1) << "it ends early";
    QByteArray huge = good;
    huge[0x189] = char(0xfe); // a text length far beyond the data
    QTest::newRow("text length beyond the data") << huge << "it ends early";
    QByteArray token = good;
    // 0x33 is 51, the number the message must name.
    token[0x182] = char(0x33);
    QTest::newRow("unknown token") << token << "the unknown token 51";
}

void TestAdtg::brokenInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    try {
        // The second argument names the input in the message, which is why every message is
        // expected to start with "The entry x".
        ReadAdtg(bytes, "The entry x");
        QFAIL("no failure");
    } catch (const Exception& e) {
        QVERIFY2(e.message().startsWith("The entry x is not a recordset in ADTG format (" + why), qPrintable(e.message()));
    }
}

void TestAdtg::oleDates_data()
{
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<double>("days");
    QTest::newRow("epoch") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
    // OLE dates count days from the value 0.0, so 1.5 is one whole day plus twelve hours.
    QTest::newRow("noon a day later") << QDateTime(QDate(1899, 12, 31), QTime(12, 0)) << 1.5;
    // The fraction keeps counting forward before 0.0. The whole part -1 selects the day before,
    // and 0.25 adds six hours to it, yet the sign makes the value -1.25, not -0.75.
    QTest::newRow("before the epoch, time counts forward") << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
    QTest::newRow("2000-01-01") << QDateTime(QDate(2000, 1, 1), QTime(0, 0)) << 36526.0;
}

void TestAdtg::oleDates()
{
    QFETCH(QDateTime, value);
    QFETCH(double, days);
    // Both directions are compared exactly, so neither conversion may drift for these values.
    QCOMPARE(OleDateFromDateTime(value), days);
    QCOMPARE(DateTimeFromOleDate(days), value);
}

QTEST_GUILESS_MAIN(TestAdtg)
#include "tst_uAdtg.moc"
