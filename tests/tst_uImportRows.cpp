// Appending staged rows as records: every destination type's conversions and
// failures, what reaches the record table (read back with a plain reader),
// rows that fail, batches and Cancel.
#include "ImportTestSupport.h"
#include "uImportRows.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;

namespace {

// Column type that staged text values carry, including the staging length limit, so CopyValue gets
// the same kind of input that a text-file import produces.
const ColumnType StagedText{ColumnKind::Text, TImportStaging::TextValueLength};

TImportTarget targetOf(const QString& field, const QString& fieldType)
{
    // The field's type name is mapped to a declared column type, and that is parsed into the
    // ColumnType the conversions check against.
    return {field, fieldType, ColumnTypeFromDeclared(TDataMod::ColumnTypeForField(fieldType))};
}

// Ids 1, 2, 3 ... so that tests know which record is which.
std::function<int()> countingIds()
{
    // The counter lives in a shared_ptr so every copy of the returned function advances one count,
    // while each call to countingIds starts again at 1.
    auto next = std::make_shared<int>(0);
    return [next] { return ++*next; };
}

} // namespace

// Each test runs on a fresh collection made by init(); m_conn stays open through the import and
// the checks that follow it.
class TestImportRows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void convertsText_data();
    void convertsText();
    void sameTypeIsCopiedUnchanged();
    void loadsTargetsInControlOrder();
    void tenRowsTwoFailing();
    void missingAndEmptyValues();
    void laterColumnWinsForTheSameField();
    void storesTextAsWritten();
    void storesEachKindFromText();
    void writesOnlyIdAndMappedColumns();
    void refusesWithoutDestination();
    void cancelKeepsStoredRows();
    void clashingIdIsDrawnAgain();
    void largeImportCommitsInBatches();

private:
    TImportResult import(const QStringList& lines, const QStringList& destinations, TImportCallbacks callbacks = {});
    // m_dir holds the collection, m_db is its file path and m_conn the connection the imports
    // write through.
    QTemporaryDir m_dir;
    QString m_db;
    TDbConnection m_conn;
};

// US English fixes the user's format for these tests: dates such as 3/14/2007 5:30 PM, the text
// "False" and the comma as group separator all depend on it.
void TestImportRows::initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

void TestImportRows::init()
{
    // The previous test's connection is closed before the folder is emptied and the collection
    // rebuilt, so every test starts with no records in Thing.
    m_conn.Close();
    QVERIFY(emptyFolder(m_dir.path()));
    m_db = thingCollection(m_dir.path());
    m_conn.SetConnectionString(TDataMod::ConnectionStringFor(m_db));
    m_conn.Open();
}

TImportResult TestImportRows::import(const QStringList& lines, const QStringList& destinations, TImportCallbacks callbacks)
{
    // Each call stages the lines as a text file would be, takes the targets from Thing, maps
    // staged columns by position to the destinations and draws ids 1, 2, 3 afresh; callbacks
    // default to none.
    TImportStaging staging;
    staging.LoadFromLines(lines);
    return ImportRows(m_conn, "Thing", LoadTargets(m_conn, "Thing"), staging, destinations, countingIds(), callbacks);
}

