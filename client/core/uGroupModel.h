#pragma once
// TGroupModel: the tree the collection view's table view shows, group rows
// with their record counts over the sorted, filtered rows of a
// TGridSortFilter (uGridModels.h), one level per grouping level, with an
// indicator column in front.
//
//   TGridSortFilter: flat, sorted, filtered
//     -> TGroupModel: group rows (levels) over the records, indicator column
//
// Ownership: the model never owns its rows. Nothing here raises.
#include "uGridModels.h"

#include <QAbstractItemModel>
#include <QSet>
#include <QString>
#include <vector>

// The tree the table view shows: group rows over the sorted, filtered rows,
// one level per grouping level, each showing "<caption>: <value> (<count>)"
// in column 0; the records below the innermost groups (or at the top when not
// grouped). Column 0 is the indicator column (records show the source's row
// mark there, the vertical header of the source); column c + 1 shows column c
// of the flat rows. Read-only.
//
// The model remembers which groups are expanded by their key path (the value
// of each level), so that a view can expand them again after the rows were
// read again or the grouping rebuilt (ExpandedGroups). Changes of the flat
// rows pass through as row signals while not grouped; while grouped they
// reset the model. Records reordered in place (TGridSortFilter::
// ReorderInPlace) keep their indexes' places; persistent indexes follow
// their records between recordsAboutToBeReordered() and recordsReordered(),
// after which a view paints them again: a dataChanged over a million rows
// would have it work out each row's place.
class TGroupModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        SourceRowRole = Qt::UserRole + 200, // records: the source row; groups: -1
        IsGroupRole,                        // bool
        GroupLevelRole,                     // groups: the level from 0; records: -1
        GroupCountRole,                     // groups: the number of records in it
    };
    static constexpr int IndicatorColumn = 0;

    explicit TGroupModel(TGridSortFilter* rows, QObject* parent = nullptr);
    ~TGroupModel() override;

    TGridSortFilter* Rows() const { return m_rows; }
    static int ViewColumn(int flatColumn) { return flatColumn + 1; }
    static int FlatColumn(int viewColumn) { return viewColumn - 1; }

    bool IsGroup(const QModelIndex& index) const;
    int SourceRow(const QModelIndex& index) const; // -1 for groups and invalid indexes
    int GroupCount(const QModelIndex& index) const;
    int GroupLevel(const QModelIndex& index) const;
    // The index of the record shown for a source row (column given as a view
    // column); invalid when the record is not shown.
    QModelIndex IndexOfSourceRow(int sourceRow, int column = 1) const;
    // The group text: "<caption>: <value> (<count>)".
    QString GroupText(const QModelIndex& index) const;
    // A text naming the group by its key path; empty for records.
    QString GroupPath(const QModelIndex& index) const;

    void SetExpanded(const QModelIndex& group, bool expanded);
    bool IsExpanded(const QModelIndex& group) const;
    void ClearExpanded() { m_expanded.clear(); }
    // The groups remembered as expanded whose parents are too, parents first.
    QModelIndexList ExpandedGroups() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void recordsAboutToBeReordered();
    void recordsReordered();

private:
    struct Node {
        int parent;     // node index, -1 at the top
        int level;
        int row;        // among its parent's children
        int first;      // flat rows [first, last)
        int last;
        int childBegin; // child nodes (inner levels), contiguous
        int childCount;
    };

    bool grouped() const { return m_rows->GroupLevelCount() > 0; }
    void rebuild();
    int nodeOf(const QModelIndex& index) const; // group index -> node, else -1
    int flatRowOf(const QModelIndex& index) const; // record index -> flat row, else -1
    QModelIndex groupIndex(int node) const;
    QModelIndex recordIndex(int flatRow, int column) const;
    int innermostNodeOf(int flatRow) const;
    QString pathOf(int node) const;

    TGridSortFilter* m_rows;
    std::vector<Node> m_nodes;     // by level: all of level 0, then level 1...
    int m_topCount = 0;            // nodes of level 0
    std::vector<int> m_innermost;  // nodes of the innermost level, in flat order
    QSet<QString> m_expanded;
};
