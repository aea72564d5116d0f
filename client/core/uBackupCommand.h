#pragma once
// Backup and restore from the command line, without a window:
//   tovra [--data-dir DIR] --backup FILE
//   tovra [--data-dir DIR] --restore FILE
// Prints nothing but errors (the same messages as the dialogs) and returns the
// process's exit code: 0 on success, 1 when the work failed, 2 when the
// program's window has the same database open.
#include <QString>
#include <QTextStream>

enum class TBackupCommand { Backup, Restore };

int RunBackupCommand(TBackupCommand command, const QString& file, const QString& dataDir, QTextStream& errors);
