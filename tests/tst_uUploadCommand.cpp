// The upload from the command line against the website stand-in: exit codes,
// the user name and password it takes, the collections it sends, and the
// refusal while the program's window holds the same database.
#include "UploadTestSupport.h"
#include "uTools.h"
#include "uUpload.h"
#include "uUploadCommand.h"

#include <QJsonArray>
#include <QtTest>

using namespace TestSupport;

// Each test runs RunUploadCommand in-process on a data folder rebuilt by init. Settings are saved
// there for user ann, with only the Book collection ticked.
class TestUploadCommand : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void badCommandLine_data();
    void badCommandLine();
    void uploadsTheTickedCollections();
    void userAndPasswordFromOutside();
    void refusalMarksNothing();
    void fullSendsEveryRecordAgain();
    void refusedWhileTheWindowHoldsTheDatabase();

private:
    int run(const QStringList& arguments, QString* errors = nullptr);
    TDataModOptions options() const;
    int dirtyCount();

    QTemporaryDir m_dir;
    WebsiteStandIn m_site;
    QString m_dataDir;
};

void TestUploadCommand::initTestCase()
{
    // Settings where the program keeps them: here a folder of the test's own.
    qputenv("XDG_CONFIG_HOME", m_dir.filePath("config").toLocal8Bit());
    qputenv("TOVRA_KEYRING", "off");
    QVERIFY(m_site.start());
    // The command is given no address, so this variable points it at the local site before any
    // test runs.
    qputenv("TOVRA_WEBSITE_URL", m_site.base.toLocal8Bit());
}

TDataModOptions TestUploadCommand::options() const
{
    TDataModOptions o;
    o.programFolder = m_dataDir;
    o.templatePath = templatePath();
    return o;
}

void TestUploadCommand::init()
{
    // Only userAndPasswordFromOutside sets the password variable; clearing it here keeps it from
    // reaching later tests.
    qunsetenv("TOVRA_WEBSITE_PASSWORD");
    m_dataDir = m_dir.filePath("data");
    // The folder is emptied first, so each test starts from a new collection.mdb.
    emptyFolder(m_dataDir);
    TDataMod dm(options());
    dm.OpenDatabase();
    dm.EnsureRecordTable("Book");
    dm.EnsureRecordTable("Movie");
    dm.Conn.Execute("UPDATE [module] SET m_count = 2 WHERE m_id IN ('Book', 'Movie')");
    addBook(dm, 1, "One");
    addBook(dm, 2, "Two");
    TUploadSettings s;
    s.UserName = "ann";
    // Saved settings supply the user and password when the command line gives none, and
    // Upload=Book makes Book the collection sent by default.
    s.Password = "stored";
    s.Upload = "Book";
    s.Save(dm.Config());
    m_site.setAnswer("OK");
}

int TestUploadCommand::run(const QStringList& arguments, QString* errors)
{
    QString text;
    QTextStream stream(&text);
    // Output goes into a string; the stream is flushed before copying because QTextStream buffers
    // what is written.
    const int code = RunUploadCommand(arguments, m_dataDir, stream);
    stream.flush();
    if (errors)
        *errors = text;
    return code;
}

int TestUploadCommand::dirtyCount()
{
    // A connection of its own reads the collection the command wrote; -1 means the count query
    // returned no row.
    TDbConnection conn;
    conn.SetConnectionString(TDataMod::ConnectionStringFor(m_dataDir + "/collection.mdb"));
    conn.Open();
    TDbReader r(conn, "SELECT count(*) FROM personal_book WHERE rec_dirty = Yes");
    return r.Next() ? r.Value(0).toInt() : -1;
}

void TestUploadCommand::badCommandLine_data()
{
    // Each bad command line gives exit code 2, a message starting with the given text, and no
    // request. A lone comma leaves no collection name, and a password given with --password is
    // refused.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown option") << QStringList{"--fast"} << "Unknown or incomplete argument: --fast";
    QTest::newRow("user without a name") << QStringList{"--user"} << "Unknown or incomplete argument: --user";
    QTest::newRow("empty collection list") << QStringList{"--collections", ","} << "--collections needs at least one";
    QTest::newRow("password on the command line") << QStringList{"--password", "x"} << "A password is never given";
}

void TestUploadCommand::badCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const int before = m_site.requestCount();
    QString errors;
    QCOMPARE(run(arguments, &errors), 2);
    QVERIFY2(errors.startsWith(message), qPrintable(errors));
    QCOMPARE(m_site.requestCount(), before);
}

void TestUploadCommand::uploadsTheTickedCollections()
{
    const int before = m_site.requestCount();
    QString errors;
    // With no arguments the saved user, password and ticked Book collection are used. Nothing is
    // written to the error stream, and both books end up sent and clean.
    QCOMPARE(run({}, &errors), 0);
    QCOMPARE(errors, QString());
    const QJsonObject got = m_site.request(before + 1);
    QCOMPARE(got["query"].toObject()["username"].toString(), QString("ann"));
    QCOMPARE(got["query"].toObject()["password"].toString(), Md5Hex(QString("stored")));
    QCOMPARE(got["zip"].toObject()["names"].toArray().toVariantList(), (QVariantList{"personal_Book", "TClientReplicator.log"}));
    QCOMPARE(dirtyCount(), 0);
}

void TestUploadCommand::userAndPasswordFromOutside()
{
    // The password comes from the environment and the user from --user; Movie is listed first, and
    // its table is the first one saved in the log.
    qputenv("TOVRA_WEBSITE_PASSWORD", "from-env");
    const int before = m_site.requestCount();
    QCOMPARE(run({"--user", "bob", "--collections", "Movie,Book"}), 0);
    const QJsonObject got = m_site.request(before + 1);
    QCOMPARE(got["query"].toObject()["username"].toString(), QString("bob"));
    QCOMPARE(got["query"].toObject()["password"].toString(), Md5Hex(QString("from-env")));
    QCOMPARE(got["zip"].toObject()["log"].toArray().first().toString(), QString("Saving personal_Movie"));
}

void TestUploadCommand::refusalMarksNothing()
{
    // A lower-case ok is a refusal: exit code 1, the answer text as the message, and both books
    // stay dirty.
    m_site.setAnswer("ok");
    QString errors;
    QCOMPARE(run({}, &errors), 1);
    QCOMPARE(errors.trimmed(), QString("ok"));
    QCOMPARE(dirtyCount(), 2);
}

void TestUploadCommand::fullSendsEveryRecordAgain()
{
    // The first run clears the dirty marks; --full still sends both books, shown by >2 records on
    // the line after Saving personal_Book.
    QCOMPARE(run({}), 0);
    const int before = m_site.requestCount();
    QCOMPARE(run({"--full"}), 0);
    QCOMPARE(m_site.request(before + 1)["zip"].toObject()["log"].toArray()[1].toString(), QString(">2 records"));
}

void TestUploadCommand::refusedWhileTheWindowHoldsTheDatabase()
{
    // A second data module claims the database as the program's window would and holds it until
    // the test ends; the command refuses with exit 2 and sends nothing.
    TDataMod window(options());
    QVERIFY(window.ClaimDatabase());
    const int before = m_site.requestCount();
    QString errors;
    QCOMPARE(run({}, &errors), 2);
    QVERIFY2(errors.contains("Close the program first"), qPrintable(errors));
    QCOMPARE(m_site.requestCount(), before);
}

QTEST_GUILESS_MAIN(TestUploadCommand)
#include "tst_uUploadCommand.moc"
