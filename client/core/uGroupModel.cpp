/*
 * Presents the flat rows of a TGridSortFilter as a tree for a view: with no grouping levels the
 * records are top-level rows one to one, and with levels rebuild() cuts the flat rows into nested
 * group nodes over contiguous runs of equal group keys. Nodes sit in one vector, level after
 * level, and each covers a range [first, last) of flat rows; an index's internal id is 0 at top
 * level, else its parent node plus one, so a record under an innermost group carries that group's
 * node. Signals of the flat rows are passed on, as single-row changes while flat and as resets
 * with a rebuild while grouped. Expanded groups are remembered by path strings, so they outlive
 * the node numbers of a rebuild.
 */
#include "uGroupModel.h"

// --- TGroupModel -------------------------------------------------------------

TGroupModel::TGroupModel(TGridSortFilter* rows, QObject* parent) : QAbstractItemModel(parent), m_rows(rows)
{
    // A reset of the flat rows is a reset here too; the tree is rebuilt between begin and end, so
    // the view reads no stale nodes.
    connect(rows, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(rows, &QAbstractItemModel::modelReset, this, [this] {
        rebuild();
        endResetModel();
    });
    // A layout change of the flat rows is passed on as a full reset with a rebuild, so no
    // persistent index of a group or record has to be remapped by hand.
    connect(rows, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { beginResetModel(); });
    connect(rows, &QAbstractItemModel::layoutChanged, this, [this] {
        rebuild();
        endResetModel();
    });
    // Not grouped, the records are the flat rows one to one; grouped, any
    // change of rows rebuilds the groups.
    connect(rows, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex&, int first, int last) {
        // While flat, first and last are flat rows and top-level rows alike, so the insertion
        // passes straight through.
        if (grouped())
            beginResetModel();
        else
            beginInsertRows(QModelIndex(), first, last);
    });
    connect(rows, &QAbstractItemModel::rowsInserted, this, [this] {
        if (grouped()) {
            rebuild();
            endResetModel();
        } else {
            endInsertRows();
        }
    });
    connect(rows, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        if (grouped())
            beginResetModel();
        else
            beginRemoveRows(QModelIndex(), first, last);
    });
    connect(rows, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (grouped()) {
            rebuild();
            endResetModel();
        } else {
            endRemoveRows();
        }
    });
    // Moves pass through unchanged while flat, where flat rows and top-level rows coincide.
    connect(rows, &QAbstractItemModel::rowsAboutToBeMoved, this,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int dest) {
                if (grouped())
                    beginResetModel();
                else
                    beginMoveRows(QModelIndex(), first, last, QModelIndex(), dest);
            });
    connect(rows, &QAbstractItemModel::rowsMoved, this, [this] {
        if (grouped()) {
            rebuild();
            endResetModel();
        } else {
            endMoveRows();
        }
    });
    // Emitted row by row: while grouped, consecutive flat rows may fall in different groups with
    // different parents, so one range could not span them (flat rows 4 and 5 when 4 ends a group
    // and 5 begins the next).
    connect(rows, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& tl, const QModelIndex& br, const QList<int>& roles) {
        for (int f = tl.row(); f <= br.row(); ++f)
            emit dataChanged(recordIndex(f, ViewColumn(tl.column())), recordIndex(f, ViewColumn(br.column())), roles);
    });
    // Only records change places, not grouped: the view keeps its rows.
    connect(rows, &TGridSortFilter::reordered, this, [this](const std::vector<int>& movedTo) {
        emit recordsAboutToBeReordered();
        const QModelIndexList persistent = persistentIndexList();
        QModelIndexList moved;
        for (const QModelIndex& index : persistent) {
            const int row = flatRowOf(index);
            moved << (row >= 0 && row < int(movedTo.size()) ? recordIndex(movedTo[size_t(row)], index.column()) : index);
        }
        changePersistentIndexList(persistent, moved);
        emit recordsReordered();
    });
    // A vertical header change of flat rows shows as a data change in the indicator column of
    // those records; rows past the flat row count are skipped.
    connect(rows, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation orientation, int first, int last) {
        if (orientation == Qt::Horizontal) {
            emit headerDataChanged(orientation, ViewColumn(first), ViewColumn(last));
            return;
        }
        for (int f = first; f <= last; ++f)
            if (f < m_rows->rowCount())
                emit dataChanged(recordIndex(f, IndicatorColumn), recordIndex(f, IndicatorColumn));
    });
    rebuild();
}

