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

class TDataMod;

// Claims the data module's database for a job. When the program's window (or
// another job) holds it, prints "The database ... is open in ... Close the
// program first." on errors and returns false: the job then exits with 2.
bool ClaimDatabaseForJob(TDataMod& dataMod, QTextStream& errors);

// job is the option without its dashes ("export"); arguments are those after it.
int RunJobCommand(const QString& job, const QStringList& arguments, const QString& dataDir, QTextStream& out,
                  QTextStream& errors);
