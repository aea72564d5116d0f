/*
 * Sorts, groups and filters the rows of a flat source model for the grid, as a
 * QAbstractProxyModel. m_order holds every source row in key order except a pinned one, m_rows
 * holds the rows shown (proxy row to source row), and m_proxyOf holds the inverse. refresh
 * rebuilds keys, criteria, order and shown rows from scratch. Small source inserts, removals and
 * edits are instead folded in one row at a time, by binary search on lessRows, when the record
 * set's stores back the rows (fast). Keys come from those stores on the fast path, and otherwise
 * from arrays read once through data(). A single new, unstored record is pinned after the sorted
 * rows until it is stored, and rows appended during background loading are held back until loading
 * ends.
 */
#include "uGridModels.h"

#include "uModelKeys.h"
#include "uRecordModel.h"
#include "uRowOrder.h"

#include <QLocale>

#include <algorithm>
#include <cstring>

namespace {

// Larger source changes than this re-sort everything instead of moving rows one by one.
constexpr int kIncrementalLimit = 64;

} // namespace

// --- TGridSortFilter ---------------------------------------------------------

TGridSortFilter::TGridSortFilter(QObject* parent)
    : QAbstractProxyModel(parent), m_filter([this](int column) { return KindOf(column); })
{
}

TGridSortFilter::~TGridSortFilter() = default;

void TGridSortFilter::setSourceModel(QAbstractItemModel* model)
{
    // The reset begins before the old connections go and the model is swapped, so views see the
    // whole change as a single reset.
    beginResetModel();
    // The previous source's signals must no longer reach this proxy.
    for (const QMetaObject::Connection& c : std::as_const(m_sourceConnections))
        disconnect(c);
    m_sourceConnections.clear();
    QAbstractProxyModel::setSourceModel(model);
    m_filter.SetSource(model);
    // A pinned row is a row of the old source, so it is dropped.
    m_pinned = -1;
    if (model) {
        // A reset or new layout of the source, and moved rows or columns,
        // have everything made afresh.
        const auto aboutToReset = [this] {
            // This also serves layoutAboutToBeChanged, so a new layout of the source becomes a
            // full reset and drops the pinned row.
            beginResetModel();
            m_pinned = -1;
        };
        const auto reset = [this] {
            // Cached shown texts are indexed by source row, and those indexes no longer hold.
            m_filter.ForgetShown();
            refresh();
            endResetModel();
        };
        const auto resetAllShown = [this] {
            m_filter.ForgetShown();
            resetAll();
        };
        m_sourceConnections << connect(model, &QAbstractItemModel::modelAboutToBeReset, this, aboutToReset);
        m_sourceConnections << connect(model, &QAbstractItemModel::modelReset, this, reset);
        m_sourceConnections << connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, aboutToReset);
        m_sourceConnections << connect(model, &QAbstractItemModel::layoutChanged, this, reset);
        m_sourceConnections << connect(model, &QAbstractItemModel::rowsInserted, this, &TGridSortFilter::onRowsInserted);
        m_sourceConnections << connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TGridSortFilter::onRowsAboutToBeRemoved);
        m_sourceConnections << connect(model, &QAbstractItemModel::rowsRemoved, this, &TGridSortFilter::onRowsRemoved);
        // Moved rows and changed columns shift the indexes that every structure is built on, so
        // everything is made again.
        m_sourceConnections << connect(model, &QAbstractItemModel::rowsMoved, this, resetAllShown);
        m_sourceConnections << connect(model, &QAbstractItemModel::dataChanged, this, &TGridSortFilter::onDataChanged);
        m_sourceConnections << connect(model, &QAbstractItemModel::headerDataChanged, this, &TGridSortFilter::onHeaderDataChanged);
        m_sourceConnections << connect(model, &QAbstractItemModel::columnsInserted, this, resetAllShown);
        m_sourceConnections << connect(model, &QAbstractItemModel::columnsRemoved, this, resetAllShown);
        m_sourceConnections << connect(model, &QAbstractItemModel::columnsMoved, this, resetAllShown);
    }
    refresh();
    endResetModel();
}

void TGridSortFilter::SetRecordset(TDbRecordset* records)
{
    // Setting the same record set again would only cost a needless reset.
    if (records == m_records)
        return;
    disconnect(m_recordsGone);
    disconnect(m_recordsRead);
    beginResetModel();
    m_records = records;
    if (records) {
        // When the record set is destroyed, it is detached here, so m_records is never left
        // pointing at it.
        m_recordsGone = connect(records, &QObject::destroyed, this, [this] { SetRecordset(nullptr); });
        m_recordsRead = connect(records, &TDbRecordset::loadingFinished, this, [this] {
            // The full re-sort runs only if appended rows were held back while the set loaded.
            if (m_heldBack)
                resetAll();
        });
    }
    m_pinned = -1;
    refresh();
    endResetModel();
}

