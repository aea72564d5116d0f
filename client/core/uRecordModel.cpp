/*
 * Shows a TDbRecordset as a flat Qt table model without copying its data: cells are read from the
 * recordset on each request, and edits go through SetRecNo and SetFieldValue. The constructor maps
 * the recordset's reset, insert, remove, change, current-row and state signals onto the matching
 * model notifications, so views stay in step with it. A remembered indicator row lets the vertical
 * header repaint only the rows whose mark may have changed. ApplyStoreRules is installed as the
 * recordset's BeforePost hook while the model exists.
 */
#include "uRecordModel.h"

#include <QLocale>

namespace {

// Row indicator marks: the current row while browsing, editing, inserting.
const QString MarkBrowse = QStringLiteral("\u25B6");
const QString MarkEdit = QStringLiteral("\u270E");
const QString MarkInsert = QStringLiteral("*");

// The kinds whose cells data aligns right.
bool isNumeric(ColumnKind kind)
{
    return kind == ColumnKind::Integer || kind == ColumnKind::Double || kind == ColumnKind::Currency;
}

} // namespace

TRecordModel::TRecordModel(TDbRecordset& records, QObject* parent) : QAbstractTableModel(parent), m_records(records)
{
    m_records.BeforePost = &TRecordModel::ApplyStoreRules;

    // The indicator is cleared when the reset begins, so no header repaint is emitted for a row
    // that may be gone. It is taken from RecNo again once the reset is done.
    connect(&m_records, &TDbRecordset::aboutToReset, this, [this]() {
        beginResetModel();
        m_indicatorRow = -1;
    });
    connect(&m_records, &TDbRecordset::reset, this, [this]() {
        endResetModel();
        m_indicatorRow = m_records.RecNo();
    });
    connect(&m_records, &TDbRecordset::rowsAboutToBeInserted, this, [this](int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(&m_records, &TDbRecordset::rowsInserted, this, [this](int, int) { endInsertRows(); });
    // A removed indicator row is forgotten, and an indicator below the removed range moves up by
    // its size. For example, removing rows 2..4 moves an indicator at row 7 to 7 - 3 = 4.
    connect(&m_records, &TDbRecordset::rowsAboutToBeRemoved, this, [this](int first, int last) {
        beginRemoveRows(QModelIndex(), first, last);
        if (m_indicatorRow >= first && m_indicatorRow <= last)
            m_indicatorRow = -1;
        else if (m_indicatorRow > last)
            m_indicatorRow -= last - first + 1;
    });
    connect(&m_records, &TDbRecordset::rowsRemoved, this, [this](int, int) { endRemoveRows(); });
    connect(&m_records, &TDbRecordset::rowChanged, this, &TRecordModel::onRowChanged);
    connect(&m_records, &TDbRecordset::currentChanged, this, &TRecordModel::onCurrentChanged);
    // A state change (browse, edit, insert) changes the current row's mark without moving it.
    // markIndicator with the same row repaints just that row.
    connect(&m_records, &TDbRecordset::stateChanged, this, [this](TDbRecordset::State) { markIndicator(m_records.RecNo()); });
    m_indicatorRow = m_records.RecNo();
}

TRecordModel::~TRecordModel() { m_records.BeforePost = nullptr; }

void TRecordModel::ApplyStoreRules(TDbRecordset& records)
{
    // SetFieldValue takes no row, so it writes the current record; this is the row whose values
    // are read here. Columns that are already null are skipped. A picture counts as empty by its
    // bytes, and every other kind by its text form.
    const int row = records.RecNo();
    const int dirty = records.FieldIndex(QStringLiteral("rec_dirty"));
    if (dirty >= 0)
        records.SetFieldValue(dirty, true);
    for (int col = 0; col < records.FieldCount(); ++col) {
        if (records.ValueIsNull(row, col))
            continue;
        const ColumnKind kind = records.Column(col).type.kind;
        const QVariant value = records.Value(row, col);
        const bool empty = kind == ColumnKind::LongBinary ? value.toByteArray().isEmpty() : DbValue::ToText(value, kind).isEmpty();
        if (empty)
            records.SetFieldValue(col, QVariant());
    }
}

QString TRecordModel::DisplayText(const QVariant& value, ColumnKind kind)
{
    if (value.isNull())
        return QString();
    const QLocale locale;
    switch (kind) {
    case ColumnKind::DateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return value.toString();
        // A date-time at exactly midnight shows only its date.
        return dt.time() == QTime(0, 0) ? locale.toString(dt.date(), QLocale::ShortFormat) : locale.toString(dt, QLocale::ShortFormat);
    }
    case ColumnKind::Integer:
        return QString::number(value.toLongLong());
    case ColumnKind::Double:
        // 15 significant digits: 0.1 shows as 0.1, not its full binary expansion.
        return locale.toString(value.toDouble(), 'g', 15);
    case ColumnKind::Currency:
        return locale.toString(value.toDouble(), 'f', 2);
    case ColumnKind::YesNo:
    case ColumnKind::LongBinary:
        return QString();
    default:
        return value.toString();
    }
}

int TRecordModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_records.RecordCount(); }

int TRecordModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_records.FieldCount(); }

bool TRecordModel::validCell(const QModelIndex& index) const
{
    // QModelIndex::isValid already rules out negative rows and columns. This also rejects an index
    // of another model, such as a proxy's index passed unmapped, and a cell beyond the recordset's
    // present size, which can shrink after the index was made.
    return index.isValid() && index.model() == this && index.row() < rowCount() && index.column() < columnCount();
}

QVariant TRecordModel::data(const QModelIndex& index, int role) const
{
    if (!validCell(index))
        return QVariant();
    const int row = index.row();
    const int col = index.column();
    const ColumnKind kind = kindOf(col);
    switch (role) {
    case Qt::DisplayRole:
        // Yes/no cells are shown through CheckStateRole instead.
        if (kind == ColumnKind::LongBinary || kind == ColumnKind::YesNo)
            return QVariant(); // pictures are not read for display
        return DisplayText(m_records.Value(row, col), kind);
    case Qt::EditRole:
        return m_records.Value(row, col);
    case Qt::CheckStateRole:
        if (kind != ColumnKind::YesNo)
            return QVariant();
        return m_records.Value(row, col).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        if (isNumeric(kind))
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    case ColumnKindRole:
        return int(kind);
    default:
        return QVariant();
    }
}

// Keeps the message for LastError, emits it, and returns false so setData can return the result
// directly.
bool TRecordModel::fail(const QString& message)
{
    m_lastError = message;
    emit errorOccurred(message);
    return false;
}

bool TRecordModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!validCell(index) || (role != Qt::EditRole && role != Qt::CheckStateRole))
        return false;
    const int col = index.column();
    if (role == Qt::CheckStateRole && kindOf(col) != ColumnKind::YesNo)
        return false;
    // A check state becomes a bool: Qt::Checked is stored as true, and any other state as false.
    const QVariant stored = role == Qt::CheckStateRole ? QVariant(value.toInt() == Qt::Checked) : value;
    try {
        // SetFieldValue writes the current record, so the edited row must become current first.
        if (m_records.RecNo() != index.row())
            m_records.SetRecNo(index.row()); // stores a pending edit of another row first
        m_records.SetFieldValue(col, stored);
    } catch (const Exception& e) {
        return fail(e.message());
    }
    // A success clears the error, so LastError tells only of the latest setData.
    m_lastError.clear();
    return true;
}

Qt::ItemFlags TRecordModel::flags(const QModelIndex& index) const
{
    if (!validCell(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // Cells are editable only while the recordset is updatable; yes/no cells are then also
    // checkable.
    if (m_records.Updatable()) {
        f |= Qt::ItemIsEditable;
        if (kindOf(index.column()) == ColumnKind::YesNo)
            f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

QVariant TRecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (section < 0 || section >= rowCount() || role != Qt::DisplayRole)
            return QVariant();
        // Only the current row gets a mark; every other row gets an empty text.
        if (section != m_records.RecNo())
            return QString();
        switch (m_records.state()) {
        case TDbRecordset::dsEdit:
            return MarkEdit;
        case TDbRecordset::dsInsert:
            return MarkInsert;
        default:
            return MarkBrowse;
        }
    }
    if (section < 0 || section >= columnCount())
        return QVariant();
    const QString field = m_records.Column(section).name;
    switch (role) {
    case Qt::DisplayRole:
        // The caption is looked up by the lower-cased field name, and the field name itself is the
        // fallback.
        return m_captions.value(field.toLower(), field);
    case FieldNameRole:
        return field;
    case ColumnKindRole:
        return int(kindOf(section));
    case Qt::TextAlignmentRole:
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

bool TRecordModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    // Only horizontal captions can be set. The key is lower-cased as headerData reads it, so a
    // caption set for Title also applies when the field comes back as title.
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) || section < 0 || section >= columnCount())
        return false;
    m_captions.insert(m_records.Column(section).name.toLower(), value.toString());
    emit headerDataChanged(orientation, section, section);
    return true;
}

void TRecordModel::onRowChanged(int row)
{
    // With no columns, index(row, -1) would be invalid, so nothing is emitted.
    if (row < 0 || row >= rowCount() || columnCount() == 0)
        return;
    // The whole row is repainted, since the signal names only the row. The current row's header is
    // then redrawn in case its mark changed too.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    markIndicator(m_records.RecNo());
}

void TRecordModel::onCurrentChanged(int row) { markIndicator(row); }

void TRecordModel::markIndicator(int row)
{
    const int old = m_indicatorRow;
    m_indicatorRow = row;
    // The old row is repainted only if it still exists and differs from the new one. For example,
    // moving from row 3 to row 5 repaints headers 3 and 5, while marking row 5 again repaints only
    // 5.
    if (old >= 0 && old < rowCount() && old != row)
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < rowCount())
        emit headerDataChanged(Qt::Vertical, row, row);
}