void TestImportRows::convertsText_data()
{
    QTest::addColumn<QString>("fieldType");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("stored"); // invalid: null
    QTest::addColumn<QString>("error");
    // 150 characters is longer than the short text field's 100, so it shows the cut, while long
    // text keeps it whole.
    const QString v150 = QString("v").repeated(150);
    QTest::newRow("short text kept") << "ShortText" << "Alien" << QVariant("Alien") << QString();
    QTest::newRow("short text 150 cut") << "ShortText" << v150 << QVariant(v150.left(100)) << QString();
    QTest::newRow("short text empty") << "ShortText" << "" << QVariant("") << QString();
    QTest::newRow("long text 150 kept") << "LongText" << v150 << QVariant(v150) << QString();
    QTest::newRow("number") << "Number" << "1979" << QVariant(1979) << QString();
    QTest::newRow("number negative") << "Number" << "-5" << QVariant(-5) << QString();
    // An empty value becomes null for numbers, floats and booleans, but the date rows below refuse
    // it with an error.
    QTest::newRow("number empty is null") << "Number" << "" << QVariant() << QString();
    QTest::newRow("number with fraction") << "Number" << "19.5" << QVariant() << "'19.5' is not a valid integer value for field 'Year'";
    // 3000000000 exceeds the largest 32-bit signed integer, 2147483647, so it is refused.
    QTest::newRow("number beyond long") << "Number" << "3000000000" << QVariant() << "'3000000000' is not a valid integer value for field 'Year'";
    QTest::newRow("float") << "NumberF" << "3.25" << QVariant(3.25) << QString();
    // Group separators are refused even though the US locale uses them; the message quotes the
    // text as given.
    QTest::newRow("float grouped") << "NumberF" << "1,234.5" << QVariant() << "'1,234.5' is not a valid floating point value for field 'Rating'";
    QTest::newRow("float empty is null") << "NumberF" << "" << QVariant() << QString();
    QTest::newRow("currency dollar") << "Number$" << "$12.50" << QVariant(12.5) << QString();
    QTest::newRow("currency blanks and dollar") << "Number$" << " $ 7.25 " << QVariant(7.25) << QString();
    // The currency messages quote the text after one dollar sign is removed: "$1,234.50" is
    // reported as '1,234.50' and "$$3" as '$3'.
    QTest::newRow("currency grouped") << "Number$" << "$1,234.50" << QVariant() << "'1,234.50' is not a valid floating point value for field 'Price'";
    QTest::newRow("currency two dollars") << "Number$" << "$$3" << QVariant() << "'$3' is not a valid floating point value for field 'Price'";
    QTest::newRow("bool t") << "Bool" << "t" << QVariant(true) << QString();
    QTest::newRow("bool TRUE") << "Bool" << "TRUE" << QVariant(true) << QString();
    // "t", "TRUE", "tr", "f" and "False" are accepted while "truer", "yes" and "1" are refused,
    // matching ignoring case on leading parts of true or false.
    QTest::newRow("bool tr") << "Bool" << "tr" << QVariant(true) << QString();
    QTest::newRow("bool f") << "Bool" << "f" << QVariant(false) << QString();
    QTest::newRow("bool False") << "Bool" << "False" << QVariant(false) << QString();
    QTest::newRow("bool empty is null") << "Bool" << "" << QVariant() << QString();
    QTest::newRow("bool yes") << "Bool" << "yes" << QVariant() << "'yes' is not a valid boolean value for field 'Seen'";
    QTest::newRow("bool 1") << "Bool" << "1" << QVariant() << "'1' is not a valid boolean value for field 'Seen'";
    QTest::newRow("bool trueish") << "Bool" << "truer" << QVariant() << "'truer' is not a valid boolean value for field 'Seen'";
    // Dates are read in the locale set by initTestCase; a date without a time gets midnight.
    QTest::newRow("date in user's format") << "DateTime" << "3/14/2007" << QVariant(QDateTime(QDate(2007, 3, 14), QTime(0, 0))) << QString();
    QTest::newRow("date and time") << "DateTime" << "3/14/2007 5:30 PM" << QVariant(QDateTime(QDate(2007, 3, 14), QTime(17, 30))) << QString();
    QTest::newRow("date not in user's format") << "DateTime" << "14.03.2007" << QVariant() << "'14.03.2007' is not a valid date and time";
    QTest::newRow("date empty") << "DateTime" << "" << QVariant() << "'' is not a valid date and time";
    // An Image field takes the UTF-8 bytes of the text.
    QTest::newRow("image text bytes") << "Image" << QString::fromUtf8("ü") << QVariant(QByteArray("\xC3\xBC")) << QString();
}

void TestImportRows::convertsText()
{
    QFETCH(QString, fieldType);
    QFETCH(QString, text);
    QFETCH(QVariant, stored);
    QFETCH(QString, error);
    // The field is chosen to match the type because the error messages name it: Year, Rating,
    // Price or Seen, and Title for every other type.
    const QString field = fieldType == "Number" ? "Year" : fieldType == "NumberF" ? "Rating" : fieldType == "Number$" ? "Price"
                        : fieldType == "Bool" ? "Seen" : "Title";
    // The general conversion and the one that reads a text file's value in place agree.
    const TValueConverter converter;
    // Both paths get the same text and target and must agree, giving the same value or throwing
    // the same message.
    const std::function<QVariant()> ways[] = {[&] { return CopyValue(QVariant(text), StagedText, targetOf(field, fieldType)); },
                                              [&] { return converter.CopyText(text, targetOf(field, fieldType)); }};
    for (const auto& convert : ways) {
        try {
            const QVariant v = convert();
            // Reached only when no exception was thrown, so a row that expects an error fails
            // here.
            QVERIFY2(error.isEmpty(), "no error");
            // Validity is compared first, so a null result must meet a null expectation before
            // values are compared.
            QCOMPARE(v.isValid(), stored.isValid());
            if (stored.isValid())
                QCOMPARE(v, stored);
        } catch (const Exception& e) {
            // An exception in a row that expects no error fails here, because the expected message
            // is empty.
            QCOMPARE(e.message(), error);
        }
    }
}