TGroupModel::~TGroupModel() = default;

// The nodes' order is the invariant the lookups rely on: top-level groups fill [0, m_topCount),
// each node's children follow contiguously at childBegin, and innermost nodes keep childBegin -1
// and are listed in m_innermost in ascending order of first.
void TGroupModel::rebuild()
{
    m_nodes.clear();
    m_innermost.clear();
    m_topCount = 0;
    const int levels = m_rows->GroupLevelCount();
    if (levels == 0)
        return;
    // Splits flat rows [first, last) into runs of equal keys at a level; the
    // first level by the codes the sort left, where they are at hand.
    const std::vector<quint64>* codes = m_rows->FirstGroupCodes();
    // Relies on the flat rows being sorted by group levels first, so equal keys form one run: keys
    // A A B in [0, 3) give nodes [0, 2) at row 0 and [2, 3) at row 1.
    auto split = [this, codes](int parent, int level, int first, int last) {
        int row = 0;
        for (int i = first; i < last;) {
            int j = i + 1;
            // The codes are indexed by flat row and serve only the first level.
            if (level == 0 && codes) {
                const quint64 code = (*codes)[size_t(i)];
                while (j < last && (*codes)[size_t(j)] == code)
                    ++j;
            } else {
                const qint64 key = m_rows->GroupKey(level, i);
                while (j < last && m_rows->GroupKey(level, j) == key)
                    ++j;
            }
            m_nodes.push_back({parent, level, row++, i, j, -1, 0});
            i = j;
        }
    };
    split(-1, 0, 0, m_rows->rowCount());
    m_topCount = int(m_nodes.size());
    int levelBegin = 0;
    // Nodes of the previous level lie in [levelBegin, levelEnd); their children are appended
    // behind them, so each pass splits only the nodes made by the last.
    for (int level = 1; level < levels; ++level) {
        const int levelEnd = int(m_nodes.size());
        for (int n = levelBegin; n < levelEnd; ++n) {
            const int begin = int(m_nodes.size());
            split(n, level, m_nodes[size_t(n)].first, m_nodes[size_t(n)].last);
            m_nodes[size_t(n)].childBegin = begin;
            m_nodes[size_t(n)].childCount = int(m_nodes.size()) - begin;
        }
        levelBegin = levelEnd;
    }
    // Appended parent by parent within their parents' ranges, the innermost nodes already ascend
    // by first, as innermostNodeOf's binary search needs.
    for (int n = levelBegin; n < int(m_nodes.size()); ++n)
        m_innermost.push_back(n);
}

// Top-level indexes are groups only while grouped; under a parent, the row counts from the
// parent's childBegin, unless the parent is innermost.
int TGroupModel::nodeOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this || !grouped())
        return -1;
    const quintptr id = index.internalId();
    if (id == 0)
        return index.row() < m_topCount ? index.row() : -1;
    const Node& parent = m_nodes[size_t(id - 1)];
    if (parent.childBegin < 0)
        return -1; // a record of an innermost group
    return parent.childBegin + index.row();
}

// A record under an innermost group lies at its group's first plus its row: first 10, row 2 gives
// flat row 12.
int TGroupModel::flatRowOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    const quintptr id = index.internalId();
    if (id == 0)
        return grouped() ? -1 : index.row();
    const Node& parent = m_nodes[size_t(id - 1)];
    return parent.childBegin < 0 ? parent.first + index.row() : -1;
}

