#pragma once
// The table view of the collection view's grid:
//
// TGridView (the table view RecTV): a group-by box above the header, the
// records as a read-only tree of group rows and records (one whole row
// selected, the focused one), an indicator column at the left, header clicks
// that sort (Shift adds a further sort key, Ctrl removes one), a button in the
// header corner that shows and hides columns, movable and resizable columns,
// a filter row (hidden at start) applied while typing, a filter box below the
// rows (hidden at start), a text for an empty grid, a mouse wheel that moves
// the focus record by record, and the context menu GridMenu with Ungroup.
// Columns are made from the type's schema rows, and their layout is read back
// for SaveLayout and for the export statement.
//
// The grid's other view, the card view TCardView, is in uCardView.h. What
// the columns are, how they are sorted and grouped, and the rules by which
// clicks and drags change that, is a TGridColumns (uGridColumns.h), which the
// grid puts on its header.
//
// It shows a source model whose rows are the records (TRecordModel over
// RecData); given the recordset too, it reads it directly where that is
// faster, and FollowRecordset keeps its focused record and the recordset's
// current record together. It never owns the source or the recordset.
//
// Failures: only SaveLayout and ApplyStoredPositions raise (the database's
// message). A move of the current record that the recordset refuses (a
// pending edit it cannot store) is reported by errorOccurred, and the focus
// goes back to the record being edited.
#include "uExportQuery.h"
#include "uGridColumns.h"
#include "uGridModels.h"
#include "uGroupModel.h"

#include <QHash>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>

class QAction;
class QHeaderView;
class QLabel;
class QLineEdit;
class QMenu;
class QTimer;
class QToolButton;
class QTreeView;
class TGridTree;
class TGridHeader;
class TGroupByBox;
class TFilterRow;

class TGridView : public QWidget {
    Q_OBJECT
public:
    static constexpr int DefaultWidth = TGridColumns::DefaultWidth;
    static constexpr int MinimumWidth = TGridColumns::MinimumWidth;

    explicit TGridView(QWidget* parent = nullptr);
    ~TGridView() override;

    // The records. records, when given, must be the recordset behind source
    // (rows and columns as TRecordModel shows them).
    void SetSource(QAbstractItemModel* source, TDbRecordset* records = nullptr);
    QAbstractItemModel* Source() const { return m_source; }

    // --- Building the columns (grid part of BuildEditor) ---
    // BeginColumns removes all columns, switches automatic widths off and
    // suspends painting; AddColumn adds one column per schema row in editor
    // order; MoveColumn / ApplyStoredPositions order them; EndColumns binds
    // them to the source's columns by field name and shows them.
    void BeginColumns();
    void AddColumn(const TGridColumnDef& column);
    // A column from a schema row (keys as the schema table names its columns:
    // s_type, s_grid_visible, s_grid_group, s_grid_width, s_grid_sort). Rows
    // of the types "Image" and "LongText" (any case) get no column: false.
    bool AddSchemaColumn(const QString& field, const QString& caption, const QString& heading, const QVariantMap& schemaRow);
    static bool HasGridColumn(const QString& fieldType);
    // Moves a column to position, clamped to the first and last positions;
    // the columns between shift by one. Unknown fields are ignored.
    void MoveColumn(const QString& field, int position);
    // Runs "SELECT * FROM [schema] WHERE s_module = "<moduleId>" ORDER BY
    // s_grid_pos, s_ctl_pos" and moves each row's column to its s_grid_pos
    // (null reads as 0). The caller skips this while Shift is held (ShiftHeld),
    // so that the columns stay in editor order. Raises the engine's message.
    void ApplyStoredPositions(const TDbConnection& conn, const QString& moduleId);
    static bool ShiftHeld();
    void EndColumns();

    QStringList ColumnFields() const; // in position order
    QString ColumnCaption(const QString& field) const;
    QString ColumnAltCaption(const QString& field) const;

    // --- Layout ---
    QVector<TGridColumnLayout> Layout() const; // in position order
    // SaveLayout steps for the schema rows: opens "SELECT * FROM [schema]
    // WHERE s_module = "<moduleId>" " updatable and stores each row that has
    // a column with its layout; other rows are stored unchanged. moduleId
    // must not be empty. Raises the engine's message; rows stored before a
    // failure stay stored.
    void SaveLayout(TDbConnection& conn, const QString& moduleId) const;
    // The export statement's lines: "SELECT [a], [b] FROM personal_<id>" and,
    // when sorted, "ORDER BY [b] DESC, [a]" (the statement is the lines
    // joined by line breaks).
    QStringList BuildExportQuery(const QString& moduleId) const;
    // The columns the export writes: the shown ones (visible, not grouped),
    // left to right, with their header captions.
    QVector<TExportColumn> ExportColumns() const;

