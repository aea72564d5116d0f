// The collection's side of the catalogue lookup on a real collection
// database: the criteria from a record, Fill from match (only empty columns,
// the name field, the picture, the report), the barcode lookup, and the
// catalogue settings with the search they choose.
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "fData.h"
#include "uCatalogueFill.h"
#include "uRecordModel.h"

#include <QtTest>

using TestSupport::TestHttpServer;

// Each test starts from a fresh database built in init, holding one Book record with rec_id 7, and
// from a local HTTP server whose routes and request log init empties.
class TestCatalogueFill : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Owns the database connection that m_books and stored() read through; cleanup releases
    // m_books before this, because m_books was opened on its connection.
    std::unique_ptr<TDataMod> m_data;
    std::unique_ptr<TDbRecordset> m_books;
    TestHttpServer m_server;

    // The four values are used below as module, name field, picture field and barcode field: the
    // caption lands in Title, the picture in Cover, and an empty fourth value makes ScanCode fail.
    TFillTarget bookTarget() const { return {"Book", "Title", "Cover", "ISBN"}; }

    // Reads through a separate reader rather than m_books, so it shows only what Post wrote to the
    // table; a missing row gives the text "<no row>", which fails any comparison instead of
    // looking like an empty column.
    QVariant stored(const QString& column) const
    {
        TDbReader r(m_data->Conn, "SELECT * FROM [personal_Book] WHERE rec_id = 7");
        return r.Next() ? r.Value(column) : QVariant("<no row>");
    }

    // Builds a match from "key=value|key=value"; empty pieces are skipped, and section('=', 1)
    // keeps everything after the first '=', so "a=b=c" sets a to "b=c".
    std::unique_ptr<TWebSearchMatch> match(const QString& caption, const QString& values) const
    {
        auto m = std::make_unique<TWebSearchMatch>();
        m->Caption = caption;
        for (const QString& pair : values.split('|', Qt::SkipEmptyParts))
            m->SetValue(pair.section('=', 0, 0), pair.section('=', 1));
        return m;
    }

