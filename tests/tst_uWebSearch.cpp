// The product web search against a local HTTP server: the composed request
// addresses, the values read per product type, the pictures by content type,
// every failure message (the Canadian retry included), bounded waits, and
// Open Library's JSON answers.
#include "TestHttpServer.h"
#include "uError.h"
#include "uWebSearch.h"

#include <QtTest>

using TestSupport::TestHttpServer;
using Reply = TestHttpServer::Reply;
// Lets Reply serve as a QTest data column, which answerFailures_data and the retry and network
// tests need.
Q_DECLARE_METATYPE(Reply)

namespace {

// Every catalogue address composed by TAmazonSearch starts with the host and this fixed query; the
// tests compare only what follows it.
const QString Prefix = QStringLiteral(
    "/onca/xml?Service=AWSECommerceService&AWSAccessKeyId=QX1JIP8UFO6JHCUQ4ZZI&AssociateTag=tovracm-20&Version=2007-07-16&ResponseGroup=Medium");

// Wraps items in the shape the reader accepts: an Items element that also holds Request/IsValid.
// The "no Items" and "Items without Request" rows show that a missing piece fails with Invalid
// REST response.
QByteArray answer(const QByteArray& items)
{
    return "<?xml version=\"1.0\"?><ItemLookupResponse><OperationRequest/><Items><Request><IsValid>True</IsValid></Request>" + items +
           "</Items></ItemLookupResponse>";
}

// Puts a message where the search reads errors, under Items/Request/Errors/Error/Message; the
// search throws that text, with a prefix in the unknown-id cases.
QByteArray errorAnswer(const QByteArray& message)
{
    return "<?xml version=\"1.0\"?><ItemLookupResponse><Items><Request><Errors><Error><Code>AWS.InvalidParameterValue</Code><Message>" +
           message + "</Message></Error></Errors></Request></Items></ItemLookupResponse>";
}

// Builds criteria from name=value pieces separated by '|'. Each piece is split at its first '=',
// so a value may itself hold '='. Module=Book|ISBN=1 gives two pairs; empty pieces are skipped.
TNameValues criteriaOf(const QString& lines)
{
    TNameValues criteria;
    for (const QString& line : lines.split('|', Qt::SkipEmptyParts))
        criteria.SetValue(line.section('=', 0, 0), line.section('=', 1));
    return criteria;
}

// Runs a step and returns the text of the Exception it throws, or <no failure>; other exception
// types are not caught here.
QString failureOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

} // namespace

// m_us serves the main host, and m_ca serves the host used for the single retry on an unknown item
// id.
class TestWebSearch : public QObject {
    Q_OBJECT

    TestHttpServer m_us;
    TestHttpServer m_ca;

    // A search pointed at both local servers, with a 2 s limit so a missing route cannot hang a
    // test.
    std::unique_ptr<TAmazonSearch> amazon()
    {
        auto search = std::make_unique<TAmazonSearch>();
        search->Host = m_us.hostPort();
        search->HostCA = m_ca.hostPort();
        search->TimeoutMs = 2000;
        return search;
    }

private slots:
    void init()
    {
        // The servers live for the whole run, and tests count their requests, so routes, recorded
        // requests and the handler are cleared on both.
        for (TestHttpServer* s : {&m_us, &m_ca}) {
            s->routes.clear();
            s->requests.clear();
            s->handler = nullptr;
        }
    }

    // Names match without regard to case. Text writes each pair followed by the separator, the
    // last one included, and setting an empty value removes an existing pair, as author shows.
    void nameValues()
    {
        TNameValues values;
        values.SetValue("Title", "Dune");
        values.SetValue("Author", "Herbert");
        values.SetValue("TITLE", "Dune Messiah"); // replaced in place, name kept
        values.SetValue("Pages", "");             // never added
        QCOMPARE(values.Text("|"), QString("Title=Dune Messiah|Author=Herbert|"));
        values.SetValue("author", "");
        QCOMPARE(values.Text("|"), QString("Title=Dune Messiah|"));
        QCOMPARE(values.Value("title"), QString("Dune Messiah"));
    }

