// Export from the command line: the file written from the stored grid layout,
// the format by extension or --format, exit codes and messages, the earlier
// file kept on failure, the refusal while the window holds the database, and
// "-" for standard output through the program itself.
#include "TestSupport.h"
#include "fData.h"
#include "uExportCommand.h"

#include <QProcess>
#include <QtTest>

namespace {

// Returns the marker text "<missing>" when the file cannot be opened, so a comparison against
// expected content fails and shows that marker rather than passing on an empty array.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Expected text export of the layout set up in init: a header row with the shown fields in grid
// order, then the records sorted by Title descending (Zen before Dune, the reverse of their
// insertion order), tab-separated with CRLF line ends.
const QByteArray BookText = "Title\tAuthor\r\nZen\tPirsig\r\nDune\tHerbert\r\n";

} // namespace

class TestExportCommand : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set anew by init for every test and passed to RunExportCommand as the data folder.
    QString m_dataDir;

    // Runs the export in-process and collects both streams. Anything on the output stream turns
    // the result into -100, which matches none of the codes the tests expect (0, 1 or 2), so a
    // stray print fails the test.
    int run(const QStringList& arguments, QString* errors)
    {
        errors->clear();
        QString printed;
        QTextStream out(&printed);
        QTextStream stream(errors);
        const int code = RunExportCommand(arguments, m_dataDir, out, stream);
        // QTextStream buffers its writes, so both streams are flushed before the strings are
        // inspected.
        out.flush();
        stream.flush();
        if (!printed.isEmpty())
            return -100; // the job prints nothing but errors
        return code;
    }

    // Paths under the out folder, which init empties before every test.
    QString target(const QString& name) const { return m_dir.filePath("out/" + name); }