private slots:
    void init()
    {
        QVERIFY(TestSupport::emptyFolder(m_dir.path()));
        m_data = std::make_unique<TDataMod>(TestSupport::dataModOptions(m_dir.path()));
        m_data->OpenDatabase();
        m_data->EnsureRecordTable("Book");
        m_books = std::make_unique<TDbRecordset>(m_data->Conn);
        m_books->Open("SELECT * FROM [personal_Book]");
        // Every Post of this recordset runs the store rules first, as the application's record
        // model would.
        m_books->BeforePost = TRecordModel::ApplyStoreRules;
        // Record 7 gets Title, Author, ISBN and PubYear, while Publisher, Pages, Edition and Cover
        // stay empty for the fill tests to find.
        m_books->Append();
        m_books->SetFieldValue("rec_id", 7);
        m_books->SetFieldValue("Title", "My Dune");
        m_books->SetFieldValue("Author", "Frank Herbert");
        m_books->SetFieldValue("ISBN", "0-441-01359-7");
        m_books->SetFieldValue("PubYear", 1965);
        m_books->Post();
        m_server.routes.clear();
        m_server.requests.clear();
    }

    void cleanup()
    {
        m_books.reset();
        m_data.reset();
    }

    // The criteria start with the module, then rec_asin, Title and ISBN, each followed by the
    // separator; PubYear is set but does not appear, and the blanked Author is dropped.
    void criteriaFromTheRecord()
    {
        m_books->SetFieldValue("rec_asin", "B00ASIN");
        m_books->SetFieldValue("Author", ""); // an empty text column is left out
        QCOMPARE(RecordCriteria("Book", *m_books).Text("|"), QString("Module=Book|rec_asin=B00ASIN|Title=My Dune|ISBN=0-441-01359-7|"));
    }

    void fillsOnlyEmptyColumns()
    {
        // Title, Author and PubYear already hold values, Unknown matches no column, and lowercase
        // edition is meant for the Edition column.
        auto m = match("Dune", "Title=Dune|Author=Someone Else|Publisher=Ace|PubYear=1999|Pages=412|Unknown=x|edition=2");
        m_books->Edit();
        const QString report = FillFromMatch(*m_books, bookTarget(), *m);
        // Only the three empty columns that got a value are reported, in the match's order and
        // with its spelling "edition", each line ending in CR LF; Unknown is neither stored nor
        // reported.
        QCOMPARE(report, QString("Publisher=Ace\r\nPages=412\r\nedition=2\r\n"));
        m_books->Post();
        QCOMPARE(stored("Title").toString(), QString("Dune")); // the name field takes the caption
        QCOMPARE(stored("Author").toString(), QString("Frank Herbert"));
        QCOMPARE(stored("PubYear").toInt(), 1965);
        QCOMPARE(stored("Publisher").toString(), QString("Ace"));
        QCOMPARE(stored("Pages").toInt(), 412);
        QCOMPARE(stored("Edition").toString(), QString("2"));
    }

    void pictureGoesIntoAnEmptyImageField_data()
    {
        QTest::addColumn<bool>("coverBefore");
        QTest::addColumn<QString>("report");
        // An empty cover is filled, and the report ends with "[Image]" with no line break after
        // it; a cover that is already set is kept, and no image line appears.
        QTest::newRow("empty cover") << false << "Publisher=Ace\r\n[Image]";
        QTest::newRow("cover kept") << true << "Publisher=Ace\r\n";
    }

    void pictureGoesIntoAnEmptyImageField()
    {
        QFETCH(bool, coverBefore);
        QFETCH(QString, report);
        // Built with a different argument from the match's picture, so the stored bytes in the
        // last check show which of the two pictures won.
        const QByteArray old = TestSupport::pictureBytes("JPEG", 0xff000000);
        if (coverBefore) {
            m_books->SetFieldValue("Cover", old);
            m_books->Post();
        }
        auto m = match("Dune", "Publisher=Ace");
        auto image = std::make_unique<TJpegImage>();
        image->Data = TestSupport::pictureBytes("JPEG");
        // The image carries both the raw bytes and the picture decoded from them; the check at the
        // end expects the raw bytes stored unchanged.
        image->Picture.loadFromData(image->Data);
        m->SetImage(std::move(image));
        m_books->Edit();
        QCOMPARE(FillFromMatch(*m_books, bookTarget(), *m), report);
        m_books->Post();
        QCOMPARE(stored("Cover").toByteArray(), coverBefore ? old : TestSupport::pictureBytes("JPEG"));
    }

    void nothingToFillGivesNoReport()
    {
        // An empty caption, and only columns that already hold values, so nothing is filled.
        auto m = match("", "Author=X|ISBN=1");
        m_books->Edit();
        QCOMPARE(FillFromMatch(*m_books, bookTarget(), *m), QString());
        m_books->Post();
        QVERIFY(stored("Title").isNull()); // an empty caption empties the name field
        QCOMPARE(stored("ISBN").toString(), QString("0-441-01359-7"));
    }

    void noBarcodeField()
    {
        TFillTarget coins{"Coin", "Name", "Obverse", ""};
        TOpenLibrarySearch search;
        search.BaseUrl = m_server.base();
        try {
            ScanCode(*m_books, coins, search, "123");
            QFAIL("no failure");
        } catch (const Exception& e) {
            QCOMPARE(e.message(), QString("No barcode field available."));
        }
        // The missing barcode field is found before any lookup, so the server sees no request.
        QVERIFY(m_server.requests.isEmpty());
        QCOMPARE(TFillTarget::BarcodeFieldOf(*m_books), QString("ISBN")); // Book has UPC too: ISBN wins
    }

    void scanAppendsAFilledRecord_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("added");
        QTest::addColumn<int>("records");
        // The answer is keyed by the code without its hyphen, the same key the request asks for,
        // so it counts as found.
        QTest::newRow("found") << QByteArray("{\"ISBN:9780306406157\": {\"title\": \"Found\", \"publishers\": [{\"name\": \"P\"}]}}") << true << 2;
        QTest::newRow("not found") << QByteArray("{}") << false << 1;
    }

    void scanAppendsAFilledRecord()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, added);
        QFETCH(int, records);
        // Serves the row's answer as JSON for every request to /api/books.
        m_server.routes["/api/books"] = TestHttpServer::json(answer);
        TOpenLibrarySearch search;
        search.BaseUrl = m_server.base();
        // Left unposted on record 7: ScanCode has to store it before it appends the new record,
        // and the last check reads it back from the table.
        m_books->SetFieldValue("Publisher", "pending"); // a pending edit is stored first
        QString report;
        QCOMPARE(ScanCode(*m_books, bookTarget(), search, "978-0306406157", &report), added);
        QCOMPARE(m_books->RecordCount(), records);
        // The scanned "978-0306406157" goes out with its hyphen removed, as ISBN:9780306406157.
        QCOMPARE(m_server.requests.value(0), QByteArray("/api/books?bibkeys=ISBN:9780306406157&format=json&jscmd=data"));
        if (added) {
            // The new record is left in insert mode and unposted, filled but not yet stored.
            QCOMPARE(m_books->state(), TDbRecordset::dsInsert);
            QCOMPARE(m_books->FieldText("Title"), QString("Found"));
            QCOMPARE(report, QString("Publisher=P\r\nISBN=9780306406157\r\n")); // Title took the caption first
            QCOMPARE(stored("Publisher").toString(), QString("pending"));
        }
    }

    void settingsRoundTrip()
    {
        // A config that was never saved gives Open Library as the book source.
        QCOMPARE(int(TCatalogueSettings::Load(m_data->Config()).bookSource), int(TCatalogueSource::OpenLibrary));
        TCatalogueSettings settings;
        settings.bookSource = TCatalogueSource::Catalogue;
        // The spaces around the host are there to show that the loaded host comes back trimmed.
        settings.host = " cat.test:8080 ";
        settings.Save(m_data->Config());
        m_data->Config().SetSection("Controls"); // Load reads at the root whatever is current
        const TCatalogueSettings read = TCatalogueSettings::Load(m_data->Config());
        QCOMPARE(int(read.bookSource), int(TCatalogueSource::Catalogue));
        QCOMPARE(read.host, QString("cat.test:8080"));
        QCOMPARE(read.hostCA, QString());
        // The raw key is read at the root, where Save wrote it, as the lowercase word "catalogue".
        m_data->Config().BackToRoot();
        QCOMPARE(m_data->Config().ReadString("BookSource", ""), QString("catalogue"));
    }

    void searchForTheType_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("host"); // empty: Open Library
        // Only books follow bookSource; any other module gets the catalogue search with the host
        // from the settings, unless the environment variable names another host.
        QTest::newRow("books from Open Library") << "Book" << int(TCatalogueSource::OpenLibrary) << "" << "";
        QTest::newRow("books from the catalogue") << "Book" << int(TCatalogueSource::Catalogue) << "" << "cat.test";
        QTest::newRow("movies always from the catalogue") << "Movie" << int(TCatalogueSource::OpenLibrary) << "" << "cat.test";
        QTest::newRow("environment beats the setting") << "Game" << int(TCatalogueSource::OpenLibrary) << "env.test:9" << "env.test:9";
    }

    void searchForTheType()
    {
        QFETCH(QString, module);
        QFETCH(int, source);
        QFETCH(QString, environment);
        QFETCH(QString, host);
        TCatalogueSettings settings;
        settings.bookSource = TCatalogueSource(source);
        settings.host = "cat.test";
        if (!environment.isEmpty())
            qputenv("TOVRA_CATALOGUE_HOST", environment.toUtf8());
        const std::unique_ptr<TWebSearch> search = CreateWebSearch(module, settings);
        qunsetenv("TOVRA_CATALOGUE_HOST");
        auto* amazon = qobject_cast<TAmazonSearch*>(search.get());
        QCOMPARE(amazon ? amazon->Host : QString(), host);
        // Each call gives exactly one of the two search types: the catalogue search or Open
        // Library.
        QCOMPARE(amazon == nullptr, qobject_cast<TOpenLibrarySearch*>(search.get()) != nullptr);
        if (amazon)
            QCOMPARE(amazon->HostCA, QString(TAmazonSearch::DefaultHostCA));
    }
};

QTEST_MAIN(TestCatalogueFill)
#include "tst_uCatalogueFill.moc"
