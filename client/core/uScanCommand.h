#pragma once
// A list of barcodes from the command line, without a window:
//   tovra [--data-dir DIR] --scan TYPE [FILE] [--source catalogue|openlibrary]
// Every non-blank line of FILE (standard input when FILE is absent or "-")
// is a code, looked up once and added as one stored record of TYPE filled
// from the first match, as the barcode scanner does (the same criteria and
// filling; the record count is updated). A repeated code is looked up again.
//
// Prints "Added: " + the record's name per added code on out; on errors the
// code, ": " and the failure's message (no match, the network, the type).
// Returns 0 when every code was added, 1 when any failed, 2 for a bad command
// line or while the program's window holds the database.
#include <QString>
#include <QStringList>
#include <QTextStream>

int RunScanCommand(const QStringList& arguments, const QString& dataDir, QTextStream& out, QTextStream& errors);
