#pragma once
// Conversion of a record table's stored values from one column kind to
// another, for the field editor's rebuild of a record table.
//
// A value converts when the program itself would accept its text for the new
// kind (DbValue::FromText): the text 12 becomes the integer 12, "2024-05-01"
// a date, "yes" a yes/no. A value that does not convert (a text into Number,
// a date that does not read, a number with decimals into Number, a number
// outside the 32-bit range into Number, a text longer than a ShortText
// column holds, a picture into anything but a picture) would become null; the
// caller counts such values first so that nothing is lost silently. Empty
// text and null become null and count as converted.
//
// The conversion runs inside the engine as the SQL function
//   tovra_convert(value, targetKind, targetSize, sourceKind)
// and the test for it as tovra_convertible(...) (1 or 0), so that a table of
// many records is converted by one INSERT ... SELECT. RegisterConversion
// installs both on a connection; it may be called any number of times.
// Kinds are passed as the int of ColumnKind. Both functions run on the
// thread of their connection and never raise.
#include "uDbEngine.h"

#include <QStringList>

namespace FieldConversion {

void Register(TDbConnection& conn);

// True when values of a column of type from must go through tovra_convert to
// become values of a column of type to (different kinds, or a text that may
// not fit a shorter text column).
bool Needed(const ColumnType& from, const ColumnType& to);

// The select-list expression that converts column (a bracketed name) from
// one type to the other; the bracketed column itself when nothing is needed.
QString Expression(const QString& bracketedColumn, const ColumnType& from, const ColumnType& to);

// The condition "value is not null and does not convert", for counting.
QString FailsCondition(const QString& bracketedColumn, const ColumnType& from, const ColumnType& to);

} // namespace FieldConversion
