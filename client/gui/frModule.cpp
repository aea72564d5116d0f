#include "frModule.h"

#include "fData.h"
#include "uIcons.h"
#include "uMessages.h"

#include <QAbstractProxyModel>
#include <QActionGroup>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char* const ShowCaptionProperty = "tovraShowCaption";

// A proxy stack's index down to the record model, and back up.
QModelIndex toSource(QModelIndex index)
{
    while (index.isValid()) {
        auto* proxy = qobject_cast<const QAbstractProxyModel*>(index.model());
        if (!proxy)
            break;
        index = proxy->mapToSource(index);
    }
    return index;
}

QModelIndex fromSource(const QAbstractItemModel* top, const QModelIndex& source)
{
    // Collect the chain from the top down to the source, then map upwards.
    QVector<const QAbstractProxyModel*> chain;
    for (auto* p = qobject_cast<const QAbstractProxyModel*>(top); p; p = qobject_cast<const QAbstractProxyModel*>(p->sourceModel()))
        chain.prepend(p);
    QModelIndex index = source;
    for (const QAbstractProxyModel* p : chain)
        index = p->mapFromSource(index);
    return index;
}

bool isIn(const QString& id, std::initializer_list<const char*> ids)
{
    return std::any_of(ids.begin(), ids.end(), [&](const char* s) { return id == QLatin1String(s); });
}

} // namespace

// --- TRecordGrid -------------------------------------------------------------

TRecordGrid::TRecordGrid(QWidget* parent) : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setAlternatingRowColors(true);
    setSortingEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    // Fixed row heights keep a grid of 100,000 rows as quick as one of ten.
    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    rows->setDefaultAlignment(Qt::AlignCenter);
    rows->setFixedWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) + 8);
    rows->setSectionsClickable(false);

    QHeaderView* columns = horizontalHeader();
    columns->setSectionsMovable(true);
    columns->setHighlightSections(false);
    columns->setStretchLastSection(false);
    columns->setDefaultSectionSize(100);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TRecordGrid::SetEmptyText(const QString& text)
{
    m_emptyText = text;
    viewport()->update();
}

void TRecordGrid::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (m_emptyText.isEmpty() || !model() || model()->rowCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect().adjusted(10, 12, -10, -10), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_emptyText);
}

// --- TModuleFrame ------------------------------------------------------------

TModuleFrame::TModuleFrame(TDataMod& data, QWidget* parent) : QWidget(parent), m_data(data)
{
    setObjectName(QStringLiteral("ModuleFrame"));
    RecData = new TDbRecordset(data.Conn, this);
    RecData->setObjectName(QStringLiteral("RecData"));
    RecModel = new TRecordModel(*RecData, this);
    RecData->OnNewRecord = [this](TDbRecordset& records) { onNewRecord(records); };

    createActions();
    createWidgets();
    createToolbar();

    // Every stored and every deleted record updates the count. This runs
    // inside the data set's own operation, so a failure is shown here.
    connect(RecData, &TDbRecordset::posted, this, [this](int) { Guarded(this, [this] { UpdateCount(); }); });
    connect(RecData, &TDbRecordset::rowsRemoved, this, [this](int, int) { Guarded(this, [this] { UpdateCount(); }); });
    connect(RecData, &TDbRecordset::stateChanged, this, [this](TDbRecordset::State) { updateCommandStates(); });
    connect(RecData, &TDbRecordset::currentChanged, this, &TModuleFrame::onRecordChanged);

    qApp->installEventFilter(this);
    updateCommandStates();
}

TModuleFrame::~TModuleFrame()
{
    qApp->removeEventFilter(this);
    // The editor, the views and the model look at RecData: let go of it first.
    FieldPanel->SetDataSet(nullptr);
    RecTV->setModel(nullptr);
    RecIV->setModel(nullptr);
    delete GridProxy;
    delete RecModel;
    RecData->OnNewRecord = nullptr;
    delete RecData;
}

