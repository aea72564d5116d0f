/*
 * Builds the grid view: a tree showing a group model, which sits on a sort-and-filter proxy
 * (m_rows) of the source model, with a movable header, a group-by box above, a filter row inside
 * the header and a filter summary box below. The column list m_cols holds each field's caption,
 * width, visibility, sort and grouping; bindColumns ties each entry to a source column,
 * applyColumns puts the list on the header, and applyOrder hands its sort and group keys to the
 * proxy, run in that order wherever all three are needed. The user's header moves and resizes flow
 * back into m_cols, guarded by m_applying so that the grid's own header changes are not read back.
 * Focus is tracked as a source row: onCurrentChanged reports the user's moves through
 * currentSourceRowChanged, while m_changing (during model changes) and m_syncing (during
 * SetCurrentSourceRow) keep the view's own moves from being reported.
 */
#include "uGridView.h"
#include "uFollowRecordset.h"
#include "uGridWidgets.h"

#include "uGroupModel.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Shown in the filter box when the proxy describes no filter; it goes through QString::fromLatin1,
// so it must stay plain ASCII.
const char* const kNoFilter = "(No filter)";

} // namespace

// --- TGridView --------------------------------------------------------------

TGridView::TGridView(QWidget* parent) : QWidget(parent)
{
    m_rows = new TGridSortFilter(this);
    // The proxy starts with its filter off; SetFilterActive switches it together with the filter
    // row and the filter box.
    m_rows->SetFilterActive(false);
    // The group model reads the proxy's rows, so sorting, grouping and filtering all happen
    // beneath it and the tree only shows the result.
    m_groupModel = new TGroupModel(m_rows, this);

    m_groupBox = new TGroupByBox(this);
    m_view = new TGridTree(this);
    m_header = new TGridHeader(this);
    m_view->setHeader(m_header);
    // Built over m_header and kept hidden until SetFilterActive(true) gives the header the extra
    // height the row needs.
    m_filterRow = new TFilterRow(this, m_header);
    m_filterRow->hide();

    m_filterBox = new QFrame(this);
    static_cast<QFrame*>(m_filterBox)->setFrameShape(QFrame::StyledPanel);
    auto* boxLayout = new QHBoxLayout(m_filterBox);
    boxLayout->setContentsMargins(4, 2, 4, 2);
    auto* clear = new QToolButton(m_filterBox);
    clear->setText(QStringLiteral("\u2715"));
    clear->setAutoRaise(true);
    clear->setToolTip(tr("Clear the filter"));
    m_filterBoxText = new QLabel(m_filterBox);
    m_filterBoxText->setTextFormat(Qt::PlainText);
    boxLayout->addWidget(clear);
    boxLayout->addWidget(m_filterBoxText, 1);
    m_filterBox->hide();
    // Empties every filter editor before clearing the proxy's filter, so that the editors and the
    // filter agree; the box text then falls back to kNoFilter.
    connect(clear, &QToolButton::clicked, this, [this] {
        for (QLineEdit* e : std::as_const(m_filterRow->editors))
            e->clear();
        m_rows->ClearFilter();
        updateFilterBox();
    });

    // Group-by box on top, the tree taking all spare height, the filter box at the bottom.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_groupBox);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_filterBox);

    // Told before the view that rows change, and after it that they did, so
    // that focus moves the view makes meanwhile are not taken for the user's.
    connect(m_groupModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_changing = true; });
    connect(m_groupModel, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { m_changing = true; });
    connect(m_groupModel, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { m_changing = true; });
    connect(m_groupModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { m_changing = true; });
    connect(m_groupModel, &QAbstractItemModel::rowsAboutToBeMoved, this, [this] { m_changing = true; });

    // Set after the connections above, so for each about-to signal this view's handler runs before
    // the tree's own, as the comment above needs.
    m_view->setModel(m_groupModel);
    m_view->setUniformRowHeights(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited in place; one whole row is current at a time. Root decoration is
    // switched on only while grouped, by applyIndicatorWidth.
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAllColumnsShowFocus(true);
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(true);
    m_view->setExpandsOnDoubleClick(true);
    m_view->setSortingEnabled(false);
    m_view->setAlternatingRowColors(false);
    // The custom menu is the GridMenu built below.
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    m_header->setSectionsMovable(true);
    // The first section, the indicator column, stays first; applyColumns places every other column
    // from visual position 1 on.
    m_header->setFirstSectionMovable(false);
    m_header->setSectionsClickable(true);
    m_header->setSortIndicatorShown(false);
    m_header->setStretchLastSection(false);
    m_header->setHighlightSections(false);
    m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Lets headerDrag see the header's mouse events for dragging a section into the group-by box
    // and for the click's modifiers.
    m_header->viewport()->installEventFilter(this);

    // Records read again reset the header: the columns go back to their
    // places, widths and visibility as the user left them.
    connect(m_groupModel, &QAbstractItemModel::modelReset, this, [this] {
        // Reset drops the header's layout, so the columns are bound and applied again before the
        // focus is restored.
        bindColumns();
        applyColumns();
        afterModelChange();
    });
    connect(m_groupModel, &QAbstractItemModel::layoutChanged, this, [this] { afterModelChange(); });
    // Records sorted anew in place: the tree keeps its layout of every row.
    // Selected ranges would not follow their rows: the selection goes, as a
    // reset takes it; the current record stays current and in sight. (The
    // grid edits no cell in place, so no editor is left with another record.)
    connect(m_groupModel, &TGroupModel::recordsAboutToBeReordered, this, [this] {
        m_changing = true;
        m_view->selectionModel()->clearSelection();
    });
    // afterModelChange ends m_changing and puts the focus back; the repaint is needed because the
    // tree keeps its layout while the rows under it changed.
    connect(m_groupModel, &TGroupModel::recordsReordered, this, [this] {
        afterModelChange();
        if (m_view->currentIndex().isValid())
            m_view->scrollTo(m_view->currentIndex());
        m_view->viewport()->update();
    });
    // Both signals take the same arguments, so one lambda form serves both.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_groupModel, signal, this, [this] { afterModelChange(); });
    connect(m_groupModel, &QAbstractItemModel::rowsMoved, this, [this] { afterModelChange(); });

    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { onCurrentChanged(current); });
    // Expansion is stored in the group model, so that restoreExpanded can open the same groups
    // again after the rows change.
    connect(m_view, &QTreeView::expanded, this, [this](const QModelIndex& index) { m_groupModel->SetExpanded(index, true); });
    connect(m_view, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        m_groupModel->SetExpanded(index, false);
        // A focused record inside the collapsed group hands the focus to the group.
        for (QModelIndex p = m_view->currentIndex().parent(); p.isValid(); p = p.parent())
            if (p == index.siblingAtColumn(0)) {
                focusIndex(index.siblingAtColumn(focusColumn()));
                break;
            }
    });

    // Suppressed while headerDrag sends its own release, so a drag into the group-by box does not
    // also sort.
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int logical) { headerClicked(logical); });
    connect(m_header, &QHeaderView::sectionMoved, this, [this] { readColumnOrder(); });
    connect(m_header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // Only real resizes of shown columns are stored: m_applying skips applyColumns' own
        // resizes, and a hidden section reports size 0.
        if (!m_applying && size > 0)
            if (const Column* c = columnOfSection(logical); c && m_cols.Shown(*c))
                m_cols.Find(c->field)->width = size;
        m_filterRow->reposition();
    });
    connect(m_header, &QHeaderView::geometriesChanged, this, [this] { m_filterRow->reposition(); });
    connect(m_header, &QHeaderView::sectionCountChanged, this, [this] {
        // The section count can change before the model's change is complete, so binding waits for
        // the event loop, and is skipped if by then the count matches the one last bound (for
        // instance after modelReset already bound it).
        if (m_boundColumnCount != m_groupModel->columnCount())
            QTimer::singleShot(0, this, [this] {
                if (m_boundColumnCount != m_groupModel->columnCount()) {
                    bindColumns();
                    applyColumns();
                    applyOrder();
                }
            });
    });

    // The column chooser in the header's corner, over the indicator column.
    m_columnButton = new QToolButton(m_header);
    m_columnButton->setAutoRaise(true);
    m_columnButton->setText(QStringLiteral("\u2630"));
    m_columnButton->setToolTip(tr("Show or hide columns"));
    m_columnButton->setPopupMode(QToolButton::InstantPopup);
    // Hides the drop-down arrow so that only the button's text shows.
    m_columnButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    m_columnMenu = new QMenu(m_columnButton);
    m_columnButton->setMenu(m_columnMenu);
    connect(m_columnMenu, &QMenu::aboutToShow, this, [this] { updateColumnMenu(); });
    // Keeps the button over the indicator section, at least 16 pixels wide and as tall as
    // SectionsHeight.
    connect(m_header, &QHeaderView::geometriesChanged, this, [this] {
        m_columnButton->setGeometry(m_header->sectionViewportPosition(TGroupModel::IndicatorColumn), 0,
                                    std::max(16, m_header->sectionSize(TGroupModel::IndicatorColumn)), m_header->SectionsHeight());
    });
    connect(m_header, &QHeaderView::sectionResized, this, [this](int logical) {
        // Only the indicator's own resize can change the button's place, since it is the first
        // section.
        if (logical == TGroupModel::IndicatorColumn)
            m_columnButton->setGeometry(m_header->sectionViewportPosition(logical), 0, std::max(16, m_header->sectionSize(logical)),
                                        m_header->SectionsHeight());
    });

    // GridMenu with its single item.
    m_gridMenu = new QMenu(this);
    m_gridMenu->setObjectName(QStringLiteral("GridMenu"));
    m_ungroup = new QAction(tr("Ungroup"), this);
    m_ungroup->setObjectName(QStringLiteral("aGridUngroup"));
    m_ungroup->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    // Ctrl+U acts while the focus is in the grid or any of its children.
    m_ungroup->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_ungroup);
    m_gridMenu->addAction(m_ungroup);
    connect(m_ungroup, &QAction::triggered, this, [this] {
        if (IsGrouped())
            UngroupAll();
    });
    // The item is enabled only while the grid is grouped.
    connect(m_gridMenu, &QMenu::aboutToShow, this, [this] { m_ungroup->setEnabled(IsGrouped()); });
    connect(m_view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_gridMenu->popup(m_view->viewport()->mapToGlobal(pos)); });

    // Does nothing to the header while it has no sections; applyColumns calls it again once they
    // exist.
    applyIndicatorWidth();
}

