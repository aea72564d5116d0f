#pragma once
// The rows behind the collection view's table view: the records sorted by a
// sequence of columns and narrowed by the filter row's criteria
// (TGridSortFilter, a flat proxy model). The tree of group rows with their
// record counts on top of it is TGroupModel (uGroupModel.h).
//
//   source model (rows = records, e.g. TRecordModel over RecData)
//     -> TGridSortFilter: flat, sorted, filtered
//       -> TGroupModel (uGroupModel.h): group rows over the records
//
// Text compares ignoring case everywhere (sorting, grouping, filtering), in
// the collation of the user's locale; empty values come first when ascending.
//
// Speed: with a recordset (SetRecordset) whose rows and columns are the
// source's rows and columns, as TRecordModel shows them, sorting, grouping
// and filtering read the recordset's typed column stores directly (order
// keys, month keys, folded texts; see TColumnStore) and keep up with single
// rows appended, stored and deleted without re-sorting everything. Without
// one, values are read through the source's data() and every change re-sorts
// (fine for small models).
//
// A record that is not stored yet (a new row being inserted) is always shown,
// whatever the filter, and while the grid is not grouped it stays at the end
// until it is stored; then it takes its place like any other. While grouped,
// a record being typed stays in the group of its stored value (a new one in
// the blank group), and that group keeps its own name and count, until the
// record is stored.
//
// Ownership: the model never owns its source. Nothing here raises.
#include "uDbEngine.h"
#include "uGridFilter.h"

#include <QAbstractItemModel>
#include <QAbstractProxyModel>
#include <QMap>
#include <QVector>
#include <vector>

struct TGridSortKey {
    int column = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    bool operator==(const TGridSortKey& o) const { return column == o.column && order == o.order; }
    bool operator!=(const TGridSortKey& o) const { return !(*this == o); }
};

// The flat rows: sorted by group levels first (each by its order; date-time
// columns by month), then by the sort sequence, then by record order; and,
// while the filter is active, only the rows that meet every criterion.
//
// Sort, grouping and filter changes reset the model (a view then focuses a row
// of its choice), but for a new sort of rows not grouped, which moves them in
// place (ReorderInPlace); single changed rows of the source move, appear and vanish
// with row signals. While the recordset still reads rows in the background,
// a sorted or grouped grid shows the rows it has ordered and orders the rest
// once all are read.
class TGridSortFilter : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit TGridSortFilter(QObject* parent = nullptr);
    ~TGridSortFilter() override;

    void setSourceModel(QAbstractItemModel* model) override;
    // The fast path: records must have the source's rows and columns (as
    // TRecordModel shows them) and outlive this model, or be reset to null.
    void SetRecordset(TDbRecordset* records);
    TDbRecordset* Recordset() const { return m_records; }

    // Sort sequence: the first key sorts first. Columns out of range are ignored.
    void SetSortKeys(const QVector<TGridSortKey>& keys);
    QVector<TGridSortKey> SortKeys() const { return m_sort; }
    // Grouping levels, outermost first; each sorts its groups by its order.
    void SetGroupLevels(const QVector<TGridSortKey>& levels);
    QVector<TGridSortKey> GroupLevels() const { return m_groups; }
    // Both at once, with one re-sort. Rows neither grouped before nor after
    // move in place where they can (ReorderInPlace); else the model resets.
    void SetOrder(const QVector<TGridSortKey>& groupLevels, const QVector<TGridSortKey>& sortKeys);
    // A new sort without a reset, where nothing but the rows' order changes:
    // not grouped and no rows held back while records are read. The rows
    // shown stay the same, persistent indexes follow their rows, and
    // reordered() tells the models above, so that a view keeps its layout (a
    // reset has a tree view lay out every row again: 35 ms for a million).
    // Returns false, changing nothing, where only a reset will do.
    bool ReorderInPlace(const QVector<TGridSortKey>& sortKeys);

    // Filter row. Criteria are kept while the filter is inactive and apply
    // again when it becomes active. Active at creation.
    void SetFilterText(int column, const QString& text);
    QString FilterText(int column) const { return m_filterText.value(column); }
    QMap<int, QString> FilterTexts() const { return m_filterText; }
    void ClearFilter();
    void SetFilterActive(bool active);
    bool FilterActive() const { return m_filterActive; }
    // Active and at least one criterion set.
    bool Filtering() const;
    // The active filter as the filter box shows it: the criteria joined by
    // " and ", in columnOrder (columns of the source; default: column order).
    // Empty when nothing filters.
    QString FilterDescription(const QVector<int>& columnOrder = {}) const;

    ColumnKind KindOf(int sourceColumn) const;
    // A column's caption in place of the source's header (empty: the source's).
    // Group rows and the filter description use it too.
    void SetCaption(int sourceColumn, const QString& caption);

    // Rows.
    int SourceRow(int proxyRow) const;
    int ProxyRow(int sourceRow) const; // -1 when not shown
    // Grouping, for TGroupModel: the key of a row at a level (equal keys, same
    // group), the value a group row shows and a text that names the group
    // across re-reads.
    int GroupLevelCount() const { return m_groupKeyCount; }
    int GroupColumn(int level) const { return m_keys[level].column; }
    qint64 GroupKey(int level, int proxyRow) const;
    // The first level's groups as codes of the rows in proxy order (equal
    // codes, same group), as the last sort left them; null where the rows
    // have changed since. Reading them beats GroupKey row by row, whose keys
    // lie in source order.
    const std::vector<quint64>* FirstGroupCodes() const;
    QString GroupValueText(int level, int proxyRow) const;
    QString GroupIdentity(int level, int proxyRow) const;

    // QAbstractProxyModel
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& idx) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    // After ReorderInPlace: the row at proxy row p is now at movedTo[p].
    void reordered(const std::vector<int>& movedTo);

