// A list of barcodes from the command line against a local catalogue: one
// stored record per code found, the lines printed, the exit codes, the
// catalogue chosen by --source or the stored options, and the refusals.
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "fData.h"
#include "uCatalogueFill.h"
#include "uScanCommand.h"

#include <QtTest>

using TestSupport::TestHttpServer;

// Each test runs RunScanCommand in this process against a data folder that init rebuilds from the
// template. Two local HTTP servers answer the lookups, and initTestCase points the command at them
// through environment variables. Tests then check the exit code, the two captured streams, the
// requests each server logged, and what the database holds.
class TestScanCommand : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Folder that holds collection.mdb. init empties it and copies the template into it before
    // every test, so records and m_count start the same each time.
    QString m_dataDir;
    // Answers the book lookups and the cover downloads. Its requests list is cleared in init, so
    // counts and emptiness checks cover only the current test.
    TestHttpServer m_openLibrary;
    TestHttpServer m_catalogue;
    // What the last run wrote to its output stream; m_errors holds what it wrote to its error
    // stream. Both are filled by TestSupport::RunJob and compared whole.
    QString m_out;
    QString m_errors;

    // Returns the command's exit code. The lambda only forwards the two streams RunJob hands it.
    int run(const QStringList& arguments)
    {
        return TestSupport::RunJob(m_out, m_errors, [&](QTextStream& out, QTextStream& errors) {
            return RunScanCommand(arguments, m_dataDir, out, errors);
        });
    }

    // Writes the bytes exactly as given, so blank lines, spaces and CRLF endings reach the
    // command's own parsing. Each call rewrites the same codes.txt.
    QString codesFile(const QByteArray& lines)
    {
        const QString path = m_dir.filePath("codes.txt");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(lines);
        return path;
    }

    // Opens a separate connection to collection.mdb, so it reads what the command committed. Each
    // row becomes its cells joined by commas.
    QStringList stored(const QString& sql)
    {
        TDbConnection conn;
        conn.SetConnectionString(TDataMod::ConnectionStringFor(m_dataDir + "/collection.mdb"));
        conn.Open();
        TDbReader r(conn, sql);
        QStringList rows;
        while (r.Next()) {
            QStringList cells;
            for (int i = 0; i < r.FieldCount(); ++i)
                cells << r.Value(i).toString();
            rows << cells.join(',');
        }
        return rows;
    }