private slots:
    // Points the XDG config location into the temporary folder, so settings read or written
    // through it during the tests stay out of the user's own configuration.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_dir.filePath("config").toLocal8Bit()); }

    // Books with the stored layout: Title and Author shown, in that order,
    // sorted by Title descending; every other field hidden.
    void init()
    {
        // Every test starts from a fresh copy of the template database and an empty out folder.
        m_dataDir = m_dir.filePath("data");
        QVERIFY(TestSupport::emptyFolder(m_dataDir));
        QVERIFY(TestSupport::emptyFolder(m_dir.filePath("out")));
        QVERIFY(QFile::copy(TestSupport::templatePath(), m_dataDir + "/empty.mdb"));
        TDataMod dm(TestSupport::dataModOptions(m_dataDir));
        dm.OpenDatabase();
        dm.EnsureRecordTable("Book");
        // The blanket update must run first: it hides every Book field and clears its sort, and
        // the next two statements then show only Title (position 0, sort -1) and Author (position
        // 1).
        dm.Conn.Execute("UPDATE [schema] SET s_grid_visible = No, s_grid_sort = NULL WHERE s_module = 'Book'");
        dm.Conn.Execute("UPDATE [schema] SET s_grid_visible = Yes, s_grid_pos = 0, s_grid_sort = -1 WHERE s_module = 'Book' AND s_field = 'Title'");
        dm.Conn.Execute("UPDATE [schema] SET s_grid_visible = Yes, s_grid_pos = 1 WHERE s_module = 'Book' AND s_field = 'Author'");
        // Dune goes in with the lower rec_id, so an export that showed insertion order would put
        // Dune before Zen and fail the comparison.
        dm.Conn.Execute("INSERT INTO personal_book (rec_id, Title, Author) VALUES (1, 'Dune', 'Herbert')");
        dm.Conn.Execute("INSERT INTO personal_book (rec_id, Title, Author) VALUES (2, 'Zen', 'Pirsig')");
    }

    void writesTheStoredLayout_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("txt by extension") << QStringList{"Book", "books.txt"} << "books.txt" << BookText;
        QTest::newRow("type in lower case") << QStringList{"book", "books.txt"} << "books.txt" << BookText;
        QTest::newRow("xml by extension") << QStringList{"Book", "books.xml"} << "books.xml"
                                          << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?><Collection Title=\"Books\" Type=\"Book\" ");
        // The --format option decides the format when the extension names neither txt nor xml.
        QTest::newRow("--format for another extension") << QStringList{"Book", "books.dat", "--format", "txt"} << "books.dat" << BookText;
        QTest::newRow("--format before the type") << QStringList{"--format", "xml", "Book", "books.dat"} << "books.dat"
                                                  << QByteArray("<?xml version=\"1.0\"");
    }

    void writesTheStoredLayout()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        QFETCH(QByteArray, start);
        // Relative file names in the arguments are then written into the out folder, where
        // target() looks for them.
        QDir::setCurrent(m_dir.filePath("out"));
        QString errors;
        QCOMPARE(run(arguments, &errors), 0);
        QCOMPARE(errors, QString());
        QVERIFY2(readFile(target(file)).startsWith(start), readFile(target(file)).constData());
        // Rows that produce XML also check the record elements and the closing tags;
        // contains("xml") catches the --format xml row, whose file ends in .dat.
        if (file.endsWith(".xml") || arguments.contains("xml"))
            QVERIFY(readFile(target(file)).endsWith("<Record Title=\"Zen\" Author=\"Pirsig\" />\r\n"
                                                    "<Record Title=\"Dune\" Author=\"Herbert\" />\r\n</Records></Collection>"));
    }

    void badCommandLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing") << QStringList{} << "--export needs a collection type and a file.";
        QTest::newRow("no file") << QStringList{"Book"} << "--export needs a collection type and a file.";
        QTest::newRow("unknown format") << QStringList{"Book", "b.txt", "--format", "csv"} << "Unknown export format 'csv': use txt or xml.";
        QTest::newRow("format without value") << QStringList{"Book", "b.txt", "--format"} << "--format needs txt or xml.";
        QTest::newRow("extension neither") << QStringList{"Book", "b.csv"} << "Cannot tell the format of b.csv: name it .txt or .xml, or give --format txt|xml.";
        QTest::newRow("stdout without format") << QStringList{"Book", "-"} << "Cannot tell the format of -: name it .txt or .xml, or give --format txt|xml.";
        QTest::newRow("unknown option") << QStringList{"Book", "b.txt", "--zip"} << "Unknown option --zip.";
    }

    void badCommandLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QString errors;
        // Exit code 2 marks a bad command line; the message is followed by the usage line.
        QCOMPARE(run(arguments, &errors), 2);
        QCOMPARE(errors, message + "\nUsage: tovra [--data-dir DIR] --export TYPE FILE [--format txt|xml]\n");
        // Nothing may be written. The current folder is still out from the earlier test, so a
        // relative name such as b.txt would have appeared there.
        QCOMPARE(QDir(m_dir.filePath("out")).entryList(QDir::Files), QStringList());
    }

    void failureKeepsEarlierFile_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown type") << "Spaceship" << "The collection type Spaceship does not exist.\n";
        // With no visible column in Game, the generated query has an empty column list, and the
        // database reports the syntax error near FROM.
        QTest::newRow("no column shown") << "Game" << "near \"FROM\": syntax error";
    }

    void failureKeepsEarlierFile()
    {
        QFETCH(QString, type);
        QFETCH(QString, message);
        {
            // The braces end the lifetime of dm before the export opens the same database.
            TDataMod dm(TestSupport::dataModOptions(m_dataDir));
            dm.OpenDatabase();
            dm.Conn.Execute("UPDATE [schema] SET s_grid_visible = No WHERE s_module = 'Game'");
        }
        QFile earlier(target("books.txt"));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
        earlier.close();
        QString errors;
        // Exit code 1 marks a failure while exporting, as opposed to 2 for a bad command line.
        QCOMPARE(run({type, target("books.txt")}, &errors), 1);
        QVERIFY2(errors.contains(message), qPrintable(errors));
        QCOMPARE(readFile(target("books.txt")), QByteArray("earlier"));
        // Besides keeping its old content, the folder must hold no leftover temporary or partial
        // file next to books.txt.
        QCOMPARE(QDir(m_dir.filePath("out")).entryList(QDir::Files), QStringList({"books.txt"}));
    }

    void refusedWhileTheWindowHoldsTheDatabase()
    {
        // While another data module holds the claim, the export answers 2 with a message beginning
        // "The database " and writes no file.
        TDataMod window(TestSupport::dataModOptions(m_dataDir));
        QVERIFY(window.ClaimDatabase());
        QString errors;
        QCOMPARE(run({"Book", target("books.txt")}, &errors), 2);
        QVERIFY2(errors.startsWith("The database "), qPrintable(errors));
        QVERIFY(!QFileInfo::exists(target("books.txt")));
    }

    // Through the program: the job is reached from the command line and "-"
    // writes the file to standard output, nothing else.
    void standardOutputThroughTheProgram()
    {
        // Runs the built program as a separate process; the test is skipped when that executable
        // is not present.
        const QString program = TestSupport::buildPath("tovra");
        if (!QFileInfo(program).isExecutable())
            QSKIP("the program is not built");
        QProcess p;
        p.start(program, {"--data-dir", m_dataDir, "--export", "Book", "-", "--format", "txt"});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.readAllStandardError(), QByteArray());
        QCOMPARE(p.exitCode(), 0);
        // Standard output must equal the text export exactly, with no extra lines.
        QCOMPARE(p.readAllStandardOutput(), BookText);
    }
};

// The export needs no widgets, so a GUI-less test application is enough.
QTEST_GUILESS_MAIN(TestExportCommand)
#include "tst_uExportCommand.moc"
