#pragma once
// What the user types into a cell of the grid's filter row, read for the
// column's kind (TGridSortFilter applies it to the rows). Nothing here raises.
#include "uJetSql.h"

#include <QByteArray>
#include <QString>

// One cell of the filter row, read for the column's kind. What the user types:
//
//   text columns     plain text: rows whose text contains it, ignoring case.
//   number columns   plain text: rows whose shown number contains it (199 finds
//                    1990 to 1999 and 2199).
//   date columns     plain text: rows whose shown date or whose yyyy-MM-dd form
//                    contains it (2005 finds every date in 2005).
//   yes/no columns   yes, no, true, false, 1, 0 or the start of one of these
//                    words (null counts as no).
//   any column       an operator first: = <> != < <= > >=, then a value; for
//                    text the value compares ignoring case in sort order, for
//                    numbers as a number, for dates as the period it names
//                    (2005, 2005-03, 2005-03-14 or a date in the locale's
//                    short form): "=2005" is the whole year, "<2005" before
//                    it, ">2005" after it. "=" alone finds empty values, "<>"
//                    alone values that are not empty.
//
// An operator without a value yet (while typing "<") sets no criterion; a
// value that cannot be read for the column (">abc" on numbers) matches no row.
struct TGridCriterion {
    enum Op { None, Contains, Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Blank, NotBlank, Never };
    Op op = None;
    ColumnKind kind = ColumnKind::Unknown;
    QString operand;   // the value as typed, trimmed
    QByteArray folded; // Contains: operand case-folded (TColumnStore::FoldText)
    double number = 0; // numbers
    qint64 from = 0;   // dates: the period named, packed (TColumnStore::PackDateTime), from inclusive...
    qint64 to = 0;     // ...to exclusive
    bool flag = false; // yes/no

    static TGridCriterion Parse(const QString& text, ColumnKind kind);
    bool IsSet() const { return op != None; }
    // Comparisons (Equal to GreaterEqual): whether a value that compares to
    // the operand as cmp does (<0, 0, >0) meets the operator.
    bool Matches(int cmp) const;
    // "Title contains "star"", "Year > 1990", "Seen = Yes", "Notes is blank"
    QString Describe(const QString& caption) const;
};
