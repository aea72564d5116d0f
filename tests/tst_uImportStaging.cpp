// Staging rows to import: splitting delimited lines, reading text files in
// their encoding, the staging rules and errors, header rows and the
// destinations chosen by name.
#include "ImportTestSupport.h"
#include "uImportStaging.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;

namespace {

// The message staging gives when it finds no delimiter to split on.
const QString NoDelimiters = QStringLiteral("Import source does not contain tab or comma delimiters.");

// A query of fixed rows, as a database source hands them over.
class TFixedQuery : public TImportQuery {
public:
    QVector<TDbColumn> columns;
    QVector<QVariantList> rows;
    // Index of the row the next call to Next hands over.
    int next = 0;
    QString ConnectionText() const override { return QStringLiteral("Provider=Test;Data Source=fixed"); }
    QVector<TDbColumn> Columns() const override { return columns; }
    bool Next(QVariantList& row) override
    {
        // At the end Next returns false and leaves row unchanged.
        if (next >= rows.size())
            return false;
        row = rows[next++];
        return true;
    }
};

// Staged rows as text, a missing value shown as <missing>.
QStringList stagedRows(const TImportStaging& s)
{
    QStringList rows;
    for (int r = 0; r < s.RowCount(); ++r) {
        QStringList values;
        for (int c = 0; c < s.ColumnCount(); ++c)
            values << (s.Value(r, c).isValid() ? s.Value(r, c).toString() : QStringLiteral("<missing>"));
        rows << values.join('|');
    }
    return rows;
}

QStringList columnNames(const TImportStaging& s)
{
    QStringList names;
    for (const TDbColumn& c : s.Columns())
        names << c.name;
    return names;
}

} // namespace

class TestImportStaging : public QObject {
    Q_OBJECT
private slots:
    void splitDelimited_data();
    void splitDelimited();
    void stagesLines_data();
    void stagesLines();
    void stagingErrors_data();
    void stagingErrors();
    void emptyValueIsNotMissing();
    void longValuesAreCutByCharacters();
    void readsFilesInTheirEncoding_data();
    void readsFilesInTheirEncoding();
    void refusesBinaryFiles_data();
    void refusesBinaryFiles();
    void firstRowNames_data();
    void firstRowNames();
    void stagesQueryRows();
    void destinationsByName();

private:
    QTemporaryDir m_dir;
};

void TestImportStaging::splitDelimited_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("two values") << "a,b" << "," << QStringList{"a", "b"};
    QTest::newRow("empty value between") << "a,,b" << "," << QStringList{"a", "", "b"};
    QTest::newRow("trailing delimiter") << "a," << "," << QStringList{"a", ""};
    QTest::newRow("leading delimiter") << ",a" << "," << QStringList{"", "a"};
    QTest::newRow("quoted delimiter") << "\"x,y\",z" << "," << QStringList{"x,y", "z"};
    QTest::newRow("doubled quotes") << "\"\"\"hi\"\"\"" << "," << QStringList{"\"hi\""};
    // Without a closing quote, the rest of the line, delimiter included, is one value.
    QTest::newRow("missing closing quote") << "a,\"b,c" << "," << QStringList{"a", "b,c"};
    QTest::newRow("blanks remain") << "a , b" << "," << QStringList{"a ", " b"};
    // Text after a closing quote starts a value of its own.
    QTest::newRow("text after closing quote") << "\"ab\"cd,e" << "," << QStringList{"ab", "cd", "e"};
    // A quote inside an unquoted value is kept as plain text.
    QTest::newRow("quote inside unquoted value") << "a\"b,c" << "," << QStringList{"a\"b", "c"};
    QTest::newRow("line breaks at the start skipped") << "\r\na,b" << "," << QStringList{"a", "b"};
    // Line breaks are skipped at the start and between a closing quote and the delimiter.
    QTest::newRow("line break before delimiter skipped") << "\"a\"\r\n,b" << "," << QStringList{"a", "b"};
    QTest::newRow("tab delimiter keeps commas") << "a,b\tc" << "\t" << QStringList{"a,b", "c"};
    QTest::newRow("quoted empty") << "\"\",x" << "," << QStringList{"", "x"};
    // An empty line gives no values, while a lone delimiter gives two empty ones.
    QTest::newRow("empty line") << "" << "," << QStringList{};
    QTest::newRow("only a delimiter") << "," << "," << QStringList{"", ""};
}

void TestImportStaging::splitDelimited()
{
    QFETCH(QString, line);
    QFETCH(QString, delimiter);
    QFETCH(QStringList, values);
    // got starts with a value so the test shows that SplitDelimited replaces the list instead of
    // appending to it.
    QStringList got{"left over"};
    SplitDelimited(line, delimiter[0], '"', got);
    QCOMPARE(got, values);
}