// A group's index is its row among its siblings, with its parent's node plus one as id (0 at top
// level).
QModelIndex TGroupModel::groupIndex(int node) const
{
    const Node& n = m_nodes[size_t(node)];
    return createIndex(n.row, 0, quintptr(n.parent + 1));
}

// The first innermost node starting after flatRow is found; the one before holds the row: firsts
// 0, 3, 7 and flat row 5 give the node starting at 3. Before every node, or with none, the result
// is -1.
int TGroupModel::innermostNodeOf(int flatRow) const
{
    const auto it = std::upper_bound(m_innermost.begin(), m_innermost.end(), flatRow,
                                     [this](int row, int node) { return row < m_nodes[size_t(node)].first; });
    return it == m_innermost.begin() ? -1 : *(it - 1);
}

QModelIndex TGroupModel::recordIndex(int flatRow, int column) const
{
    if (flatRow < 0 || flatRow >= m_rows->rowCount())
        return QModelIndex();
    if (!grouped())
        return createIndex(flatRow, column, quintptr(0));
    const int node = innermostNodeOf(flatRow);
    if (node < 0)
        return QModelIndex();
    return createIndex(flatRow - m_nodes[size_t(node)].first, column, quintptr(node + 1));
}

bool TGroupModel::IsGroup(const QModelIndex& index) const { return nodeOf(index) >= 0; }

int TGroupModel::SourceRow(const QModelIndex& index) const
{
    const int f = flatRowOf(index);
    return f < 0 ? -1 : m_rows->SourceRow(f);
}

// The count spans all records beneath, at any depth, since first and last bound flat rows.
int TGroupModel::GroupCount(const QModelIndex& index) const
{
    const int n = nodeOf(index);
    return n < 0 ? 0 : m_nodes[size_t(n)].last - m_nodes[size_t(n)].first;
}

int TGroupModel::GroupLevel(const QModelIndex& index) const
{
    const int n = nodeOf(index);
    return n < 0 ? -1 : m_nodes[size_t(n)].level;
}

QModelIndex TGroupModel::IndexOfSourceRow(int sourceRow, int column) const
{
    return recordIndex(m_rows->ProxyRow(sourceRow), column);
}

// Text such as "City: (blank) (4)": the group column's header, the value of the group's first row,
// and its record count.
QString TGroupModel::GroupText(const QModelIndex& index) const
{
    const int n = nodeOf(index);
    if (n < 0)
        return QString();
    const Node& node = m_nodes[size_t(n)];
    const QString caption = m_rows->headerData(m_rows->GroupColumn(node.level), Qt::Horizontal, Qt::DisplayRole).toString();
    QString value = m_rows->GroupValueText(node.level, node.first);
    if (value.isEmpty())
        value = QStringLiteral("(blank)");
    return QStringLiteral("%1: %2 (%3)").arg(caption, value).arg(node.last - node.first);
}

// Each level adds its column and identity, joined outermost first by the 0x1f character, so the
// path names the same group after a rebuild renumbers the nodes.
QString TGroupModel::pathOf(int node) const
{
    const Node& n = m_nodes[size_t(node)];
    const QString own = QString::number(m_rows->GroupColumn(n.level)) + QLatin1Char(':') + m_rows->GroupIdentity(n.level, n.first);
    return n.parent < 0 ? own : pathOf(n.parent) + QChar(0x1f) + own;
}

QString TGroupModel::GroupPath(const QModelIndex& index) const
{
    const int n = nodeOf(index);
    return n < 0 ? QString() : pathOf(n);
}

// Paths of groups that vanish stay in the set and apply again if such a group returns.
void TGroupModel::SetExpanded(const QModelIndex& group, bool expanded)
{
    const int n = nodeOf(group);
    if (n < 0)
        return;
    if (expanded)
        m_expanded.insert(pathOf(n));
    else
        m_expanded.remove(pathOf(n));
}