bool TGridSortFilter::fast() const
{
    const QAbstractItemModel* source = sourceModel();
    // Example: a source showing 3 of a record set's 5 fields fails the field count check, so keys,
    // kinds and values are read through the model instead of the stores.
    return m_records && source && m_records->Active() && source->rowCount() == m_records->RecordCount()
        && source->columnCount() == m_records->FieldCount();
}

ColumnKind TGridSortFilter::KindOf(int column) const
{
    const QAbstractItemModel* source = sourceModel();
    if (!source || column < 0 || column >= source->columnCount())
        return ColumnKind::Unknown;
    // On the fast path, the kind is the record set's field type; otherwise it is judged from the
    // model.
    if (fast())
        return m_records->Column(column).type.kind;
    return ModelColumnKind(*source, column);
}

QVariant TGridSortFilter::sourceValue(int sourceRow, int column) const
{
    return sourceModel()->data(sourceModel()->index(sourceRow, column), Qt::EditRole);
}

bool TGridSortFilter::unstored(int sourceRow) const
{
    // As in TGridFilter, a negative RowId in an updatable set marks a record not yet stored.
    return fast() && m_records->Updatable() && m_records->RowId(sourceRow) < 0;
}

// --- order ---

void TGridSortFilter::rebuildKeys()
{
    // The keys are the group levels first, then the sort keys, then a whole-value key for each
    // month-grouped column. For example, grouping by Date and sorting by Title gives Date by
    // month, Title, then Date as a whole value.
    m_keys.clear();
    m_groupKeyCount = 0;
    const int columns = sourceModel() ? sourceModel()->columnCount() : 0;
    QSet<int> used;
    for (const TGridSortKey& g : std::as_const(m_groups)) {
        // Out-of-range columns are skipped, and so are repeated ones. The first use of a column
        // wins, so a column that is grouped is not sorted again.
        if (g.column < 0 || g.column >= columns || used.contains(g.column))
            continue;
        used.insert(g.column);
        // A date-time group level groups by month (the month flag).
        m_keys.push_back({g.column, KindOf(g.column) == ColumnKind::DateTime, g.order == Qt::DescendingOrder});
        ++m_groupKeyCount;
    }
    for (const TGridSortKey& s : std::as_const(m_sort)) {
        if (s.column < 0 || s.column >= columns || used.contains(s.column))
            continue;
        used.insert(s.column);
        m_keys.push_back({s.column, false, s.order == Qt::DescendingOrder});
    }
    // A date-time grouped by month still sorts by the whole value within its group.
    for (int k = 0; k < m_groupKeyCount; ++k)
        if (m_keys[k].month)
            m_keys.push_back({m_keys[k].column, false, m_keys[k].descending});
}

qint64 TGridSortFilter::keyOf(int k, int sourceRow) const
{
    const Key& key = m_keys[k];
    // Empty generic keys means the fast path, with the keys read straight from the record set's
    // stores. This requires m_records to be set.
    if (m_genericKeys.empty()) {
        const TColumnStore* store = m_records->Store(key.column);
        return key.month ? store->monthKey(sourceRow) : store->orderKey(sourceRow);
    }
    return m_genericKeys[size_t(k)][size_t(sourceRow)];
}

// The keys of the order as set: on the record set's stores, or read through data().
void TGridSortFilter::makeKeys()
{
    rebuildKeys();
    m_genericKeys.clear();
    // Off the fast path the stores do not match the rows, so each key is read once through data().
    if (!fast())
        materializeGenericKeys();
}

bool TGridSortFilter::lessRows(int a, int b) const
{
    // Keys compare in turn, and the first that differs decides, reversed for descending keys.
    for (int k = 0; k < m_keys.size(); ++k) {
        const qint64 ka = keyOf(k, a), kb = keyOf(k, b);
        if (ka != kb)
            return m_keys[k].descending ? ka > kb : ka < kb;
    }
    // Ties fall to the source row, so no two rows compare equal and insertPosition finds exactly
    // one place for each.
    return a < b;
}

// Without the fast path: every key of every row read once through data().
void TGridSortFilter::materializeGenericKeys()
{
    m_genericKeys.clear();
    // There is one array per key, indexed by source row, in the same order as m_keys.
    for (const Key& key : std::as_const(m_keys))
        m_genericKeys.push_back(ModelOrderKeys(*sourceModel(), key.column, key.month));
}

