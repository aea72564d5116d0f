/*
 * Runs the command-line export. It parses the arguments into a type, a file and a format; then,
 * inside RunClaimedJob, it opens the database, resolves the type's stored id and caption, makes
 * sure of its record table, builds the statement from the stored grid layout and hands all of it
 * to ExportFile. A bad command line is reported with the usage text and exit code 2 before any
 * database work starts.
 */
#include "uExportCommand.h"
#include "uJobClaim.h"

#include "fData.h"
#include "uExport.h"
#include "uGridColumns.h"

#include <QDir>
#include <QFile>

namespace {

const char* const Usage = "Usage: tovra [--data-dir DIR] --export TYPE FILE [--format txt|xml]";

struct ExportRequest {
    QString type;
    QString file;
    TExportFormat format = TExportFormat::Text;
};

// The request, or the reason the command line is bad.
std::optional<ExportRequest> parseArguments(const QStringList& arguments, QString& error)
{
    ExportRequest request;
    QStringList positional;
    std::optional<TExportFormat> named;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // --format takes the next argument, and a later --format replaces an earlier one.
        // Prefixing "x." lets ExportFormatOfName judge the bare word as an extension, so "XML" or
        // "txt" pass and "csv" fails.
        if (arg == QLatin1String("--format")) {
            if (i + 1 >= arguments.size()) {
                error = QStringLiteral("--format needs txt or xml.");
                return std::nullopt;
            }
            named = ExportFormatOfName(QStringLiteral("x.") + arguments[++i]);
            if (!named) {
                error = QStringLiteral("Unknown export format '%1': use txt or xml.").arg(arguments[i]);
                return std::nullopt;
            }
        } else if (arg.startsWith(QLatin1String("--"))) {
            error = QStringLiteral("Unknown option %1.").arg(arg);
            return std::nullopt;
        } else {
            positional << arg;
        }
    }
    if (positional.size() != 2) {
        error = QStringLiteral("--export needs a collection type and a file.");
        return std::nullopt;
    }
    request.type = positional[0];
    request.file = positional[1];
    // A named format wins over the file's extension. "-" has no extension, so it needs --format.
    const std::optional<TExportFormat> format = named ? named : ExportFormatOfName(request.file);
    if (!format) {
        error = QStringLiteral("Cannot tell the format of %1: name it .txt or .xml, or give --format txt|xml.").arg(request.file);
        return std::nullopt;
    }
    request.format = *format;
    return request;
}

// The type's id as stored and its caption: the id matched exactly, else
// ignoring case. Raises when there is no such type.
TExportDocument readModule(const TDbConnection& conn, const QString& type)
{
    TExportDocument document;
    TDbReader module(conn, QStringLiteral("SELECT m_id, m_caption FROM [module]"));
    while (module.Next()) {
        const QString id = module.Text(QStringLiteral("m_id"));
        // Rows that differ from type beyond case are skipped, and so is every row once an exact
        // match is stored, so an exact id wins wherever it stands. Without one, the last
        // case-insensitive match stays. For type "books" and rows "Books", "books", "BOOKS" the
        // result is "books".
        if (id.compare(type, Qt::CaseInsensitive) != 0 || document.moduleId == type)
            continue;
        document.moduleId = id;
        document.title = module.Text(QStringLiteral("m_caption"));
    }
    if (document.moduleId.isEmpty())
        throw Exception::fmt("The collection type %1 does not exist.", type);
    // A type without a caption is titled by its id.
    if (document.title.isEmpty())
        document.title = document.moduleId;
    document.created = QDateTime::currentDateTime();
    return document;
}

void runExport(TDataMod& dataMod, const ExportRequest& request)
{
    dataMod.OpenDatabase();
    const TExportDocument document = readModule(dataMod.Conn, request.type);
    dataMod.EnsureRecordTable(document.moduleId);
    const QString statement = ReadStoredGridLayout(dataMod.Conn, document.moduleId).Statement(document.moduleId);
    // Relative names are resolved against the working directory; "-" is passed on unchanged to
    // mean standard output.
    const QString target = request.file == QLatin1String("-") ? request.file : QDir::current().absoluteFilePath(request.file);
    ExportFile(request.format, dataMod.Conn, statement, target, document);
}

} // namespace

int RunExportCommand(const QStringList& arguments, const QString& dataDir, QTextStream& out, QTextStream& errors)
{
    QString error;
    const std::optional<ExportRequest> request = parseArguments(arguments, error);
    if (!request) {
        errors << error << Qt::endl << Usage << Qt::endl;
        return 2;
    }
    return RunClaimedJob(dataDir, errors, [&](TDataMod& dataMod) {
        out.flush();
        runExport(dataMod, *request);
        return 0;
    });
}