QAction* TModuleFrame::makeAction(const QString& caption, const QString& hint, const QString& iconName, int fallbackIcon,
                                  const QKeySequence& shortcut)
{
    auto* action = new QAction(caption, this);
    if (!hint.isEmpty()) {
        action->setToolTip(hint);
        action->setStatusTip(hint);
    }
    if (!iconName.isEmpty())
        action->setIcon(ThemeIcon(iconName, static_cast<QStyle::StandardPixmap>(fallbackIcon)));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    // The shortcuts act while this view is the one shown: its actions belong
    // to the view's widget, which is visible only then.
    addAction(action);
    return action;
}

void TModuleFrame::runCommand(const std::function<void()>& command) { Guarded(this, command); }

void TModuleFrame::createActions()
{
    aModeGrid = makeAction(tr("Grid"), tr("Grid View"), QStringLiteral("view-list-details|view-list-symbolic"), QStyle::SP_FileDialogDetailedView);
    aModeImage = makeAction(tr("Images"), tr("Image View"), QStringLiteral("view-list-icons|view-grid-symbolic"), QStyle::SP_FileDialogContentsView);
    aModeGrid->setCheckable(true);
    aModeImage->setCheckable(true);
    aModeGrid->setChecked(true);
    m_modeGroup = new QActionGroup(this);
    m_modeGroup->addAction(aModeGrid);
    m_modeGroup->addAction(aModeImage);

    aGridFilter = makeAction(tr("&Filter"), tr("Toggle the filtering row."), QStringLiteral("view-filter|format-justify-fill"), QStyle::SP_FileDialogListView,
                             QKeySequence(Qt::ALT | Qt::Key_F));
    aGridFilter->setCheckable(true);
    aRecNew = makeAction(tr("New"), tr("Create a new record."), QStringLiteral("document-new"), QStyle::SP_FileIcon, QKeySequence(Qt::CTRL | Qt::Key_N));
    aRecCopy = makeAction(tr("Clone"), tr("Create a copy of the current record."), QStringLiteral("edit-copy"), QStyle::SP_FileLinkIcon,
                          QKeySequence(Qt::CTRL | Qt::Key_Y));
    aRecSave = makeAction(tr("Save"), tr("Save changes to the current record."), QStringLiteral("document-save"), QStyle::SP_DialogSaveButton,
                          QKeySequence(Qt::CTRL | Qt::Key_S));
    aRecDelete = makeAction(tr("Delete"), tr("Delete the current record."), QStringLiteral("edit-delete"), QStyle::SP_TrashIcon,
                            QKeySequence(Qt::CTRL | Qt::Key_D));
    aRecFill = makeAction(tr("Fill"), tr("Search the internet for a match and fill in the missing data for this record."),
                          QStringLiteral("system-search"), QStyle::SP_BrowserReload, QKeySequence(Qt::CTRL | Qt::Key_F));
    aRecUndo = makeAction(tr("Undo"), tr("Undo changes to the current record."), QStringLiteral("edit-undo"), QStyle::SP_ArrowBack,
                          QKeySequence(Qt::CTRL | Qt::Key_Z));
    aRecRefresh = makeAction(QString(), tr("Refresh Data"), QString(), 0, QKeySequence(Qt::Key_F5));
    for (QAction* a : {aGridFilter, aRecNew, aRecCopy, aRecSave, aRecDelete, aRecFill})
        a->setProperty(ShowCaptionProperty, true);

    aBarcode = makeAction(tr("Barcode..."), QString(), QStringLiteral("scanner|input-keyboard"), QStyle::SP_ComputerIcon);
    aPrint = makeAction(tr("Print"), QString(), QStringLiteral("document-print"), QStyle::SP_FileDialogDetailedView);
    aExport = makeAction(tr("Export..."), QString(), QStringLiteral("document-export|document-save-as"), QStyle::SP_DialogSaveButton);
    aImport = makeAction(tr("Import..."), QString(), QStringLiteral("document-import|document-open"), QStyle::SP_DialogOpenButton);
    aSchema = makeAction(tr("Field Editor..."), QString(), QStringLiteral("document-properties"), QStyle::SP_FileDialogInfoView);
    aAlignRight = makeAction(tr("Align Right"), QString(), QStringLiteral("view-right-pane|sidebar-show-right-symbolic"), QStyle::SP_ArrowRight);
    aAlignBottom = makeAction(tr("Align Bottom"), QString(), QStringLiteral("view-bottom-pane|go-bottom"), QStyle::SP_ArrowDown);
    aGridUngroup = makeAction(tr("Ungroup"), QString(), QString(), 0, QKeySequence(Qt::CTRL | Qt::Key_U));

    connect(aModeGrid, &QAction::triggered, this, [this] { setMode(false); });
    connect(aModeImage, &QAction::triggered, this, [this] { setMode(true); });
    connect(aRecNew, &QAction::triggered, this, [this] { runCommand([this] { RecNew(); }); });
    connect(aRecSave, &QAction::triggered, this, [this] { runCommand([this] { RecSave(); }); });
    connect(aRecUndo, &QAction::triggered, this, [this] { runCommand([this] { RecUndo(); }); });
    connect(aRecDelete, &QAction::triggered, this, [this] { runCommand([this] { RecDelete(); }); });
    connect(aRecRefresh, &QAction::triggered, this, [this] { runCommand([this] { RefreshRecords(); }); });
    connect(aImport, &QAction::triggered, this, [this] { runCommand([this] { chooseImportFile(); }); });
    connect(aSchema, &QAction::triggered, this, [this] { runCommand([this] { showFieldEditor(); }); });
    connect(aAlignRight, &QAction::triggered, this, [this] { SetEditorAlign(TEditorAlign::Right); });
    connect(aAlignBottom, &QAction::triggered, this, [this] { SetEditorAlign(TEditorAlign::Bottom); });
    // Clone, Fill, Barcode, Print, Export, the filter row and Ungroup are
    // connected by the units that carry them out.
}

