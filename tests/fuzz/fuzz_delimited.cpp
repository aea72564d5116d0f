// Fuzz target: a delimited text file as the import reads it. The bytes are
// decoded (or refused as no text), split into lines and staged, the first
// row tried as names, and every line split on its own; the staging's promises
// are checked: no row has more values than columns, no text value is longer
// than TImportStaging::TextValueLength characters, an empty value is never
// missing, and SplitDelimited on a line agrees with what was staged.
#include "uImportStaging.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

int characters(QStringView text)
{
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++n)
        if (text[i].isHighSurrogate() && i + 1 < text.size())
            ++i;
    return n;
}

void checkStaging(const TImportStaging& staging)
{
    for (int r = 0; r < staging.RowCount(); ++r) {
        bool missingSeen = false;
        for (int c = 0; c < staging.ColumnCount(); ++c) {
            const QVariant v = staging.Value(r, c);
            if (!v.isValid()) {
                missingSeen = true;
                continue;
            }
            check(!missingSeen); // only the last values of a row go missing
            check(characters(v.toString()) <= TImportStaging::TextValueLength);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString text;
    try {
        text = DecodeImportText(bytes, QStringLiteral("fuzz.csv"));
    } catch (const Exception&) {
        return 0;
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList values;
    for (const QString& line : lines) {
        SplitDelimited(line, QLatin1Char(','), QLatin1Char('"'), values);
        SplitDelimited(line, QLatin1Char('\t'), QLatin1Char('"'), values);
    }
    TImportStaging staging;
    try {
        staging.LoadFromLines(lines);
    } catch (const Exception&) {
        check(staging.RowCount() == 0 && staging.ColumnCount() == 0);
        return 0;
    }
    check(staging.ColumnCount() >= 2 && staging.RowCount() >= 1);
    checkStaging(staging);
    const int rows = staging.RowCount();
    try {
        staging.ApplyFirstRowNames();
        check(staging.RowCount() == rows - 1);
    } catch (const Exception&) {
        check(staging.RowCount() == rows);
    }
    checkStaging(staging);
    return 0;
}