void TGridSortFilter::sortAll()
{
    m_order.clear();
    const int n = sourceModel() ? sourceModel()->rowCount() : 0;
    m_order.reserve(size_t(n));
    // Unsorted: rows are in source order, leaving out the pinned row, which applyFilter appends at
    // the end.
    if (m_keys.isEmpty()) {
        for (int r = 0; r < n; ++r)
            if (r != m_pinned)
                m_order.push_back(r);
        return;
    }
    if (takeRowsInKeyOrder())
        return;
    // The keys copied into arrays once, turned so that every key sorts
    // ascending (~k reverses the order of integers, null then last).
    const int K = m_keys.size();
    std::vector<std::vector<qint64>> keys(static_cast<size_t>(K));
    for (int k = 0; k < K; ++k) {
        std::vector<qint64>& out = keys[size_t(k)];
        if (!m_genericKeys.empty()) {
            out = m_genericKeys[size_t(k)];
        } else {
            const TColumnStore* store = m_records->Store(m_keys[k].column);
            if (m_keys[k].month) {
                out.resize(size_t(n));
                for (int r = 0; r < n; ++r)
                    out[size_t(r)] = store->monthKey(r);
            } else {
                store->OrderKeys(out);
            }
        }
        // ~k equals -k-1, so it reverses signed order. For example, keys 3 and 5 become -4 and -6.
        if (m_keys[k].descending)
            for (qint64& key : out)
                key = ~key;
    }
    // The pinned row is left out. Group codes are filled only when there are group levels.
    m_order = OrderRowsByKeys(keys, n, m_pinned, m_groupKeyCount > 0 ? &m_orderCodes : nullptr);
    // Without groups, no codes are kept, and applyFilter then finds none to carry.
    if (m_groupKeyCount == 0)
        m_orderCodes = {};
}

// Sorted ascending by one text column of nearly distinct texts, not
// grouped: the rows in the order the column's keys were made in, if kept.
bool TGridSortFilter::takeRowsInKeyOrder()
{
    // The shortcut applies only to a single ascending, ungrouped, non-month key on the fast path.
    if (m_keys.size() != 1 || m_groupKeyCount > 0 || m_keys[0].descending || m_keys[0].month || !m_genericKeys.empty())
        return false;
    // The store may not have its key-ordered rows, and then the keys are sorted in full.
    const std::vector<int>* rows = m_records->Store(m_keys[0].column)->RowsInKeyOrder();
    if (!rows)
        return false;
    m_order.clear();
    for (const int r : *rows)
        if (r != m_pinned)
            m_order.push_back(r);
    m_orderCodes = {};
    return true;
}

// --- filter ---

bool TGridSortFilter::Filtering() const { return m_filterActive && m_filter.AnySet(); }

const TDbRecordset* TGridSortFilter::storedRows() const { return fast() ? m_records : nullptr; }

void TGridSortFilter::applyFilter()
{
    m_rows.clear();
    m_rowCodes = {};
    // Codes can follow the rows only if there is one code per ordered row and no pinned row, which
    // would have no code.
    const bool coded = m_orderCodes.size() == m_order.size() && m_pinned < 0;
    if (!Filtering()) {
        m_rows = m_order;
        if (coded)
            m_rowCodes = m_orderCodes;
    } else {
        // Preparing with allRows gives text "contains" checks their hits, so AcceptedRows can try
        // a single pass in row order.
        m_filter.Prepare(storedRows(), true);
        m_rows.reserve(m_order.size());
        const std::vector<char> accepted = m_filter.AcceptedRows();
        for (size_t i = 0; i < m_order.size(); ++i) {
            const int r = m_order[i];
            // An empty result means some criterion has no hits, so each row is tested by Accepts
            // in sorted order.
            if (accepted.empty() ? m_filter.Accepts(r) : accepted[size_t(r)] != 0) {
                m_rows.push_back(r);
                if (coded)
                    m_rowCodes.push_back(m_orderCodes[i]);
            }
        }
    }
    // The pinned row is shown last, whatever the criteria.
    if (m_pinned >= 0)
        m_rows.push_back(m_pinned);
    // This is a snapshot of the rows the codes were made for. Later single-row changes to m_rows
    // make it differ.
    m_rowsCoded = coded ? m_rows : std::vector<int>();
    reindex();
}

