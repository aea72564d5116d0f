/*
 * Splits a script into statements line by line, carrying across lines whether a quote or bracket
 * is still open, and cutting only where the text so far ends in a semicolon outside them.
 */
#include "uSqlScript.h"

QStringList SplitSqlScript(const QString& script)
{
    QStringList statements;
    QString current;
    QChar quote; // the open quote or bracket, null outside
    const QStringList lines = script.split('\n');
    for (QString line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (quote.isNull() && line.trimmed().startsWith(QLatin1String("--")))
            continue;
        for (const QChar c : line) {
            if (quote.isNull()) {
                if (c == '\'' || c == '"')
                    quote = c;
                else if (c == '[')
                    quote = ']';
            } else if (c == quote) {
                quote = QChar(); // a doubled quote closes and reopens: same effect
            }
        }
        current += line;
        const QString trimmed = current.trimmed();
        // A semicolon counts only at the end: for the lines "SELECT 'a;" and "';" the quote is
        // still open after the first, so both lines form the one statement "SELECT 'a;\n'".
        if (quote.isNull() && trimmed.endsWith(';')) {
            statements << trimmed.left(trimmed.size() - 1).trimmed();
            current.clear();
        } else {
            current += '\n';
        }
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}
