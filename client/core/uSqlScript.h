#pragma once
// Splitting a script of the program's SQL into statements: a statement ends
// with a semicolon at the end of a line, outside quotes and brackets. Lines
// that start with "--" are comments.
#include <QStringList>

QStringList SplitSqlScript(const QString& script);