TGridView::~TGridView()
{
    // The tree, its header and the filter row call back into this view while
    // they go; they go first, while everything they reach is still here.
    m_header->viewport()->removeEventFilter(this);
    // No reset or row signal reaches afterModelChange while this view is taken apart.
    disconnect(m_groupModel, nullptr, this, nullptr);
    // Deleted here, in the body, so it goes while m_groupModel, m_rows and m_cols still exist; the
    // remaining children go later with QWidget's destructor.
    delete m_view;
}

void TGridView::SetSource(QAbstractItemModel* source, TDbRecordset* records)
{
    m_source = source;
    m_records = records;
    // records may be null; bindColumns then matches columns by header names only.
    m_rows->setSourceModel(source);
    m_rows->SetRecordset(records);
    bindColumns();
    applyColumns();
    applyOrder();
}

QTreeView* TGridView::View() const { return m_view; }
QHeaderView* TGridView::Header() const { return m_header; }
QWidget* TGridView::GroupByBox() const { return m_groupBox; }
QWidget* TGridView::FilterRow() const { return m_filterRow; }
QWidget* TGridView::FilterBox() const { return m_filterBox; }

// Filter editors are kept under lower-case field names.
QLineEdit* TGridView::FilterEditor(const QString& field) const { return m_filterRow->editors.value(field.toLower()); }