bool TGroupModel::IsExpanded(const QModelIndex& group) const
{
    const int n = nodeOf(group);
    return n >= 0 && m_expanded.contains(pathOf(n));
}

// Parents precede their children in m_nodes, so open and paths of a parent are set before its
// children are met; groups below a collapsed group are skipped, and only groups whose ancestors
// are all expanded are returned.
QModelIndexList TGroupModel::ExpandedGroups() const
{
    QModelIndexList result;
    if (m_expanded.isEmpty())
        return result;
    std::vector<QString> paths(m_nodes.size());
    std::vector<char> open(m_nodes.size(), 0);
    for (size_t n = 0; n < m_nodes.size(); ++n) {
        const Node& node = m_nodes[n];
        if (node.parent >= 0 && !open[size_t(node.parent)])
            continue;
        const QString own = QString::number(m_rows->GroupColumn(node.level)) + QLatin1Char(':') + m_rows->GroupIdentity(node.level, node.first);
        paths[n] = node.parent < 0 ? own : paths[size_t(node.parent)] + QChar(0x1f) + own;
        if (m_expanded.contains(paths[n])) {
            open[n] = 1;
            result << groupIndex(int(n));
        }
    }
    return result;
}

// A child's internal id is its parent's node plus one; rowCount limits row, and records have no
// rows beneath them.
QModelIndex TGroupModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount(parent) || row >= rowCount(parent))
        return QModelIndex();
    if (!parent.isValid())
        return createIndex(row, column, quintptr(0));
    return createIndex(row, column, quintptr(nodeOf(parent) + 1));
}

QModelIndex TGroupModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return QModelIndex();
    return groupIndex(int(child.internalId() - 1));
}

// Only column 0 holds children; an inner group counts its child groups, an innermost group its
// records.
int TGroupModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return grouped() ? m_topCount : m_rows->rowCount();
    if (parent.column() != 0)
        return 0;
    const int n = nodeOf(parent);
    if (n < 0)
        return 0;
    const Node& node = m_nodes[size_t(n)];
    return node.childBegin >= 0 ? node.childCount : node.last - node.first;
}

// One column more than the flat rows for the indicator column.
int TGroupModel::columnCount(const QModelIndex&) const { return m_rows->columnCount() + 1; }

bool TGroupModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

// Group rows show their text in column 0 only; the role values below let a delegate tell groups
// from records without calling the model's methods.
QVariant TGroupModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return QVariant();
    const int node = nodeOf(index);
    if (node >= 0) {
        const Node& n = m_nodes[size_t(node)];
        switch (role) {
        case Qt::DisplayRole:
            return index.column() == 0 ? QVariant(GroupText(index)) : QVariant();
        case SourceRowRole:
            return -1;
        case IsGroupRole:
            return true;
        case GroupLevelRole:
            return n.level;
        case GroupCountRole:
            return n.last - n.first;
        default:
            return QVariant();
        }
    }
    const int f = flatRowOf(index);
    if (f < 0)
        return QVariant();
    switch (role) {
    case SourceRowRole:
        return m_rows->SourceRow(f);
    case IsGroupRole:
        return false;
    case GroupLevelRole:
        return -1;
    case GroupCountRole:
        return 0;
    default:
        break;
    }
    // The indicator column shows the flat row's vertical header, centred.
    if (index.column() == IndicatorColumn) {
        if (role == Qt::DisplayRole)
            return m_rows->headerData(f, Qt::Vertical, Qt::DisplayRole).toString();
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return QVariant();
    }
    return m_rows->data(m_rows->index(f, FlatColumn(index.column())), role);
}

// Records never have children, so a view need not ask.
Qt::ItemFlags TGroupModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return Qt::NoItemFlags;
    if (nodeOf(index) >= 0)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// The indicator column has no caption; other sections map to the flat rows' columns.
QVariant TGroupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QVariant();
    if (section == IndicatorColumn)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    return m_rows->headerData(FlatColumn(section), orientation, role);
}