private slots:
    // The environment must be set before any run, because the command reads the lookup addresses
    // from it. XDG_CONFIG_HOME keeps stored options inside the temporary folder, where init can
    // delete them.
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_dir.filePath("config").toLocal8Bit());
        qputenv("TOVRA_OPENLIBRARY_URL", m_openLibrary.base().toUtf8());
        qputenv("TOVRA_COVERS_URL", m_openLibrary.base().toUtf8());
        qputenv("TOVRA_CATALOGUE_HOST", m_catalogue.hostPort().toUtf8());
        // Only ISBN 0306406152 yields a book. Every other book query gets "{}", which the command
        // reports as no match. Paths under /b/isbn/ return JPEG bytes, which is what the non-empty
        // Cover check relies on.
        m_openLibrary.handler = [](const QByteArray& target) {
            if (target.contains("ISBN:0306406152"))
                return TestHttpServer::json("{\"ISBN:0306406152\": {\"title\": \"Dune\", \"number_of_pages\": 412, \"cover\": {}}}");
            if (target.startsWith("/b/isbn/"))
                return TestHttpServer::Reply{200, "image/jpeg", TestSupport::pictureBytes("JPEG"), TestHttpServer::Reply::Answer};
            return TestHttpServer::json("{}");
        };
        // Any catalogue query gets the same single item, Alien.
        m_catalogue.routes["/onca/xml"] = TestHttpServer::xml(
            "<R><Items><Request/><Item><ASIN>B1</ASIN><ItemAttributes><Title>Alien</Title><Studio>Fox</Studio></ItemAttributes></Item></Items></R>");
    }

    // The config folder is removed too, so options saved by one test do not pick the source for
    // the next.
    void init()
    {
        m_dataDir = m_dir.filePath("data");
        QDir(m_dataDir).removeRecursively();
        QDir(m_dir.filePath("config")).removeRecursively();
        QDir().mkpath(m_dataDir);
        TestSupport::copyTemplate(m_dataDir);
        m_openLibrary.requests.clear();
        m_catalogue.requests.clear();
    }

    void badCommandLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no type") << QStringList();
        QTest::newRow("two files") << QStringList{"Book", "a.txt", "b.txt"};
        QTest::newRow("unknown source") << QStringList{"Book", "--source", "web"};
        QTest::newRow("source without value") << QStringList{"Book", "--source"};
        QTest::newRow("unknown option") << QStringList{"Book", "--fast"};
    }

    // A refused command line gives exit code 2 and an error message, and it is refused before any
    // lookup.
    void badCommandLines()
    {
        QFETCH(QStringList, arguments);
        QCOMPARE(run(arguments), 2);
        QVERIFY(!m_errors.isEmpty());
        QVERIFY(m_openLibrary.requests.isEmpty());
    }

    // The hyphenated code and the plain one are the same ISBN, and both are stored as 0306406152.
    // The blank and whitespace lines are skipped. The unknown code, ending in CRLF, is reported
    // with its trailing characters gone. One failed code makes the exit code 1.
    void addsOneRecordPerCode()
    {
        const QString file = codesFile("0-306-40615-2\n\n   \n9999999999\r\n0306406152\n");
        QCOMPARE(run({"Book", file}), 1);
        QCOMPARE(m_out, QString("Added: Dune\nAdded: Dune\n"));
        QCOMPARE(m_errors, QString("9999999999: No match found.\n"));
        QCOMPARE(std::count_if(m_openLibrary.requests.begin(), m_openLibrary.requests.end(), [](const QByteArray& r) { return r.startsWith("/api/books"); }), 3); // a repeated code is looked up again
        QCOMPARE(stored("SELECT Title, Pages, ISBN, rec_dirty, length(Cover) > 0 FROM personal_book ORDER BY rec_id"),
                 QStringList({"Dune,412,0306406152,true,1", "Dune,412,0306406152,true,1"}));
        // The type's m_count grows by the records added, and the two records have distinct ids.
        QCOMPARE(stored("SELECT m_count FROM [module] WHERE m_id = 'Book'"), QStringList{"2"});
        QCOMPARE(stored("SELECT count(DISTINCT rec_id) FROM personal_book"), QStringList{"2"});
    }

    // Exit code 0 only when no code failed.
    void everyCodeAddedExitsZero()
    {
        QCOMPARE(run({"Book", codesFile("0306406152\n")}), 0);
        QCOMPARE(m_errors, QString());
    }

    void sourceFromOptionOrSettings_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("catalogue");
        QTest::newRow("default: Open Library") << QStringList() << "" << false;
        QTest::newRow("--source catalogue") << QStringList{"--source", "catalogue"} << "" << true;
        QTest::newRow("options say catalogue") << QStringList() << "catalogue" << true;
        QTest::newRow("--source beats the options") << QStringList{"--source", "openlibrary"} << "catalogue" << false;
    }

    // Any non-empty stored value saves the Catalogue setting; the text itself is not used. Going
    // to the catalogue means exactly one catalogue request and no Open Library request.
    void sourceFromOptionOrSettings()
    {
        QFETCH(QStringList, extra);
        QFETCH(QString, stored);
        QFETCH(bool, catalogue);
        if (!stored.isEmpty()) {
            TDataModOptions options;
            options.programFolder = m_dataDir;
            TDataMod program(options);
            TCatalogueSettings settings;
            settings.bookSource = TCatalogueSource::Catalogue;
            settings.Save(program.Config());
        }
        run(QStringList{"Book", codesFile("0306406152\n")} + extra);
        QCOMPARE(m_catalogue.requests.size(), catalogue ? 1 : 0);
        QCOMPARE(m_openLibrary.requests.isEmpty(), catalogue);
    }

    void failuresPerCode_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("errors");
        QTest::newRow("movie from the catalogue") << "Movie" << 0 << "";
        QTest::newRow("type without barcode field") << "Coin" << 1 << "123: No barcode field available.\n";
        QTest::newRow("unknown type") << "Boat" << 1 << "The collection type Boat does not exist.\n";
    }

    // Movie goes to the catalogue and succeeds. Coin fails per code, with the code as prefix. An
    // unknown type gets one message with no code prefix.
    void failuresPerCode()
    {
        QFETCH(QString, type);
        QFETCH(int, exitCode);
        QFETCH(QString, errors);
        QCOMPARE(run({type, codesFile("123\n")}), exitCode);
        QCOMPARE(m_errors, errors);
    }

    // While another TDataMod holds the database claim, the command exits with 2 before looking
    // anything up.
    void refusedWhileTheWindowHoldsTheDatabase()
    {
        TDataMod window(TestSupport::dataModOptions(m_dataDir));
        QVERIFY(window.ClaimDatabase());
        QCOMPARE(run({"Book", codesFile("0306406152\n")}), 2);
        QVERIFY2(m_errors.contains("Close the program first"), qPrintable(m_errors));
        QVERIFY(m_openLibrary.requests.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestScanCommand)
#include "tst_uScanCommand.moc"