void TGridView::SetEmptyText(const QString& text)
{
    m_view->emptyText = text;
    m_view->viewport()->update();
}

QString TGridView::EmptyText() const { return m_view->emptyText; }

// --- columns ---

const TGridView::Column* TGridView::columnOfSection(int logical) const
{
    // Sections up to the indicator column have no grid column; the rest map to source columns
    // through FlatColumn.
    return logical <= TGroupModel::IndicatorColumn ? nullptr : m_cols.OfModelColumn(TGroupModel::FlatColumn(logical));
}

QStringList TGridView::ColumnFields() const { return m_cols.Fields(); }

QString TGridView::ColumnCaption(const QString& field) const
{
    const Column* c = m_cols.Find(field);
    return c ? c->caption : field;
}

QString TGridView::ColumnAltCaption(const QString& field) const
{
    const Column* c = m_cols.Find(field);
    return c ? c->altCaption : QString();
}

bool TGridView::HasGridColumn(const QString& fieldType) { return FieldTypeHasGridColumn(fieldType); }

// Reads the keyboard state at the time of the call, not the modifiers of any event.
bool TGridView::ShiftHeld() { return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier; }

// Begin and EndColumns bracket a rebuild: updates are off and the list empty; MoveColumn and
// ApplyStoredPositions then change only the list, since they skip applyColumns while updates are
// disabled, and EndColumns binds, applies and orders once.
void TGridView::BeginColumns()
{
    setUpdatesEnabled(false);
    m_header->setStretchLastSection(false);
    m_cols.Clear();
}

