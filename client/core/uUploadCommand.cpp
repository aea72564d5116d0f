/*
 * Runs the upload without a window. The arguments are parsed into TUploadArguments first; a bad
 * command line returns 2 before the database is touched. Inside RunClaimedJob the job opens the
 * database and fills a TUploadRequest from the arguments, the stored settings and the environment.
 * It then hands the request to RunUpload; failures inside the job are thrown out to RunClaimedJob
 * as exceptions.
 */
#include "uUploadCommand.h"

#include "fData.h"
#include "uJobClaim.h"
#include "uUpload.h"
#include "uWebsite.h"


namespace {

// The have flags record that an option was given at all, so an explicit --user replaces the stored
// name even when its value is empty, which then fails the user-name check.
struct TUploadArguments {
    bool full = false;
    QString user;
    bool haveUser = false;
    QStringList collections;
    bool haveCollections = false;
};

// Fills args from the command line; returns the problem, or an empty text.
QString parseArguments(const QStringList& arguments, TUploadArguments& args)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // A value-taking option in last place has no value and falls through to the
        // unknown-argument message, e.g. a trailing --user.
        const bool hasValue = i + 1 < arguments.size();
        if (a == QLatin1String("--full")) {
            args.full = true;
        } else if (a == QLatin1String("--user") && hasValue) {
            args.user = arguments[++i];
            args.haveUser = true;
        } else if (a == QLatin1String("--collections") && hasValue) {
            // Empty pieces are skipped, so "--collections ,," yields no ids and is rejected.
            args.collections = arguments[++i].split(',', Qt::SkipEmptyParts);
            args.haveCollections = true;
            if (args.collections.isEmpty())
                return QStringLiteral("--collections needs at least one collection id.");
        } else if (a == QLatin1String("--password") || a.startsWith(QLatin1String("--password="))) {
            return QStringLiteral("A password is never given on the command line: it is taken from the settings "
                                  "or from TOVRA_WEBSITE_PASSWORD.");
        } else {
            return QStringLiteral("Unknown or incomplete argument: %1").arg(a);
        }
    }
    return QString();
}

const char* const Usage = "Usage: tovra [--data-dir DIR] --upload [--full] [--user NAME] [--collections ID,ID...]";

} // namespace

int RunUploadCommand(const QStringList& arguments, const QString& dataDir, QTextStream& errors)
{
    TUploadArguments args;
    const QString problem = parseArguments(arguments, args);
    if (!problem.isEmpty()) {
        errors << problem << Qt::endl << Usage << Qt::endl;
        return 2;
    }
    return RunClaimedJob(dataDir, errors, [&](TDataMod& dataMod) {
        dataMod.OpenDatabase();
        const TUploadSettings settings = TUploadSettings::Load(dataMod.Config());
        TUploadRequest request;
        request.UserName = args.haveUser ? args.user : settings.UserName;
        // A set TOVRA_WEBSITE_PASSWORD takes precedence over the password in the settings.
        request.Password = qEnvironmentVariableIsSet("TOVRA_WEBSITE_PASSWORD")
                               ? qEnvironmentVariable("TOVRA_WEBSITE_PASSWORD")
                               : settings.Password;
        if (request.UserName.isEmpty())
            throw Exception(QStringLiteral("Please enter your TOVRA user name."));
        if (request.Password.isEmpty())
            throw Exception(QStringLiteral("Please enter your TOVRA password."));
        // Named collections are passed as given, without being checked against UploadableModules.
        // Otherwise only uploadable ones ticked in the settings are sent, and none ticked ends in
        // RunUpload's "select at least one collection" error.
        if (args.haveCollections) {
            request.ModuleIds = args.collections;
        } else {
            for (const QString& id : UploadableModules(dataMod.Conn))
                if (settings.Ticks(id))
                    request.ModuleIds << id;
        }
        request.Differential = !args.full;
        request.ProgramFolder = dataMod.ProgramFolder();
        request.BaseAddress = WebsiteBaseAddress();
        RunUpload(dataMod.Conn, request);
        return 0;
    });
}
