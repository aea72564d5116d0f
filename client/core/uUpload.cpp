/*
 * Loads and saves the upload settings, builds the website's sync address and runs one upload.
 * RunUpload writes the selected collections' replication archive to postdata.zip and posts it
 * through PostToWebsite, which blocks in a local event loop until the reply finishes. It calls
 * MarkSent only after UploadAccepted sees the website's "OK", so any exception on the way leaves
 * the replicator's records unmarked. Load and Save both return the config store to its root first,
 * so the three values always sit in the root section, whatever section the caller left open.
 */
#include "uUpload.h"

#include "fData.h"
#include "uPasswordStore.h"
#include "uReplicationData.h"
#include "uTools.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

const QString UserNameKey = QStringLiteral("UserName");
const QString UploadKey = QStringLiteral("Upload");

} // namespace

TUploadSettings TUploadSettings::Load(TConfigStorage& config)
{
    config.BackToRoot();
    TUploadSettings s;
    s.UserName = config.ReadString(UserNameKey, QString());
    s.Password = TPasswordStore(config).Read();
    s.Upload = config.ReadString(UploadKey, QString());
    return s;
}

void TUploadSettings::Save(TConfigStorage& config) const
{
    config.BackToRoot();
    config.WriteString(UserNameKey, UserName);
    TPasswordStore(config).Write(Password);
    config.WriteString(UploadKey, Upload);
}

QString TUploadSettings::UploadText(const QStringList& tickedIds)
{
    // An empty selection stores the NoneSelected text; otherwise {"Book","Movie"} gives
    // "Book;Movie", which Ticks later searches by substring.
    return tickedIds.isEmpty() ? QString::fromLatin1(NoneSelected) : tickedIds.join(';');
}

QStringList UploadableModules(TDbConnection& conn)
{
    QStringList ids;
    // Each id returned here becomes the table name personal_<id> in RunUpload.
    TDbReader rows(conn, QStringLiteral("SELECT * FROM [module] WHERE (m_enabled = Yes) AND (m_custom = No) AND (m_count > 0) ORDER BY m_id"));
    while (rows.Next())
        ids << rows.Text(QStringLiteral("m_id"));
    return ids;
}

QString SyncAddress(const QString& base, const QString& userName, const QString& password, const QString& version)
{
    // base is pasted unchanged, so it must end with "/". The password itself is not sent: only the
    // MD5 of its trimmed windows-1252 bytes is. The trimmed user name and the version are
    // URL-encoded.
    return QString::asprintf("%sClient/Sync.ashx?username=%s&password=%s&version=%s&action=postdata",
                             qUtf8Printable(base), qUtf8Printable(UrlEncode(userName.trimmed())),
                             qUtf8Printable(Md5Hex(password.trimmed())), qUtf8Printable(UrlEncode(version)));
}

bool UploadAccepted(const QString& answer) { return answer.startsWith(QLatin1String("OK")); }

QString PostToWebsite(const QString& address, QIODevice* body, int timeoutMs,
                      const std::function<void(bool, qint64, qint64)>& progress)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(address)};
    request.setRawHeader("Accept", "text/html, */*");
    request.setRawHeader("User-Agent", "Mozilla/3.0 (compatible; Indy Library)");
    // Redirects are not followed, so a 3xx answer reaches the status check below and fails there.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // A transfer that moves nothing for this long ends with a time-out.
    request.setTransferTimeout(timeoutMs);
    // The body goes as it is; Qt names it application/x-www-form-urlencoded,
    // as the website's other clients do.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));

    // Declared after manager, so the reply is deleted before the manager that made it.
    std::unique_ptr<QNetworkReply> reply(manager.post(request, body));
    if (progress) {
        // Qt reports an unknown total as -1, which is passed on as 0, as the Progress contract
        // says.
        QObject::connect(reply.get(), &QNetworkReply::uploadProgress, reply.get(),
                         [progress](qint64 done, qint64 total) { progress(true, done, qMax<qint64>(total, 0)); });
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                         [progress](qint64 done, qint64 total) { progress(false, done, qMax<qint64>(total, 0)); });
    }
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop runs only while finished is still to come; ExcludeUserInputEvents keeps clicks and
    // keys from reaching the window during the wait.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Network failures and transfer time-outs are raised before the HTTP status is looked at.
    if (reply->error() != QNetworkReply::NoError)
        throw Exception(reply->errorString());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300)
        throw Exception::fmt("HTTP/1.1 %1 %2", QString::number(status),
                             reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    return QString::fromUtf8(reply->readAll());
}

void RunUpload(TDbConnection& conn, const TUploadRequest& request)
{
    QFile archive(request.ProgramFolder + QStringLiteral("postdata.zip"));
    if (!archive.open(QIODevice::ReadWrite | QIODevice::Truncate))
        throw Exception::fmt("Cannot create file %1. %2", QDir::toNativeSeparators(archive.fileName()), archive.errorString());
    TClientReplicator replicator(&conn);
    // The replicator's default table list is dropped, so only the requested ids' tables (e.g.
    // personal_Book for "Book") are written.
    replicator.Tables.clear();
    for (const QString& id : request.ModuleIds)
        replicator.Tables << "personal_" + id;
    if (replicator.Tables.isEmpty())
        throw Exception(QStringLiteral("Please select at least one collection or cancel the upload."));
    if (!request.Differential)
        replicator.SetDirty(true);
    replicator.SaveToStream(&archive);

    const QString address = SyncAddress(request.BaseAddress, request.UserName, request.Password, TDataMod::VersionText());
    const QString answer = PostToWebsite(address, &archive, request.TimeoutMs, request.Progress);
    if (!UploadAccepted(answer))
        throw Exception(answer);
    // Reached only after an accepted answer; every earlier throw leaves the sent state unchanged.
    replicator.MarkSent();
}
