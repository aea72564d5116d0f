#pragma once
// The grid's columns as a type's schema rows describe them, without any
// widget: their order, captions, widths and which are visible, the sort
// sequence and the grouping levels, all by field name (ignoring case), with
// the rules by which a header click or a drag changes them, what is stored
// of them and what the export takes from them. The grid view (TGridView)
// puts them on its header and orders its rows by them.
//
// Failures: only ApplyStoredPositions and SaveLayout raise (the database's
// message). Everything else ignores fields it does not know.
#include "uExportQuery.h"
#include "uGridModels.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <algorithm>
#include <vector>

class TDbConnection;

// One column of the grid as a schema row describes it (null: not stored).
struct TGridColumnDef {
    QString field;      // s_field: the record column shown
    QString caption;    // header caption
    QString altCaption; // heading + ": " + caption where columns are listed by name; empty: caption
    QVariant visible;   // s_grid_visible; null counts as hidden
    QVariant group;     // s_grid_group: grouping level, -1 (or less) not grouped
    QVariant width;     // s_grid_width in pixels
    QVariant sort;      // s_grid_sort: +(n + 1) n-th sort key ascending, -(n + 1) descending
};

// The layout of one column as SaveLayout stores it.
struct TGridColumnLayout {
    QString field;
    bool visible = false;
    int position = 0; // among the view's columns, from 0
    int group = -1;   // grouping level, -1 when not grouped
    int width = 0;
    QVariant sort;    // +(n + 1) / -(n + 1), null when not sorted
};

using TGridSortSequence = QVector<QPair<QString, Qt::SortOrder>>;

struct TGridColumns {
    static constexpr int DefaultWidth = 75; // a column whose stored width is missing or not positive
    static constexpr int MinimumWidth = 20;

    struct Column {
        QString field;
        QString caption;
        QString altCaption;
        int modelColumn = -1; // the source's column, -1 when it has no such field
        bool visible = false;
        int width = DefaultWidth;
    };

    QVector<Column> columns;   // in position order
    TGridSortSequence sort;    // sort sequence by field
    QStringList groups;        // grouping levels by field, outermost first

    // --- Building ---
    void Clear();
    // Appends a column. Its stored sort key and grouping level go in among
    // those added before by their stored places, equal places in the order
    // added: places with gaps or repeats (a column removed, a value edited
    // by hand) keep their order, and places stored by SaveLayout come back
    // exactly, whatever the order of the columns.
    void Add(const TGridColumnDef& def);
    // The column of a schema row (keys as the schema table names its columns:
    // s_type, s_grid_visible, s_grid_group, s_grid_width, s_grid_sort). Rows
    // of the types "Image" and "LongText" (any case) get no column: false.
    bool AddSchemaRow(const QString& field, const QString& caption, const QString& heading, const QVariantMap& row);
    // Moves a column to position, clamped to the first and last positions;
    // the columns between shift by one. Whether anything moved.
    bool Move(const QString& field, int position);
    // Runs "SELECT * FROM [schema] WHERE s_module = <moduleId> ORDER BY
    // s_grid_pos, s_ctl_pos" (the id as a literal) and moves each row's
    // column to its s_grid_pos (null reads as 0). Whether anything moved.
    bool ApplyStoredPositions(const TDbConnection& conn, const QString& moduleId);
    static int ClampedWidth(int width) { return width <= 0 ? DefaultWidth : std::max(width, MinimumWidth); }

    // --- Reading ---
    int IndexOf(const QString& field) const; // -1 when there is none
    Column* Find(const QString& field);       // null when there is none
    const Column* Find(const QString& field) const;
    const Column* OfModelColumn(int modelColumn) const;
    // Visible and not grouped: the column is on the header.
    bool Shown(const Column& c) const { return c.visible && !IsGroup(c.field); }
    bool IsGroup(const QString& field) const { return groups.contains(field, Qt::CaseInsensitive); }
    int SortIndex(const QString& field) const; // place in the sort sequence, -1 when not sorted
    Qt::SortOrder GroupOrder(const QString& field) const; // its sort key's order, else ascending
    QStringList Fields() const; // in position order
    // The grouping levels and the sort keys of the columns bound to the
    // source (modelColumn >= 0), as the rows are ordered by them.
    void OrderKeys(QVector<TGridSortKey>& groupLevels, QVector<TGridSortKey>& sortKeys) const;

    // --- Sorting and grouping, as the user changes them ---
    // Sorts by field: alone among the columns not grouped (add false; grouped
    // columns keep their keys) or as a further key (add true; a key already
    // there changes its order). False for an unknown field.
    bool SortBy(const QString& field, Qt::SortOrder order, bool add);
    // The order a header click sorts by: a second click on the only key of
    // the columns not grouped, on a grouped column or with add flips the
    // column's key; else ascending.
    Qt::SortOrder ToggledOrder(const QString& field, bool add) const;
    // The sequence's known fields, each once.
    void SetSortSequence(const TGridSortSequence& sequence);
    bool RemoveSort(const QString& field);
    // Groups by field at level (-1: innermost); the column is hidden.
    bool GroupBy(const QString& field, int level);
    // Ungroups field and makes it visible again.
    bool Ungroup(const QString& field);
    void UngroupAll();

    // --- Storing and exporting ---
    QVector<TGridColumnLayout> Layout() const; // in position order
    // Opens "SELECT * FROM [schema] WHERE s_module = <moduleId> " (the id as
    // a literal) updatable and stores each row that has a column with its
    // layout; other rows are stored unchanged. moduleId must not be empty.
    // Rows stored before a failure stay stored.
    void SaveLayout(TDbConnection& conn, const QString& moduleId) const;
    // The shown columns, left to right, with their header captions.
    QVector<TExportColumn> ExportColumns() const;
    // Those and the sort sequence: what an export takes.
    TStoredGridLayout ExportLayout() const;
    // "SELECT [a], [b] FROM personal_<id>" and, when sorted, "ORDER BY [b]
    // DESC, [a]": the export statement's lines.
    QStringList ExportQuery(const QString& moduleId) const;

private:
    static int insertPlace(std::vector<int>& places, int count, int place);
    std::vector<int> m_sortPlaces;  // the stored places of sort's keys, while they are added
    std::vector<int> m_groupPlaces; // the same for groups
};

// The grid layout moduleId's schema rows store, read as the grid reads it
// when the type is opened: a column per row whose type is neither "Image"
// nor "LongText", added in editor order (s_ctl_pos, s_field) and moved to
// the stored positions (ApplyStoredPositions); shown when s_grid_visible is
// yes and the column is not grouped; sorted by s_grid_sort = +-(n + 1), by
// stored place (Add). For the --export job, which has no grid. Raises the
// engine's message when a schema statement fails.
TStoredGridLayout ReadStoredGridLayout(const TDbConnection& conn, const QString& moduleId);