void TestImportStaging::stagesLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("comma") << QStringList{"a,b", "c,d"} << QStringList{"a|b", "c|d"};
    // Lines that are empty or hold only blanks and tabs are skipped.
    QTest::newRow("blank lines skipped") << QStringList{"", "  \t ", "a,b", "", "c,d"} << QStringList{"a|b", "c|d"};
    // The first line decides the delimiter: with a tab there, later lines split on tabs only, so
    // "c,d\te" gives "c,d" and "e", and "x,y" stays one value.
    QTest::newRow("tab in first line rules")
        << QStringList{"a\tb", "c,d\te", "x,y"} << QStringList{"a|b", "c,d|e", "x,y|<missing>"};
    // Lines shorter than the first leave later values missing; "e," has an empty second value and
    // a missing third.
    QTest::newRow("short lines leave values missing") << QStringList{"a,b,c", "d", "e,"} << QStringList{"a|b|c", "d|<missing>|<missing>", "e||<missing>"};
    // Quotes do not join lines: each line is split on its own, so the quote in "two\"" is kept as
    // text.
    QTest::newRow("quoted line break cut at the break")
        << QStringList{"\"one", "two\",x"} << QStringList{"one|<missing>", "two\"|x"};
}

void TestImportStaging::stagesLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, rows);
    TImportStaging s;
    if (QTest::currentDataTag() == QByteArray("quoted line break cut at the break")) {
        // The first line "\"one" has one value: refused as a single column.
        QVERIFY_THROWS_EXCEPTION(Exception, s.LoadFromLines(lines));
        // With "a," in front, the first line has two values and is accepted.
        s.LoadFromLines(QStringList{"a,\"one", "two\",x"});
        QCOMPARE(stagedRows(s), (QStringList{"a|one", "two\"|x"}));
        return;
    }
    s.LoadFromLines(lines);
    QCOMPARE(stagedRows(s), rows);
    // Columns staged from text get default names starting at Field1.
    QCOMPARE(columnNames(s).first(), QStringLiteral("Field1"));
    // For two rows of two fields the text reads "Rows = 2, Fields = 2".
    QCOMPARE(s.CountsText(), QStringLiteral("Rows = %1, Fields = %2").arg(rows.size()).arg(s.ColumnCount()));
}

void TestImportStaging::stagingErrors_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("message");
    // Only the first non-blank line is checked for a delimiter, so "title" alone is refused even
    // though "a,b" follows.
    QTest::newRow("single column") << QStringList{"title", "a,b"} << NoDelimiters;
    QTest::newRow("all blank") << QStringList{"", " ", "\t"} << NoDelimiters;
    QTest::newRow("no lines") << QStringList{} << NoDelimiters;
    // A line with more values than the first fails; 2 is the zero-based index of its third value.
    QTest::newRow("line with more values") << QStringList{"a,b", "c,d,e"} << QStringLiteral("List index out of bounds (2)");
}

void TestImportStaging::stagingErrors()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, message);
    TImportStaging s;
    try {
        s.LoadFromLines(lines);
        QFAIL("no error");
    } catch (const Exception& e) {
        QCOMPARE(e.message(), message);
    }
    // A failed load leaves no rows and no columns behind.
    QCOMPARE(s.RowCount(), 0);
    QCOMPARE(s.ColumnCount(), 0);
}

void TestImportStaging::emptyValueIsNotMissing()
{
    TImportStaging s;
    s.LoadFromLines({"a,,c", "d"});
    QVERIFY(s.Value(0, 1).isValid());
    QVERIFY(s.Value(0, 1).toString().isEmpty());
    QVERIFY(!s.Value(1, 1).isValid());
}

void TestImportStaging::longValuesAreCutByCharacters()
{
    const QString value150 = QString("x").repeated(150);
    // 99 letters then a character outside the basic plane (two UTF-16 units).
    const QString astral = QString("y").repeated(99) + QString::fromUcs4(U"\U0001F600") + "zz";
    const QString path = writeFile(m_dir.filePath("long.csv"), (value150 + "," + astral + "\n").toUtf8());
    TImportStaging s;
    s.LoadFromFile(path);
    QCOMPARE(s.Value(0, 0).toString(), value150.left(100));
    QCOMPARE(s.Value(0, 1).toString(), QString("y").repeated(99) + QString::fromUcs4(U"\U0001F600"));
}

void TestImportStaging::readsFilesInTheirEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("first");
    QTest::newRow("utf-8") << QByteArray("Caf\xC3\xA9,\xE2\x82\xAC" "5\r\n") << QString::fromUtf8("Café");
    QTest::newRow("utf-8 with byte-order mark") << QByteArray("\xEF\xBB\xBF" "Caf\xC3\xA9,x\n") << QString::fromUtf8("Café");
    QTest::newRow("windows-1252") << QByteArray("Caf\xE9,\x80" "5\r") << QString::fromUtf8("Café");
    QTest::newRow("windows-1252 quotes") << QByteArray("\x93hi\x94,x\n") << QString::fromUtf8("“hi”");
}