const std::vector<quint64>* TGridSortFilter::FirstGroupCodes() const
{
    // The codes are given out only while m_rows still equals the snapshot taken with them. Any
    // insert, removal or move since then withholds them.
    if (m_groupKeyCount == 0 || m_rowCodes.size() != m_rows.size() || m_rowsCoded != m_rows)
        return nullptr;
    return &m_rowCodes;
}

void TGridSortFilter::reindex()
{
    const int n = sourceModel() ? sourceModel()->rowCount() : 0;
    // Source rows that are not shown map to -1.
    m_proxyOf.assign(size_t(n), -1);
    for (size_t p = 0; p < m_rows.size(); ++p)
        if (m_rows[p] >= 0 && m_rows[p] < n)
            m_proxyOf[size_t(m_rows[p])] = int(p);
}

void TGridSortFilter::refresh()
{
    // A full refresh covers any rows that were held back.
    m_heldBack = false;
    makeKeys();
    const int n = sourceModel() ? sourceModel()->rowCount() : 0;
    // The pinned row is kept only if it is in range, the grid is ungrouped and the row is still
    // unstored. Otherwise it sorts with the rest.
    if (m_pinned >= n || (m_pinned >= 0 && (m_groupKeyCount > 0 || !unstored(m_pinned))))
        m_pinned = -1;
    // Criteria are read again: the column kinds may have changed with the source.
    QMap<int, TGridCriterion> criteria;
    // The text of a column past the source's count stays in m_filterText but gets no criterion.
    for (auto it = m_filterText.cbegin(); it != m_filterText.cend(); ++it)
        if (sourceModel() && it.key() < sourceModel()->columnCount())
            criteria.insert(it.key(), TGridCriterion::Parse(it.value(), KindOf(it.key())));
    m_filter.criteria = criteria;
    // sortAll must run before applyFilter, which reads m_order and m_orderCodes.
    sortAll();
    applyFilter();
}

void TGridSortFilter::refilter()
{
    // The order is kept, and only the set of shown rows is made again.
    beginResetModel();
    applyFilter();
    endResetModel();
}

void TGridSortFilter::resetAll()
{
    beginResetModel();
    refresh();
    endResetModel();
}

void TGridSortFilter::SetSortKeys(const QVector<TGridSortKey>& keys) { SetOrder(m_groups, keys); }

void TGridSortFilter::SetGroupLevels(const QVector<TGridSortKey>& levels) { SetOrder(levels, m_sort); }

void TGridSortFilter::SetOrder(const QVector<TGridSortKey>& groupLevels, const QVector<TGridSortKey>& sortKeys)
{
    // Only an ungrouped new order can be applied without a reset.
    if (groupLevels.isEmpty() && ReorderInPlace(sortKeys))
        return;
    m_groups = groupLevels;
    m_sort = sortKeys;
    resetAll();
}

bool TGridSortFilter::ReorderInPlace(const QVector<TGridSortKey>& sortKeys)
{
    // The rows are reordered in place only if the grid is not grouped now, no rows are held back
    // and the record set is not loading.
    if (!m_groups.isEmpty() || m_heldBack || (fast() && m_records->Loading()))
        return false;
    m_sort = sortKeys;
    makeKeys();
    sortAll();
    // The rows shown before, in the new order; a new record pinned last stays.
    std::vector<int> was = std::move(m_rows);
    // The rows were all shown when there was one proxy row per source row.
    if (was.size() == m_proxyOf.size()) {
        m_rows = m_order; // every row was shown
    } else {
        m_rows.clear();
        m_rows.reserve(was.size());
        // A row stays shown only if it was shown before, so the filter is not applied again.
        for (int r : m_order)
            if (m_proxyOf[size_t(r)] >= 0)
                m_rows.push_back(r);
    }
    if (m_pinned >= 0)
        m_rows.push_back(m_pinned);
    reindex();
    // movedTo maps each old proxy row to its new one. For example, shown rows [7,3,5] becoming
    // [3,5,7] give movedTo [2,0,1].
    std::vector<int> movedTo(was.size());
    for (size_t p = 0; p < was.size(); ++p)
        movedTo[p] = m_proxyOf[size_t(was[p])];
    // Persistent indexes, such as the views' selection and current index, move with their rows.
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList moved;
    for (const QModelIndex& index : persistent)
        moved << createIndex(movedTo[size_t(index.row())], index.column());
    changePersistentIndexList(persistent, moved);
    // Views learn of the new order through reordered instead of a reset.
    emit reordered(movedTo);
    return true;
}

