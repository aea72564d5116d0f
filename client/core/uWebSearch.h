#pragma once
// The product web search: looks a product up in an online catalogue and turns
// every item of the answer into a match (TWebSearchMatch) with named values
// ready for a record, a caption, the product page's address and a picture.
//
//   TNameValues criteria;          // "Module" = Book, Movie or Game, then
//   criteria.SetValue("Module", "Book");   // "ISBN", "UPC", "Title", "Author"
//   criteria.SetValue("ISBN", "0-306-40615-2");
//   TAmazonSearch search;
//   search.Search(criteria);       // raises Exception with a message
//   for (const auto& m : search.Matches()) ... m->Caption, m->Values() ...
//
// Two searches: TAmazonSearch speaks the product catalogue's REST protocol
// (books, movies, games); TOpenLibrarySearch asks Open Library's keyless
// JSON interface (books only). Both take their addresses from constants of
// the program that environment variables override (see the Hosts below).
//
// Ownership: a search owns its matches, a match owns its values and picture.
// Search and ClearMatches free the matches of the previous search, so whoever
// keeps a match pointer keeps the search alive as long as it uses it.
//
// Failures: every failure raises Exception with a message for the user;
// nothing is caught inside, so a search stops at its first failure (matches
// added before it stay). Every network wait is bounded by TimeoutMs.
//
// Threads: everything runs synchronously on the calling (user-interface)
// thread: a request waits in a local event loop, so the caller shows the
// hourglass meanwhile.
#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QImage>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

// An ordered list of name=value text pairs. Names are looked up ignoring
// case; setting a name to an empty value removes the pair, so the list never
// holds an empty value. Order is the order in which names were first set.
class TNameValues {
public:
    using Pair = QPair<QString, QString>;

    QString Value(const QString& name) const; // empty when absent
    void SetValue(const QString& name, const QString& value);
    const QVector<Pair>& Pairs() const { return m_pairs; }
    int Count() const { return m_pairs.size(); }
    // "name=value" lines joined by line breaks (lineBreak), each line ended by it.
    QString Text(const QString& lineBreak = QStringLiteral("\n")) const;

private:
    int indexOf(const QString& name) const;
    QVector<Pair> m_pairs;
};

// A JPEG picture: the bytes as downloaded and the picture decoded from them.
struct TJpegImage {
    QByteArray Data;
    QImage Picture;
};

// One result of a search. Created and owned by a TWebSearch.
class TWebSearchMatch {
public:
    TWebSearchMatch() = default;
    virtual ~TWebSearchMatch() = default;
    TWebSearchMatch(const TWebSearchMatch&) = delete;
    TWebSearchMatch& operator=(const TWebSearchMatch&) = delete;

    QString Caption;   // shown in lists
    QString DetailUrl; // the product's web page

    const TNameValues& Values() const { return m_values; }
    QString Value(const QString& name) const { return m_values.Value(name); }
    void SetValue(const QString& name, const QString& value) { m_values.SetValue(name, value); }

    const TJpegImage* Image() const { return m_image.get(); } // null without a picture
    void SetImage(std::unique_ptr<TJpegImage> image) { m_image = std::move(image); }

private:
    TNameValues m_values;
    std::unique_ptr<TJpegImage> m_image;
};

using TWebSearchMatches = std::vector<std::unique_ptr<TWebSearchMatch>>;

// The abstract search: an HTTP client and the list of matches.
class TWebSearch : public QObject {
    Q_OBJECT
public:
    // A catalogue that sends nothing fails after this long.
    static constexpr int DefaultTimeoutMs = 20000;
    // Answers and pictures larger than this are refused: no catalogue answer
    // comes near it, and a runaway server must not fill the memory.
    static constexpr qint64 MaxAnswerBytes = 16 * 1024 * 1024;

    explicit TWebSearch(QObject* parent = nullptr);
    ~TWebSearch() override;

    // Clears Matches, then fills it from the criteria (which it may tidy, such
    // as a cleaned ISBN written back). Raises Exception on any failure.
    virtual void Search(TNameValues& criteria) = 0;

    const TWebSearchMatches& Matches() const { return m_matches; }
    void ClearMatches() { m_matches.clear(); }
    // Appends the match and then calls OnMatch with it when set.
    void AddMatch(std::unique_ptr<TWebSearchMatch> match);
    std::function<void(TWebSearchMatch&)> OnMatch;

    // The whole wait for one request, from sending to the last byte.
    int TimeoutMs = DefaultTimeoutMs;