void TModuleFrame::createWidgets()
{
    Splitter1 = new QSplitter(this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));

    Grid = new QStackedWidget;
    Grid->setObjectName(QStringLiteral("Grid"));
    RecTV = new TRecordGrid;
    RecTV->setObjectName(QStringLiteral("RecTV"));
    RecIV = new QListView;
    RecIV->setObjectName(QStringLiteral("RecIV"));
    RecIV->setViewMode(QListView::IconMode);
    RecIV->setFlow(QListView::TopToBottom);
    RecIV->setGridSize(QSize(160, 2 * RecIV->fontMetrics().height() + 8));
    RecIV->setUniformItemSizes(true);
    RecIV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RecIV->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->addWidget(RecTV);
    Grid->addWidget(RecIV);

    // The proxy is where sorting and filtering join; the views look through it.
    GridProxy = new QSortFilterProxyModel(this);
    GridProxy->setObjectName(QStringLiteral("GridProxy"));
    GridProxy->setSourceModel(RecModel);
    RecTV->setModel(GridProxy);
    RecIV->setModel(GridProxy);
    // Both views share one selection, so both focus the same record.
    QItemSelectionModel* own = RecIV->selectionModel();
    RecIV->setSelectionModel(RecTV->selectionModel());
    delete own;
    connect(RecTV->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { onGridCurrentChanged(current); });

    // A re-read of the records resets the model; the columns keep their layout.
    auto* columns = RecTV->horizontalHeader();
    connect(GridProxy, &QAbstractItemModel::modelAboutToBeReset, this, [this, columns] {
        if (columns->count() > 0)
            setProperty("tovraHeaderState", columns->saveState());
    });
    connect(GridProxy, &QAbstractItemModel::modelReset, this, [this, columns] {
        const QByteArray state = property("tovraHeaderState").toByteArray();
        if (!state.isEmpty())
            columns->restoreState(state);
    });

    FieldPanel = new TRecordEditor;
    FieldPanel->setObjectName(QStringLiteral("FieldPanel"));
    FieldPanel->SetDataSet(RecData);
    m_dock = std::make_unique<TEditorDock>(Splitter1, Grid, FieldPanel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Splitter1);
}