    // --- Sorting, grouping and columns, as the user changes them ---
    // Sorts by field: alone (add false; a second sort of the only sort key
    // flips it) or as a further key (add true; flips a key already there).
    // The first row is focused afterwards.
    void SortBy(const QString& field, Qt::SortOrder order, bool add);
    void ToggleSort(const QString& field, bool add); // a header click
    // The whole sort sequence at once (one re-sort); the first row is focused.
    void SetSortSequence(const TGridSortSequence& sequence);
    void RemoveSort(const QString& field);
    TGridSortSequence SortSequence() const { return m_cols.sort; }
    // Groups by field at level (-1: innermost); the column leaves the header.
    void GroupBy(const QString& field, int level = -1);
    // Ungroups one column and shows it again (at position when >= 0).
    void Ungroup(const QString& field, int position = -1);
    // Ungroup: every grouped column visible again, no grouping.
    void UngroupAll();
    bool IsGrouped() const { return !m_cols.groups.isEmpty(); }
    QStringList GroupFields() const { return m_cols.groups; }
    void SetColumnVisible(const QString& field, bool visible);
    bool IsColumnVisible(const QString& field) const;
    void SetColumnWidth(const QString& field, int width);
    int ColumnWidth(const QString& field) const;

    // --- Filter (the Filter command) ---
    // On: the filter row and the filter box show and the criteria typed apply;
    // off: both hide and nothing filters, the criteria are kept.
    // Turning it on focuses the first match as SetFilterText does; turning it
    // off keeps the focused record (or focuses the current one again).
    void SetFilterActive(bool on);
    bool FilterActive() const { return m_filterActive; }
    // A filter-row cell's text, as if typed (see TGridCriterion). Afterwards
    // the first record shown is focused, its groups opened, as on opening;
    // with no match nothing is focused. Either way filterFocused tells.
    void SetFilterText(const QString& field, const QString& text);
    QString FilterText(const QString& field) const;
    QString FilterBoxText() const;

    // --- The focused record ---
    int CurrentSourceRow() const; // -1 on a group row or without focus
    // Focuses the record's row, expanding its groups; no focus when it is not shown.
    void SetCurrentSourceRow(int sourceRow);
    // Keeps the focused record and records' current record together both
    // ways (in place of any recordset followed before; null: none).
    void FollowRecordset(TDbRecordset* records);
    // One mouse-wheel notch: down to the next row, up to the previous.
    void WheelStep(bool down, bool shift);

    void SetEmptyText(const QString& text);
    QString EmptyText() const;

    // Parts, for the collection view and tests.
    QTreeView* View() const;
    QHeaderView* Header() const;
    QWidget* GroupByBox() const;
    QWidget* FilterRow() const;
    QWidget* FilterBox() const;
    QLineEdit* FilterEditor(const QString& field) const;
    QToolButton* ColumnButton() const { return m_columnButton; }
    QMenu* GridMenu() const { return m_gridMenu; }
    QAction* UngroupAction() const { return m_ungroup; }
    TGridSortFilter* Rows() const { return m_rows; }
    TGroupModel* Groups() const { return m_groupModel; }

signals:
    void currentSourceRowChanged(int sourceRow); // the user focused another record
    // After a filter change: the record now focused, -1 when the filter
    // shows none (the record editor then shows no record).
    void filterFocused(int sourceRow);
    void errorOccurred(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Column = TGridColumns::Column;
    friend class TGridTree;
    friend class TGridHeader;
    friend class TGroupByBox;
    friend class TFilterRow;

    const Column* columnOfSection(int logical) const;
    void bindColumns();
    void applyColumns();
    void applyOrder();
    void applyIndicatorWidth();
    void readColumnOrder();
    void updateFilterBox();
    void updateColumnMenu();
    void onCurrentChanged(const QModelIndex& current);
    void afterModelChange();
    void restoreExpanded();
    void focusFirstRow();
    void focusFirstMatch();
    void focusAfterFilterChange(bool firstMatch);
    void focusIndex(const QModelIndex& index);
    void headerClicked(int logical);
    bool headerDrag(QEvent* event);
    int focusColumn() const;

    QPointer<QAbstractItemModel> m_source;
    QPointer<TDbRecordset> m_records;
    TGridSortFilter* m_rows = nullptr;
    TGroupModel* m_groupModel = nullptr;
    TGridTree* m_view = nullptr;
    TGridHeader* m_header = nullptr;
    TGroupByBox* m_groupBox = nullptr;
    TFilterRow* m_filterRow = nullptr;
    QWidget* m_filterBox = nullptr;
    QLabel* m_filterBoxText = nullptr;
    QToolButton* m_columnButton = nullptr;
    QMenu* m_columnMenu = nullptr;
    QMenu* m_gridMenu = nullptr;
    QAction* m_ungroup = nullptr;

    TGridColumns m_cols;
    bool m_filterActive = false;
    bool m_applying = false;    // columns are being put on the header
    bool m_syncing = false;     // the focus follows the records, not the user
    bool m_changing = false;    // the rows are changing: focus moves are the view's own
    int m_lastColumn = -1;      // the view column last focused by the user
    int m_lastEmitted = -1;
    int m_boundColumnCount = -1;
    int m_dragSection = -1;     // header section pressed, for grouping by dragging
    QPoint m_dragStart;
    bool m_suppressClick = false;
    Qt::KeyboardModifiers m_clickModifiers;
    QList<QMetaObject::Connection> m_follow;
};