    // An ISBN loses its hyphens and blanks. Ten or 13 characters make an ISBN lookup, 12 a UPC
    // lookup, and any other length a title search that for books carries Author, even empty.
    // Titles use + for blanks and one byte per character, so é becomes %E9. Movie UPCs are sent as
    // typed, blanks included, and movie title searches carry no Author.
    void composedAddress_data()
    {
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QString>("isbnAfter");
        QTest::newRow("ISBN-10 with hyphens") << "Module=Book|ISBN=0-306-40615-2"
                                              << "&SearchIndex=Books&Operation=ItemLookup&IdType=ISBN&ItemId=0306406152" << "0306406152";
        QTest::newRow("ISBN-13 with blanks") << "Module=Book|ISBN=978 0 306 40615 7|Title=Ignored"
                                             << "&SearchIndex=Books&Operation=ItemLookup&IdType=ISBN&ItemId=9780306406157" << "9780306406157";
        QTest::newRow("12 characters are a UPC") << "Module=Book|ISBN=123456789012"
                                                 << "&SearchIndex=Books&Operation=ItemLookup&IdType=UPC&ItemId=123456789012" << "123456789012";
        QTest::newRow("11 characters search the title, empty author kept")
            << "Module=Book|ISBN=12345678901|Title=Dune" << "&SearchIndex=Books&Operation=ItemSearch&Title=Dune&Author=" << "12345678901";
        QTest::newRow("only hyphens: title search") << "Module=Book|ISBN=- -|Title=Les Misérables|Author=Victor Hugo"
                                                    << "&SearchIndex=Books&Operation=ItemSearch&Title=Les+Mis%E9rables&Author=Victor+Hugo" << "";
        QTest::newRow("movie UPC with blanks unchanged") << "Module=Movie|UPC=0 12345 67890 5|Title=Alien"
                                                         << "&SearchIndex=DVD&Operation=ItemLookup&IdType=UPC&ItemId=0 12345 67890 5" << "";
        QTest::newRow("movie title, no author") << "Module=Movie|Title=Alien & Co|Author=Scott"
                                                << "&SearchIndex=DVD&Operation=ItemSearch&Title=Alien+%26+Co" << "";
        QTest::newRow("game UPC") << "Module=Game|UPC=045496901035" << "&SearchIndex=VideoGames&Operation=ItemLookup&IdType=UPC&ItemId=045496901035" << "";
        QTest::newRow("game title") << "Module=Game|Title=Zelda" << "&SearchIndex=VideoGames&Operation=ItemSearch&Title=Zelda" << "";
    }

    void composedAddress()
    {
        QFETCH(QString, criteria);
        QFETCH(QString, tail);
        QFETCH(QString, isbnAfter);
        TAmazonSearch search;
        search.Host = "catalogue.example";
        TNameValues list = criteriaOf(criteria);
        // ComposeRequest also writes the cleaned ISBN back into the list.
        QCOMPARE(search.ComposeRequest(list), "http://catalogue.example" + Prefix + tail);
        if (list.Value("Module") == "Book") {
            QCOMPARE(list.Value("ISBN"), isbnAfter);
            // count('|') is one less than the number of pairs given. An ISBN that cleans to
            // nothing is removed: the only-hyphens row gives 4 pairs and expects 3, while the
            // other book rows keep their count.
            QCOMPARE(list.Pairs().size(), isbnAfter.isEmpty() ? criteria.count('|') : criteria.count('|') + 1);
        }
    }

