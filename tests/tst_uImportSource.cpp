// Databases to import from: real Access files (Jet 3, Jet 4, ACE) through
// libmdb, an SQLite file such as another collection, the statement rule, files
// recognised by content, and the failures a user meets.
#include "ImportTestSupport.h"
#include "uImportRows.h"
#include "uImportSource.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;

namespace {

// Path of an Access test file in the access folder of the test files.
QString access(const QString& name) { return fixturePath("access/" + name); }

// What a source query yields: its column names, their kinds and all of its rows.
struct Staged {
    QStringList names;
    QVector<ColumnKind> kinds;
    QVector<QVariantList> rows;
};

Staged readAll(TImportDatabase& db, const QString& object)
{
    // The columns are read before the rows; the same row list is passed to each Next call and
    // copied into s.rows until Next returns false.
    std::unique_ptr<TImportQuery> q = db.OpenQuery(object);
    Staged s;
    for (const TDbColumn& c : q->Columns()) {
        s.names << c.name;
        s.kinds << c.type.kind;
    }
    QVariantList row;
    while (q->Next(row))
        s.rows << row;
    return s;
}

// Returns the message of the Exception the step throws, or the marker "<no error>" when it throws
// none; other exception types pass through.
QString messageOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

class TestImportSource : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void statementRule_data();
    void statementRule();
    void recognisesFilesByContent_data();
    void recognisesFilesByContent();
    void listsAccessTablesSorted_data();
    void listsAccessTablesSorted();
    void readsAccessTypes_data();
    void readsAccessTypes();
    void readsAccessNumericAndAce();
    void typedSelectOnAccess();
    void importsAccessTableIntoTheCollection();
    void readsAnotherCollection();
    void tableNamedLikeSelectIsAStatement();
    void failuresNameTheProblem_data();
    void failuresNameTheProblem();
    void odbcWithoutDataSourceFails();

private:
    QString makeSqliteSource();
    QTemporaryDir m_dir;
};

void TestImportSource::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Checking one Access file up front gives a single clear message when the test files are
    // absent.
    QVERIFY2(QFileInfo::exists(access("jet4-types.mdb")), "TOVRA_FIXTURES/access is missing");
}

// An SQLite file with a table, a view and a table whose name begins with "select".
QString TestImportSource::makeSqliteSource()
{
    const QString path = m_dir.filePath("friend.db");
    // The file is removed first because two tests build it at the same path.
    QFile::remove(path);
    TDbConnection::CreateDatabase(path);
    TDbConnection conn;
    // An SQLite file is opened through the same Jet-style connection text as an Access file.
    conn.SetConnectionString(JetConnectionText(path));
    conn.Open();
    conn.Execute("CREATE TABLE [books] (Title TEXT(100), Year INTEGER, Price CURRENCY, Bought DATETIME, Read YESNO)");
    conn.Execute("INSERT INTO [books] VALUES (\"Dune\", 1965, 9.5, \"2001-02-03 00:00:00\", 1)");
    conn.Execute("INSERT INTO [books] VALUES (\"Emma\", 1815, NULL, NULL, 0)");
    conn.Execute("INSERT INTO [books] VALUES (\"Ubik\", 1969, 4.25, \"2010-05-06 00:00:00\", 1)");
    // A view, which Tables is expected to leave out.
    conn.Execute("CREATE VIEW [old_books] AS SELECT * FROM books WHERE Year < 1900");
    // A table whose name begins with "select", for the statement rule.
    conn.Execute("CREATE TABLE [Selections] (Name TEXT(50))");
    // Authors sorts before books only when case is ignored, which the table list checks.
    conn.Execute("CREATE TABLE [Authors] (Name TEXT(50))");
    return path;
}

