/*
 * Runs a command-line backup or restore inside RunClaimedJob. The file is first made absolute
 * against the current folder, and a backup's note on why it skipped compaction goes to errors.
 */
#include "uBackupCommand.h"

#include "fData.h"
#include "uJobClaim.h"

#include <QDir>

int RunBackupCommand(TBackupCommand command, const QString& file, const QString& dataDir, QTextStream& errors)
{
    return RunClaimedJob(dataDir, errors, [&](TDataMod& dataMod) {
        const QString target = QDir::current().absoluteFilePath(file);
        if (command == TBackupCommand::Backup) {
            const TBackupOutcome outcome = dataMod.BackupDatabase(target);
            if (!outcome.note.isEmpty())
                errors << outcome.note << Qt::endl;
        } else {
            dataMod.RestoreDatabase(target);
        }
        // The work answers 0 once it returned without raising.
        return 0;
    });
}
