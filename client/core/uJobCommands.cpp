/*
 * Picks the job's unit by comparing the option's name exactly, case included, and returns that
 * unit's exit code; upload reports on errors only, the others also get out.
 */
#include "uJobCommands.h"

#include "uExportCommand.h"
#include "uImportCommand.h"
#include "uScanCommand.h"
#include "uUploadCommand.h"

int RunJobCommand(const QString& job, const QStringList& arguments, const QString& dataDir, QTextStream& out,
                  QTextStream& errors)
{
    // Each job's unit adds its line here.
    if (job == QLatin1String("upload"))
        return RunUploadCommand(arguments, dataDir, errors);
    if (job == QLatin1String("export"))
        return RunExportCommand(arguments, dataDir, out, errors);
    if (job == QLatin1String("scan"))
        return RunScanCommand(arguments, dataDir, out, errors);
    if (job == QLatin1String("import"))
        return RunImportCommand(arguments, dataDir, out, errors);
    // Any other name, "Export" included, prints one line and gives exit code 1.
    errors << QStringLiteral("--%1 is not available in this version.\n").arg(job);
    return 1;
}
