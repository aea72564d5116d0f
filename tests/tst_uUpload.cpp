// The upload against a website stand-in on 127.0.0.1 (tests/data/website_standin.py):
// the request's address, headers and body (read with Python's zipfile and with
// our own reader), the "OK" rule, failures that mark nothing, and the settings.
#include "UploadTestSupport.h"
#include "uReplicationData.h"
#include "uTools.h"
#include "uUpload.h"

#include <QJsonArray>
#include <QtTest>

using namespace TestSupport;

// Each test uses the one local website for the whole run and a collection opened in init with
// books 1 and 2 added, so the failure cases can expect both records still dirty.
class TestUpload : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void requestCarriesAddressHeadersAndArchive();
    void answer_data();
    void answer();
    void nothingChangedStillSendsTheLog();
    void noCollectionLeavesAnEmptyArchive();
    void blanksOnlyPasswordSendsTheDigestOfNothing();
    void silentWebsiteIsGivenUp();
    void settingsKeepWhatWasTyped();
    void tickedBySubstring_data();
    void tickedBySubstring();

private:
    TUploadRequest request() const;
    // Ids of records still marked dirty, in id order so they compare equal to a sorted list; an
    // accepted upload empties it, and a failed one leaves it as it was.
    QList<qint64> dirty() { return ids(*m_dm, "SELECT rec_id FROM personal_book WHERE rec_dirty = Yes ORDER BY rec_id"); }

    QTemporaryDir m_dir;
    WebsiteStandIn m_site;
    std::unique_ptr<TDataMod> m_dm;
};

void TestUpload::initTestCase()
{
    qputenv("TOVRA_KEYRING", "off");
    // If the local site cannot start, a failing check in initTestCase stops the whole run here
    // instead of every test failing on its own.
    QVERIFY(m_site.start());
}

void TestUpload::init()
{
    m_dm = openCollection(m_dir.filePath("app"));
    addBook(*m_dm, 1, "One");
    addBook(*m_dm, 2, "Two");
    // Tests such as answer change the site's reply, so each test starts again from the accepted
    // answer.
    m_site.setAnswer("OK");
}

// Dropping the data module closes the collection before the next init opens it again.
void TestUpload::cleanup() { m_dm.reset(); }

TUploadRequest TestUpload::request() const
{
    TUploadRequest r;
    // Blanks around the name and password are set on purpose: the address test expects them
    // trimmed, giving username=Ann+Lee and the digest of secret.
    r.UserName = "  Ann Lee ";
    r.Password = " secret ";
    r.ModuleIds = QStringList{"Book"};
    r.ProgramFolder = m_dm->ProgramFolder();
    r.BaseAddress = m_site.base;
    return r;
}