private:
    struct Key {
        int column;
        bool month; // a date-time grouping level: by month
        bool descending;
    };

    bool fast() const;
    qint64 keyOf(int k, int sourceRow) const;
    bool lessRows(int a, int b) const;
    bool unstored(int sourceRow) const;
    bool pendingRow(int sourceRow) const; // the record set's row with an edit pending
    QVariant groupedValue(int sourceRow, int column) const; // as stored for a pending row
    const TDbRecordset* storedRows() const; // the record set when its stores hold the rows as shown, else null
    QVariant sourceValue(int sourceRow, int column) const;
    void rebuildKeys();
    void makeKeys();
    void materializeGenericKeys();
    void sortAll();
    bool takeRowsInKeyOrder();
    void applyFilter();
    void refilter(); // the filter only, inside a reset
    void refresh(); // keys, order, filter: the whole rebuild, inside a reset
    void resetAll();
    void reindex();
    int sortedCount() const; // m_rows without the pinned row at the end
    int insertPosition(const std::vector<int>& rows, int count, int sourceRow, int skip) const;
    void repositionRow(int sourceRow);
    void unpin();

    void onRowsInserted(const QModelIndex& parent, int first, int last);
    void onRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void onRowsRemoved(const QModelIndex& parent, int first, int last);
    void onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void onHeaderDataChanged(Qt::Orientation orientation, int first, int last);

    TDbRecordset* m_records = nullptr;
    QVector<TGridSortKey> m_sort;
    QVector<TGridSortKey> m_groups;
    QVector<Key> m_keys; // the effective order: group levels, then the sort keys not grouped
    int m_groupKeyCount = 0; // leading entries of m_keys that are grouping levels
    QMap<int, QString> m_filterText;
    QHash<int, QString> m_captions;
    bool m_filterActive = true;
    TGridFilter m_filter; // the criteria, parsed, for columns with a filter text

    std::vector<int> m_order;   // every source row but the pinned one, sorted
    std::vector<int> m_rows;    // proxy row -> source row (filtered m_order, pinned row last)
    std::vector<int> m_proxyOf; // source row -> proxy row or -1
    // Grouped: the first level's codes of m_order's rows, and of m_rows' rows
    // as the filter left them (m_rowsCoded: the rows they were made for).
    std::vector<quint64> m_orderCodes, m_rowCodes;
    std::vector<int> m_rowsCoded;
    int m_pinned = -1;          // a new row kept at the end until stored
    std::vector<std::vector<qint64>> m_genericKeys; // without the fast path: per key, by source row
    QList<QMetaObject::Connection> m_sourceConnections;
    QMetaObject::Connection m_recordsGone;
    QMetaObject::Connection m_recordsRead;
    bool m_heldBack = false; // rows read in the background wait for the rest before they are ordered
};