void TestImportRows::sameTypeIsCopiedUnchanged()
{
    const QByteArray raw("\x00\xFF\x10", 3);
    // Values whose kind already matches the target come back equal, bytes included.
    QCOMPARE(CopyValue(raw, {ColumnKind::LongBinary, 0}, targetOf("Cover", "Image")), QVariant(raw));
    QCOMPARE(CopyValue(12.3456, {ColumnKind::Currency, 0}, targetOf("Price", "Number$")), QVariant(12.3456));
    QCOMPARE(CopyValue(true, {ColumnKind::YesNo, 0}, targetOf("Seen", "Bool")), QVariant(true));
    // A number of another type goes through its text in the user's format.
    QCOMPARE(CopyValue(1995.5, {ColumnKind::Double, 0}, targetOf("Price", "Number$")), QVariant(1995.5));
    // An integer into short text becomes "7" and a false yes/no becomes "False" in the US locale.
    QCOMPARE(CopyValue(7, {ColumnKind::Integer, 0}, targetOf("Title", "ShortText")), QVariant("7"));
    QCOMPARE(CopyValue(false, {ColumnKind::YesNo, 0}, targetOf("Title", "ShortText")), QVariant("False"));
    // A query's long text still fits a short text field.
    QCOMPARE(CopyValue(QString("w").repeated(255), {ColumnKind::Text, 255}, targetOf("Title", "ShortText")).toString().size(), 100);
}

void TestImportRows::loadsTargetsInControlOrder()
{
    const QVector<TImportTarget> targets = LoadTargets(m_conn, "Thing");
    // The targets keep this fixed order, not alphabetical: index 2 is Price, of type Number$ and
    // kind Currency, and index 4 is Bought.
    QCOMPARE(TargetNames(targets), (QStringList{"Title", "Year", "Price", "Rating", "Bought", "Seen", "Notes", "Cover"}));
    QCOMPARE(targets[2].fieldType, QStringLiteral("Number$"));
    QCOMPARE(targets[2].column.kind, ColumnKind::Currency);
    QCOMPARE(targets[4].column.kind, ColumnKind::DateTime);
}

void TestImportRows::tenRowsTwoFailing()
{
    QStringList lines;
    for (int i = 1; i <= 10; ++i)
        lines << QStringLiteral("Movie %1,%2").arg(i).arg(i == 4 ? "x" : i == 9 ? "9.5" : QString::number(1990 + i));
    QList<QPair<int, QString>> skipped;
    TImportCallbacks callbacks;
    // Row numbers passed to skipped count the staged rows from 1, so the two failures report as 4
    // and 9.
    callbacks.skipped = [&](int row, const QString& message) { skipped << qMakePair(row, message); };
    const TImportResult r = import(lines, {"Title", "Year"}, callbacks);
    QCOMPARE(r.imported, 8);
    QCOMPARE(r.skipped, 2);
    QVERIFY(!r.cancelled);
    QCOMPARE(skipped, (QList<QPair<int, QString>>{{4, "'x' is not a valid integer value for field 'Year'"},
                                                  {9, "'9.5' is not a valid integer value for field 'Year'"}}));
    // Records come back in the order of the staged rows with the skipped ones left out, so index 3
    // is Movie 5 and index 7 is Movie 10.
    const QVector<QVariantMap> stored = storedThings(m_db);
    QCOMPARE(stored.size(), 8);
    QCOMPARE(stored[3]["Title"].toString(), QStringLiteral("Movie 5"));
    QCOMPARE(stored[3]["Year"].toInt(), 1995);
    QCOMPARE(stored[7]["Title"].toString(), QStringLiteral("Movie 10"));
}