void TestImportSource::statementRule_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("statement");
    // A plain name is wrapped in square brackets inside SELECT * FROM.
    QTest::newRow("table") << "Books" << "SELECT * FROM [Books]";
    QTest::newRow("typed select") << "select * from Books where Year > 2000" << "select * from Books where Year > 2000";
    // Text beginning with "select" is passed through unchanged, even when it is only a table name;
    // "Sel" below is too short to match and is wrapped.
    QTest::newRow("table beginning with select") << "Selections" << "Selections";
    QTest::newRow("table with blank") << "Asset Items" << "SELECT * FROM [Asset Items]";
    QTest::newRow("short name") << "Sel" << "SELECT * FROM [Sel]";
}

void TestImportSource::statementRule()
{
    QFETCH(QString, object);
    QFETCH(QString, statement);
    QCOMPARE(ImportStatement(object), statement);
}

void TestImportSource::recognisesFilesByContent_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("kind");
    // The kind is compared as an int because the data table holds it as an int.
    QTest::newRow("jet 3") << access("jet3-types.mdb") << int(TDatabaseFileKind::Access);
    QTest::newRow("jet 4") << access("jet4-types.mdb") << int(TDatabaseFileKind::Access);
    QTest::newRow("ace") << access("assets.accdb") << int(TDatabaseFileKind::Access);
    QTest::newRow("collection template") << templatePath() << int(TDatabaseFileKind::Sqlite);
    QTest::newRow("text file") << access("README.md") << int(TDatabaseFileKind::NotDatabase);
    // A missing file is reported as NotDatabase rather than raising an error.
    QTest::newRow("missing") << access("nothing.mdb") << int(TDatabaseFileKind::NotDatabase);
}

void TestImportSource::recognisesFilesByContent()
{
    QFETCH(QString, path);
    QFETCH(int, kind);
    QCOMPARE(int(DatabaseFileKind(path)), kind);
}

void TestImportSource::listsAccessTablesSorted_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("tables");
    QTest::newRow("jet 3") << "jet3-types.mdb" << QStringList{"Table1", "Table2", "Table3", "Table4"};
    QTest::newRow("jet 4") << "jet4-types.mdb" << QStringList{"Table1", "Table2", "Table3", "Table4"};
    QTest::newRow("jet 4 numeric") << "jet4-numeric.mdb" << QStringList{"test"};
    QTest::newRow("ace") << "assets.accdb" << QStringList{"Asset Items"};
}

void TestImportSource::listsAccessTablesSorted()
{
    QFETCH(QString, file);
    QFETCH(QStringList, tables);
    TImportDatabase db;
    db.Connect(JetConnectionText(access(file)));
    QCOMPARE(db.Tables(), tables); // no MSys tables
}

void TestImportSource::readsAccessTypes_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("jet 3") << "jet3-types.mdb";
    QTest::newRow("jet 4") << "jet4-types.mdb";
    QTest::newRow("jet 4 of Access 2003") << "jet4-2003.mdb";
}

void TestImportSource::readsAccessTypes()
{
    QFETCH(QString, file);
    TImportDatabase db;
    db.Connect(JetConnectionText(access(file)));
    const Staged s = readAll(db, "table1"); // the name is found ignoring case
    QCOMPARE(s.names, (QStringList{"A", "B", "C", "D", "E", "F", "G", "H", "I"}));
    QCOMPARE(s.kinds, (QVector<ColumnKind>{ColumnKind::Text, ColumnKind::Text, ColumnKind::Integer, ColumnKind::Integer,
                                           ColumnKind::Integer, ColumnKind::Double, ColumnKind::DateTime, ColumnKind::Currency,
                                           ColumnKind::YesNo}));
    QCOMPARE(s.rows.size(), 2);
    // The two rows may come back in either order, so they are told apart by the first column.
    const QVariantList full = s.rows[0][0] == "abcdefg" ? s.rows[0] : s.rows[1];
    const QVariantList zero = s.rows[0][0] == "abcdefg" ? s.rows[1] : s.rows[0];
    QCOMPARE(full, (QVariantList{"abcdefg", "hijklmnop", 2, 222, 333333333, 444.555, QDateTime(QDate(1974, 9, 21), QTime(0, 0)), 3.5, true}));
    QCOMPARE(zero, (QVariantList{"a", "b", 0, 0, 0, 0.0, QDateTime(QDate(1981, 12, 12), QTime(0, 0)), 0.0, false}));
}

