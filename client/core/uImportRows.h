#pragma once
// Appending staged rows (uImportStaging.h) as records of a collection type:
// the destination list, the conversion of one value (CopyValue) and the
// import of all rows (ImportRows).
//
// Every stored record stays stored: there is no transaction over the whole
// import. Rows are written in batches, each its own short transaction
// committed after at most BatchRows rows or BatchMilliseconds, so that a
// large import does not pay one disk sync per row and a crash or a Cancel
// loses at most the batch being written (a Cancel commits it first). A row
// that cannot be converted or stored is skipped with its message and the
// import goes on. Runs on the user-interface thread.
#include "uDbEngine.h"
#include "uImportStaging.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

// A field of the collection type that can receive a staged column.
struct TImportTarget {
    QString field;     // s_field
    QString fieldType; // s_type: "ShortText", "Number$", ...
    ColumnType column; // the record table's column
};

// The fields of the type in s_ctl_pos order, with their record table
// columns. Raises the engine's message.
QVector<TImportTarget> LoadTargets(TDbConnection& conn, const QString& moduleId);
QStringList TargetNames(const QVector<TImportTarget>& targets);

// The value to store into target's column for a staged value of sourceType
// (never missing). Raises "'%s' is not a valid integer value for field '%s'",
// "'%s' is not a valid floating point value for field '%s'", "'%s' is not a
// valid boolean value for field '%s'" or "'%s' is not a valid date and time".
// DateTime text is read in the default locale's short or long format, with
// two- or four-digit years; numbers take its decimal separator and no digit
// grouping.
QVariant CopyValue(const QVariant& value, const ColumnType& sourceType, const TImportTarget& target);

// CopyValue for many values: the default locale's formats are read once, when
// the converter is made.
class TValueConverter {
public:
    TValueConverter();
    static QLocale DefaultLocale();
    QVariant Copy(const QVariant& value, const ColumnType& sourceType, const TImportTarget& target) const;
    // Copy of a value staged from a text file, read without a copy of the
    // text where the destination is a number or yes/no.
    QVariant CopyText(QStringView text, const TImportTarget& target) const;
    // The number CopyText stores for a non-empty text into a Double or
    // Currency column ("$" already removed); raises as CopyText does.
    double ReadFloat(QStringView text, const QString& field) const;

private:
    QString valueText(const QVariant& value) const;
    QDateTime readDateTime(const QString& text) const;
    QVariant readFloat(QStringView text, const QString& field) const;
    QVariant storeText(QStringView text, const TImportTarget& target) const;

    QLocale m_locale;
    bool m_pointDecimal = false;
    QStringList m_dateTimeFormats;
    QStringList m_dateFormats;
};

struct TImportResult {
    int imported = 0;
    int skipped = 0;
    bool cancelled = false;
};

struct TImportCallbacks {
    // A row was skipped: its number (from 1, in staging order) and why.
    std::function<void(int row, const QString& message)> skipped;
    // Called every few rows with the rows handled so far; false cancels
    // (the rows stored so far stay stored).
    std::function<bool(int done, int total)> progress;
};

class TImportRows {
public:
    // Rows per transaction at most. Each commit writes and syncs most pages of
    // the random rec_id index again, so batches are large; the time limit
    // keeps what a crash can lose small.
    static constexpr int BatchRows = 50000;
    static constexpr int BatchMilliseconds = 500;   // time one transaction may stay open
    static constexpr int ProgressEvery = 200;       // rows between progress calls
};

// Appends one record per staged row to personal_<moduleId>: a new rec_id
// (newId) and, for each staged column with a destination (a field name of
// targets, ignoring case; empty for none) and a value that is not missing,
// the converted value; nothing else. Raises "Please select at least on field
// to import." when no column has a destination, and the engine's message when
// the table cannot be opened or a batch cannot be committed (rows committed
// before stay stored).
TImportResult ImportRows(TDbConnection& conn, const QString& moduleId, const QVector<TImportTarget>& targets,
                         const TImportStaging& staging, const QStringList& destinations,
                         const std::function<int()>& newId, const TImportCallbacks& callbacks = {});

// The number of non-empty destinations.
int MappedCount(const QStringList& destinations);
