#pragma once
// Export from the command line, without a window:
//   tovra [--data-dir DIR] --export TYPE FILE [--format txt|xml]
// Writes the records of the collection type TYPE (its id, any case) to FILE
// as the Export command does, with the columns, order and sorting of the
// type's stored grid layout. The format is that of FILE's extension (.txt or
// .xml); --format names it when the extension is neither, and wins when both
// are given. FILE "-" writes to standard output (--format is then needed).
// The record table is made sure of first, as opening the type does.
//
// Prints nothing but errors and returns the exit code: 0 on success, 1 when
// the work failed (an earlier FILE stays as it was), 2 for a bad command line
// or while the program's window has the database open.
#include <QString>
#include <QStringList>
#include <QTextStream>

int RunExportCommand(const QStringList& arguments, const QString& dataDir, QTextStream& out, QTextStream& errors);
