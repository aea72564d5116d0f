#include "uBackupCommand.h"

#include "fData.h"
#include "uJobClaim.h"

#include <QDir>

int RunBackupCommand(TBackupCommand command, const QString& file, const QString& dataDir, QTextStream& errors)
{
    TDataModOptions options;
    options.programFolder = TDataMod::ResolveProgramFolder(dataDir);
    try {
        TDataMod dataMod(options);
        if (!ClaimDatabaseForJob(dataMod, errors))
            return 2;
        const QString target = QDir::current().absoluteFilePath(file);
        if (command == TBackupCommand::Backup) {
            const TBackupOutcome outcome = dataMod.BackupDatabase(target);
            if (!outcome.note.isEmpty())
                errors << outcome.note << Qt::endl;
        } else {
            dataMod.RestoreDatabase(target);
        }
        return 0;
    } catch (const Exception& e) {
        errors << e.message() << Qt::endl;
        return 1;
    }
}