void TestUpload::requestCarriesAddressHeadersAndArchive()
{
    // The site counts requests across the whole run, so each test finds its own request at before
    // + 1.
    const int before = m_site.requestCount();
    QList<qint64> progress;
    TUploadRequest r = request();
    // Only upload progress (sent true) is kept; its largest value must equal the size of
    // postdata.zip, the body that went out.
    r.Progress = [&](bool sent, qint64 done, qint64) {
        if (sent)
            progress << done;
    };
    RunUpload(m_dm->Conn, r);
    QCOMPARE(m_site.requestCount(), before + 1);
    const QJsonObject got = m_site.request(before + 1);
    QCOMPARE(got["path"].toString(), QString("/Client/Sync.ashx"));
    QCOMPARE(got["rawquery"].toString(), QString("username=Ann+Lee&password=%1&version=%2&action=postdata")
                                             .arg(Md5Hex(QString("secret")), TDataMod::VersionText()));
    QCOMPARE(got["headers"].toObject()["Accept"].toString(), QString("text/html, */*"));
    QCOMPARE(got["headers"].toObject()["User-Agent"].toString(), QString("Mozilla/3.0 (compatible; Indy Library)"));
    QVERIFY(got["headers"].toObject().value("Cookie").isUndefined());
    const QJsonObject zip = got["zip"].toObject();
    QVERIFY2(zip["error"].isUndefined(), qPrintable(zip["error"].toString()));
    QVERIFY(zip["testzip"].isNull()); // every member's CRC checked out
    QCOMPARE(zip["names"].toArray().toVariantList(), (QVariantList{"personal_Book", "TClientReplicator.log"}));
    // Method 8 is deflate in the zip format, for both members.
    QCOMPARE(zip["methods"].toArray().toVariantList(), (QVariantList{8, 8}));
    for (const QJsonValue flags : zip["flags"].toArray())
        QCOMPARE(flags.toInt() & 8, 0); // sizes in the local headers, no data descriptors
    // Two dirty books give >2 records, and with no deletions the deletes line gives >0 records.
    QCOMPARE(zip["log"].toArray().toVariantList(),
             (QVariantList{"Saving personal_Book", ">2 records", "Saving personal_Book deletes", ">0 records", ""}));
    // The same body through our own reader.
    TZipReader reader(m_site.body(before + 1));
    TZipEntry entry;
    QVERIFY(reader.FindFirst("personal_Book", entry));
    QByteArray gram;
    QBuffer out(&gram);
    out.open(QIODevice::WriteOnly);
    reader.ExtractToStream(entry, &out);
    QCOMPARE(ReadAdtg(gram).Rows.size(), 2);
    // postdata.zip stays, and is what was sent.
    QFile kept(m_dm->ProgramFolder() + "postdata.zip");
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QFile sent(m_site.body(before + 1));
    QVERIFY(sent.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), sent.readAll());
    QVERIFY(!progress.isEmpty());
    QCOMPARE(*std::max_element(progress.begin(), progress.end()), kept.size());
    // An accepted upload clears the dirty mark on both books.
    QCOMPARE(dirty(), QList<qint64>{});
}

// Acceptance rests on the answer starting with OK in upper case: "OK 2 records stored" passes,
// while "ok" fails and its text becomes the error. A 500 status gives a transfer error, and a 302
// is reported by its status line rather than followed.
void TestUpload::answer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message"); // the start of the error shown
    QTest::newRow("OK") << "OK" << true << "";
    QTest::newRow("OK and more") << "OK 2 records stored" << true << "";
    QTest::newRow("ok in lower case") << "ok" << false << "ok";
    QTest::newRow("refusal text") << "Invalid password" << false << "Invalid password";
    QTest::newRow("server error status") << "status:500" << false << "Error transferring";
    QTest::newRow("redirect, not followed") << "status:302" << false << "HTTP/1.1 302";
}

void TestUpload::answer()
{
    QFETCH(QString, answer);
    QFETCH(bool, accepted);
    QFETCH(QString, message);
    m_site.setAnswer(answer);
    try {
        RunUpload(m_dm->Conn, request());
        QVERIFY(accepted);
        QCOMPARE(dirty(), QList<qint64>{});
        // On acceptance the uploaded ids 1 and 2 appear in rec_log.
        QCOMPARE(ids(*m_dm, "SELECT rec_id FROM rec_log ORDER BY rec_id"), (QList<qint64>{1, 2}));
    } catch (const Exception& e) {
        // Any refusal throws; it must leave both books dirty and rec_log empty, so a failure marks
        // nothing.
        QVERIFY2(!accepted, qPrintable(e.message()));
        QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
        QCOMPARE(dirty(), (QList<qint64>{1, 2}));
        QCOMPARE(ids(*m_dm, "SELECT rec_id FROM rec_log"), QList<qint64>{});
    }
}