void TModuleFrame::createToolbar()
{
    Toolbar = new QToolBar(tr("Module"), this);
    Toolbar->setObjectName(QStringLiteral("Toolbar"));
    Toolbar->hide(); // the main window shows its items in its own bar

    ToolsMenu = new QMenu(tr("&Tools"), this);
    ToolsMenu->setObjectName(QStringLiteral("ToolsMenu"));
    ToolsMenu->addAction(aBarcode);
    ToolsMenu->addAction(aPrint);
    ToolsMenu->addAction(aExport);
    ToolsMenu->addAction(aImport);

    OptionsMenu = new QMenu(tr("&Options"), this);
    OptionsMenu->setObjectName(QStringLiteral("OptionsMenu"));
    OptionsMenu->addAction(aSchema);
    LayoutMenu = OptionsMenu->addMenu(tr("Layout"));
    LayoutMenu->setObjectName(QStringLiteral("LayoutMenu"));
    LayoutMenu->addAction(aAlignRight);
    LayoutMenu->addAction(aAlignBottom);

    Toolbar->addAction(ToolsMenu->menuAction());
    Toolbar->addAction(OptionsMenu->menuAction());
    Toolbar->addAction(aModeGrid);
    Toolbar->addAction(aModeImage);
    Toolbar->addSeparator();
    Toolbar->addAction(aGridFilter);
    Toolbar->addSeparator();
    for (QAction* a : {aRecNew, aRecCopy, aRecSave, aRecDelete, aRecFill})
        Toolbar->addAction(a);
}

// --- loading -----------------------------------------------------------------

void TModuleFrame::LoadModule(const QString& id)
{
    ModuleId = id;
    readModuleRow();
    buildEditor();
    m_dock->ApplyPlacement(m_placement);

    RecData->Open(QStringLiteral("SELECT * FROM [personal_%1]").arg(ModuleId));
    applyGridColumns();
    UpdateCount();
    RecData->First();
    focusGridRow(RecData->RecNo());

    RecTV->SetEmptyText(tr("<No %1 to display. Click the New button to add a new record>").arg(ModuleCaption.toLower()));

    BarcodeField.clear();
    if (RecData->FieldIndex(QStringLiteral("UPC")) >= 0)
        BarcodeField = QStringLiteral("UPC");
    if (RecData->FieldIndex(QStringLiteral("ISBN")) >= 0)
        BarcodeField = QStringLiteral("ISBN");
    if (!NameField.isEmpty() && RecModel->ColumnOf(NameField) >= 0)
        RecIV->setModelColumn(RecModel->ColumnOf(NameField));
    updateCommandStates();
}

bool TModuleFrame::ModuleExists(const TDbConnection& conn, const QString& id)
{
    TDbReader module(conn, QStringLiteral("SELECT * FROM [module] WHERE m_id = \"%1\" ").arg(id));
    return module.Next();
}

void TModuleFrame::readModuleRow()
{
    TDbReader module(m_data.Conn, QStringLiteral("SELECT * FROM [module] WHERE m_id = \"%1\" ").arg(ModuleId));
    if (!module.Next())
        throw Exception(tr("The collection type %1 does not exist.").arg(ModuleId));
    ModuleCaption = module.Text(QStringLiteral("m_caption"));
    if (ModuleCaption.isEmpty())
        ModuleCaption = module.Text(QStringLiteral("m_id"));
    NameField = module.Text(QStringLiteral("m_name_field"));
    ImageField = module.Text(QStringLiteral("m_image_field"));
    BarcodeField.clear();
    const QVariant size = module.Value(QStringLiteral("m_ctl_size"));
    m_placement = TEditorPlacement::FromModule(module.Text(QStringLiteral("m_ctl_align")), size.isNull() ? 0 : size.toInt());
}

void TModuleFrame::buildEditor()
{
    m_columns.clear();
    FieldPanel->BuildEditor(m_data.Conn, ModuleId, [this](const TEditorField& field) { addGridColumn(field); });
    Defaults = FieldPanel->Defaults();
    orderGridColumns();
}