void TGridView::AddColumn(const TGridColumnDef& def) { m_cols.Add(def); }

bool TGridView::AddSchemaColumn(const QString& field, const QString& caption, const QString& heading, const QVariantMap& row)
{
    return m_cols.AddSchemaRow(field, caption, heading, row);
}

void TGridView::MoveColumn(const QString& field, int position)
{
    // Applied at once only outside applyColumns and outside a BeginColumns/EndColumns bracket.
    if (m_cols.Move(field, position) && !m_applying && updatesEnabled())
        applyColumns();
}

void TGridView::ApplyStoredPositions(const TDbConnection& conn, const QString& moduleId)
{
    if (m_cols.ApplyStoredPositions(conn, moduleId) && !m_applying && updatesEnabled())
        applyColumns();
}

void TGridView::EndColumns()
{
    bindColumns();
    applyColumns();
    applyOrder();
    setUpdatesEnabled(true);
}

// Ties the columns to the source's columns by field name.
void TGridView::bindColumns()
{
    const QAbstractItemModel* source = m_source;
    // A column left at -1 matches no source column; applyColumns, the filter row and the column
    // menu skip it.
    for (Column& c : m_cols.columns) {
        c.modelColumn = -1;
        if (!source)
            continue;
        // With the record set open and one source column per field, the field index is the column;
        // otherwise header names are compared ignoring case, the field-name role first and the
        // display text as fallback.
        if (m_records && m_records->Active() && source->columnCount() == m_records->FieldCount()) {
            c.modelColumn = m_records->FieldIndex(c.field);
            continue;
        }
        for (int col = 0; col < source->columnCount(); ++col) {
            QVariant name = source->headerData(col, Qt::Horizontal, Qt::UserRole + 1); // TRecordModel::FieldNameRole
            if (name.isNull())
                name = source->headerData(col, Qt::Horizontal, Qt::DisplayRole);
            if (name.toString().compare(c.field, Qt::CaseInsensitive) == 0) {
                c.modelColumn = col;
                break;
            }
        }
    }
    // Remembered for the sectionCountChanged check, which rebinds only when the count has moved
    // on.
    m_boundColumnCount = m_groupModel->columnCount();
}

void TGridView::applyIndicatorWidth()
{
    const bool grouped = m_rows->GroupLevelCount() > 0;
    m_view->setRootIsDecorated(grouped);
    // For example: ungrouped, 18 pixels; grouped by two levels with an indentation of 20, 18 + 20
    // * 3 = 78. Fixed mode keeps the user from resizing it.
    const int width = 18 + (grouped ? m_view->indentation() * (m_rows->GroupLevelCount() + 1) : 0);
    if (m_header->count() > 0) {
        m_header->setSectionResizeMode(TGroupModel::IndicatorColumn, QHeaderView::Fixed);
        m_header->resizeSection(TGroupModel::IndicatorColumn, width);
    }
}

// Puts the columns on the header: the indicator first, then the columns in
// position order, shown or hidden, at their widths; other record columns hidden.
void TGridView::applyColumns()
{
    const int sections = m_header->count();
    if (sections == 0)
        return;
    // Set while the header is changed here, so sectionMoved and sectionResized do not read these
    // changes back into m_cols.
    m_applying = true;
    QSet<int> used;
    // Visual 0 belongs to the indicator column.
    int visual = 1;
    for (const Column& c : std::as_const(m_cols.columns)) {
        if (c.modelColumn < 0)
            continue;
        const int logical = TGroupModel::ViewColumn(c.modelColumn);
        // A column whose section does not exist yet, or a second column bound to the same source
        // column, is skipped.
        if (logical >= sections || used.contains(logical))
            continue;
        used.insert(logical);
        // Moving each column to the next free position builds the list's order: columns bound to
        // logical 3, 1 and 2 end at visual 1, 2 and 3.
        m_header->moveSection(m_header->visualIndex(logical), visual++);
        m_header->setSectionHidden(logical, !m_cols.Shown(c));
        m_header->resizeSection(logical, c.width);
        // The proxy shows the grid's caption for that source column.
        m_rows->SetCaption(c.modelColumn, c.caption);
    }
    // Sections that no grid column uses stay hidden.
    for (int logical = 1; logical < sections; ++logical)
        if (!used.contains(logical))
            m_header->setSectionHidden(logical, true);
    m_header->setSectionHidden(TGroupModel::IndicatorColumn, false);
    applyIndicatorWidth();
    m_applying = false;

    // A filter editor for every column that can show.
    for (const Column& c : std::as_const(m_cols.columns))
        if (c.modelColumn >= 0)
            m_filterRow->editor(c.field);
    m_filterRow->reposition();
    m_header->viewport()->update();
}

