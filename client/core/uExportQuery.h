#pragma once
// The export statement: which record columns an export writes, and in which
// order. The collection view builds it from its grid as the user has laid it
// out; the --export job, which has no grid, builds it from the layout stored
// in the type's schema rows, read the way the grid reads it when a type is
// opened (ReadStoredGridLayout in uGridColumns.h), so both give the same
// statement for a type whose layout has not been changed since it was stored.
//
// Nothing here raises.
#include "uDbEngine.h"

#include <QString>
#include <QStringList>
#include <QVector>

// One key of the grid's sort sequence.
struct TExportSortKey {
    QString field;
    bool descending = false;
};

// One exported column: the record column and the caption over it.
struct TExportColumn {
    QString field;
    QString caption;
};

// The statement's lines: "SELECT [a], [b] FROM personal_<id>" and, when keys
// are given, "ORDER BY [b] DESC, [a]". With no field the select list is
// empty, which the database refuses when the statement is opened.
QStringList ExportStatementLines(const QString& moduleId, const QStringList& fields, const QVector<TExportSortKey>& sort);

// The grid layout of a type as its schema rows store it.
struct TStoredGridLayout {
    QVector<TExportColumn> columns; // shown columns, left to right
    QVector<TExportSortKey> sort;   // the sort sequence, first key first

    QStringList Fields() const;
    // ExportStatementLines joined by a line break.
    QString Statement(const QString& moduleId) const;
};

// s_grid_visible as stored: yes/no, or a number or text from other engines.
bool StoredYesNo(const QVariant& value);
// Picture ("Image") and multi-line ("LongText") fields, in any case, have no
// grid column and are never exported.
bool FieldTypeHasGridColumn(const QString& fieldType);
