// Import from the command line: what is printed, the exit codes, destinations
// by name and by --map, database files, and the refusal while the program's
// window holds the same database. Records are read back from the file.
#include "ImportTestSupport.h"
#include "uImportCommand.h"

#include <QtTest>

using namespace TestSupport;

// Each test runs the import command in-process against a fresh Thing collection, then checks the
// exit code, both captured texts and the records read back from collection.mdb.
class TestImportCommand : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set by init() to the temporary folder's data subfolder; both the command and things() use
    // it.
    QString m_dataDir;
    // Text the command wrote to its out stream. The second run in importsAccessTableAndQuery
    // expects only its own line here, so each run replaces the previous text.
    QString m_out;
    QString m_errors;

    // Returns the command's exit code; RunJob fills m_out and m_errors from the two streams it
    // passes in.
    int run(const QStringList& arguments)
    {
        return TestSupport::RunJob(m_out, m_errors, [&](QTextStream& out, QTextStream& errors) {
            return RunImportCommand(arguments, m_dataDir, out, errors);
        });
    }

    QString source(const QString& name, const QByteArray& text) { return writeFile(m_dir.filePath(name), text); }
    QVector<QVariantMap> things() { return storedThings(m_dataDir + "/collection.mdb"); }

private slots:
    void initTestCase()
    {
        // Keeps any settings read or written during the tests inside the temporary folder.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath("config").toLocal8Bit());
        // Fixes the locale so the compared English messages and the parsing of numbers don't
        // depend on the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void init()
    {
        m_dataDir = m_dir.filePath("data");
        QVERIFY(emptyFolder(m_dataDir));
        // Every test starts from an empty data folder holding a newly made Thing collection, so
        // record counts start at zero.
        thingCollection(m_dataDir);
    }

    void importsWithHeaderNamesAndReportsSkippedRows()
    {
        const QString file = source("things.csv", "Title,Year,Extra\nAlien,1979,x\nBrazil,abc,y\nCube,1997,z\n");
        // The header names the columns. Brazil's Year 'abc' is not an integer, so of three data
        // rows two are stored and one is skipped. Rows are counted from the first data row, so
        // Brazil is Row 2 and Cube is stored second.
        QCOMPARE(run({"Thing", file, "--first-row-names"}), 0);
        QCOMPARE(m_out, QStringLiteral("2 records imported, 1 records skipped\n"));
        QCOMPARE(m_errors, QStringLiteral("Row 2: 'abc' is not a valid integer value for field 'Year'\n"));
        const QVector<QVariantMap> rows = things();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1]["Title"], QVariant("Cube"));
        QCOMPARE(rows[1]["Year"], QVariant(1997));
    }

    void mapAddsAndChangesDestinations()
    {
        const QString file = source("plain.txt", "Alien\t1979\tgreat\nCube\t1997\tcold\n");
        // With no header, the columns are called Field1, Field2 and Field3. The type and field
        // names are given in lower case here and still reach Thing and Title. Repeated --map
        // options add to the same list of pairs.
        QCOMPARE(run({"thing", file, "--map", "Field1=title", "Field3=Notes", "--map", "Field2=Year"}), 0);
        QCOMPARE(m_out, QStringLiteral("2 records imported, 0 records skipped\n"));
        // rec_id is taken from the stored row itself, because its value is given when the record
        // is stored.
        QCOMPARE(things()[0], (QVariantMap{{"rec_id", things()[0]["rec_id"]}, {"Title", "Alien"}, {"Year", 1979}, {"Notes", "great"}}));
    }

    void failuresExitWithOne_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString csv = m_dir.filePath("ok.csv");
        QTest::newRow("unknown type") << QStringList{"Spaceship", csv} << "The collection type Spaceship does not exist.\n";
        // An empty message means only the "Cannot open" prefix is checked.
        QTest::newRow("unreadable file") << QStringList{"Thing", m_dir.filePath("none.csv")} << "";
        QTest::newRow("unknown column") << QStringList{"Thing", csv, "--map", "Field9=Title"} << "--map: the source has no column named Field9.\n";
        QTest::newRow("unknown field") << QStringList{"Thing", csv, "--map", "Field1=Colour"} << "--map: the collection type has no field named Colour.\n";
        // Without --first-row-names or --map, no column has a destination.
        QTest::newRow("nothing mapped") << QStringList{"Thing", csv} << "Please select at least on field to import.\n";
        QTest::newRow("single column") << QStringList{"Thing", m_dir.filePath("one.csv")} << "Import source does not contain tab or comma delimiters.\n";
    }

    void failuresExitWithOne()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // Written here rather than in the _data function, which only builds the paths.
        source("ok.csv", "a,b\n");
        source("one.csv", "a\nb\n");
        QCOMPARE(run(arguments), 1);
        if (!message.isEmpty())
            QCOMPARE(m_errors, message);
        else
            QVERIFY2(m_errors.startsWith("Cannot open"), qPrintable(m_errors));
        QCOMPARE(m_out, QString());
        // Failures print nothing to out and store no records.
        QCOMPARE(things().size(), 0);
    }

    void badCommandLinesExitWithTwo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("firstLine");
        // Exit code 2 marks a malformed command line; the usage text follows the first error line.
        QTest::newRow("no file") << QStringList{"Thing"} << "--import needs a collection type and a file.";
        QTest::newRow("unknown option") << QStringList{"Thing", "a.csv", "--fast"} << "Unknown option --fast.";
        QTest::newRow("map without equals") << QStringList{"Thing", "a.csv", "--map", "Title"} << "--map takes SOURCE=FIELD, not 'Title'.";
        QTest::newRow("table and query") << QStringList{"Thing", "a.mdb", "--table", "T", "--query", "SELECT 1"} << "--table and --query exclude each other.";
        QTest::newRow("database without table") << QStringList{"Thing", fixturePath("access/jet4-types.mdb")}
                                                << "A database file needs --table NAME or --query \"SELECT ...\".";
        QTest::newRow("table for a text file") << QStringList{"Thing", m_dir.filePath("ok.csv"), "--table", "T"} << "--table and --query are for database files.";
    }

    void badCommandLinesExitWithTwo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, firstLine);
        source("ok.csv", "a,b\n");
        QCOMPARE(run(arguments), 2);
        QCOMPARE(m_errors.section('\n', 0, 0), firstLine);
        QVERIFY(m_errors.contains("Usage: tovra"));
    }

    void importsAccessTableAndQuery()
    {
        const QString mdb = fixturePath("access/jet4-types.mdb");
        QCOMPARE(run({"Thing", mdb, "--table", "Table1", "--map", "A=Title", "G=Bought", "H=Price", "I=Seen"}), 0);
        QCOMPARE(m_out, QStringLiteral("2 records imported, 0 records skipped\n"));
        // Only one row of Table1 has E > 0. After the table's two records it is stored third, at
        // rows[2].
        QCOMPARE(run({"Thing", mdb, "--query", "select A, E from Table1 where E > 0", "--map", "A=Title", "E=Year"}), 0);
        QCOMPARE(m_out, QStringLiteral("1 records imported, 0 records skipped\n"));
        const QVector<QVariantMap> rows = things();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[2]["Year"], QVariant(333333333));
    }

    void importsFromAnotherCollection()
    {
        // A friend's collection.mdb: an SQLite file with its own Thing records.
        const QString friendDir = m_dir.filePath("friend");
        QVERIFY(emptyFolder(friendDir));
        const QString friendDb = thingCollection(friendDir);
        {
            TDbConnection conn;
            conn.SetConnectionString(TDataMod::ConnectionStringFor(friendDb));
            conn.Open();
            conn.Execute("INSERT INTO [personal_Thing] (rec_id, Title, Year, Seen) VALUES (7, \"Dune\", 1965, Yes)");
        }
        // "rec_id=" has an empty destination, and the command accepts it with exit code 0.
        QCOMPARE(run({"Thing", friendDb, "--table", "personal_Thing", "--map", "rec_id="}), 0);
        QCOMPARE(m_out, QStringLiteral("1 records imported, 0 records skipped\n"));
        const QVariantMap row = things().value(0);
        QCOMPARE(row["Title"], QVariant("Dune"));
        QCOMPARE(row["Year"], QVariant(1965));
        // The Yes literal written into the friend's file reads back as true.
        QCOMPARE(row["Seen"], QVariant(true));
    }

    void refusedWhileTheWindowHoldsTheDatabase()
    {
        TDataMod window(dataModOptions(m_dataDir));
        // While the claim is held, the import stops with exit code 2 and writes nothing.
        QVERIFY(window.ClaimDatabase());
        QCOMPARE(run({"Thing", source("x.csv", "a,b\n"), "--map", "Field1=Title"}), 2);
        QVERIFY2(m_errors.contains("Close the program first"), qPrintable(m_errors));
        QCOMPARE(things().size(), 0);
    }
};

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(TestImportCommand)
#include "tst_uImportCommand.moc"