void TModuleFrame::addGridColumn(const TEditorField& field)
{
    // Pictures and long texts are edited in the editor only.
    if (field.kind == TEditorKind::Picture || field.kind == TEditorKind::Memo)
        return;
    TGridColumn column;
    column.field = field.field;
    column.caption = field.caption;
    column.visible = field.row.value(QStringLiteral("s_grid_visible")).toBool();
    const QVariant width = field.row.value(QStringLiteral("s_grid_width"));
    column.width = width.isNull() ? -1 : width.toInt();
    const QVariant position = field.row.value(QStringLiteral("s_grid_pos"));
    column.position = position.isNull() ? -1 : position.toInt();
    m_columns << column;
}

void TModuleFrame::orderGridColumns()
{
    // With Shift held down the columns stay in editor order, and the next
    // layout save stores that order.
    if (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier)
        return;
    TDbReader schema(m_data.Conn, QStringLiteral("SELECT * FROM [schema] WHERE s_module = \"%1\" ORDER BY s_grid_pos, s_ctl_pos").arg(ModuleId));
    while (schema.Next()) {
        const QString field = schema.Text(QStringLiteral("s_field"));
        const auto it = std::find_if(m_columns.begin(), m_columns.end(),
                                     [&](const TGridColumn& c) { return c.field.compare(field, Qt::CaseInsensitive) == 0; });
        if (it == m_columns.end())
            continue;
        const int from = int(it - m_columns.begin());
        const int to = std::clamp(schema.Value(QStringLiteral("s_grid_pos")).toInt(), 0, int(m_columns.size()) - 1);
        m_columns.move(from, to);
    }
}

void TModuleFrame::applyGridColumns()
{
    QHeaderView* header = RecTV->horizontalHeader();
    for (int logical = 0; logical < RecModel->columnCount(); ++logical)
        header->setSectionHidden(logical, true); // system columns, pictures, long texts
    int visual = 0;
    for (const TGridColumn& column : m_columns) {
        const int logical = RecModel->ColumnOf(column.field);
        if (logical < 0)
            continue;
        RecModel->setHeaderData(logical, Qt::Horizontal, column.caption);
        header->moveSection(header->visualIndex(logical), visual++);
        header->setSectionHidden(logical, !column.visible);
        if (column.width > 0)
            header->resizeSection(logical, column.width);
    }
}

// --- lifecycle -----------------------------------------------------------------

void TModuleFrame::ShowView()
{
    if (!RecData->Active())
        RecData->Open(QStringLiteral("SELECT * FROM [personal_%1]").arg(ModuleId));
    show();
    UpdateCount();
}

void TModuleFrame::HideView()
{
    RecSave(); // raises when refused: the view stays shown, the edit pending
    hide();
}

void TModuleFrame::CloseView()
{
    Q_ASSERT_X(!ModuleId.isEmpty(), "TModuleFrame::CloseView", "the view was never loaded");
    if (RecData->Active()) {
        RecData->Cancel();
        RecData->Close();
    }
    saveEditorPlacement();
}

void TModuleFrame::saveEditorPlacement()
{
    const TEditorPlacement placement = m_dock->Placement();
    TDbRecordset module(m_data.Conn);
    module.Open(QStringLiteral("SELECT * FROM [module] WHERE m_id = \"%1\" ").arg(ModuleId));
    if (module.IsEmpty())
        return;
    module.SetFieldValue(QStringLiteral("m_ctl_align"), placement.AlignText());
    module.SetFieldValue(QStringLiteral("m_ctl_size"), placement.size);
    module.Post();
}

void TModuleFrame::RefreshRecords()
{
    if (RecData->Active()) {
        if (RecData->state() != TDbRecordset::dsBrowse) {
            if (RecData->Modified())
                RecData->Post();
            else
                RecData->Cancel();
        }
        RecData->Requery();
    } else {
        RecData->Open(QStringLiteral("SELECT * FROM [personal_%1]").arg(ModuleId));
    }
    RecData->First();
    focusGridRow(RecData->RecNo());
    RecTV->scrollToTop();
    UpdateCount();
}