    // Module is compared with case, so book is refused; without Module the name after the colon is
    // empty. A book with an 11-character ISBN and no title, or with only an author, has nothing to
    // search.
    void composeFailures_data()
    {
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<QString>("message");
        QTest::newRow("lower-case type") << "Module=book|ISBN=0306406152" << "Unsupported product type: book";
        QTest::newRow("no type") << "Title=Dune" << "Unsupported product type: ";
        QTest::newRow("book, 11 characters, no title") << "Module=Book|ISBN=12345678901"
                                                       << "ISBN or Title field must be filled in to search for an item.";
        QTest::newRow("book with author only") << "Module=Book|Author=Herbert" << "ISBN or Title field must be filled in to search for an item.";
        QTest::newRow("movie without UPC and title") << "Module=Movie|ISBN=0306406152" << "UPC or Title field must be filled in to search for an item.";
        QTest::newRow("game without UPC and title") << "Module=Game" << "UPC or Title field must be filled in to search for an item.";
    }

    void composeFailures()
    {
        QFETCH(QString, criteria);
        QFETCH(QString, message);
        auto search = amazon();
        TNameValues list = criteriaOf(criteria);
        QCOMPARE(failureOf([&] { search->Search(list); }), message);
        QVERIFY(m_us.requests.isEmpty()); // refused before anything is sent
    }