// The user moved a section: the columns take the header's order.
void TGridView::readColumnOrder()
{
    if (m_applying)
        return;
    // Only bound columns with a header section are reordered, each taking one of the places such
    // columns held; unbound columns keep theirs. List A, x, B, C (x unbound) with the header
    // showing C, A, B becomes C, x, A, B.
    QVector<int> places;
    QVector<Column> bound;
    for (int i = 0; i < m_cols.columns.size(); ++i)
        if (m_cols.columns[i].modelColumn >= 0 && TGroupModel::ViewColumn(m_cols.columns[i].modelColumn) < m_header->count()) {
            places << i;
            bound << m_cols.columns[i];
        }
    // A stable sort keeps columns that share a section in list order.
    std::stable_sort(bound.begin(), bound.end(), [this](const Column& a, const Column& b) {
        return m_header->visualIndex(TGroupModel::ViewColumn(a.modelColumn)) < m_header->visualIndex(TGroupModel::ViewColumn(b.modelColumn));
    });
    for (int k = 0; k < places.size(); ++k)
        m_cols.columns[places[k]] = bound[k];
    m_filterRow->reposition();
}

void TGridView::applyOrder()
{
    QVector<TGridSortKey> groups, sorts;
    m_cols.OrderKeys(groups, sorts);
    // The proxy is reordered only when the keys differ from those it already has.
    if (groups != m_rows->GroupLevels() || sorts != m_rows->SortKeys())
        m_rows->SetOrder(groups, sorts);
    // The header and the group-by box show the order, so both are repainted.
    m_header->viewport()->update();
    m_groupBox->update();
}

bool TGridView::IsColumnVisible(const QString& field) const
{
    const Column* c = m_cols.Find(field);
    return c && c->visible;
}

void TGridView::SetColumnVisible(const QString& field, bool visible)
{
    Column* c = m_cols.Find(field);
    if (!c || c->visible == visible)
        return;
    c->visible = visible;
    // Read before applyColumns, which rebuilds the header from the list.
    const int modelColumn = c->modelColumn;
    applyColumns();
    // Shown by blocks of rows at once; read whole on the side, so that its
    // first sort, grouping or filter does not wait for the reading.
    if (visible && m_records && m_records->Active() && modelColumn >= 0)
        m_records->ReadColumnAside(modelColumn);
}

int TGridView::ColumnWidth(const QString& field) const
{
    const Column* c = m_cols.Find(field);
    return c ? c->width : 0;
}

void TGridView::SetColumnWidth(const QString& field, int width)
{
    Column* c = m_cols.Find(field);
    if (!c)
        return;
    // The width is clamped by TGridColumns::ClampedWidth before it is stored.
    c->width = TGridColumns::ClampedWidth(width);
    applyColumns();
}

void TGridView::updateColumnMenu()
{
    // Rebuilt each time it opens; grouped columns cannot be hidden, and the alternative caption is
    // preferred when it is set.
    m_columnMenu->clear();
    for (const Column& c : std::as_const(m_cols.columns)) {
        if (c.modelColumn < 0)
            continue;
        QAction* a = m_columnMenu->addAction(c.altCaption.isEmpty() ? c.caption : c.altCaption);
        a->setCheckable(true);
        a->setChecked(c.visible);
        a->setEnabled(!m_cols.IsGroup(c.field));
        const QString field = c.field;
        // The lambda keeps the field name rather than a pointer into m_cols.columns, which Clear
        // and the moves may change.
        connect(a, &QAction::toggled, this, [this, field](bool on) { SetColumnVisible(field, on); });
    }
}

// --- layout ---

QVector<TGridColumnLayout> TGridView::Layout() const { return m_cols.Layout(); }

void TGridView::SaveLayout(TDbConnection& conn, const QString& moduleId) const { m_cols.SaveLayout(conn, moduleId); }

QVector<TExportColumn> TGridView::ExportColumns() const { return m_cols.ExportColumns(); }

QStringList TGridView::BuildExportQuery(const QString& moduleId) const { return m_cols.ExportQuery(moduleId); }

