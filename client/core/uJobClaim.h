#pragma once
// The database claim of a job without a window (backup, restore, export,
// import, scan, upload): the window and the jobs never work on one database
// at the same time. Runs on the main thread.
#include <QString>
#include <QTextStream>

#include <functional>

class TDataMod;

// Claims the data module's database for a job; in a folder that cannot be
// written there is nothing to claim. When the program's window (or another
// job) holds it, prints "The database ... is open in ... Close the program
// first." on errors and returns false: the job then exits with 2.
bool ClaimDatabaseForJob(TDataMod& dataMod, QTextStream& errors);

// The frame of every job: makes the data module of dataDir, claims its
// database and runs work, giving work's exit code. Gives 2 when the database
// is held elsewhere, and 1 with the message on errors when the data module or
// work raises an Exception.
int RunClaimedJob(const QString& dataDir, QTextStream& errors, const std::function<int(TDataMod&)>& work);
