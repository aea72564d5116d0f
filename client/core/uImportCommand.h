#pragma once
// Import from the command line, without a window:
//   tovra [--data-dir DIR] --import TYPE FILE [--first-row-names]
//         [--table NAME | --query "SELECT ..."] [--map SOURCE=FIELD ...]
// Stages FILE as the import dialog does (a delimited text file, or a table or
// query of a database file: Access or SQLite, known by its content), chooses
// destinations by name as the dialog does, lets --map add or change them
// (SOURCE is a staged column's name, Field1... or the header's; an empty
// FIELD removes one), and appends the rows as records of TYPE.
//
// Prints "%d records imported, %d records skipped" on out and "Row %d: why"
// for each skipped row (numbered from 1 among the staged rows) on errors.
// Returns 0 when the import ran, 1 when nothing could be staged or stored
// (unreadable file, unknown type, a --map naming an unknown column or field,
// no destination), 2 for a bad command line or while the program's window
// holds the same database.
#include <QString>
#include <QStringList>
#include <QTextStream>

int RunImportCommand(const QStringList& arguments, const QString& dataDir, QTextStream& out, QTextStream& errors);
