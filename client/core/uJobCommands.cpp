#include "uJobCommands.h"

#include "fData.h"
#include "uBackupFiles.h"
#include "uExportCommand.h"
#include "uImportCommand.h"
#include "uScanCommand.h"
#include "uUploadCommand.h"

#include <QDir>

bool ClaimDatabaseForJob(TDataMod& dataMod, QTextStream& errors)
{
    // In a folder that cannot be written no claim can be made, and none is
    // needed: nobody can change the database there.
    const bool claimable = BackupFiles::FolderWritable(dataMod.ProgramFolder());
    if (!dataMod.DatabaseClaimedElsewhere() && (!claimable || dataMod.ClaimDatabase()))
        return true;
    errors << QObject::tr("The database %1 is open in %2. Close the program first.")
                  .arg(QDir::toNativeSeparators(dataMod.DatabasePath()), TDataMod::ApplicationTitle)
           << Qt::endl;
    return false;
}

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
    errors << QStringLiteral("--%1 is not available in this version.\n").arg(job);
    return 1;
}
