#include "uJobClaim.h"

#include "fData.h"
#include "uBackupFiles.h"
#include "uError.h"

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

int RunClaimedJob(const QString& dataDir, QTextStream& errors, const std::function<int(TDataMod&)>& work)
{
    TDataModOptions options;
    options.programFolder = TDataMod::ResolveProgramFolder(dataDir);
    try {
        TDataMod dataMod(options);
        if (!ClaimDatabaseForJob(dataMod, errors))
            return 2;
        return work(dataMod);
    } catch (const Exception& e) {
        errors << e.message() << Qt::endl;
        return 1;
    }
}