void TModuleFrame::UpdateCount()
{
    m_data.Conn.Execute(QStringLiteral("UPDATE [module] SET m_count = %1 WHERE m_id = \"%2\" ").arg(RecData->RecordCount()).arg(ModuleId));
    emit statusChanged(StatusText());
}

QString TModuleFrame::StatusText() const { return QStringLiteral("%1: %2").arg(ModuleCaption).arg(RecData->RecordCount()); }

QString TModuleFrame::CurrentRecordName() const
{
    if (NameField.isEmpty() || !RecData->Active() || RecData->RecNo() < 0 || RecData->FieldIndex(NameField) < 0)
        return QString();
    return RecData->FieldText(NameField);
}

QWidget* TModuleFrame::FirstEditor() const { return FieldPanel->FirstEditor(); }

void TModuleFrame::updateCommandStates()
{
    const bool pending = RecData->state() == TDbRecordset::dsEdit || RecData->state() == TDbRecordset::dsInsert;
    aRecUndo->setEnabled(pending);
    aBarcode->setEnabled(!BarcodeField.isEmpty());
    aModeImage->setEnabled(!ImageField.isEmpty());
    aRecFill->setEnabled(isIn(ModuleId, {"Book", "Movie", "Game"}));
}

// --- the current record ----------------------------------------------------------

int TModuleFrame::GridRowOf(int recNo) const
{
    if (recNo < 0 || recNo >= RecModel->rowCount())
        return -1;
    return fromSource(RecTV->model(), RecModel->index(recNo, 0)).row();
}

int TModuleFrame::RecNoOfGridRow(int gridRow) const
{
    const QAbstractItemModel* top = RecTV->model();
    if (!top || gridRow < 0 || gridRow >= top->rowCount())
        return -1;
    return toSource(top->index(gridRow, 0)).row();
}

void TModuleFrame::onGridCurrentChanged(const QModelIndex& current)
{
    if (m_syncing || !current.isValid())
        return;
    const int recNo = RecNoOfGridRow(current.row());
    if (recNo < 0 || recNo == RecData->RecNo())
        return;
    try {
        RecData->SetRecNo(recNo); // stores a pending edit first
    } catch (const Exception& e) {
        // The store was refused: the record being edited stays the current
        // one, with everything typed. The grid goes back to it once the click
        // or key that moved it is done.
        const QString message = e.message();
        QTimer::singleShot(0, this, [this, message] {
            focusGridRow(RecData->RecNo());
            ShowError(this, message);
        });
    }
}

void TModuleFrame::onRecordChanged(int recNo) { focusGridRow(recNo); }

void TModuleFrame::focusGridRow(int recNo)
{
    const int row = GridRowOf(recNo);
    QItemSelectionModel* selection = RecTV->selectionModel();
    if (!selection)
        return;
    m_syncing = true;
    if (row < 0) {
        selection->clear();
    } else {
        const QModelIndex current = selection->currentIndex();
        int column = current.isValid() ? current.column() : RecTV->horizontalHeader()->logicalIndex(0);
        if (column < 0 || RecTV->isColumnHidden(column)) {
            // the first visible column
            QHeaderView* header = RecTV->horizontalHeader();
            for (int v = 0; v < header->count(); ++v)
                if (!header->isSectionHidden(header->logicalIndex(v))) {
                    column = header->logicalIndex(v);
                    break;
                }
        }
        const QModelIndex index = RecTV->model()->index(row, std::max(column, 0));
        if (selection->currentIndex() != index || !selection->isRowSelected(row))
            selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        RecTV->scrollTo(index);
    }
    m_syncing = false;
}

// --- record commands ---------------------------------------------------------------

void TModuleFrame::onNewRecord(TDbRecordset& records)
{
    const int id = records.FieldIndex(QStringLiteral("rec_id"));
    if (id >= 0)
        records.SetFieldValue(id, m_data.NewRecordId());
    for (const auto& entry : std::as_const(Defaults))
        if (records.FieldIndex(entry.first) >= 0)
            records.SetFieldText(entry.first, entry.second);
}

void TModuleFrame::RecNew()
{
    FieldPanel->ShowFirstPage();
    FieldPanel->FocusFirstEditor();
    RecData->Append();
}

