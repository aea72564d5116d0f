#pragma once
// The upload to the collection website, shared by the upload dialog (fUpload)
// and the command-line job (uUploadCommand): the settings it keeps, the
// request address, the POST of the replication archive and the "OK" rule.
//
// RunUpload writes postdata.zip in the program folder with TClientReplicator
// (server/uReplicationData.h), posts it, and marks what was sent only when the
// website answered with a text beginning "OK". Everything runs on the calling
// (user-interface) thread: the POST waits in a local event loop, so progress
// reports arrive meanwhile, and a website that stays silent is given up after
// the time-out. Every failure raises Exception, with nothing marked:
// "Please select at least one collection or cancel the upload.", the
// database's message, the HTTP client's message, or the website's answer.
#include "uAppConfig.h"
#include "uDbEngine.h"

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <functional>

// The settings of the upload, root section of the settings store. The
// password lives in the desktop's keyring when one answers (uPasswordStore.h).
struct TUploadSettings {
    QString UserName;    // as typed
    QString Password;    // as typed
    QString Upload;      // the ticked collection ids joined by ";", or "None selected"

    static constexpr const char* NoneSelected = "None selected";

    static TUploadSettings Load(TConfigStorage& config);
    void Save(TConfigStorage& config) const;
    // True when the collection id occurs anywhere in the stored text (so
    // "Movie" is also ticked by "MovieBox").
    bool Ticks(const QString& moduleId) const { return Upload.contains(moduleId); }
    static QString UploadText(const QStringList& tickedIds);
};

// The collection types that can be uploaded: enabled, not custom, with
// records, by id.
QStringList UploadableModules(TDbConnection& conn);

// base + "Client/Sync.ashx?username=...&password=...&version=...&action=postdata".
QString SyncAddress(const QString& base, const QString& userName, const QString& password, const QString& version);
// The website accepted the upload when its answer begins with "OK".
bool UploadAccepted(const QString& answer);

struct TUploadRequest {
    QString UserName;          // as typed; sent trimmed
    QString Password;          // as typed; its trimmed text is digested
    QStringList ModuleIds;     // the collections to send, in order
    bool Differential = true;  // false: every record of the collections
    QString ProgramFolder;     // where postdata.zip is written
    QString BaseAddress;       // the website, ending with "/"
    int TimeoutMs = DefaultTimeoutMs;
    // Called as the body goes out and the answer comes in: done of total bytes
    // (total 0 when unknown); sent is true while the body goes out.
    std::function<void(bool sent, qint64 done, qint64 total)> Progress;

    // A transfer that moves no byte for this long is given up.
    static constexpr int DefaultTimeoutMs = 60000;
};

// Runs the upload; see the top of this file.
void RunUpload(TDbConnection& conn, const TUploadRequest& request);

// POSTs body (open for reading, from its start to its end) to address and
// returns the answer's text; raises the HTTP client's message on a network
// failure, an error status or a time-out.
QString PostToWebsite(const QString& address, QIODevice* body, int timeoutMs,
                      const std::function<void(bool, qint64, qint64)>& progress = {});