void TGridSortFilter::sort(int column, Qt::SortOrder order)
{
    SetSortKeys(column < 0 ? QVector<TGridSortKey>() : QVector<TGridSortKey>{{column, order}});
}

void TGridSortFilter::SetFilterText(int column, const QString& text)
{
    if (column < 0)
        return;
    const QString old = m_filterText.value(column);
    // Blank or all-space text removes the column's filter text.
    if (text.trimmed().isEmpty())
        m_filterText.remove(column);
    else
        m_filterText.insert(column, text);
    // If the text is unchanged, no criterion is reparsed and no refilter runs.
    if (old == m_filterText.value(column))
        return;
    // The text is parsed for the column's current kind. Columns past the source's count keep the
    // text only.
    if (m_filterText.contains(column) && sourceModel() && column < sourceModel()->columnCount())
        m_filter.criteria.insert(column, TGridCriterion::Parse(text, KindOf(column)));
    else
        m_filter.criteria.remove(column);
    // While the filter is off, criteria are kept and applied when it is turned on.
    if (m_filterActive)
        refilter();
}

void TGridSortFilter::ClearFilter()
{
    if (m_filterText.isEmpty())
        return;
    m_filterText.clear();
    m_filter.criteria.clear();
    // Runs whether or not the filter is active, since the shown rows are made from criteria that
    // are now empty.
    refilter();
}

void TGridSortFilter::SetFilterActive(bool active)
{
    if (active == m_filterActive)
        return;
    m_filterActive = active;
    // Turning the filter on or off changes nothing when there are no criteria.
    if (!m_filter.criteria.isEmpty())
        refilter();
}

QString TGridSortFilter::FilterDescription(const QVector<int>& columnOrder) const
{
    if (!Filtering())
        return QString();
    // Columns come in the given order, and criterion columns missing from it follow in column
    // order.
    QVector<int> order = columnOrder;
    for (auto it = m_filter.criteria.cbegin(); it != m_filter.criteria.cend(); ++it)
        if (!order.contains(it.key()))
            order.push_back(it.key());
    QStringList parts;
    for (int column : std::as_const(order)) {
        const auto it = m_filter.criteria.constFind(column);
        if (it == m_filter.criteria.cend() || !it->IsSet())
            continue;
        // Captions set by SetCaption are used here, since headerData returns them.
        parts << it->Describe(headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    // For example: Title contains "star" and Year > 1990.
    return parts.join(QLatin1String(" and "));
}

// --- rows ---

int TGridSortFilter::SourceRow(int proxyRow) const
{
    return proxyRow >= 0 && proxyRow < int(m_rows.size()) ? m_rows[size_t(proxyRow)] : -1;
}

int TGridSortFilter::ProxyRow(int sourceRow) const
{
    return sourceRow >= 0 && sourceRow < int(m_proxyOf.size()) ? m_proxyOf[size_t(sourceRow)] : -1;
}

// level indexes m_keys, whose first entries are the group levels. proxyRow is not range-checked.
qint64 TGridSortFilter::GroupKey(int level, int proxyRow) const { return keyOf(level, m_rows[size_t(proxyRow)]); }

bool TGridSortFilter::pendingRow(int sourceRow) const
{
    // A row is pending when the record set is not browsing and the row is its current record, that
    // is, being edited or inserted.
    return fast() && m_records->state() != TDbRecordset::dsBrowse && sourceRow == m_records->RecNo();
}

// A record being typed stays in the group of its stored value until it is
// stored (the keys are read from the stored values); the group must not take
// the name of what is typed meanwhile.
QVariant TGridSortFilter::groupedValue(int sourceRow, int column) const
{
    return pendingRow(sourceRow) ? m_records->StoredValue(sourceRow, column) : sourceValue(sourceRow, column);
}

QString TGridSortFilter::GroupValueText(int level, int proxyRow) const
{
    const Key& key = m_keys[level];
    const int row = m_rows[size_t(proxyRow)];
    const QVariant value = groupedValue(row, key.column);
    if (value.isNull())
        return QString();
    if (key.month) {
        const QDate date = value.toDate();
        if (date.isValid())
            return QLocale().standaloneMonthName(date.month()) + QLatin1Char(' ') + QString::number(date.year());
    }
    if (KindOf(key.column) == ColumnKind::YesNo || value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    // A pending row's stored value is formatted directly, since the source would display what is
    // typed.
    const QString shown = pendingRow(row) ? TRecordModel::DisplayText(value, KindOf(key.column))
                                          : sourceModel()->data(sourceModel()->index(row, key.column), Qt::DisplayRole).toString();
    // If the display text is empty, the value's own text is used.
    return shown.isEmpty() ? value.toString() : shown;
}

QString TGridSortFilter::GroupIdentity(int level, int proxyRow) const
{
    const qint64 key = GroupKey(level, proxyRow);
    // Null groups get an identity that starts with neither 't' nor 'k', so it cannot equal any
    // other identity.
    if (key == TColumnStore::NullKey)
        return QStringLiteral("\x01");
    const QVariant value = groupedValue(m_rows[size_t(proxyRow)], m_keys[level].column);
    // Text groups are identified by their case-folded text, so texts that differ only in case
    // share one identity.
    if (value.typeId() == QMetaType::QString)
        return QLatin1Char('t') + value.toString().toCaseFolded();
    return QLatin1Char('k') + QString::number(key);
}

// --- QAbstractProxyModel ---

QModelIndex TGridSortFilter::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || !sourceModel() || proxyIndex.row() >= int(m_rows.size()))
        return QModelIndex();
    return sourceModel()->index(m_rows[size_t(proxyIndex.row())], proxyIndex.column());
}

QModelIndex TGridSortFilter::mapFromSource(const QModelIndex& sourceIndex) const
{
    // Indexes from any model other than the source are rejected.
    if (!sourceIndex.isValid() || sourceIndex.model() != sourceModel())
        return QModelIndex();
    const int row = ProxyRow(sourceIndex.row());
    return row < 0 ? QModelIndex() : createIndex(row, sourceIndex.column());
}

QModelIndex TGridSortFilter::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex TGridSortFilter::parent(const QModelIndex&) const { return QModelIndex(); }

QModelIndex TGridSortFilter::sibling(int row, int column, const QModelIndex&) const { return index(row, column); }

int TGridSortFilter::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int TGridSortFilter::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

bool TGridSortFilter::hasChildren(const QModelIndex& parent) const { return !parent.isValid() && !m_rows.empty() && columnCount() > 0; }

void TGridSortFilter::SetCaption(int sourceColumn, const QString& caption)
{
    // An unchanged caption emits nothing.
    if (m_captions.value(sourceColumn) == caption)
        return;
    if (caption.isEmpty())
        m_captions.remove(sourceColumn);
    else
        m_captions.insert(sourceColumn, caption);
    emit headerDataChanged(Qt::Horizontal, sourceColumn, sourceColumn);
}

QVariant TGridSortFilter::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!sourceModel())
        return QVariant();
    if (orientation == Qt::Horizontal) {
        // A caption replaces only the display text; other roles still come from the source.
        if (role == Qt::DisplayRole && m_captions.contains(section))
            return m_captions.value(section);
        return sourceModel()->headerData(section, orientation, role);
    }
    // Vertical headers are those of the source row shown at that proxy row.
    const int row = SourceRow(section);
    return row < 0 ? QVariant() : sourceModel()->headerData(row, orientation, role);
}