void TestImportSource::readsAccessNumericAndAce()
{
    TImportDatabase db;
    db.Connect(JetConnectionText(access("jet4-numeric.mdb")));
    Staged s = readAll(db, "test");
    QCOMPARE(s.rows.size(), 1);
    // The numeric columns of this file come back as doubles.
    QCOMPARE(s.rows[0], (QVariantList{"some data", 1.0, 0.0, 0.0, 4.0, -1.0, 1.0}));

    // Connecting again switches the same object to another file.
    db.Connect(JetConnectionText(access("assets.accdb")));
    s = readAll(db, "Asset Items");
    QCOMPARE(s.names.first(), QStringLiteral("Asset No"));
    QCOMPARE(s.rows.size(), 65);
    const QVariantList& first = s.rows[0];
    QCOMPARE(first[0], QVariant("30050"));
    QCOMPARE(first[2], QVariant("GEO Rocket"));
    QCOMPARE(first[7], QVariant(QDateTime(QDate(1997, 9, 2), QTime(0, 0))));
    QCOMPARE(first[8], QVariant(1995.5));
    QCOMPARE(first[9], QVariant(12));
    QVERIFY(!first[12].isValid()); // empty comments are null
}

void TestImportSource::typedSelectOnAccess()
{
    TImportDatabase db;
    db.Connect(JetConnectionText(access("jet4-types.mdb")));
    // A typed statement runs as written: only the row with E > 0 comes back, with the columns in
    // the order named.
    const Staged s = readAll(db, "select A, F, I from Table1 where E > 0");
    QCOMPARE(s.names, (QStringList{"A", "F", "I"}));
    QCOMPARE(s.kinds, (QVector<ColumnKind>{ColumnKind::Text, ColumnKind::Double, ColumnKind::YesNo}));
    QCOMPARE(s.rows, (QVector<QVariantList>{{"abcdefg", 444.555, true}}));
}

void TestImportSource::importsAccessTableIntoTheCollection()
{
    const QString dir = m_dir.filePath("collection");
    QVERIFY(emptyFolder(dir));
    const QString collection = thingCollection(dir);
    TDbConnection conn;
    conn.SetConnectionString(TDataMod::ConnectionStringFor(collection));
    conn.Open();
    TImportDatabase db;
    db.Connect(JetConnectionText(access("jet4-types.mdb")));
    std::unique_ptr<TImportQuery> q = db.OpenQuery("Table1");
    TImportStaging staging;
    staging.LoadFromQuery(*q);
    // A text, a long, a double into currency, a date, a currency, a boolean.
    const QStringList destinations{"Title", "", "", "", "Year", "Price", "Bought", "Rating", "Seen"};
    int id = 0;
    const TImportResult r = ImportRows(conn, "Thing", LoadTargets(conn, "Thing"), staging, destinations, [&] { return ++id; });
    QCOMPARE(r.imported, 2);
    QCOMPARE(r.skipped, 0);
    QVector<QVariantMap> stored = storedThings(collection);
    // Sorting by title makes the check independent of row order; "a" sorts before "abcdefg", so
    // index 1 is the full row.
    std::sort(stored.begin(), stored.end(), [](const QVariantMap& a, const QVariantMap& b) { return a["Title"].toString() < b["Title"].toString(); });
    QCOMPARE(stored[1]["Title"], QVariant("abcdefg"));
    QCOMPARE(stored[1]["Year"], QVariant(333333333));
    QCOMPARE(stored[1]["Price"].toDouble(), 444.555);
    QCOMPARE(stored[1]["Bought"].toDateTime(), QDateTime(QDate(1974, 9, 21), QTime(0, 0)));
    QCOMPARE(stored[1]["Rating"].toDouble(), 3.5);
    QCOMPARE(stored[1]["Seen"], QVariant(true));
    QCOMPARE(stored[0]["Seen"], QVariant(false));
}