void TModuleFrame::RecSave()
{
    if (RecData->Active() && RecData->state() != TDbRecordset::dsBrowse)
        RecData->Post();
}

void TModuleFrame::RecUndo()
{
    if (RecData->Active() && RecData->state() != TDbRecordset::dsBrowse)
        RecData->Cancel();
}

void TModuleFrame::RecDelete()
{
    if (!RecData->Active() || RecData->RecNo() < 0)
        return;
    const int selected = std::max<int>(1, int(RecTV->selectionModel()->selectedRows().size()));
    const QString question = !NameField.isEmpty() && selected <= 1 ? tr("Delete \"%1\"?").arg(CurrentRecordName())
                                                                   : tr("Delete these %1 records?").arg(selected);
    if (!AskYesNo(this, question))
        return;
    const int focusedRow = GridRowOf(RecData->RecNo());
    RecData->Delete();
    if (Grid->currentWidget() == RecTV && focusedRow >= 0) {
        const int row = std::min(focusedRow, RecTV->model()->rowCount() - 1);
        const int recNo = RecNoOfGridRow(row);
        if (recNo >= 0)
            RecData->SetRecNo(recNo);
    }
}

// --- editor placement and modes ---------------------------------------------------------

void TModuleFrame::SetEditorAlign(TEditorAlign align) { m_dock->SetAlign(align); }

TEditorAlign TModuleFrame::EditorAlign() const { return m_dock->Align(); }

int TModuleFrame::EditorSize() const { return m_dock->PanelSize(); }

void TModuleFrame::setMode(bool images)
{
    Grid->setCurrentWidget(images ? static_cast<QWidget*>(RecIV) : RecTV);
    aGridFilter->setEnabled(!images);
    (images ? aModeImage : aModeGrid)->setChecked(true);
}

// --- import and field editor ---------------------------------------------------------------

TModuleFrame::TImportRoute TModuleFrame::ImportRouteFor(const QString& fileName)
{
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (extension == QLatin1String("csv") || extension == QLatin1String("txt"))
        return TImportRoute::Delimited;
    if (extension == QLatin1String("mdb"))
        return TImportRoute::Database;
    throw Exception(tr("%1 does not have a supported file extension.").arg(QFileInfo(fileName).fileName()));
}

void TModuleFrame::chooseImportFile()
{
    QFileDialog dialog(this, tr("Import"));
    dialog.setObjectName(QStringLiteral("ImportDlg"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(tr("Data Files (*.csv *.txt *.mdb)"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    ImportFile(dialog.selectedFiles().first());
}

void TModuleFrame::ImportFile(const QString& fileName)
{
    switch (ImportRouteFor(fileName)) {
    case TImportRoute::Delimited:
        importDelimited(fileName);
        break;
    case TImportRoute::Database:
        importDatabase(fileName);
        break;
    }
}

void TModuleFrame::importDelimited(const QString& fileName)
{
    // The delimited import dialog joins here: LoadTargets(ModuleId), LoadFromFile(fileName).
    throw Exception(tr("Importing %1 from a text file is not available in this version.").arg(QFileInfo(fileName).fileName()));
}

void TModuleFrame::importDatabase(const QString& fileName)
{
    // The database source dialog joins here, with the file's connection string.
    throw Exception(tr("Importing %1 from a database is not available in this version.").arg(QFileInfo(fileName).fileName()));
}

void TModuleFrame::showFieldEditor()
{
    RecSave();
    // The field editor dialog joins here: load it with ModuleId and show it.
    throw Exception(tr("The field editor is not available in this version."));
}

// --- keyboard ---------------------------------------------------------------------------

bool TModuleFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Editor controls claim keys such as Ctrl+Z and Ctrl+Y for themselves; in
    // this view the record commands come first.
    if (event->type() != QEvent::ShortcutOverride || !isVisible())
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !(widget == this || isAncestorOf(widget)))
        return false;
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    for (QAction* action : actions()) {
        if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == pressed)
            return true; // not accepted: the shortcut runs
    }
    return false;
}
