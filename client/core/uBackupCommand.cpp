#include "uBackupCommand.h"

#include "fData.h"

#include <QDir>

int RunBackupCommand(TBackupCommand command, const QString& file, const QString& dataDir, QTextStream& errors)
{
    TDataModOptions options;
    options.programFolder = TDataMod::ResolveProgramFolder(dataDir);
    try {
        TDataMod dataMod(options);
        if (dataMod.DatabaseClaimedElsewhere() || !dataMod.ClaimDatabase()) {
            errors << QObject::tr("The database %1 is open in %2. Close the program first.")
                          .arg(QDir::toNativeSeparators(dataMod.DatabasePath()), TDataMod::ApplicationTitle)
                   << Qt::endl;
            return 2;
        }
        const QString target = QDir::current().absoluteFilePath(file);
        if (command == TBackupCommand::Backup)
            dataMod.BackupDatabase(target);
        else
            dataMod.RestoreDatabase(target);
        return 0;
    } catch (const Exception& e) {
        errors << e.message() << Qt::endl;
        return 1;
    }
}