// --- following the source ---

int TGridSortFilter::sortedCount() const { return int(m_rows.size()) - (m_pinned >= 0 ? 1 : 0); }

// Where sourceRow belongs among rows[0, count), leaving out rows[skip].
int TGridSortFilter::insertPosition(const std::vector<int>& rows, int count, int sourceRow, int skip) const
{
    // Binary search for the first row that does not sort before sourceRow, over count rows with
    // rows[skip] left out. For example, rows [a,b,c,d] with skip 1 searches [a,c,d].
    int lo = 0, hi = count - (skip >= 0 ? 1 : 0);
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        // Positions at or past skip read one entry further along.
        const int other = rows[size_t(skip < 0 || mid < skip ? mid : mid + 1)];
        if (lessRows(other, sourceRow))
            lo = mid + 1;
        else
            hi = mid;
    }
    // The result is a position in the list without rows[skip].
    return lo;
}

void TGridSortFilter::onRowsInserted(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid())
        return;
    const int count = last - first + 1;
    // The shown-text cache is shifted first, so that any containsShown call made by Accepts below
    // reads aligned texts.
    m_filter.RowsInserted(first, last);
    // This applies only while the set loads, the grid is ordered, and the rows are appended at the
    // end.
    if (fast() && m_records->Loading() && !m_keys.isEmpty() && !m_order.empty() && last == sourceModel()->rowCount() - 1) {
        // Rows read in the background while the grid is sorted or grouped
        // wait until all are read: ordering every block anew would make
        // the keys of the whole column again for each block.
        m_heldBack = true;
        // reindex grows m_proxyOf, so the appended rows map to -1 and stay hidden until
        // loadingFinished calls resetAll.
        reindex();
        return;
    }
    // Off the fast path there are no store keys to place rows by, and more than kIncrementalLimit
    // rows are cheaper to re-sort.
    if (!fast() || count > kIncrementalLimit) {
        resetAll();
        return;
    }
    // Existing indexes at or after first move down by count, matching the source.
    for (int& r : m_order)
        if (r >= first)
            r += count;
    for (int& r : m_rows)
        if (r >= first)
            r += count;
    if (m_pinned >= first)
        m_pinned += count;
    reindex();
    // Prepared without allRows, since rows are tested singly.
    m_filter.Prepare(storedRows());
    for (int r = first; r <= last; ++r) {
        // A single unstored row in an ungrouped grid is pinned after the sorted rows, and any
        // previously pinned row first takes its sorted place.
        if (count == 1 && m_groupKeyCount == 0 && unstored(r)) {
            unpin();
            const int end = int(m_rows.size());
            beginInsertRows(QModelIndex(), end, end);
            m_pinned = r;
            m_rows.push_back(r);
            reindex();
            endInsertRows();
            continue;
        }
        // The row joins m_order even if it is filtered out, because applyFilter rebuilds the shown
        // rows from m_order.
        m_order.insert(m_order.begin() + insertPosition(m_order, int(m_order.size()), r, -1), r);
        if (Filtering() && !m_filter.Accepts(r))
            continue;
        // Searching only sortedCount rows keeps a pinned row last.
        const int q = insertPosition(m_rows, sortedCount(), r, -1);
        beginInsertRows(QModelIndex(), q, q);
        m_rows.insert(m_rows.begin() + q, r);
        reindex();
        endInsertRows();
    }
}

