#pragma once
// Jobs that run without a window, one unit each, reached from the command line:
//   tovra [--data-dir DIR] --export TYPE FILE ...
//   tovra [--data-dir DIR] --import TYPE FILE ...
//   tovra [--data-dir DIR] --scan TYPE [FILE] ...
//   tovra [--data-dir DIR] --upload ...
// Every job prints its errors on `errors` (stderr) and what it reports on `out`
// (stdout), and returns the process's exit code: 0 on success, 1 when the work
// failed, 2 for a bad command line or while the program's window has the same
// database open. Runs on the main thread of a QCoreApplication (no display).
#include <QString>
#include <QStringList>
#include <QTextStream>

// job is the option without its dashes ("export"); arguments are those after it.
int RunJobCommand(const QString& job, const QStringList& arguments, const QString& dataDir, QTextStream& out,
                  QTextStream& errors);