// --- sorting and grouping ---

void TGridView::SortBy(const QString& field, Qt::SortOrder order, bool add)
{
    // Nothing is applied when the list reports no change; a new order puts the focus on the first
    // row.
    if (!m_cols.SortBy(field, order, add))
        return;
    applyOrder();
    focusFirstRow();
}

void TGridView::SetSortSequence(const TGridSortSequence& sequence)
{
    m_cols.SetSortSequence(sequence);
    applyOrder();
    focusFirstRow();
}

void TGridView::ToggleSort(const QString& field, bool add) { SortBy(field, m_cols.ToggledOrder(field, add), add); }

void TGridView::RemoveSort(const QString& field)
{
    if (!m_cols.RemoveSort(field))
        return;
    applyOrder();
    focusFirstRow();
}

void TGridView::headerClicked(int logical)
{
    if (m_suppressClick)
        return;
    const Column* c = columnOfSection(logical);
    if (!c)
        return;
    // Ctrl removes the column's sort; Shift adds it as a further key instead of replacing the
    // order.
    const Qt::KeyboardModifiers mods = m_clickModifiers; // of the click itself
    if (mods & Qt::ControlModifier)
        RemoveSort(c->field);
    else
        ToggleSort(c->field, mods & Qt::ShiftModifier);
}

void TGridView::GroupBy(const QString& field, int level)
{
    if (!m_cols.GroupBy(field, level))
        return;
    applyColumns();
    applyOrder();
}

void TGridView::Ungroup(const QString& field, int position)
{
    if (!m_cols.Ungroup(field))
        return;
    // m_applying stops MoveColumn from applying halfway; the header is applied once, after the
    // move.
    m_applying = true;
    if (position >= 0)
        MoveColumn(field, position);
    m_applying = false;
    applyColumns();
    applyOrder();
}

void TGridView::UngroupAll()
{
    m_cols.UngroupAll();
    applyColumns();
    applyOrder();
}

// Grouping by dragging a header section into the group-by box: the header
// keeps its own drag; a release over the box becomes a grouping, and the
// header is handed a release where its drag began, so it moves nothing.
bool TGridView::headerDrag(QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Press and release modifiers are kept for headerClicked, which runs after the release.
    if (event->type() != QEvent::MouseMove)
        m_clickModifiers = mouse->modifiers();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_dragSection = -1;
        if (mouse->button() == Qt::LeftButton) {
            // A press on a section, not on the edge that resizes it.
            const QPoint pos = mouse->position().toPoint();
            const int logical = m_header->logicalIndexAt(pos);
            const int left = m_header->sectionViewportPosition(logical);
            const int margin = m_header->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, m_header) + 1;
            // Leaves a margin one pixel wider than the style's grip on each edge: with a grip of 4
            // the press must be more than 5 pixels inside both edges to start a drag.
            if (columnOfSection(logical) && pos.x() - left > margin && left + m_header->sectionSize(logical) - pos.x() > margin) {
                m_dragSection = logical;
                m_dragStart = pos;
            }
        }
        // The header still gets the press, so its own drag of the section goes on as usual.
        return false;
    case QEvent::MouseMove: {
        if (m_dragSection < 0 || !(mouse->buttons() & Qt::LeftButton))
            return false;
        const QPoint inBox = m_groupBox->mapFromGlobal(mouse->globalPosition().toPoint());
        // setDropX gets -1 while the pointer is outside the box.
        m_groupBox->setDropX(m_groupBox->rect().contains(inBox) ? inBox.x() : -1);
        return false;
    }
    case QEvent::MouseButtonRelease: {
        if (m_dragSection < 0 || mouse->button() != Qt::LeftButton)
            return false;
        const int section = m_dragSection;
        m_dragSection = -1;
        m_groupBox->setDropX(-1);
        const QPoint inBox = m_groupBox->mapFromGlobal(mouse->globalPosition().toPoint());
        // A release outside the box goes to the header, which finishes its own move of the
        // section.
        if (!m_groupBox->rect().contains(inBox))
            return false;
        const Column* c = columnOfSection(section);
        const QString field = c ? c->field : QString();
        const QPoint start = m_dragStart;
        m_suppressClick = true;
        // The header's drag is ended where it began, so it moves nothing; m_suppressClick keeps
        // the click this may cause from sorting.
        QMouseEvent back(QEvent::MouseMove, start, m_header->viewport()->mapToGlobal(start), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_header->viewport(), &back);
        QMouseEvent release(QEvent::MouseButtonRelease, start, m_header->viewport()->mapToGlobal(start), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(m_header->viewport(), &release);
        m_suppressClick = false;
        if (!field.isEmpty())
            GroupBy(field, m_groupBox->levelAt(inBox.x()));
        // The real release is taken here and never reaches the header.
        return true;
    }
    default:
        return false;
    }
}