void TestImportSource::readsAnotherCollection()
{
    const QString path = makeSqliteSource();
    TImportDatabase db;
    db.Connect(JetConnectionText(path));
    QCOMPARE(db.Tables(), (QStringList{"Authors", "books", "Selections"})); // no view, sorted ignoring case
    Staged s = readAll(db, "books");
    QCOMPARE(s.names, (QStringList{"Title", "Year", "Price", "Bought", "Read"}));
    QCOMPARE(s.rows.size(), 3);
    // The YESNO value 1 comes back as true and the date text as a DateTime.
    QCOMPARE(s.rows[0], (QVariantList{"Dune", 1965, 9.5, QDateTime(QDate(2001, 2, 3), QTime(0, 0)), true}));
    // Emma's Price was inserted as NULL and stays null.
    QVERIFY(!s.rows[1][2].isValid());
    s = readAll(db, "select * from Books where Year > 1900");
    // Only Dune and Ubik are later than 1900.
    QCOMPARE(s.rows.size(), 2);

    // The template of this program, like a friend's collection.mdb.
    db.Connect(JetConnectionText(templatePath()));
    QVERIFY(db.Tables().contains("module"));
    QVERIFY(!readAll(db, "module").rows.isEmpty());
}

void TestImportSource::tableNamedLikeSelectIsAStatement()
{
    const QString path = makeSqliteSource();
    TImportDatabase db;
    db.Connect(JetConnectionText(path));
    // "Selections" begins with "select", so it is run as a statement, which SQLite rejects; on the
    // Access file it fails too, its message left unchecked.
    QCOMPARE(messageOf([&] { db.OpenQuery("Selections"); }), QStringLiteral("near \"Selections\": syntax error"));
    db.Connect(JetConnectionText(access("jet4-types.mdb")));
    QVERIFY(messageOf([&] { db.OpenQuery("Selections"); }) != QStringLiteral("<no error>"));
}

void TestImportSource::failuresNameTheProblem_data()
{
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("message");
    const QString text = access("README.md");
    QTest::newRow("missing file") << JetConnectionText("/nowhere/x.mdb") << "" << "Could not find file '/nowhere/x.mdb'.";
    QTest::newRow("not a database") << JetConnectionText(text) << "" << text + " is neither an Access nor an SQLite database.";
    // A connection text naming neither a database file nor an ODBC source.
    QTest::newRow("no source named") << "Provider=Microsoft.Jet.OLEDB.4.0" << ""
                                     << "The connection text names no database file (Data Source=...) and no ODBC data source (DSN=... or Driver=...).";
    QTest::newRow("unknown access table") << JetConnectionText(access("jet4-types.mdb")) << "Books"
                                          << "The database cannot find the input table or query 'Books'.";
    // SQLite's own message is passed on for an unknown table.
    QTest::newRow("unknown sqlite table") << JetConnectionText(templatePath()) << "Books" << "no such table: Books";
}

void TestImportSource::failuresNameTheProblem()
{
    QFETCH(QString, connection);
    QFETCH(QString, object);
    QFETCH(QString, message);
    TImportDatabase db;
    // An empty object means the failure must come from Connect, which then leaves the database
    // unconnected.
    if (object.isEmpty()) {
        QCOMPARE(messageOf([&] { db.Connect(connection); }), message);
        QVERIFY(!db.Connected());
        return;
    }
    // Otherwise Connect must succeed and the failure comes from OpenQuery.
    db.Connect(connection);
    QCOMPARE(messageOf([&] { db.OpenQuery(object); }), message);
}

void TestImportSource::odbcWithoutDataSourceFails()
{
    TImportDatabase db;
    // The message comes from the ODBC layer and varies, so only its presence is checked.
    const QString message = messageOf([&] { db.Connect("DSN=tovra-no-such-source"); });
    QVERIFY2(message != "<no error>" && !message.isEmpty(), qPrintable(message));
    QVERIFY(!db.Connected());
}

QTEST_GUILESS_MAIN(TestImportSource)
#include "tst_uImportSource.moc"