void TGridSortFilter::onRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid())
        return;
    std::vector<int> gone;
    // Removed source rows that are not shown have no proxy row to remove.
    for (int r = first; r <= last; ++r)
        if (ProxyRow(r) >= 0)
            gone.push_back(ProxyRow(r));
    std::sort(gone.begin(), gone.end());
    // Contiguous runs of proxy rows, last run first, so earlier positions stay valid.
    for (int end = int(gone.size()) - 1; end >= 0;) {
        int begin = end;
        // The run grows backwards while the proxy rows stay consecutive.
        while (begin > 0 && gone[size_t(begin - 1)] == gone[size_t(begin)] - 1)
            --begin;
        beginRemoveRows(QModelIndex(), gone[size_t(begin)], gone[size_t(end)]);
        m_rows.erase(m_rows.begin() + gone[size_t(begin)], m_rows.begin() + gone[size_t(end)] + 1);
        // If the pinned row is among the removed, it stops being pinned.
        if (m_pinned >= first && m_pinned <= last)
            m_pinned = -1;
        reindex();
        endRemoveRows();
        end = begin - 1;
    }
    if (m_pinned >= first && m_pinned <= last)
        m_pinned = -1;
    // The remaining indexes are still the old ones here; onRowsRemoved shifts them once the source
    // has changed.
    m_order.erase(std::remove_if(m_order.begin(), m_order.end(), [&](int r) { return r >= first && r <= last; }), m_order.end());
}

void TGridSortFilter::onRowsRemoved(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid())
        return;
    const int count = last - first + 1;
    // Rows after the removed range move up by count.
    for (int& r : m_order)
        if (r > last)
            r -= count;
    for (int& r : m_rows)
        if (r > last)
            r -= count;
    if (m_pinned > last)
        m_pinned -= count;
    m_filter.RowsRemoved(first, last);
    // The generic key arrays are indexed by source row, so the removed rows' entries go too.
    for (std::vector<qint64>& keys : m_genericKeys)
        if (int(keys.size()) > last)
            keys.erase(keys.begin() + first, keys.begin() + last + 1);
    // reindex runs again now that the source has fewer rows.
    reindex();
}