bool TGridView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_header->viewport())
        return headerDrag(event);
    return QWidget::eventFilter(watched, event);
}

// --- filter ---

void TGridView::SetFilterActive(bool on)
{
    m_filterActive = on;
    m_filterRow->setVisible(on);
    // The header grows by the filter row's height and the tree lays itself out again around it.
    m_header->extra = on ? m_filterRow->rowHeight() : 0;
    m_filterRow->resize(m_header->width(), m_header->extra);
    m_header->updateGeometry();
    m_view->relayout();
    m_filterRow->reposition();
    m_filterBox->setVisible(on);
    const bool filtering = m_rows->Filtering();
    m_rows->SetFilterActive(on);
    updateFilterBox();
    // The focus moves only when the proxy's filtering actually changed: to the first match when it
    // comes on, back to the record when it goes off.
    if (m_rows->Filtering() != filtering)
        focusAfterFilterChange(on);
}

void TGridView::SetFilterText(const QString& field, const QString& text)
{
    const Column* c = m_cols.Find(field);
    if (!c || c->modelColumn < 0)
        return;
    QLineEdit* editor = m_filterRow->editor(c->field);
    if (editor->text() != text)
        editor->setText(text);
    // Each change of a filter text sends the focus to the first matching record.
    m_rows->SetFilterText(c->modelColumn, text);
    updateFilterBox();
    focusAfterFilterChange(true);
}

QString TGridView::FilterText(const QString& field) const
{
    const Column* c = m_cols.Find(field);
    return !c || c->modelColumn < 0 ? QString() : m_rows->FilterText(c->modelColumn);
}

QString TGridView::FilterBoxText() const { return m_filterBoxText->text(); }

void TGridView::updateFilterBox()
{
    // Passes the grid's column order, so the description lists filters as the columns stand.
    QVector<int> order;
    for (const Column& c : std::as_const(m_cols.columns))
        if (c.modelColumn >= 0)
            order << c.modelColumn;
    const QString text = m_rows->FilterDescription(order);
    m_filterBoxText->setText(text.isEmpty() ? QString::fromLatin1(kNoFilter) : text);
}

// --- focus ---

