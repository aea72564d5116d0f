#pragma once
// The upload from the command line, for a nightly sync by cron:
//   tovra [--data-dir DIR] --upload [--full] [--user NAME] [--collections ID,ID...]
// does the upload dialog's work without a window: the collections named (by
// default those ticked in the settings' "Upload"), the user name given or
// stored, the stored password or TOVRA_WEBSITE_PASSWORD (never a password on
// the command line), differential unless --full. Prints nothing but errors.
// Returns 0 when the website accepted the upload, 1 when it did not (nothing
// marked), 2 for a bad command line or while the program's window holds the
// database.
#include <QString>
#include <QStringList>
#include <QTextStream>

int RunUploadCommand(const QStringList& arguments, const QString& dataDir, QTextStream& errors);
