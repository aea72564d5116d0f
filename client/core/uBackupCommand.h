#pragma once
// Backup and restore from the command line, without a window:
//   tovra [--data-dir DIR] --backup FILE
//   tovra [--data-dir DIR] --restore FILE
// Prints nothing but errors (the same messages as the dialogs) and, after a
// backup that could not compact the database, the reason; returns the
// process's exit code: 0 on success, 1 when the work failed, 2 when the
// program's window has the same database open. A database in a folder that
// cannot be written is backed up without a claim; its restore fails.
#include <QString>
#include <QTextStream>

enum class TBackupCommand { Backup, Restore };

int RunBackupCommand(TBackupCommand command, const QString& file, const QString& dataDir, QTextStream& errors);