void TestImportStaging::readsFilesInTheirEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, first);
    // A plain second row is appended so every file has two rows.
    const QString path = writeFile(m_dir.filePath("enc.csv"), bytes + "second,row\n");
    TImportStaging s;
    s.LoadFromFile(path);
    // Source gives the path of the file that was read.
    QCOMPARE(s.Source(), path);
    QCOMPARE(s.RowCount(), 2);
    QCOMPARE(s.Value(0, 0).toString(), first);
    // The second value is checked only in the cases whose first line ends with that value.
    if (QTest::currentDataTag() != QByteArray("windows-1252 quotes") && QTest::currentDataTag() != QByteArray("utf-8 with byte-order mark"))
        QCOMPARE(s.Value(0, 1).toString(), QString::fromUtf8("€5"));
    QCOMPARE(s.Value(1, 1).toString(), QStringLiteral("row"));
}

void TestImportStaging::refusesBinaryFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // The message gives the file's name, the byte in hex and its zero-based offset: in "a,b\nc\0d"
    // the zero byte comes after five bytes, so offset 5.
    QTest::newRow("NUL byte") << QByteArray("a,b\nc\0d,e\n", 10) << "bin.csv is not a text file: it holds the byte 0x00 at offset 5.";
    QTest::newRow("PNG header") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << "bin.csv is not a text file: it holds the byte 0x00 at offset 8.";
    QTest::newRow("control character") << QByteArray("a,b\x02\n") << "bin.csv is not a text file: it holds the byte 0x02 at offset 3.";
    QTest::newRow("undefined in windows-1252") << QByteArray("a,\xE9\x81\n") << "bin.csv is not a text file: it holds the byte 0x81 at offset 3.";
}

void TestImportStaging::refusesBinaryFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString path = writeFile(m_dir.filePath("bin.csv"), bytes);
    TImportStaging s;
    try {
        s.LoadFromFile(path);
        QFAIL("no error");
    } catch (const Exception& e) {
        QCOMPARE(e.message(), message);
    }
    // A refused file leaves no rows staged.
    QCOMPARE(s.RowCount(), 0);
}

void TestImportStaging::firstRowNames_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("rows");
    // A good header row becomes the column names and is removed from the data, leaving one row.
    QTest::newRow("good") << QStringList{"Title,Year", "Alien,1979"} << QString() << QStringList{"Title", "Year"} << 1;
    // A blank name is refused; the default names stay and the header stays as data, so both rows
    // remain.
    QTest::newRow("empty name") << QStringList{"Title,,Year", "a,b,c"} << "The first row is missing names for some fields."
                                << QStringList{"Field1", "Field2", "Field3"} << 2;
    QTest::newRow("header only") << QStringList{"Title,Year"} << QString() << QStringList{"Title", "Year"} << 0;
    // Names that clash when case is ignored are refused the same way.
    QTest::newRow("duplicate name ignoring case") << QStringList{"Title,title", "a,b"} << "A component named title already exists"
                                                  << QStringList{"Field1", "Field2"} << 2;
}

void TestImportStaging::firstRowNames()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, error);
    QFETCH(QStringList, names);
    QFETCH(int, rows);
    TImportStaging s;
    // The header is applied in a separate step after the lines are staged.
    s.LoadFromLines(lines);
    try {
        s.ApplyFirstRowNames();
        QVERIFY2(error.isEmpty(), "no error");
    } catch (const Exception& e) {
        QCOMPARE(e.message(), error);
    }
    QCOMPARE(columnNames(s), names);
    QCOMPARE(s.RowCount(), rows);
}

void TestImportStaging::stagesQueryRows()
{
    TFixedQuery q;
    q.columns = {{"Title", {ColumnKind::Text, 255}}, {"Year", {ColumnKind::Integer, 0}}};
    // The second row's Year is null and stays missing after staging.
    q.rows = {{QString("Alien"), 1979}, {QString(""), QVariant()}, {QString("x").repeated(300), 1}};
    TImportStaging s;
    s.LoadFromQuery(q);
    // A query source reports FromQuery, and its Source is the query's connection text.
    QVERIFY(s.FromQuery());
    QCOMPARE(s.Source(), q.ConnectionText());
    QCOMPARE(columnNames(s), (QStringList{"Title", "Year"}));
    QCOMPARE(s.Columns()[1].type.kind, ColumnKind::Integer);
    QCOMPARE(s.Value(0, 1), QVariant(1979));
    QVERIFY(!s.Value(1, 1).isValid());
    QCOMPARE(s.Value(2, 0).toString().size(), 300); // a query's values stay whole
}

void TestImportStaging::destinationsByName()
{
    // Names are compared ignoring case; Field2 and Other match no target.
    const QVector<TDbColumn> columns{{"title", {}}, {"Field2", {}}, {"YEAR", {}}, {"Other", {}}};
    const QStringList targets{"Title", "Year", "Price"};
    // With no choices given, name matches give Title and Year and the rest stay empty.
    QCOMPARE(AutoDestinations(columns, targets, {}), (QStringList{"Title", "", "Year", ""}));
    // Non-empty choices win by position and empty ones fall back to the name match; the same
    // target may be chosen twice, as Title is here.
    QCOMPARE(AutoDestinations(columns, targets, {"", "Price", "", "Title"}), (QStringList{"Title", "Price", "Year", "Title"}));
}

QTEST_GUILESS_MAIN(TestImportStaging)
#include "tst_uImportStaging.moc"