int TGridView::focusColumn() const
{
    // The column the user last focused, while it exists and is shown; otherwise the first shown
    // section after the indicator; otherwise 1, or 0 when only the indicator exists.
    if (m_lastColumn > 0 && m_lastColumn < m_groupModel->columnCount() && !m_header->isSectionHidden(m_lastColumn))
        return m_lastColumn;
    for (int visual = 1; visual < m_header->count(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        if (!m_header->isSectionHidden(logical))
            return logical;
    }
    return m_groupModel->columnCount() > 1 ? 1 : 0;
}

int TGridView::CurrentSourceRow() const { return m_groupModel->SourceRow(m_view->currentIndex()); }

void TGridView::focusIndex(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    m_view->setCurrentIndex(index);
    m_view->scrollTo(index);
}

void TGridView::focusFirstRow()
{
    if (m_groupModel->rowCount() == 0)
        return;
    focusIndex(m_groupModel->index(0, focusColumn()));
}

// The first record down the rows, inside the first groups; opening its
// groups is SetCurrentSourceRow's part.
void TGridView::focusFirstMatch()
{
    QModelIndex first = m_groupModel->index(0, 0);
    // Descends through the first child of each group until it reaches a record.
    while (first.isValid() && m_groupModel->IsGroup(first))
        first = m_groupModel->index(0, 0, first);
    SetCurrentSourceRow(m_groupModel->SourceRow(first));
}

// The record to go on with after the filter changed, handed on as if the
// user had focused it; filterFocused tells the view when there is none.
void TGridView::focusAfterFilterChange(bool firstMatch)
{
    if (firstMatch)
        focusFirstMatch();
    else if (CurrentSourceRow() < 0)
        SetCurrentSourceRow(m_records ? m_records->RecNo() : m_lastEmitted);
    const int row = CurrentSourceRow();
    if (row >= 0)
        emit currentSourceRowChanged(row);
    emit filterFocused(row);
}

void TGridView::SetCurrentSourceRow(int sourceRow)
{
    const QModelIndex index = m_groupModel->IndexOfSourceRow(sourceRow, focusColumn());
    // The focus moves made here are not reported through onCurrentChanged.
    m_syncing = true;
    if (index.isValid()) {
        QModelIndexList parents;
        // Groups are opened from the outermost inward, so that the record row becomes visible.
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
            parents.prepend(p);
        for (const QModelIndex& p : std::as_const(parents))
            m_view->expand(p);
        m_view->setCurrentIndex(index);
        m_view->scrollTo(index);
        // Remembered, so that the user focusing the same row later is not reported again.
        m_lastEmitted = sourceRow;
    } else if (m_groupModel->SourceRow(m_view->currentIndex()) >= 0 || !m_view->currentIndex().isValid()) {
        m_view->selectionModel()->clear();
        m_lastEmitted = -1;
    }
    m_syncing = false;
}

void TGridView::onCurrentChanged(const QModelIndex& current)
{
    if (m_changing || m_syncing)
        return;
    // The indicator column is not kept as the focused column: the focus moves along the row to
    // focusColumn, and that move comes back here through currentChanged and is reported then.
    if (current.isValid() && current.column() == TGroupModel::IndicatorColumn && m_groupModel->columnCount() > 1) {
        // The indicator is no column to search in: the row keeps the last one.
        const QModelIndex moved = current.siblingAtColumn(focusColumn());
        if (moved.isValid() && moved != current) {
            m_view->selectionModel()->setCurrentIndex(moved, QItemSelectionModel::NoUpdate);
            return;
        }
    }
    // Only data columns are remembered for focusColumn.
    if (current.isValid() && current.column() > 0)
        m_lastColumn = current.column();
    const int row = m_groupModel->SourceRow(current);
    // Only records are reported, never groups, and only when the row differs from the one last
    // reported.
    if (row >= 0 && row != m_lastEmitted) {
        m_lastEmitted = row;
        emit currentSourceRowChanged(row);
    }
}

void TGridView::FollowRecordset(TDbRecordset* records)
{
    // Also kept for afterModelChange and focusAfterFilterChange, which fall back to the record
    // set's RecNo.
    m_records = records;
    followRecordset(this, records, m_follow);
}

void TGridView::restoreExpanded()
{
    // The earlier value is restored afterwards, so that a call made while syncing leaves m_syncing
    // on.
    const bool syncing = m_syncing;
    m_syncing = true;
    for (const QModelIndex& group : m_groupModel->ExpandedGroups())
        m_view->expand(group);
    m_syncing = syncing;
}

// After the rows changed: the view's own focus moves are over; groups open
// again as they were, and the focus goes back to the current record (or, for
// a filter that hides it, to the first row).
void TGridView::afterModelChange()
{
    m_changing = false;
    applyIndicatorWidth();
    restoreExpanded();
    updateFilterBox();
    // The record set's current record when there is one, otherwise the row last reported.
    const int want = m_records ? m_records->RecNo() : m_lastEmitted;
    if (want < 0)
        return;
    if (m_groupModel->IndexOfSourceRow(want).isValid()) {
        if (CurrentSourceRow() != want)
            SetCurrentSourceRow(want);
    } else if (m_groupModel->rowCount() > 0 && !m_view->currentIndex().isValid()) {
        // The record is filtered out and nothing is focused: the first row is focused once the
        // event loop has run and the tree has settled, unless something took the focus meanwhile.
        QTimer::singleShot(0, this, [this] {
            if (!m_view->currentIndex().isValid())
                focusFirstRow();
        });
    }
}

void TGridView::WheelStep(bool down, bool shift)
{
    const QModelIndex current = m_view->currentIndex();
    // Without Shift, the selection is dropped and only the focus moves.
    if (!shift)
        m_view->selectionModel()->clearSelection();
    QModelIndex next;
    if (down) {
        // Moving down with nothing focused starts at the first row.
        next = current.isValid() ? m_view->indexBelow(current) : m_groupModel->index(0, 0);
        if (!next.isValid())
            next = current; // no further than the last row
    } else if (current.isValid()) {
        next = m_view->indexAbove(current);
    }
    if (next.isValid()) {
        focusIndex(next.siblingAtColumn(focusColumn()));
        return;
    }
    // Up from the first row: no row focused.
    m_view->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    m_view->viewport()->update();
}