    // Values come out in a fixed order per module, not in XML order, with rec_asin from ASIN last.
    // In the book row Author joins A, B and C but not D, which comes after Binding; ISBN is taken
    // from EAN, PubYear from the year of the date, and &amp; is decoded. An empty date or a title
    // holding a child element adds nothing. Movies keep only the first Director and join Actor
    // into Cast.
    void readItems_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("caption");
        QTest::newRow("book") << "Book"
                              << QByteArray("<Author>A</Author><Author>B</Author><Author>C</Author><Binding>Paperback</Binding>"
                                            "<Author>D</Author><EAN>9780306406157</EAN><Edition>2</Edition><NumberOfPages>412</NumberOfPages>"
                                            "<PublicationDate>1999-03-01</PublicationDate><Publisher>Ace &amp; Co</Publisher>"
                                            "<Title>Dune</Title><UPC>123456789012</UPC>")
                              << "Title=Dune|Edition=2|PubYear=1999|Author=A; B; C|Publisher=Ace & Co|ISBN=9780306406157|UPC=123456789012|"
                                 "Pages=412|Format=Paperback|rec_asin=B000TEST01|"
                              << "Dune";
        QTest::newRow("book, empty date and nested title") << "Book"
                                                           << QByteArray("<PublicationDate></PublicationDate><Title>X<b>y</b></Title>"
                                                                         "<Publisher>P</Publisher>")
                                                           << "Publisher=P|rec_asin=B000TEST01|" << "";
        QTest::newRow("movie") << "Movie"
                               << QByteArray("<Actor>Sigourney Weaver</Actor><Actor>Tom Skerritt</Actor><AspectRatio>2.35:1</AspectRatio>"
                                             "<Binding>DVD</Binding><Director>Ridley Scott</Director><Director>Nobody</Director>"
                                             "<OriginalReleaseDate>1979-05-25</OriginalReleaseDate><Studio>Fox</Studio><Title>Alien</Title>"
                                             "<UPC>024543617907</UPC>")
                               << "Title=Alien|Studio=Fox|Director=Ridley Scott|Year=1979|Format=DVD|Cast=Sigourney Weaver; Tom Skerritt|"
                                  "AspectRatio=2.35:1|UPC=024543617907|rec_asin=B000TEST01|"
                               << "Alien";
        QTest::newRow("game") << "Game"
                              << QByteArray("<ESRBAgeRating>Everyone</ESRBAgeRating><Genre>Adventure</Genre><Platform>Wii</Platform>"
                                            "<Publisher>Nintendo</Publisher><ReleaseDate>2006-11-19</ReleaseDate><Studio>EAD</Studio>"
                                            "<Title>Zelda</Title><UPC>045496901035</UPC>")
                              << "Title=Zelda|Publisher=Nintendo|Studio=EAD|Platform=Wii|Year=2006|Genre=Adventure|ESRB=Everyone|"
                                 "UPC=045496901035|rec_asin=B000TEST01|"
                              << "Zelda Wii";
        // A game's caption adds the platform and is trimmed, while Title keeps its leading blank.
        QTest::newRow("game without platform") << "Game" << QByteArray("<Title> Zelda</Title>")
                                               << "Title= Zelda|rec_asin=B000TEST01|" << "Zelda";
    }

    void readItems()
    {
        QFETCH(QString, module);
        QFETCH(QByteArray, attributes);
        QFETCH(QString, values);
        QFETCH(QString, caption);
        // Any request to /onca/xml gets this one-item answer, so the criteria need only a module
        // and a title to pass composing.
        m_us.routes["/onca/xml"] = TestHttpServer::xml(
            answer("<TotalResults>1</TotalResults><Item><ASIN>B000TEST01</ASIN><DetailPageURL>http://shop.example/dp/B000TEST01</DetailPageURL>"
                   "<ItemAttributes>" + attributes + "</ItemAttributes></Item>"));
        auto search = amazon();
        TNameValues criteria = criteriaOf("Module=" + module + "|Title=x");
        search->Search(criteria);
        QCOMPARE(int(search->Matches().size()), 1);
        const TWebSearchMatch& match = *search->Matches().front();
        QCOMPARE(match.Values().Text("|"), values);
        QCOMPARE(match.Caption, caption);
        QCOMPARE(match.DetailUrl, QString("http://shop.example/dp/B000TEST01"));
        // The item has no MediumImage, so no picture is fetched.
        QVERIFY(!match.Image());
    }

    // An item with no ItemAttributes still yields a match. Only the review whose Source is Product
    // Description fills Description, with its escaped tags decoded to text, and the NotAnItem
    // element is skipped. The picture is fetched from the MediumImage URL.
    void itemWithoutAttributes()
    {
        const QByteArray jpeg = TestSupport::pictureBytes("JPEG");
        m_us.routes["/onca/xml"] = TestHttpServer::xml(answer(
            "<Item><ASIN>B0NOATTRS</ASIN><DetailPageURL>http://shop.example/x</DetailPageURL>"
            "<EditorialReviews><EditorialReview><Source>Amazon.com Review</Source><Content>Not this</Content></EditorialReview>"
            "<EditorialReview><Source>Product Description</Source><Content>&lt;b&gt;Bold&lt;/b&gt; text</Content></EditorialReview>"
            "<EditorialReview><Source>Description</Source><Content>Too late</Content></EditorialReview></EditorialReviews>"
            "<MediumImage><URL>" + m_us.base().toUtf8() + "/img/cover.jpg</URL><Height>160</Height></MediumImage></Item>"
            "<NotAnItem><ASIN>skipped</ASIN></NotAnItem>"));
        m_us.routes["/img/cover.jpg"] = {200, "image/jpeg", jpeg, Reply::Answer};
        auto search = amazon();
        TNameValues criteria = criteriaOf("Module=Movie|UPC=1");
        search->Search(criteria);
        QCOMPARE(int(search->Matches().size()), 1);
        const TWebSearchMatch& match = *search->Matches().front();
        QCOMPARE(match.Caption, QString());
        QCOMPARE(match.Values().Text("|"), QString("Description=<b>Bold</b> text|rec_asin=B0NOATTRS|"));
        QCOMPARE(match.DetailUrl, QString("http://shop.example/x"));
        QVERIFY(match.Image());
        QCOMPARE(match.Image()->Data, jpeg); // the bytes as downloaded
        // The decoded picture is expected to be 8 by 6 pixels.
        QCOMPARE(match.Image()->Picture.size(), QSize(8, 6));
    }

    // Only the exact content type image/jpeg yields a picture; PNG, image/jpg and a type with
    // parameters give none and no error. Bytes served as image/jpeg that do not decode throw.
    void pictureByContentType_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("failure");
        const QByteArray jpeg = TestSupport::pictureBytes("JPEG");
        QTest::newRow("image/jpeg") << QByteArray("image/jpeg") << jpeg << true << "";
        QTest::newRow("image/png") << QByteArray("image/png") << TestSupport::pictureBytes("PNG") << false << "";
        QTest::newRow("jpeg bytes sent as image/jpg") << QByteArray("image/jpg") << jpeg << false << "";
        QTest::newRow("jpeg with parameters") << QByteArray("image/jpeg; q=1") << jpeg << false << "";
        QTest::newRow("broken JPEG") << QByteArray("image/jpeg") << QByteArray("not a picture") << false
                                     << "is not a JPEG image that can be read.";
    }

    void pictureByContentType()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, kept);
        QFETCH(QString, failure);
        m_us.routes["/img"] = {200, contentType, body, Reply::Answer};
        auto search = amazon();
        if (failure.isEmpty()) {
            const std::unique_ptr<TJpegImage> image = search->HttpGetImage(m_us.base() + "/img");
            QCOMPARE(bool(image), kept);
        } else {
            QVERIFY2(failureOf([&] { search->HttpGetImage(m_us.base() + "/img"); }).endsWith(failure), qPrintable(failure));
        }
    }

    // The second item's picture has no route, so fetching it fails. The search throws a message
    // naming that URL, keeps the first match and adds nothing for the third item.
    void failingImageStopsTheSearch()
    {
        m_us.routes["/onca/xml"] = TestHttpServer::xml(answer(
            "<Item><ASIN>1</ASIN></Item><Item><ASIN>2</ASIN><MediumImage><URL>" + m_us.base().toUtf8() + "/missing.jpg</URL></MediumImage></Item>"
            "<Item><ASIN>3</ASIN></Item>"));
        auto search = amazon();
        TNameValues criteria = criteriaOf("Module=Game|UPC=1");
        QVERIFY(failureOf([&] { search->Search(criteria); }).contains("missing.jpg"));
        QCOMPARE(int(search->Matches().size()), 1); // the match before the failure stays
    }

    // Answers without the expected elements fail with Invalid REST response; an empty or broken
    // body fails with the XML parser's own message.
    void answerFailures_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("error answer") << TestHttpServer::xml(errorAnswer("Your request is missing a required parameter."))
                                      << "Your request is missing a required parameter.";
        QTest::newRow("no Items") << TestHttpServer::xml("<ItemLookupResponse><OperationRequest/></ItemLookupResponse>")
                                  << "Invalid REST response.";
        QTest::newRow("Items without Request") << TestHttpServer::xml("<R><Items><Item><ASIN>1</ASIN></Item></Items></R>")
                                               << "Invalid REST response.";
        QTest::newRow("empty body") << TestHttpServer::xml("") << "Premature end of document.";
        QTest::newRow("not XML") << TestHttpServer::xml("<html><body>Service retired</html>") << "Opening and ending tag mismatch.";
    }

    void answerFailures()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, message);
        m_us.routes["/onca/xml"] = reply;
        auto search = amazon();
        TNameValues criteria = criteriaOf("Module=Movie|Title=Alien");
        QCOMPARE(failureOf([&] { search->Search(criteria); }), message);
        // None of these is an unknown item id, so the other host is not asked.
        QCOMPARE(m_ca.requests.size(), 0);
    }

    // The main host reports the item id as unknown, which sends the same request once to the other
    // host. A hit there gives one match and no failure; the same error there gains the prefix
    // "Barcode not found. "; any other error is passed on unchanged.
    void unknownItemIdRetriedOnceInCanada_data()
    {
        QTest::addColumn<Reply>("canadianReply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("matches");
        QTest::newRow("found in Canada") << TestHttpServer::xml(answer("<Item><ASIN>CA1</ASIN></Item>")) << "" << 1;
        QTest::newRow("unknown in Canada too")
            << TestHttpServer::xml(errorAnswer("9999 is not a valid value for ItemId. Please change this value and retry your request."))
            << "Barcode not found. 9999 is not a valid value for ItemId. Please change this value and retry your request." << 0;
        QTest::newRow("other error in Canada") << TestHttpServer::xml(errorAnswer("Request throttled.")) << "Request throttled." << 0;
    }

    void unknownItemIdRetriedOnceInCanada()
    {
        QFETCH(Reply, canadianReply);
        QFETCH(QString, message);
        QFETCH(int, matches);
        m_us.routes["/onca/xml"] = TestHttpServer::xml(errorAnswer("1234 is not a valid value for ItemId."));
        m_ca.routes["/onca/xml"] = canadianReply;
        auto search = amazon();
        TNameValues criteria = criteriaOf("Module=Game|UPC=1234");
        const QString failure = failureOf([&] { search->Search(criteria); });
        QCOMPARE(failure, message.isEmpty() ? QString("<no failure>") : message);
        QCOMPARE(int(search->Matches().size()), matches);
        QCOMPARE(m_us.requests.size(), 1);
        QCOMPARE(m_ca.requests, m_us.requests); // the same request, on the other host
    }

    // The retry is tied to the configured Host: this request names localhost instead, so there is
    // no retry and the unknown-id error only gains the prefix.
    void unknownItemIdWithoutUsHostIsNotFound()
    {
        m_us.routes["/onca/xml"] = TestHttpServer::xml(errorAnswer("1234 is not a valid value for ItemId."));
        auto search = amazon();
        QCOMPARE(failureOf([&] { search->SendRequest("http://" + m_us.hostPort().replace("127.0.0.1", "localhost") + Prefix); }),
                 QString("Barcode not found. 1234 is not a valid value for ItemId."));
        QCOMPARE(m_ca.requests.size(), 0);
    }

    void sameHostsRetryOnlyOnce()
    {
        // A Canadian host that names the US host again must not loop.
        m_us.routes["/onca/xml"] = TestHttpServer::xml(errorAnswer("1 is not a valid value for ItemId."));
        auto search = amazon();
        search->HostCA = search->Host;
        TNameValues criteria = criteriaOf("Module=Movie|UPC=1");
        QCOMPARE(failureOf([&] { search->Search(criteria); }), QString("Barcode not found. 1 is not a valid value for ItemId."));
        // Both attempts land on the one server: the first request and a single retry, with no
        // third.
        QCOMPARE(m_us.requests.size(), 2);
    }

    // A 500 status, a dropped connection and a silent server each end the search with an error;
    // with TimeoutMs 300 the silent case reports 1 seconds.
    void networkFailures_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("HTTP 500") << Reply{500, "text/plain", "oops", Reply::Answer} << "server replied: Failed";
        QTest::newRow("dropped connection") << Reply{200, "", "", Reply::Drop} << "closed";
        QTest::newRow("silent server") << Reply{200, "", "", Reply::Silent} << "did not answer within 1 seconds.";
    }

    void networkFailures()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, message);
        m_us.routes["/onca/xml"] = reply;
        auto search = amazon();
        search->TimeoutMs = 300;
        TNameValues criteria = criteriaOf("Module=Movie|Title=Alien");
        QElapsedTimer clock;
        clock.start();
        const QString failure = failureOf([&] { search->Search(criteria); });
        QVERIFY2(failure.contains(message, Qt::CaseInsensitive), qPrintable(failure));
        // The 10 s bound checks that the wait is held to TimeoutMs rather than left open.
        QVERIFY(clock.elapsed() < 10000);
    }

    void closedPortFails()
    {
        auto search = amazon();
        {
            // The server closes when this block ends, so Host names a port nothing listens on and
            // the connection is refused.
            TestHttpServer gone;
            search->Host = gone.hostPort();
        }
        TNameValues criteria = criteriaOf("Module=Movie|Title=Alien");
        QVERIFY(failureOf([&] { search->Search(criteria); }).contains("refused", Qt::CaseInsensitive));
    }

    // OnMatch fires once per match after the match is appended, so it is always the last entry of
    // Matches. A second Search starts from an empty list: two matches remain, though the handler
    // fired four times.
    void secondSearchDiscardsFirstMatches()
    {
        int fired = 0;
        m_us.routes["/onca/xml"] = TestHttpServer::xml(answer("<Item><ASIN>1</ASIN></Item><Item><ASIN>2</ASIN></Item>"));
        auto search = amazon();
        search->OnMatch = [&](TWebSearchMatch& m) {
            ++fired;
            QCOMPARE(&m, search->Matches().back().get());
        };
        TNameValues criteria = criteriaOf("Module=Movie|Title=A");
        search->Search(criteria);
        search->Search(criteria);
        QCOMPARE(int(search->Matches().size()), 2);
        QCOMPARE(fired, 4);
    }

    void environmentOverridesHosts()
    {
        // Both hosts are read from the environment when the object is made. Unsetting the
        // variables right afterwards shows that the values are kept, and an object made later
        // falls back to DefaultHost.
        qputenv("TOVRA_CATALOGUE_HOST", "us.test:81");
        qputenv("TOVRA_CATALOGUE_HOST_CA", "ca.test:82");
        TAmazonSearch search;
        qunsetenv("TOVRA_CATALOGUE_HOST");
        qunsetenv("TOVRA_CATALOGUE_HOST_CA");
        QCOMPARE(search.Host, QString("us.test:81"));
        QCOMPARE(search.HostCA, QString("ca.test:82"));
        QCOMPARE(TAmazonSearch().Host, QString(TAmazonSearch::DefaultHost));
    }

    // --- Open Library ---

    void openLibraryAddresses_data()
    {
        // A cleaned 10-character ISBN is looked up by bibkey; otherwise the search is by title,
        // with author only when one is given. Blanks become %20, and é is sent as its UTF-8 bytes
        // %C3%A9.
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<QString>("tail");
        QTest::newRow("ISBN-10") << "Module=Book|ISBN=0-306-40615-2|Title=T" << "/api/books?bibkeys=ISBN:0306406152&format=json&jscmd=data";
        QTest::newRow("title and author") << "Module=Book|Title=Les Misérables|Author=Hugo"
                                          << "/search.json?title=Les%20Mis%C3%A9rables&author=Hugo&limit=10&fields=key,title,author_name,"
                                             "publisher,first_publish_year,number_of_pages_median,isbn,cover_i";
        QTest::newRow("title only") << "Module=Book|ISBN=123|Title=Dune"
                                    << "/search.json?title=Dune&limit=10&fields=key,title,author_name,publisher,first_publish_year,"
                                       "number_of_pages_median,isbn,cover_i";
    }

    void openLibraryAddresses()
    {
        QFETCH(QString, criteria);
        QFETCH(QString, tail);
        TOpenLibrarySearch search;
        search.BaseUrl = "http://ol.test";
        TNameValues list = criteriaOf(criteria);
        QCOMPARE(search.ComposeRequest(list), "http://ol.test" + tail);
    }

    void openLibraryRefuses()
    {
        // Only books are supported, and a book with a two-character ISBN and no title fails before
        // any request.
        TOpenLibrarySearch search;
        TNameValues movie = criteriaOf("Module=Movie|Title=Alien");
        QCOMPARE(failureOf([&] { search.Search(movie); }), QString("Unsupported product type: Movie"));
        TNameValues empty = criteriaOf("Module=Book|ISBN=12");
        QCOMPARE(failureOf([&] { search.Search(empty); }), QString("ISBN or Title field must be filled in to search for an item."));
    }

    // The answer is keyed by ISBN: plus the cleaned ISBN. Authors are joined with "; ", PubYear
    // comes from March 1999, the 13-digit identifier fills ISBN and notes.value fills Description.
    // DetailUrl is BaseUrl plus /isbn/ and the ISBN rather than the answer's url, and the picture
    // comes from CoversUrl under /b/isbn/0306406152-M.jpg.
    void openLibraryIsbnLookup()
    {
        const QByteArray jpeg = TestSupport::pictureBytes("JPEG", 0xff2040c0);
        m_us.routes["/api/books"] = TestHttpServer::json("{\"ISBN:0306406152\": { \"url\": \"https://openlibrary.org/books/OL1M/x\", \"title\": \"Dune\", \"authors\": [{\"name\": \"Frank Herbert\"}, {\"name\": \"Brian Herbert\"}], \"publishers\": [{\"name\": \"Ace\"}], \"publish_date\": \"March 1999\", \"number_of_pages\": 412, \"identifiers\": {\"isbn_10\": [\"0306406152\"], \"isbn_13\": [\"9780306406157\"]}, \"physical_format\": \"Paperback\", \"notes\": {\"type\": \"/type/text\", \"value\": \"Classic.\"}, \"cover\": {\"medium\": \"https://covers.openlibrary.org/b/id/1-M.jpg\"}}}");
        m_us.routes["/b/isbn/0306406152-M.jpg"] = {200, "image/jpeg", jpeg, Reply::Answer};
        TOpenLibrarySearch search;
        search.BaseUrl = m_us.base();
        search.CoversUrl = m_us.base();
        TNameValues criteria = criteriaOf("Module=Book|ISBN=0-306-40615-2");
        search.Search(criteria);
        QCOMPARE(int(search.Matches().size()), 1);
        const TWebSearchMatch& match = *search.Matches().front();
        QCOMPARE(match.Values().Text("|"), QString("Title=Dune|PubYear=1999|Author=Frank Herbert; Brian Herbert|Publisher=Ace|"
                                                   "ISBN=9780306406157|Pages=412|Format=Paperback|Description=Classic.|"));
        QCOMPARE(match.Caption, QString("Dune"));
        QCOMPARE(match.DetailUrl, m_us.base() + "/isbn/0306406152");
        QVERIFY(match.Image());
        QCOMPARE(match.Image()->Data, jpeg);
    }

    // ReadAnswer is fed bodies directly, with no request. An empty object gives no match, and each
    // doc of a title search gives one, with the first publisher, the 13-digit ISBN from the list
    // and the median page count. A non-JSON body fails with a prefix followed by the parser's
    // text, an array fails as not an object, and members of other shapes are skipped.
    void openLibraryAnswers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("failure");
        QTest::newRow("unknown ISBN") << QByteArray("{}") << "" << "";
        QTest::newRow("title search")
            << QByteArray("{\"numFound\": 2, \"docs\": [ {\"key\": \"/works/OL1W\", \"title\": \"Dune\", \"author_name\": [\"Frank Herbert\"], \"publisher\": [\"Ace\", \"Chilton\"], \"first_publish_year\": 1965, \"number_of_pages_median\": 528, \"isbn\": [\"0441013597\", \"9780441013593\"]}, {\"title\": \"Dune Messiah\"}]}")
            << "Title=Dune|Author=Frank Herbert|Publisher=Ace|PubYear=1965|Pages=528|ISBN=9780441013593|;Title=Dune Messiah|;" << "";
        QTest::newRow("not JSON") << QByteArray("<html>") << "" << "Invalid answer from Open Library: ";
        QTest::newRow("an array") << QByteArray("[1]") << "" << "Invalid answer from Open Library: not an object";
        QTest::newRow("odd shapes are skipped") << QByteArray("{\"ISBN:1\": 5, \"docs_x\": {}}") << "" << "";
    }

    void openLibraryAnswers()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, values);
        QFETCH(QString, failure);
        TOpenLibrarySearch search;
        QString shown;
        const QString failed = failureOf([&] {
            // Each match's text is followed by ';', so the result shows how many matches came back
            // and in which order.
            for (const auto& match : search.ReadAnswer(body))
                shown += match->Values().Text("|") + ";";
        });
        if (failure.isEmpty())
            QCOMPARE(failed, QString("<no failure>"));
        else
            QVERIFY2(failed.startsWith(failure), qPrintable(failed));
        QCOMPARE(shown, values);
    }
};

QTEST_MAIN(TestWebSearch)
#include "tst_uWebSearch.moc"