void TestImportRows::missingAndEmptyValues()
{
    // The first line stages three columns; "b" then leaves Year and Bought missing, unlike the
    // empty values of the other two lines.
    const TImportResult r = import({"a,,", "b", "c,,x"}, {"Title", "Year", "Bought"});
    QCOMPARE(r.imported, 1); // "a,," and "c,,x" fail on the empty date
    QCOMPARE(r.skipped, 2);
    const QVector<QVariantMap> stored = storedThings(m_db);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0]["Title"].toString(), QStringLiteral("b")); // missing Year and Bought stay null
    // storedThings leaves null columns out of its map, so contains() is the test for null.
    QVERIFY(!stored[0].contains("Year"));
    QVERIFY(!stored[0].contains("Bought"));

    // A second fresh collection within the same test, so the second import's records are counted
    // alone.
    init();
    import({"a,,7", "b"}, {"Title", "Notes", "Year"});
    const QVector<QVariantMap> rows = storedThings(m_db);
    QCOMPARE(rows.size(), 2);
    QVERIFY(rows[0].contains("Notes")); // empty value: empty text, not null
    QCOMPARE(rows[0]["Notes"].toString(), QString());
    QVERIFY(!rows[1].contains("Notes")); // missing value: null
    QCOMPARE(rows[0]["Year"].toInt(), 7);
}

void TestImportRows::laterColumnWinsForTheSameField()
{
    import({"first,second", "only,"}, {"Title", "Title"});
    const QVector<QVariantMap> stored = storedThings(m_db);
    QCOMPARE(stored[0]["Title"].toString(), QStringLiteral("second"));
    QCOMPARE(stored[1]["Title"].toString(), QString()); // the empty value is not missing
}

void TestImportRows::storesTextAsWritten()
{
    // Letters beyond ASCII, a pair of UTF-16 halves, and a short value after
    // a longer one in the same column.
    const QStringList titles{QStringLiteral("Am\u00e9lie"), QStringLiteral("\u4e03\u4eba\u306e\u4f8d"), QStringLiteral("Up \U0001F388"),
                             QStringLiteral("A much longer plain title"), QStringLiteral("Ok")};
    QStringList lines;
    for (const QString& t : titles)
        lines << t + "," + t;
    // Each title goes both into the short text field Title and the long text field Notes.
    const TImportResult r = import(lines, {"Title", "Notes"});
    QCOMPARE(r.imported, titles.size());
    const QVector<QVariantMap> stored = storedThings(m_db);
    for (int i = 0; i < titles.size(); ++i) {
        QCOMPARE(stored[i]["Title"].toString(), titles[i]);
        QCOMPARE(stored[i]["Notes"].toString(), titles[i]);
    }
}

void TestImportRows::storesEachKindFromText()
{
    QStringList messages;
    TImportCallbacks callbacks;
    callbacks.skipped = [&](int, const QString& m) { messages << m; };
    // Numbers with blanks around them, " 1995 " and " $ 4 ", are accepted; "Bad" fails on Year and
    // "Odd" imports, so one message and four records.
    const TImportResult r = import({"Alien,1979,$12.50,7.5,t", "Heat, 1995 ,3.25,8,FALSE", "Up,2009, $ 4 ,6.25,Tr", "Bad,19x9,1,1,t", "Odd,1,12$,1,f"},
                                   {"Title", "Year", "Price", "Rating", "Seen"}, callbacks);
    QCOMPARE(r.imported, 4);
    QCOMPARE(messages, (QStringList{"'19x9' is not a valid integer value for field 'Year'"}));
    const QVector<QVariantMap> stored = storedThings(m_db);
    QCOMPARE(stored.size(), 4);
    QCOMPARE(stored[0]["Year"].toInt(), 1979);
    QCOMPARE(stored[0]["Price"].toDouble(), 12.5);
    QCOMPARE(stored[0]["Rating"].toDouble(), 7.5);
    QCOMPARE(stored[0]["Seen"].toBool(), true);
    QCOMPARE(stored[1]["Year"].toInt(), 1995);
    QCOMPARE(stored[1]["Price"].toDouble(), 3.25);
    QCOMPARE(stored[1]["Seen"].toBool(), false);
    QCOMPARE(stored[2]["Price"].toDouble(), 4.0);
    QCOMPARE(stored[2]["Seen"].toBool(), true);
    // "12$" is stored as 12.0, with the sign at the end of the text.
    QCOMPARE(stored[3]["Price"].toDouble(), 12.0); // the dollar sign is dropped wherever it stands
}

void TestImportRows::writesOnlyIdAndMappedColumns()
{
    import({"Alien,1979"}, {"Title", ""});
    const QVector<QVariantMap> stored = storedThings(m_db);
    // QVariantMap keys come back sorted with capitals first, so Title precedes rec_id.
    QCOMPARE(stored[0].keys(), (QStringList{"Title", "rec_id"}));
    // The first draw of countingIds.
    QCOMPARE(stored[0]["rec_id"].toInt(), 1);
}

