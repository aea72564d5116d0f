#include "uBackupCommand.h"

#include "fData.h"

#include <QDir>

int RunBackupCommand(TBackupCommand command, const QString& file, const QString& dataDir, QTextStream& errors)
{
    TDataModOptions options;
    options.programFolder = TDataMod::ResolveProgramFolder(dataDir);
    try {
        TDataMod dataMod(options);
        // In a folder that cannot be written no claim can be made, and none is
        // needed: nobody can change the database there.
        const bool claimable = BackupFiles::FolderWritable(dataMod.ProgramFolder());
        if (dataMod.DatabaseClaimedElsewhere() || (claimable && !dataMod.ClaimDatabase())) {
            errors << QObject::tr("The database %1 is open in %2. Close the program first.")
                          .arg(QDir::toNativeSeparators(dataMod.DatabasePath()), TDataMod::ApplicationTitle)
                   << Qt::endl;
            return 2;
        }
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