void TGridSortFilter::onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    if (!topLeft.isValid() || topLeft.parent().isValid())
        return;
    const int first = topLeft.row(), last = bottomRight.row();
    // Cached shown texts are redone before any criterion is tested against them.
    m_filter.RowsChanged(first, last);
    if (!fast() || last - first >= kIncrementalLimit) {
        // Off the fast path, order and filter depend on values only through keys and criteria. If
        // there are neither, views just get the change; otherwise the generic keys are stale, or
        // the range is too large, so everything is remade.
        if (!fast() && (m_keys.isEmpty() && !Filtering())) {
            // Nothing depends on values: the rows only show new data.
            for (int r = first; r <= last; ++r)
                if (ProxyRow(r) >= 0)
                    emit dataChanged(index(ProxyRow(r), topLeft.column()), index(ProxyRow(r), bottomRight.column()), roles);
            return;
        }
        resetAll();
        return;
    }
    for (int r = first; r <= last; ++r) {
        // The pinned row takes its sorted place once it is stored, and until then it only shows
        // the new data.
        if (r == m_pinned) {
            if (!unstored(r))
                unpin();
            else if (ProxyRow(r) >= 0)
                emit dataChanged(index(ProxyRow(r), topLeft.column()), index(ProxyRow(r), bottomRight.column()), roles);
            continue;
        }
        repositionRow(r);
        if (ProxyRow(r) >= 0)
            emit dataChanged(index(ProxyRow(r), topLeft.column()), index(ProxyRow(r), bottomRight.column()), roles);
    }
}

// A row whose values changed: to its new place, in or out of the filter.
void TGridSortFilter::repositionRow(int r)
{
    // The row is taken out of m_order and placed again by its new keys.
    const auto at = std::find(m_order.begin(), m_order.end(), r);
    if (at != m_order.end())
        m_order.erase(at);
    m_order.insert(m_order.begin() + insertPosition(m_order, int(m_order.size()), r, -1), r);

    m_filter.Prepare(storedRows());
    // The row is wanted if there is no filter or the filter accepts it.
    const bool wanted = !Filtering() || m_filter.Accepts(r);
    const int p = ProxyRow(r);
    if (p >= 0 && !wanted) {
        beginRemoveRows(QModelIndex(), p, p);
        m_rows.erase(m_rows.begin() + p);
        reindex();
        endRemoveRows();
    } else if (p >= 0) {
        const int q = insertPosition(m_rows, sortedCount(), r, p);
        // q counts positions without the row, while beginMoveRows wants the place in the list
        // before the move. For example, p 2 and q 4 give dest 5.
        const int dest = q >= p ? q + 1 : q; // before this row of the list as it is
        // A destination of p or p+1 leaves the row where it is, and beginMoveRows does not accept
        // such a move.
        if (dest != p && dest != p + 1) {
            beginMoveRows(QModelIndex(), p, p, QModelIndex(), dest);
            m_rows.erase(m_rows.begin() + p);
            m_rows.insert(m_rows.begin() + q, r);
            reindex();
            endMoveRows();
        }
    } else if (wanted) {
        const int q = insertPosition(m_rows, sortedCount(), r, -1);
        beginInsertRows(QModelIndex(), q, q);
        m_rows.insert(m_rows.begin() + q, r);
        reindex();
        endInsertRows();
    }
}

// The row kept at the end takes its place among the others.
void TGridSortFilter::unpin()
{
    if (m_pinned < 0)
        return;
    const int r = m_pinned;
    const int p = ProxyRow(r);
    m_pinned = -1;
    // The row joins m_order even if it is hidden, so later refilters find it.
    m_order.insert(m_order.begin() + insertPosition(m_order, int(m_order.size()), r, -1), r);
    if (p < 0)
        return;
    m_filter.Prepare(storedRows());
    if (Filtering() && !m_filter.Accepts(r)) {
        beginRemoveRows(QModelIndex(), p, p);
        m_rows.erase(m_rows.begin() + p);
        reindex();
        endRemoveRows();
        return;
    }
    // The pinned row sits at p, after all the sorted rows.
    const int q = insertPosition(m_rows, p, r, -1); // the sorted rows lie before it
    if (q != p) {
        // q is below p, so it is already a place in the list before the move.
        beginMoveRows(QModelIndex(), p, p, QModelIndex(), q);
        m_rows.erase(m_rows.begin() + p);
        m_rows.insert(m_rows.begin() + q, r);
        reindex();
        endMoveRows();
    }
    // Every cell of the row is announced as changed.
    emit dataChanged(index(ProxyRow(r), 0), index(ProxyRow(r), columnCount() - 1));
}

void TGridSortFilter::onHeaderDataChanged(Qt::Orientation orientation, int first, int last)
{
    if (orientation == Qt::Horizontal) {
        // Columns are not remapped, so horizontal sections pass through unchanged.
        emit headerDataChanged(orientation, first, last);
        return;
    }
    // Vertical sections map to proxy rows, and rows that are not shown are skipped.
    for (int r = first; r <= last; ++r)
        if (ProxyRow(r) >= 0)
            emit headerDataChanged(Qt::Vertical, ProxyRow(r), ProxyRow(r));
}