void TestImportRows::refusesWithoutDestination()
{
    // With no destination at all the import throws before writing, as the empty table below shows.
    try {
        import({"a,b"}, {"", ""});
        QFAIL("no error");
    } catch (const Exception& e) {
        QCOMPARE(e.message(), QStringLiteral("Please select at least on field to import."));
    }
    QCOMPARE(storedThings(m_db).size(), 0);
}

void TestImportRows::cancelKeepsStoredRows()
{
    QStringList lines;
    for (int i = 0; i < 1000; ++i)
        lines << QStringLiteral("T%1,%1").arg(i);
    TImportCallbacks callbacks;
    // Progress returns false once 600 rows are done, which stops the import.
    callbacks.progress = [](int done, int) { return done < 600; };
    const TImportResult r = import(lines, {"Title", "Year"}, callbacks);
    QVERIFY(r.cancelled);
    // The rows done before the stop are kept, and no transaction is left open on m_conn.
    QCOMPARE(r.imported, 600);
    QCOMPARE(storedThings(m_db).size(), 600);
    QVERIFY(!m_conn.InTransaction());
}

void TestImportRows::clashingIdIsDrawnAgain()
{
    // Record id 1 is taken beforehand, so every draw of 1 clashes.
    m_conn.Execute("INSERT INTO [personal_Thing] (rec_id, Title) VALUES (1, \"kept\")");
    TImportStaging staging;
    staging.LoadFromLines({"a,1", "b,2"});
    const QVector<TImportTarget> targets = LoadTargets(m_conn, "Thing");
    // Draws 1 (taken), 1 (taken), 5; then 1 (taken), 6.
    QVector<int> draws{1, 1, 5, 1, 6};
    // Each draw takes the next listed id; no callbacks are given.
    TImportResult r = ImportRows(m_conn, "Thing", targets, staging, {"Title", "Year"}, [&] { return draws.takeFirst(); });
    QCOMPARE(r.imported, 2);
    QVector<QVariantMap> stored = storedThings(m_db);
    QCOMPARE(stored.size(), 3);
    QCOMPARE(stored[1]["rec_id"].toInt(), 5);
    QCOMPARE(stored[2]["rec_id"].toInt(), 6);
    // The record that was already there is left unchanged.
    QCOMPARE(stored[0]["Title"], QVariant("kept"));

    // An id that always clashes fails the row after a few draws.
    QStringList messages;
    TImportCallbacks callbacks;
    callbacks.skipped = [&](int, const QString& m) { messages << m; };
    // An id source that always returns 1 never finds a free id, so each row is skipped with the
    // database's constraint message.
    r = ImportRows(m_conn, "Thing", targets, staging, {"Title", ""}, [] { return 1; }, callbacks);
    QCOMPARE(r.skipped, 2);
    QCOMPARE(messages.first(), QStringLiteral("UNIQUE constraint failed: personal_thing.rec_id"));
}

void TestImportRows::largeImportCommitsInBatches()
{
    QStringList lines;
    // Two full batches plus 17 rows, so the last batch is partial and still has to be committed at
    // the end.
    const int rows = TImportRows::BatchRows * 2 + 17;
    for (int i = 0; i < rows; ++i)
        lines << QStringLiteral("T%1,%1").arg(i);
    // A second connection sees the committed rows while the import runs.
    TDbConnection reader;
    reader.SetConnectionString(TDataMod::ConnectionStringFor(m_db));
    reader.Open();
    int seenMidway = -1;
    TImportCallbacks callbacks;
    callbacks.progress = [&](int done, int) {
        // Counted once, when exactly two batches are done; returning true lets the import go on.
        if (done == TImportRows::BatchRows * 2) {
            TDbReader count(reader, "SELECT count(*) FROM [personal_Thing]");
            count.Next();
            seenMidway = count.Value(0).toInt();
        }
        return true;
    };
    const TImportResult r = import(lines, {"Title", "Year"}, callbacks);
    QCOMPARE(r.imported, rows);
    // At least one batch must already be visible to the other connection before the import ends.
    QVERIFY2(seenMidway >= TImportRows::BatchRows, qPrintable(QString::number(seenMidway)));
    QCOMPARE(storedThings(m_db).size(), rows);
    QVERIFY(!m_conn.InTransaction());
}

QTEST_GUILESS_MAIN(TestImportRows)
#include "tst_uImportRows.moc"