void TestUpload::nothingChangedStillSendsTheLog()
{
    // The first upload clears both dirty marks, so the second has no records to send.
    RunUpload(m_dm->Conn, request());
    const int before = m_site.requestCount();
    RunUpload(m_dm->Conn, request());
    QCOMPARE(m_site.requestCount(), before + 1);
    const QJsonObject zip = m_site.request(before + 1)["zip"].toObject();
    // With nothing dirty the archive holds only the log, whose counts are both >0 records.
    QCOMPARE(zip["names"].toArray().toVariantList(), QVariantList{"TClientReplicator.log"});
    QCOMPARE(zip["log"].toArray().toVariantList(),
             (QVariantList{"Saving personal_Book", ">0 records", "Saving personal_Book deletes", ">0 records", ""}));
}

void TestUpload::noCollectionLeavesAnEmptyArchive()
{
    const int before = m_site.requestCount();
    TUploadRequest r = request();
    r.ModuleIds.clear();
    // The upload is run a second time to read the message, because the macro checks only the
    // exception type.
    QVERIFY_THROWS_EXCEPTION(Exception, RunUpload(m_dm->Conn, r));
    try {
        RunUpload(m_dm->Conn, r);
    } catch (const Exception& e) {
        QCOMPARE(e.message(), QString("Please select at least one collection or cancel the upload."));
    }
    // The archive file has size 0; QFileInfo also reports 0 for a missing file, so this holds
    // either way. No request reaches the site.
    QCOMPARE(QFileInfo(m_dm->ProgramFolder() + "postdata.zip").size(), 0);
    QCOMPARE(m_site.requestCount(), before);
}

void TestUpload::blanksOnlyPasswordSendsTheDigestOfNothing()
{
    const int before = m_site.requestCount();
    TUploadRequest r = request();
    // Blanks around a password are trimmed before hashing, so a password of only blanks leaves
    // nothing to hash; the digest appears in the query in upper-case hex.
    r.Password = "   ";
    RunUpload(m_dm->Conn, r);
    QCOMPARE(m_site.request(before + 1)["query"].toObject()["password"].toString(),
             QString("D41D8CD98F00B204E9800998ECF8427E"));
}

void TestUpload::silentWebsiteIsGivenUp()
{
    m_site.setAnswer("silent");
    TUploadRequest r = request();
    // A short timeout keeps the test quick; the site never answers, so the upload throws and both
    // books stay dirty.
    r.TimeoutMs = 300;
    QVERIFY_THROWS_EXCEPTION(Exception, RunUpload(m_dm->Conn, r));
    QCOMPARE(dirty(), (QList<qint64>{1, 2}));
}

void TestUpload::settingsKeepWhatWasTyped()
{
    TUploadSettings s;
    s.UserName = "  Ann ";
    s.Password = "  ";
    // UploadText of an empty list gives None selected, and that text is what gets stored.
    s.Upload = TUploadSettings::UploadText({});
    s.Save(m_dm->Config());
    QCOMPARE(s.Upload, QString("None selected"));
    const TUploadSettings back = TUploadSettings::Load(m_dm->Config());
    // Name and password are stored with their blanks as typed; the trimming is seen in the request
    // an upload sends.
    QCOMPARE(back.UserName, QString("  Ann "));
    QCOMPARE(back.Password, QString("  "));
    QCOMPARE(back.Upload, QString("None selected"));
    QFile file(m_dm->Config().FilePath());
    // The settings file must grant no read or write permission to group or others.
    QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
}

// Ticks is a case-sensitive substring test on the stored text: MovieBox ticks Movie, book does not
// tick Book, and None selected does not tick Book.
void TestUpload::tickedBySubstring_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("listed") << "Book;Movie" << "Movie" << true;
    QTest::newRow("inside a longer id") << "MovieBox" << "Movie" << true;
    QTest::newRow("case differs") << "book" << "Book" << false;
    QTest::newRow("none selected") << "None selected" << "Book" << false;
}

void TestUpload::tickedBySubstring()
{
    QFETCH(QString, stored);
    QFETCH(QString, id);
    QFETCH(bool, ticked);
    TUploadSettings s;
    s.Upload = stored;
    QCOMPARE(s.Ticks(id), ticked);
}

// QTEST_GUILESS_MAIN gives the tests a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestUpload)
#include "tst_uUpload.moc"
