/*
 * Looks up catalogue records for books, films and games on two web services and turns each hit
 * into a TWebSearchMatch. TWebSearch holds the HTTP client, a blocking GET bounded in time and
 * size, and the list of matches; AddMatch stores each match, then reports it through OnMatch.
 * TAmazonSearch and TOpenLibrarySearch each build a request address from TNameValues criteria,
 * cleaning the ISBN in place. Each then fetches and parses the XML or JSON answer, fetches the
 * cover pictures and adds the matches in answer order. Search clears earlier matches first; any
 * failure raises Exception and stops the search, keeping matches already added.
 */
#include "uWebSearch.h"

#include "uError.h"
#include "uTools.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

namespace {

// Unset and blank variables both give an empty text, which orDefault then replaces by the built-in
// value.
QString environment(const char* name) { return QString::fromLocal8Bit(qgetenv(name)).trimmed(); }

QString orDefault(const QString& value, const char* fallback)
{
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

QString withoutTrailingSlash(QString address)
{
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

// Checks the length only: any 10- or 13-character text counts, digits or not.
bool isUsableIsbn(const QString& isbn) { return isbn.size() == 10 || isbn.size() == 13; }

} // namespace

// Removes spaces and hyphens only, e.g. "978-0 306" gives "9780306"; other separators stay.
QString CleanIsbn(const QString& isbn)
{
    QString cleaned = isbn;
    cleaned.remove(QLatin1Char(' '));
    cleaned.remove(QLatin1Char('-'));
    return cleaned;
}

// --- TNameValues ---------------------------------------------------------------

int TNameValues::indexOf(const QString& name) const
{
    // Names compare without regard to case; the first pair with that name wins.
    for (int i = 0; i < m_pairs.size(); ++i)
        if (m_pairs[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TNameValues::Value(const QString& name) const
{
    const int i = indexOf(name);
    return i < 0 ? QString() : m_pairs[i].second;
}

void TNameValues::SetValue(const QString& name, const QString& value)
{
    const int i = indexOf(name);
    // An empty value deletes the pair, so no stored name holds an empty value. An update keeps the
    // stored spelling of the name, e.g. SetValue("isbn", x) on a pair named "ISBN" keeps "ISBN".
    if (value.isEmpty()) {
        if (i >= 0)
            m_pairs.remove(i);
    } else if (i >= 0) {
        m_pairs[i].second = value;
    } else {
        m_pairs.append({name, value});
    }
}

QString TNameValues::Text(const QString& lineBreak) const
{
    // One name=value per pair, each followed by lineBreak, e.g. "Title=Dune\n" for "\n". Values
    // are not escaped, so an "=" or a break inside a value stays as it is.
    QString text;
    for (const Pair& pair : m_pairs)
        text += pair.first + QLatin1Char('=') + pair.second + lineBreak;
    return text;
}

// --- TWebSearch ------------------------------------------------------------------

TWebSearch::TWebSearch(QObject* parent) : QObject(parent), m_http(std::make_unique<QNetworkAccessManager>())
{
}

TWebSearch::~TWebSearch() = default;

void TWebSearch::AddMatch(std::unique_ptr<TWebSearchMatch> match)
{
    // The match is stored first, so OnMatch gets a reference to the stored object, which m_matches
    // keeps owning.
    m_matches.push_back(std::move(match));
    if (OnMatch)
        OnMatch(*m_matches.back());
}

TWebSearch::TAnswer TWebSearch::httpGet(const QString& address)
{
    QNetworkRequest request{QUrl(address)};
    // Redirects are followed, except from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(m_http->get(request));

    // One bound for the whole exchange: a server that accepts and then stays
    // silent, or trickles, fails as surely as one that never answers.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    bool tooLarge = false;
    // On either limit the reply is aborted, which makes it finish and ends the loop; the flag
    // records why.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    // Compares the bytes received so far with MaxAnswerBytes, so an oversized body is cut off
    // while it arrives, whatever length the server announced.
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
        if (received > MaxAnswerBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(TimeoutMs);
    // Entered only while finished is still to come; user input is held back during the wait.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    // These flags are checked before checkReply because an aborted reply carries Qt's
    // operation-canceled error, whose text would hide the reason.
    if (tooLarge)
        throw Exception(tr("The answer from %1 is too large.").arg(address));
    // The seconds are rounded up, e.g. a TimeoutMs of 1500 is shown as 2 seconds.
    if (timedOut)
        throw Exception(tr("%1 did not answer within %2 seconds.").arg(QUrl(address).authority()).arg((TimeoutMs + 999) / 1000));
    checkReply(*reply, address);
    // The body is returned with the raw Content-Type header text, parameters included.
    return {reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toString()};
}

void TWebSearch::checkReply(QNetworkReply& reply, const QString& address)
{
    if (reply.error() != QNetworkReply::NoError)
        throw Exception(reply.errorString());
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Any status outside 200 to 299 fails, with the address and the server's reason phrase.
    if (status < 200 || status > 299)
        throw Exception(tr("Error transferring %1 - server replied: %2 %3")
                            .arg(address)
                            .arg(status)
                            .arg(reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
}

QByteArray TWebSearch::HttpGetBytes(const QString& address) { return httpGet(address).body; }

QString TWebSearch::HttpGetText(const QString& address)
{
    const TAnswer answer = httpGet(address);
    QString charset = QStringLiteral("UTF-8");
    // A charset parameter overrides the UTF-8 default. For "text/html; charset=\"ISO-8859-1\";
    // x=y" the text after the 8 characters of "charset=" is cut at ';', its quotes are dropped and
    // it is trimmed, giving ISO-8859-1.
    const int at = answer.contentType.indexOf(QLatin1String("charset="), 0, Qt::CaseInsensitive);
    if (at >= 0)
        charset = answer.contentType.mid(at + 8).section(QLatin1Char(';'), 0, 0).remove(QLatin1Char('"')).trimmed();
    QStringDecoder decoder(charset.toLatin1().constData());
    // A charset name the decoder does not know falls back to windows-1252, which decodes any
    // bytes.
    if (!decoder.isValid())
        return FromAnsi(answer.body);
    return decoder(answer.body);
}

std::unique_ptr<TJpegImage> TWebSearch::HttpGetImage(const QString& address)
{
    TAnswer answer = httpGet(address);
    // Only an exact "image/jpeg" counts; any other type, even one with parameters, returns null
    // rather than failing.
    if (answer.contentType != QLatin1String("image/jpeg"))
        return nullptr;
    auto image = std::make_unique<TJpegImage>();
    if (!image->Picture.loadFromData(answer.body, "JPEG"))
        throw Exception(tr("The picture at %1 is not a JPEG image that can be read.").arg(address));
    // Data keeps the bytes as received alongside the decoded Picture.
    image->Data = std::move(answer.body);
    return image;
}

// --- TAmazonSearch -------------------------------------------------------------------

// The service's hosts. The access key identifier and associate tag identify
// this program to the service; they are fixed, not settings.
const char* const TAmazonSearch::DefaultHost = "webservices.amazon.com";
const char* const TAmazonSearch::DefaultHostCA = "webservices.amazon.ca";
const char* const TAmazonSearch::AccessKeyId = "QX1JIP8UFO6JHCUQ4ZZI";
const char* const TAmazonSearch::AssociateTag = "tovracm-20";
// The phrase in the service's error message for an unknown code; sendRequest retries on it.
const char* const TAmazonSearch::UnknownItemIdText = "is not a valid value for ItemId";

// Either host can be replaced through the environment; a blank variable keeps the built-in host.
QString TAmazonSearch::EnvironmentHost() { return environment("TOVRA_CATALOGUE_HOST"); }
QString TAmazonSearch::EnvironmentHostCA() { return environment("TOVRA_CATALOGUE_HOST_CA"); }

TAmazonSearch::TAmazonSearch(QObject* parent)
    : TWebSearch(parent), Host(orDefault(EnvironmentHost(), DefaultHost)), HostCA(orDefault(EnvironmentHostCA(), DefaultHostCA))
{
}

QString TAmazonSearch::ComposeRequest(TNameValues& criteria) const
{
    const QString module = criteria.Value(QStringLiteral("Module"));
    QString address = QStringLiteral("http://") + Host + QStringLiteral("/onca/xml?Service=AWSECommerceService&AWSAccessKeyId=") +
                      QLatin1String(AccessKeyId) + QStringLiteral("&AssociateTag=") + QLatin1String(AssociateTag) +
                      QStringLiteral("&Version=2007-07-16&ResponseGroup=Medium");
    const QString title = criteria.Value(QStringLiteral("Title"));
    // For books, a cleaned 10- or 13-character code is looked up as an ISBN and a 12-character one
    // as a UPC; anything else falls back to a title search with the author. E.g.
    // "978-0-306-40615-7" becomes "9780306406157" and an ISBN look-up. The cleaned ISBN is written
    // back into criteria, so the caller sees it, and one that cleans to nothing is removed.
    if (module == QLatin1String("Book")) {
        address += QStringLiteral("&SearchIndex=Books");
        const QString isbn = CleanIsbn(criteria.Value(QStringLiteral("ISBN")));
        criteria.SetValue(QStringLiteral("ISBN"), isbn);
        if (isUsableIsbn(isbn))
            return address + QStringLiteral("&Operation=ItemLookup&IdType=ISBN&ItemId=") + isbn;
        if (isbn.size() == 12)
            return address + QStringLiteral("&Operation=ItemLookup&IdType=UPC&ItemId=") + isbn;
        if (title.isEmpty())
            throw Exception(tr("ISBN or Title field must be filled in to search for an item."));
        // An empty Author still sends "&Author=" with no value.
        return address + QStringLiteral("&Operation=ItemSearch&Title=") + UrlEncode(title) + QStringLiteral("&Author=") +
               UrlEncode(criteria.Value(QStringLiteral("Author")));
    }
    if (module == QLatin1String("Movie"))
        address += QStringLiteral("&SearchIndex=DVD");
    else if (module == QLatin1String("Game"))
        address += QStringLiteral("&SearchIndex=VideoGames");
    else
        throw Exception(tr("Unsupported product type: ") + module);
    // For films and games, a UPC is looked up as given, without cleaning or encoding; otherwise a
    // title search runs.
    const QString upc = criteria.Value(QStringLiteral("UPC"));
    if (!upc.isEmpty())
        return address + QStringLiteral("&Operation=ItemLookup&IdType=UPC&ItemId=") + upc;
    if (title.isEmpty())
        throw Exception(tr("UPC or Title field must be filled in to search for an item."));
    return address + QStringLiteral("&Operation=ItemSearch&Title=") + UrlEncode(title);
}

void TAmazonSearch::Search(TNameValues& criteria)
{
    // Earlier matches are dropped before anything can fail, so a failed search leaves none.
    ClearMatches();
    const QString address = ComposeRequest(criteria);
    ReadItems(SendRequest(address), criteria.Value(QStringLiteral("Module")));
}

QDomDocument TAmazonSearch::ParseAnswer(const QByteArray& body)
{
    QDomDocument answer;
    QString message;
    if (!answer.setContent(body, &message))
        throw Exception(message);
    // An answer counts as valid only with an Items/Request element under the root; a well-formed
    // document without it fails too.
    if (answer.documentElement().firstChildElement(QStringLiteral("Items")).firstChildElement(QStringLiteral("Request")).isNull())
        throw Exception(tr("Invalid REST response."));
    return answer;
}

QString TAmazonSearch::AnswerError(const QDomDocument& answer)
{
    // Only the first Error's Message is reported; no Errors element means the request succeeded.
    const QDomElement errors =
        answer.documentElement().firstChildElement(QStringLiteral("Items")).firstChildElement(QStringLiteral("Request")).firstChildElement(QStringLiteral("Errors"));
    if (errors.isNull())
        return QString();
    const QString message = NodeText(errors.firstChildElement(QStringLiteral("Error")).firstChildElement(QStringLiteral("Message")));
    // An error without a readable message is still an error.
    return message.isEmpty() ? tr("The catalogue reported an error without a message.") : message;
}

QDomDocument TAmazonSearch::SendRequest(const QString& address) { return sendRequest(address, true); }

QDomDocument TAmazonSearch::sendRequest(const QString& address, bool mayRetry)
{
    QDomDocument answer = ParseAnswer(HttpGetBytes(address));
    const QString message = AnswerError(answer);
    if (message.isEmpty())
        return answer;
    // Any error other than the unknown-code one is raised as it is.
    if (!message.contains(QLatin1String(UnknownItemIdText)))
        throw Exception(message);
    // Codes unknown in the US catalogue are tried once in the Canadian one.
    // The retry is counted, not inferred from the address, so that hosts
    // whose names contain one another cannot loop.
    if (mayRetry && !Host.isEmpty() && address.contains(Host)) {
        QString retry = address;
        // The first occurrence is replaced, which is the host part of an address built by
        // ComposeRequest.
        retry.replace(retry.indexOf(Host), Host.size(), HostCA);
        return sendRequest(retry, false);
    }
    // Reached when the retry also reports an unknown code, or when no retry was allowed.
    throw Exception(tr("Barcode not found. ") + message);
}

QString TAmazonSearch::NodeText(const QDomElement& element)
{
    if (element.isNull())
        return QString();
    QString text;
    // Concatenates the text children; any other child, such as a nested element or a comment,
    // makes the whole result empty, e.g. <Title>A<i>B</i></Title> gives empty text.
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!child.isText()) // CDATA sections are text nodes too
            return QString();
        text += child.toText().data();
    }
    return text;
}

QString TAmazonSearch::JoinedNodeText(const QDomElement& element)
{
    QString text = NodeText(element);
    if (element.isNull())
        return text;
    // Collects directly following siblings with the same tag: <Author>A</Author><Author>B</Author>
    // gives "A; B". The first differently named sibling ends the run.
    for (QDomElement sibling = element.nextSiblingElement(); !sibling.isNull() && sibling.tagName() == element.tagName();
         sibling = sibling.nextSiblingElement())
        text += QStringLiteral("; ") + NodeText(sibling);
    return text;
}

namespace {

// One value read from an element of ItemAttributes.
struct TItemField {
    // element is the ItemAttributes child to read, value the match field it fills, and read says
    // how its text is taken.
    const char* element;
    const char* value;
    enum Read { Text, First4, Joined } read;
};

// Each table maps, for one module, ItemAttributes children to match fields; for books the EAN
// fills ISBN.
const TItemField BookFields[] = {
    {"Title", "Title", TItemField::Text},        {"Edition", "Edition", TItemField::Text},
    {"PublicationDate", "PubYear", TItemField::First4}, {"Author", "Author", TItemField::Joined},
    {"Publisher", "Publisher", TItemField::Text}, {"EAN", "ISBN", TItemField::Text},
    {"UPC", "UPC", TItemField::Text},            {"NumberOfPages", "Pages", TItemField::Text},
    {"Binding", "Format", TItemField::Text},
};
const TItemField MovieFields[] = {
    {"Title", "Title", TItemField::Text},       {"Studio", "Studio", TItemField::Text},
    {"Director", "Director", TItemField::Text}, {"OriginalReleaseDate", "Year", TItemField::First4},
    {"Binding", "Format", TItemField::Text},    {"Actor", "Cast", TItemField::Joined},
    {"AspectRatio", "AspectRatio", TItemField::Text}, {"UPC", "UPC", TItemField::Text},
};
const TItemField GameFields[] = {
    {"Title", "Title", TItemField::Text},       {"Publisher", "Publisher", TItemField::Text},
    {"Studio", "Studio", TItemField::Text},     {"Platform", "Platform", TItemField::Text},
    {"ReleaseDate", "Year", TItemField::First4}, {"Genre", "Genre", TItemField::Text},
    {"ESRBAgeRating", "ESRB", TItemField::Text}, {"UPC", "UPC", TItemField::Text},
};

template <size_t N>
void readFields(TWebSearchMatch& match, const QDomElement& attributes, const TItemField (&fields)[N])
{
    for (const TItemField& field : fields) {
        const QDomElement element = attributes.firstChildElement(QLatin1String(field.element));
        QString text = field.read == TItemField::Joined ? TAmazonSearch::JoinedNodeText(element) : TAmazonSearch::NodeText(element);
        // First4 keeps a date's first four characters, e.g. "1999-03-01" gives "1999".
        if (field.read == TItemField::First4)
            text = text.left(4);
        // Every listed field is set, also when the element is missing and its text is empty.
        match.SetValue(QLatin1String(field.value), text);
    }
}

QString descriptionOf(const QDomElement& item)
{
    QDomElement review = item.firstChildElement(QStringLiteral("EditorialReviews")).firstChildElement(QStringLiteral("EditorialReview"));
    // Walks all following sibling elements, whatever their tag, and returns the Content of the
    // first whose Source contains "Description"; none gives empty text.
    for (; !review.isNull(); review = review.nextSiblingElement()) {
        if (TAmazonSearch::NodeText(review.firstChildElement(QStringLiteral("Source"))).contains(QLatin1String("Description")))
            return TAmazonSearch::NodeText(review.firstChildElement(QStringLiteral("Content")));
    }
    return QString();
}

} // namespace

std::unique_ptr<TWebSearchMatch> TAmazonSearch::ReadItem(const QDomElement& item, const QString& module, QString* imageUrl)
{
    auto match = std::make_unique<TWebSearchMatch>();
    const QDomElement attributes = item.firstChildElement(QStringLiteral("ItemAttributes"));
    if (!attributes.isNull()) {
        // An unknown module, or an item without ItemAttributes, yields only the description,
        // rec_asin and detail address.
        if (module == QLatin1String("Book")) {
            readFields(*match, attributes, BookFields);
            match->Caption = match->Value(QStringLiteral("Title"));
        } else if (module == QLatin1String("Movie")) {
            readFields(*match, attributes, MovieFields);
            match->Caption = match->Value(QStringLiteral("Title"));
        } else if (module == QLatin1String("Game")) {
            readFields(*match, attributes, GameFields);
            // Game captions join title and platform, trimmed so a missing platform leaves just the
            // title.
            match->Caption = (match->Value(QStringLiteral("Title")) + QLatin1Char(' ') + match->Value(QStringLiteral("Platform"))).trimmed();
        }
    }
    match->SetValue(QStringLiteral("Description"), descriptionOf(item));
    match->SetValue(QStringLiteral("rec_asin"), NodeText(item.firstChildElement(QStringLiteral("ASIN"))));
    match->DetailUrl = NodeText(item.firstChildElement(QStringLiteral("DetailPageURL")));
    // imageUrl is optional; a MediumImage without a URL child gives an empty address.
    if (imageUrl) {
        const QDomElement image = item.firstChildElement(QStringLiteral("MediumImage"));
        *imageUrl = image.isNull() ? QString() : NodeText(image.firstChildElement(QStringLiteral("URL")));
    }
    return match;
}

void TAmazonSearch::ReadItems(const QDomDocument& answer, const QString& module)
{
    const QDomElement items = answer.documentElement().firstChildElement(QStringLiteral("Items"));
    // Children of Items that are not Item, such as the Request element checked by ParseAnswer, are
    // skipped.
    for (QDomElement item = items.firstChildElement(); !item.isNull(); item = item.nextSiblingElement()) {
        if (item.tagName() != QLatin1String("Item"))
            continue;
        QString imageUrl;
        std::unique_ptr<TWebSearchMatch> match = ReadItem(item, module, &imageUrl);
        // A medium image without an address has nothing to fetch.
        if (!imageUrl.isEmpty())
            match->SetImage(HttpGetImage(imageUrl));
        // The picture is fetched before AddMatch, so OnMatch sees the match complete. A failing
        // fetch raises and ends the search, keeping the matches already added.
        AddMatch(std::move(match));
    }
}

// --- TOpenLibrarySearch ------------------------------------------------------------------

const char* const TOpenLibrarySearch::DefaultBaseUrl = "https://openlibrary.org";
const char* const TOpenLibrarySearch::DefaultCoversUrl = "https://covers.openlibrary.org";

// Both addresses can be replaced through the environment; trailing slashes are removed, so paths
// appended later start with a single "/".
TOpenLibrarySearch::TOpenLibrarySearch(QObject* parent)
    : TWebSearch(parent),
      BaseUrl(withoutTrailingSlash(orDefault(environment("TOVRA_OPENLIBRARY_URL"), DefaultBaseUrl))),
      CoversUrl(withoutTrailingSlash(orDefault(environment("TOVRA_COVERS_URL"), DefaultCoversUrl)))
{
}

QString TOpenLibrarySearch::ComposeRequest(TNameValues& criteria) const
{
    const QString module = criteria.Value(QStringLiteral("Module"));
    if (module != QLatin1String("Book"))
        throw Exception(tr("Unsupported product type: ") + module);
    const QString isbn = CleanIsbn(criteria.Value(QStringLiteral("ISBN")));
    criteria.SetValue(QStringLiteral("ISBN"), isbn);
    // A usable ISBN goes to the books API keyed as ISBN:<code>; otherwise a title search runs,
    // with the author only when given. Texts are percent-encoded as UTF-8 by QUrl.
    if (isUsableIsbn(isbn))
        return BaseUrl + QStringLiteral("/api/books?bibkeys=ISBN:") + QString::fromLatin1(QUrl::toPercentEncoding(isbn)) +
               QStringLiteral("&format=json&jscmd=data");
    const QString title = criteria.Value(QStringLiteral("Title"));
    if (title.isEmpty())
        throw Exception(tr("ISBN or Title field must be filled in to search for an item."));
    QString address = BaseUrl + QStringLiteral("/search.json?title=") + QString::fromLatin1(QUrl::toPercentEncoding(title));
    const QString author = criteria.Value(QStringLiteral("Author"));
    if (!author.isEmpty())
        address += QStringLiteral("&author=") + QString::fromLatin1(QUrl::toPercentEncoding(author));
    // fields limits each doc to the keys ReadAnswer reads; SearchLimit caps the number of docs.
    return address + QStringLiteral("&limit=%1&fields=key,title,author_name,publisher,first_publish_year,number_of_pages_median,isbn,cover_i")
                         .arg(SearchLimit);
}

void TOpenLibrarySearch::Search(TNameValues& criteria)
{
    ClearMatches();
    const QString address = ComposeRequest(criteria);
    QStringList covers;
    // ReadAnswer fills covers with one entry per match, empty when there is no cover, so covers[i]
    // belongs to found[i].
    TWebSearchMatches found = ReadAnswer(HttpGetBytes(address), &covers);
    for (size_t i = 0; i < found.size(); ++i) {
        // Covers are fetched one by one before each match is added, so OnMatch sees the match with
        // its picture.
        if (!covers[int(i)].isEmpty())
            found[i]->SetImage(HttpGetImage(covers[int(i)]));
        AddMatch(std::move(found[i]));
    }
}

namespace {

// A JSON value as text: strings as they are, whole numbers without a
// fraction, {"value": ...} objects (Open Library's typed texts) by their value.
QString jsonText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Whole numbers print without a fraction: 1999.0 gives "1999", 2.5 gives "2.5".
        return number == double(qint64(number)) ? QString::number(qint64(number)) : QString::number(number);
    }
    if (value.isObject())
        return jsonText(value.toObject().value(QStringLiteral("value")));
    return QString();
}

// The texts of an array (of strings, or of objects by their key), joined.
QString jsonJoined(const QJsonValue& value, const QString& key = QString(), int first = -1)
{
    QStringList texts;
    for (const QJsonValue& entry : value.toArray()) {
        const QString text = key.isEmpty() ? jsonText(entry) : jsonText(entry.toObject().value(key));
        if (!text.isEmpty())
            texts << text;
        // first caps the count of non-empty texts, e.g. first = 1 keeps only the first publisher;
        // empty entries are skipped and do not count.
        if (first > 0 && texts.size() == first)
            break;
    }
    return texts.join(QStringLiteral("; "));
}

// The first run of exactly four digits: "March 1999" and "1999-03-01" give 1999.
QString yearOf(const QString& date)
{
    // The look-arounds reject a digit on either side, so "19990" gives empty text.
    static const QRegularExpression year(QStringLiteral("(?<!\\d)\\d{4}(?!\\d)"));
    return year.match(date).captured(0);
}

QString preferredIsbn(const QJsonArray& isbns)
{
    // The first 13-character entry wins, else the first entry: ["0306406152", "9780306406157"]
    // gives "9780306406157".
    for (const QJsonValue& isbn : isbns)
        if (isbn.toString().size() == 13)
            return isbn.toString();
    return isbns.isEmpty() ? QString() : isbns.first().toString();
}

} // namespace

TWebSearchMatches TOpenLibrarySearch::ReadAnswer(const QByteArray& body, QStringList* coverUrls) const
{
    QJsonParseError error{};
    const QJsonDocument answer = QJsonDocument::fromJson(body, &error);
    // Malformed JSON fails with the parser's message; a top-level array fails with a fixed one.
    if (answer.isNull())
        throw Exception(tr("Invalid answer from Open Library: ") + error.errorString());
    if (!answer.isObject())
        throw Exception(tr("Invalid answer from Open Library: ") + tr("not an object"));
    const QJsonObject root = answer.object();
    TWebSearchMatches matches;
    QStringList covers;

    // A docs key marks a title search; anything else is read as an ISBN look-up.
    if (root.contains(QStringLiteral("docs"))) { // a title search
        for (const QJsonValue& entry : root.value(QStringLiteral("docs")).toArray()) {
            const QJsonObject doc = entry.toObject();
            auto match = std::make_unique<TWebSearchMatch>();
            match->SetValue(QStringLiteral("Title"), jsonText(doc.value(QStringLiteral("title"))));
            match->SetValue(QStringLiteral("Author"), jsonJoined(doc.value(QStringLiteral("author_name"))));
            match->SetValue(QStringLiteral("Publisher"), jsonJoined(doc.value(QStringLiteral("publisher")), QString(), 1));
            match->SetValue(QStringLiteral("PubYear"), yearOf(jsonText(doc.value(QStringLiteral("first_publish_year")))));
            match->SetValue(QStringLiteral("Pages"), jsonText(doc.value(QStringLiteral("number_of_pages_median"))));
            match->SetValue(QStringLiteral("ISBN"), preferredIsbn(doc.value(QStringLiteral("isbn")).toArray()));
            match->Caption = match->Value(QStringLiteral("Title"));
            const QString key = jsonText(doc.value(QStringLiteral("key")));
            match->DetailUrl = key.startsWith(QLatin1Char('/')) ? BaseUrl + key : QString();
            const QString cover = jsonText(doc.value(QStringLiteral("cover_i")));
            // cover_i is a cover id: 12345 gives <CoversUrl>/b/id/12345-M.jpg; no id gives an
            // empty entry.
            covers << (cover.isEmpty() ? QString() : CoversUrl + QStringLiteral("/b/id/") + QString::fromLatin1(QUrl::toPercentEncoding(cover)) + QStringLiteral("-M.jpg"));
            matches.push_back(std::move(match));
        }
    } else { // an ISBN look-up: {"ISBN:...": {...}}, or {} when unknown
        // An unknown ISBN answers {}, which yields no matches and no error; entries that are not
        // objects keyed ISBN: are skipped.
        for (auto it = root.begin(); it != root.end(); ++it) {
            if (!it.value().isObject() || !it.key().startsWith(QLatin1String("ISBN:")))
                continue;
            const QJsonObject book = it.value().toObject();
            // The requested code is taken from the key, e.g. "ISBN:9780306406157" gives
            // "9780306406157".
            const QString asked = it.key().section(QLatin1Char(':'), 1);
            const QJsonObject ids = book.value(QStringLiteral("identifiers")).toObject();
            // A 13-character ISBN from the identifiers is preferred, then a 10-character one, then
            // the code that was asked for.
            QString isbn = preferredIsbn(ids.value(QStringLiteral("isbn_13")).toArray());
            if (isbn.isEmpty())
                isbn = preferredIsbn(ids.value(QStringLiteral("isbn_10")).toArray());
            auto match = std::make_unique<TWebSearchMatch>();
            match->SetValue(QStringLiteral("Title"), jsonText(book.value(QStringLiteral("title"))));
            match->SetValue(QStringLiteral("Edition"), jsonText(book.value(QStringLiteral("edition_name"))));
            match->SetValue(QStringLiteral("PubYear"), yearOf(jsonText(book.value(QStringLiteral("publish_date")))));
            match->SetValue(QStringLiteral("Author"), jsonJoined(book.value(QStringLiteral("authors")), QStringLiteral("name")));
            match->SetValue(QStringLiteral("Publisher"), jsonJoined(book.value(QStringLiteral("publishers")), QStringLiteral("name")));
            match->SetValue(QStringLiteral("ISBN"), isbn.isEmpty() ? asked : isbn);
            match->SetValue(QStringLiteral("Pages"), jsonText(book.value(QStringLiteral("number_of_pages"))));
            match->SetValue(QStringLiteral("Format"), jsonText(book.value(QStringLiteral("physical_format"))));
            QString description = jsonText(book.value(QStringLiteral("description")));
            if (description.isEmpty())
                description = jsonText(book.value(QStringLiteral("notes")));
            match->SetValue(QStringLiteral("Description"), description);
            match->Caption = match->Value(QStringLiteral("Title"));
            match->DetailUrl = asked.isEmpty() ? QString() : BaseUrl + QStringLiteral("/isbn/") + QString::fromLatin1(QUrl::toPercentEncoding(asked));
            // The cover address is built from the asked ISBN, and only when the book has a cover
            // object.
            const bool hasCover = book.value(QStringLiteral("cover")).isObject() && !asked.isEmpty();
            covers << (hasCover ? CoversUrl + QStringLiteral("/b/isbn/") + QString::fromLatin1(QUrl::toPercentEncoding(asked)) + QStringLiteral("-M.jpg") : QString());
            matches.push_back(std::move(match));
        }
    }
    // covers grows in step with matches, one entry per match.
    if (coverUrls)
        *coverUrls = covers;
    return matches;
}