    // GET: the body as text (UTF-8 unless the answer names another charset).
    // Raises the HTTP client's message on a network failure or a status
    // other than success, and a message naming the address on a timeout.
    QString HttpGetText(const QString& address);
    QByteArray HttpGetBytes(const QString& address);
    // GET: the picture when the answer's content type is exactly "image/jpeg"
    // (decoded at once, bytes kept as downloaded), else null. Raises as
    // HttpGetText, and when the JPEG cannot be decoded.
    std::unique_ptr<TJpegImage> HttpGetImage(const QString& address);

private:
    struct TAnswer {
        QByteArray body;
        QString contentType;
    };
    TAnswer httpGet(const QString& address);
    static void checkReply(QNetworkReply& reply, const QString& address);

    std::unique_ptr<QNetworkAccessManager> m_http;
    TWebSearchMatches m_matches;
};

// The product catalogue's REST protocol ("AWSECommerceService").
class TAmazonSearch : public TWebSearch {
    Q_OBJECT
public:
    // The hosts of the service; overridden by the environment variables
    // TOVRA_CATALOGUE_HOST and TOVRA_CATALOGUE_HOST_CA (a host with an
    // optional ":port").
    static const char* const DefaultHost;
    static const char* const DefaultHostCA;
    static const char* const AccessKeyId;
    static const char* const AssociateTag;
    static QString EnvironmentHost();   // TOVRA_CATALOGUE_HOST or empty
    static QString EnvironmentHostCA(); // TOVRA_CATALOGUE_HOST_CA or empty

    // Hosts from the environment, else the defaults.
    explicit TAmazonSearch(QObject* parent = nullptr);

    QString Host;   // the US host: requests go here first
    QString HostCA; // the Canadian host: one retry for an unknown ItemId

    void Search(TNameValues& criteria) override;
    // The request's address for the criteria (cleans "ISBN" of a book in
    // place). Raises for an unsupported type and for missing criteria.
    QString ComposeRequest(TNameValues& criteria) const;
    // Fetches and checks the answer; retries once on the Canadian host when
    // the service does not know the ItemId. Raises as described there.
    QDomDocument SendRequest(const QString& address);
    static const char* const UnknownItemIdText; // "is not a valid value for ItemId"
    // Reads the items of a checked answer into Matches (pictures fetched).
    void ReadItems(const QDomDocument& answer, const QString& module);

    // The values of one item, without its picture (for readers that must not
    // reach the network, such as the fuzz test).
    static std::unique_ptr<TWebSearchMatch> ReadItem(const QDomElement& item, const QString& module,
                                                     QString* imageUrl = nullptr);
    // Parses an answer: raises the XML parser's message for a body that is
    // not well-formed and "Invalid REST response." without Items/Request.
    static QDomDocument ParseAnswer(const QByteArray& body);
    // The message of the answer's first error; empty when it has none.
    static QString AnswerError(const QDomDocument& answer);

    // Text of an element that holds nothing but text; empty otherwise.
    static QString NodeText(const QDomElement& element);
    // NodeText of the element and of its directly following siblings of the
    // same name, joined by "; ".
    static QString JoinedNodeText(const QDomElement& element);

private:
    QDomDocument sendRequest(const QString& address, bool mayRetry);
};

// Open Library's keyless JSON interface, for books.
class TOpenLibrarySearch : public TWebSearch {
    Q_OBJECT
public:
    // Base addresses; overridden by TOVRA_OPENLIBRARY_URL and TOVRA_COVERS_URL.
    static const char* const DefaultBaseUrl;   // https://openlibrary.org
    static const char* const DefaultCoversUrl; // https://covers.openlibrary.org
    // Title searches list the first this many books.
    static constexpr int SearchLimit = 10;

    explicit TOpenLibrarySearch(QObject* parent = nullptr);

    QString BaseUrl;
    QString CoversUrl;

    // Books only: an ISBN of 10 or 13 characters (spaces and hyphens
    // removed) is looked up, else the title and author are searched.
    void Search(TNameValues& criteria) override;
    QString ComposeRequest(TNameValues& criteria) const;

    // Reads an answer of either request into matches without pictures; the
    // cover addresses go to coverUrls, one per match (empty when none).
    // Raises "Invalid answer from Open Library: " + the parser's message.
    TWebSearchMatches ReadAnswer(const QByteArray& body, QStringList* coverUrls = nullptr) const;
};

// Removes every blank and hyphen: 0-306-40615-2 -> 0306406152.
QString CleanIsbn(const QString& isbn);
