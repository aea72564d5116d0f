/*
 * Shows one collection type: a recordset over the table personal_<id>, shared by a table view, a
 * card view and a record editor, with actions that run the record commands through Guarded, so a
 * failure appears as a message. LoadModule must run first: it reads the module row, builds the
 * editor and the grid columns in one pass, opens the records and attaches the views. ShowView,
 * HideView and CloseView later reopen, save or close the records, and CloseView also stores the
 * layout. After each post and delete the record count is written back to the module table; the
 * next opening uses it to decide whether to read in the background. An application-wide event
 * filter lets this view's shortcuts win over the editor widgets.
 */
#include "frModule.h"

#include "fBarcode.h"
#include "fData.h"
#include "fWebSearch.h"
#include "uCardView.h"
#include "uCatalogueFill.h"
#include "uGroupModel.h"
#include "uIcons.h"
#include "uMessages.h"

#include "uLayout.h"
#include "fImport.h"
#include "fImportOleDb.h"
#include "uImportSource.h"

#include <QActionGroup>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Dynamic property set to true on the record commands listed in createActions; this file only sets
// it, it never reads it.
const char* const ShowCaptionProperty = "tovraShowCaption";

bool isIn(const QString& id, std::initializer_list<const char*> ids)
{
    // An exact, case-sensitive comparison; an empty list gives false.
    return std::any_of(ids.begin(), ids.end(), [&](const char* s) { return id == QLatin1String(s); });
}

} // namespace

// --- TModuleFrame ------------------------------------------------------------

TModuleFrame::TModuleFrame(TDataMod& data, QWidget* parent) : QWidget(parent), m_data(data)
{
    setObjectName(QStringLiteral("ModuleFrame"));
    // Parented to the frame, yet the destructor deletes it explicitly so that it goes after
    // everything that looks at it.
    RecData = new TDbRecordset(data.Conn, this);
    RecData->setObjectName(QStringLiteral("RecData"));
    RecModel = new TRecordModel(*RecData, this);
    // Called by Append to give each new record its id and the type's defaults.
    RecData->OnNewRecord = [this](TDbRecordset& records) { onNewRecord(records); };

    createActions();
    createWidgets();
    createToolbar();

    // Every stored and every deleted record updates the count. This runs
    // inside the data set's own operation, so a failure is shown here.
    connect(RecData, &TDbRecordset::posted, this, [this](int) { Guarded(this, [this] { UpdateCount(); }); });
    connect(RecData, &TDbRecordset::rowsRemoved, this, [this](int, int) { Guarded(this, [this] { UpdateCount(); }); });
    // A state change only re-enables commands; Undo, for example, follows whether an edit is
    // pending.
    connect(RecData, &TDbRecordset::stateChanged, this, [this](TDbRecordset::State) { updateCommandStates(); });
    // Unlike the other signals this one is not wrapped in Guarded: recordsArriving only emits a
    // status and does not throw.
    connect(RecData, &TDbRecordset::rowsInserted, this, &TModuleFrame::recordsArriving);
    connect(RecData, &TDbRecordset::loadingFinished, this, [this] { Guarded(this, [this] { recordsRead(); }); });

    // The filter sees the key events of every widget in the application; eventFilter itself
    // narrows them to this frame's widgets.
    qApp->installEventFilter(this);
    updateCommandStates();
}

TModuleFrame::~TModuleFrame()
{
    // Removed first, so no event reaches a frame that is half torn down.
    qApp->removeEventFilter(this);
    // The editor, the views and the model look at RecData: let go of it first.
    FieldPanel->SetDataSet(nullptr);
    RecTV->FollowRecordset(nullptr);
    RecIV->FollowRecordset(nullptr);
    RecTV->SetSource(nullptr);
    RecIV->SetSource(nullptr);
    // The model wraps RecData, so it goes before it; OnNewRecord captures this and is cleared
    // before the recordset is deleted.
    delete RecModel;
    RecData->OnNewRecord = nullptr;
    delete RecData;
}

// An empty hint, icon name or shortcut leaves that property unset; fallbackIcon is an int cast to
// a QStyle standard pixmap.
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

// Every record command goes through here, so an exception becomes a message shown over this frame
// and never leaves the slot.
void TModuleFrame::runCommand(const std::function<void()>& command) { Guarded(this, command); }

void TModuleFrame::createActions()
{
    // Grid is checked from the start and the action group makes the two modes exclusive; SetMode
    // keeps the check marks in step when the mode is changed from code.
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
    // No caption and no icon: this action is reached only through F5.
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

    connect(aModeGrid, &QAction::triggered, this, [this] { SetMode(false); });
    connect(aModeImage, &QAction::triggered, this, [this] { SetMode(true); });
    // The filter action is checkable, and its new checked state is passed on as on.
    connect(aGridFilter, &QAction::triggered, this, [this](bool on) { toggleFilter(on); });
    connect(aRecNew, &QAction::triggered, this, [this] { runCommand([this] { RecNew(); }); });
    connect(aRecCopy, &QAction::triggered, this, [this] { runCommand([this] { RecClone(); }); });
    connect(aRecSave, &QAction::triggered, this, [this] { runCommand([this] { RecSave(); }); });
    connect(aRecUndo, &QAction::triggered, this, [this] { runCommand([this] { RecUndo(); }); });
    connect(aRecDelete, &QAction::triggered, this, [this] { runCommand([this] { RecDelete(); }); });
    connect(aRecRefresh, &QAction::triggered, this, [this] { runCommand([this] { RefreshRecords(); }); });
    connect(aImport, &QAction::triggered, this, [this] { runCommand([this] { chooseImportFile(); }); });
    connect(aSchema, &QAction::triggered, this, [this] { runCommand([this] { showFieldEditor(); }); });
    connect(aExport, &QAction::triggered, this, [this] { runCommand([this] { chooseExportFile(); }); });
    connect(aPrint, &QAction::triggered, this, [this] { runCommand([this] { Print(); }); });
    connect(aAlignRight, &QAction::triggered, this, [this] { SetEditorAlign(TEditorAlign::Right); });
    connect(aAlignBottom, &QAction::triggered, this, [this] { SetEditorAlign(TEditorAlign::Bottom); });
    connect(aRecFill, &QAction::triggered, this, [this] { runCommand([this] { RecFill(); }); });
    connect(aBarcode, &QAction::triggered, this, [this] { runCommand([this] { showBarcodeForm(); }); });
    // Print and Export are connected by the units that carry them out;
    // Ungroup is the grid's own.
}

void TModuleFrame::createWidgets()
{
    Splitter1 = new QSplitter(this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));

    // A stack of two pages, the table view first and the cards second; ImageMode compares the
    // current page with RecIV.
    Grid = new QStackedWidget;
    Grid->setObjectName(QStringLiteral("Grid"));
    RecTV = new TGridView;
    RecTV->setObjectName(QStringLiteral("RecTV"));
    RecIV = new TCardView;
    RecIV->setObjectName(QStringLiteral("RecIV"));
    RecTV->setFocusProxy(RecTV->View()); // focusing the grid focuses its rows
    Grid->addWidget(RecTV);
    Grid->addWidget(RecIV);
    // Both views report their errors through showGridError, which shows them once the current
    // event has finished.
    connect(RecTV, &TGridView::errorOccurred, this, &TModuleFrame::showGridError);
    connect(RecIV, &TCardView::errorOccurred, this, &TModuleFrame::showGridError);
    // A filter that matches nothing leaves the editor without a record.
    connect(RecTV, &TGridView::filterFocused, this, [this](int row) { FieldPanel->SetNoRecordShown(row < 0); });

    // Ungroup is the grid's context-menu item; its shortcut acts wherever the
    // focus is in the shown view, as the view's other shortcuts do.
    aGridUngroup = RecTV->UngroupAction();
    // Set to window scope and added to the frame, the grid's own menu action reacts to its key
    // anywhere in the shown view, not only in the grid.
    aGridUngroup->setShortcutContext(Qt::WindowShortcut);
    addAction(aGridUngroup);

    FieldPanel = new TRecordEditor;
    FieldPanel->setObjectName(QStringLiteral("FieldPanel"));
    FieldPanel->SetDataSet(RecData);
    // The dock places Grid and FieldPanel inside Splitter1; it is kept until the frame dies,
    // because placement and align are read back from it.
    m_dock = std::make_unique<TEditorDock>(Splitter1, Grid, FieldPanel);

    // This must come after FieldPanel and both views exist, since their actions are attached to
    // them.
    createDesktopKeys();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Splitter1);
}

void TModuleFrame::createDesktopKeys()
{
    // Keys every desktop list and form knows, beside the commands' own
    // shortcuts: Escape in the editor undoes the pending edit, Delete in the
    // grid deletes (with its question). Each acts only where the focus is.
    aEditorEscape = new QAction(this);
    aEditorEscape->setShortcut(QKeySequence(Qt::Key_Escape));
    // With WidgetWithChildrenShortcut, Escape acts only while the focus is inside FieldPanel.
    aEditorEscape->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    FieldPanel->addAction(aEditorEscape);
    connect(aEditorEscape, &QAction::triggered, this, [this] { triggerIfEnabled(aRecUndo); });

    aGridDeleteKey = new QAction(this);
    aGridDeleteKey->setShortcut(QKeySequence(Qt::Key_Delete));
    aGridDeleteKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    RecTV->addAction(aGridDeleteKey);
    // One action serves both views: Delete acts in whichever of them holds the focus.
    RecIV->addAction(aGridDeleteKey);
    connect(aGridDeleteKey, &QAction::triggered, this, [this] { triggerIfEnabled(aRecDelete); });
}

void TModuleFrame::triggerIfEnabled(QAction* command)
{
    // A disabled command is left alone, so Escape with no pending edit does nothing.
    if (command->isEnabled())
        command->trigger();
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
    // The Layout submenu is created and owned by OptionsMenu.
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
    // The order matters: the module row supplies the ids and the placement, buildEditor makes the
    // grid columns, and openRecords reads the columns those grid columns need. A missing module
    // row throws before anything is opened.
    ModuleId = id;
    readModuleRow();
    buildEditor();
    m_dock->ApplyPlacement(m_placement);

    openRecords();
    // The views read the recordset's columns directly once it is open.
    RecTV->SetSource(RecModel, RecData);
    RecIV->SetSource(RecModel, RecData);
    RecIV->SetFields(NameField, ImageField);
    UpdateCount();
    // The grid took the first record when it got the records; the groups it
    // opened for it close again unless they hold the first row.
    const QPersistentModelIndex taken = RecTV->View()->currentIndex();
    // The recordset and the grid are both moved to the first row as the grid sorts it; the groups
    // opened for the earlier record are then closed below.
    focusFirstGridRow();
    closeGroupsBesideFocus(taken);
    RecTV->FollowRecordset(RecData);
    RecIV->FollowRecordset(RecData);

    // For a caption "Books" the empty views read "<No books to display. Click the New button to
    // add a new record>".
    const QString empty = tr("<No %1 to display. Click the New button to add a new record>").arg(ModuleCaption.toLower());
    RecTV->SetEmptyText(empty);
    RecIV->SetEmptyText(empty);

    BarcodeField.clear();
    if (RecData->FieldIndex(QStringLiteral("UPC")) >= 0)
        BarcodeField = QStringLiteral("UPC");
    // ISBN is checked second, so a type with both columns scans into ISBN.
    if (RecData->FieldIndex(QStringLiteral("ISBN")) >= 0)
        BarcodeField = QStringLiteral("ISBN");
    // Run last: Barcode, Image mode and Fill depend on the fields set above.
    updateCommandStates();
}

namespace {

// What opening reads: the record ids, the card's name and the columns the
// grid shows, sorts or groups by. Everything else is read late (uDbEngine.h).
QStringList columnsReadAtOpening(const TGridView& grid, const QString& nameField)
{
    // rec_id is always read; the name field follows when the type has one.
    QStringList fields{QStringLiteral("rec_id")};
    if (!nameField.isEmpty())
        fields << nameField;
    for (const TGridColumnLayout& column : grid.Layout())
        if (column.visible || column.group >= 0 || !column.sort.isNull())
            fields << column.field;
    return fields;
}

} // namespace

void TModuleFrame::openRecords()
{
    RecData->SetReadColumns(columnsReadAtOpening(*RecTV, NameField));
    // The stored count is the one from the last time the type was counted, so a type that held at
    // least BackgroundReadFrom records is read in the background.
    RecData->SetReadInBackground(m_storedCount >= BackgroundReadFrom);
    // The table name is built from ModuleId, so a type "Book" reads [personal_Book].
    RecData->Open(QStringLiteral("SELECT * FROM [personal_%1]").arg(ModuleId));
}

void TModuleFrame::focusFirstGridRow()
{
    // The grid's first record as sorted, grouped and filtered; the first
    // record when the grid shows none.
    const int first = RecTV->Rows()->rowCount() > 0 ? RecTV->Rows()->SourceRow(0) : -1;
    if (first >= 0 && first < RecData->RecordCount())
        RecData->SetRecNo(first);
    else
        RecData->First();
    // The grid's focus is set to wherever the recordset ended up, including after First on an
    // empty set.
    RecTV->SetCurrentSourceRow(RecData->RecNo());
}

// Walks up the groups of row, the focus before the move, and collapses each one that is not an
// ancestor of the current focus. With the old focus in A/B and the new one in A/C, B is collapsed
// and A stays open.
void TModuleFrame::closeGroupsBesideFocus(const QModelIndex& row)
{
    QTreeView* tree = RecTV->View();
    const QModelIndex focused = tree->currentIndex();
    for (QModelIndex group = row.parent(); group.isValid(); group = group.parent()) {
        bool holdsFocus = false;
        for (QModelIndex p = focused.parent(); p.isValid() && !holdsFocus; p = p.parent())
            holdsFocus = p == group;
        if (!holdsFocus)
            tree->collapse(group);
    }
}

bool TModuleFrame::ModuleExists(const TDbConnection& conn, const QString& id)
{
    // True when the module table has at least one row with this id.
    TDbReader module(conn, QStringLiteral("SELECT * FROM [module] WHERE m_id = \"%1\" ").arg(id));
    return module.Next();
}

void TModuleFrame::readModuleRow()
{
    TDbReader module(m_data.Conn, QStringLiteral("SELECT * FROM [module] WHERE m_id = \"%1\" ").arg(ModuleId));
    // Throws before any member changes, so a missing type leaves the frame as it was.
    if (!module.Next())
        throw Exception(tr("The collection type %1 does not exist.").arg(ModuleId));
    ModuleCaption = module.Text(QStringLiteral("m_caption"));
    // A type with an empty caption is shown under its id.
    if (ModuleCaption.isEmpty())
        ModuleCaption = module.Text(QStringLiteral("m_id"));
    NameField = module.Text(QStringLiteral("m_name_field"));
    ImageField = module.Text(QStringLiteral("m_image_field"));
    BarcodeField.clear();
    m_storedCount = module.Value(QStringLiteral("m_count")).toInt();
    const QVariant size = module.Value(QStringLiteral("m_ctl_size"));
    // A null size is passed on as 0.
    m_placement = TEditorPlacement::FromModule(module.Text(QStringLiteral("m_ctl_align")), size.isNull() ? 0 : size.toInt());
}

void TModuleFrame::buildEditor()
{
    // The editor and the grid columns are made in one pass over the schema rows.
    RecTV->BeginColumns();
    try {
        FieldPanel->BuildEditor(m_data.Conn, ModuleId, [this](const TEditorField& field) { addGridColumn(field); });
        // Copied once the editor exists; onNewRecord applies them to every new record.
        Defaults = FieldPanel->Defaults();
        // With Shift held down the columns stay in editor order, and the next
        // layout save stores that order.
        if (!TGridView::ShiftHeld())
            RecTV->ApplyStoredPositions(m_data.Conn, ModuleId);
    } catch (...) {
        RecTV->EndColumns();
        throw;
    }
    RecTV->EndColumns();
}

void TModuleFrame::addGridColumn(const TEditorField& field)
{
    // Pictures and long texts are edited in the editor only.
    if (field.kind == TEditorKind::Picture || field.kind == TEditorKind::Memo)
        return;
    RecTV->AddSchemaColumn(field.field, field.caption, field.group, field.row);
}

// --- lifecycle -----------------------------------------------------------------

void TModuleFrame::ShowView()
{
    // After CloseView the records are closed; they are reopened here and the grid is moved to the
    // recordset's current record.
    if (!RecData->Active()) {
        openRecords();
        RecTV->SetCurrentSourceRow(RecData->RecNo());
    }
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
    // Cancel drops a pending edit without storing it, unlike HideView, which posts.
    if (RecData->Active()) {
        RecData->Cancel();
        RecData->Close();
    }
    // The layout is stored whether or not the records were open.
    SaveLayout();
}

void TModuleFrame::SaveLayout()
{
    Q_ASSERT_X(!ModuleId.isEmpty(), "TModuleFrame::SaveLayout", "the view was never loaded");
    RecTV->SaveLayout(m_data.Conn, ModuleId);
    saveEditorPlacement();
}

// The grid builds the statement as a list of lines, joined here with line breaks.
QString TModuleFrame::BuildExportQuery() const { return RecTV->BuildExportQuery(ModuleId).join(QLatin1Char('\n')); }

void TModuleFrame::saveEditorPlacement()
{
    const TEditorPlacement placement = m_dock->Placement();
    TDbRecordset module(m_data.Conn);
    module.Open(QStringLiteral("SELECT * FROM [module] WHERE m_id = \"%1\" ").arg(ModuleId));
    // With no module row nothing is stored, and no error is raised.
    if (module.IsEmpty())
        return;
    module.SetFieldValue(QStringLiteral("m_ctl_align"), placement.AlignText());
    module.SetFieldValue(QStringLiteral("m_ctl_size"), placement.size);
    module.Post();
}

void TModuleFrame::RefreshRecords()
{
    if (RecData->Active()) {
        // A pending edit is posted if anything changed, otherwise cancelled; a refused Post
        // throws, and then no requery happens.
        if (RecData->state() != TDbRecordset::dsBrowse) {
            if (RecData->Modified())
                RecData->Post();
            else
                RecData->Cancel();
        }
        RecData->Requery();
    } else {
        openRecords();
    }
    // Afterwards the focus is on the grid's first row and the table is scrolled to the top.
    focusFirstGridRow();
    RecTV->View()->scrollToTop();
    UpdateCount();
}

// While the records are read in the background the status follows the count;
// the count is stored once all are read.
void TModuleFrame::recordsArriving()
{
    // Only the status is updated here: the count is stored once loading ends, in recordsRead.
    if (RecData->Loading())
        emit statusChanged(StatusText());
}

void TModuleFrame::recordsRead()
{
    // The first row is focused again only when the user has not moved past the first record or
    // begun an edit while the rows were coming in.
    const bool untouched = RecData->RecNo() <= 0 && RecData->state() == TDbRecordset::dsBrowse;
    if (untouched)
        focusFirstGridRow();
    UpdateCount();
    // The load error is thrown after the count is stored, so the records that did arrive are
    // counted.
    if (!RecData->LoadError().isEmpty())
        throw Exception(RecData->LoadError());
}

void TModuleFrame::UpdateCount()
{
    // While the rows are still arriving the count is partial: it is shown but not stored.
    if (RecData->Loading()) {
        emit statusChanged(StatusText());
        return;
    }
    // With 42 records in the type Book, its m_count becomes 42.
    m_data.Conn.Execute(QStringLiteral("UPDATE [module] SET m_count = %1 WHERE m_id = \"%2\" ").arg(RecData->RecordCount()).arg(ModuleId));
    emit statusChanged(StatusText());
}

// For example "Books: 42".
QString TModuleFrame::StatusText() const { return QStringLiteral("%1: %2").arg(ModuleCaption).arg(RecData->RecordCount()); }

QString TModuleFrame::CurrentRecordName() const
{
    // Empty when the type has no name field, the records are closed, there is no current record or
    // the name field is not among the columns.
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
    // Fill is enabled only for the ids Book, Movie and Game, matched exactly.
    aRecFill->setEnabled(isIn(ModuleId, {"Book", "Movie", "Game"}));
}

// --- the current record ----------------------------------------------------------

void TModuleFrame::showGridError(const QString& message)
{
    // The grid went back to the record being edited; the message waits until
    // the click or key that tried to move is done.
    QTimer::singleShot(0, this, [this, message] { ShowError(this, message); });
}

// --- record commands ---------------------------------------------------------------

void TModuleFrame::onNewRecord(TDbRecordset& records)
{
    // rec_id is set only when the recordset has that column, with a new id from the data module.
    const int id = records.FieldIndex(QStringLiteral("rec_id"));
    if (id >= 0)
        records.SetFieldValue(id, m_data.NewRecordId());
    // Defaults are set as text, and a default whose field is not among the columns is skipped.
    for (const auto& entry : std::as_const(Defaults))
        if (records.FieldIndex(entry.first) >= 0)
            records.SetFieldText(entry.first, entry.second);
}

void TModuleFrame::RecNew()
{
    FieldPanel->ShowFirstPage();
    FieldPanel->FocusFirstEditor(); // a type without one gets its record all the same
    // Append calls onNewRecord, which gives the record its id and defaults.
    RecData->Append();
}

void TModuleFrame::RecClone()
{
    // A pending edit is stored first; when it is refused the exception ends the clone here.
    RecSave();
    if (!RecData->Active() || RecData->RecNo() < 0)
        return;
    // The row at the top of the table view, to scroll back to afterwards.
    QTreeView* tree = RecTV->View();
    // The record at the top left of the table, or a negative row when that spot is not a record;
    // the scroll position is kept as a fallback.
    const int topRecord = RecTV->Groups()->SourceRow(tree->indexAt(QPoint(1, 1)));
    const int scrolled = tree->verticalScrollBar()->value();
    // Checked before anything is appended, so with too many fields no record is created.
    if (RecData->FieldCount() > MaxCloneColumns)
        throw Exception(tr("Too many fields to copy."));

    // The values are copied before Append, which moves the recordset to the new record.
    QVector<QVariant> values(RecData->FieldCount());
    for (int col = 0; col < values.size(); ++col)
        values[col] = RecData->FieldValue(col);
    RecData->Append(); // a fresh rec_id and the defaults
    for (int col = 0; col < values.size(); ++col)
        if (RecData->Column(col).name != QLatin1String("rec_id")) // every other system column is copied too
            RecData->SetFieldValue(col, values[col]);
    // The clone is stored at once and becomes the current record.
    RecData->Post();

    const QModelIndex top = topRecord >= 0 ? RecTV->Groups()->IndexOfSourceRow(topRecord) : QModelIndex();
    if (top.isValid())
        tree->scrollTo(top, QAbstractItemView::PositionAtTop);
    else
        tree->verticalScrollBar()->setValue(scrolled);
}

void TModuleFrame::RecSave()
{
    // Only an edit or an insert is posted; in browse state nothing happens.
    if (RecData->Active() && RecData->state() != TDbRecordset::dsBrowse)
        RecData->Post();
}

void TModuleFrame::RecUndo()
{
    if (RecData->Active() && RecData->state() != TDbRecordset::dsBrowse)
        RecData->Cancel();
}

QVector<int> TModuleFrame::SelectedRecords() const
{
    // Both views select one record at a time: the focused one.
    if (!RecData->Active())
        return {};
    // The record is taken from the view that is shown; a row outside the recordset gives an empty
    // list.
    const int row = ImageMode() ? RecIV->CurrentSourceRow() : RecTV->CurrentSourceRow();
    if (row < 0 || row >= RecData->RecordCount())
        return {};
    return {row};
}

QString TModuleFrame::DeleteQuestion() const
{
    const QVector<int> selected = SelectedRecords();
    if (selected.isEmpty())
        return QString();
    // If the name column is missing, the question names an empty string: Delete "".
    if (!NameField.isEmpty() && selected.size() <= 1) {
        const int col = RecData->FieldIndex(NameField);
        const QString name = col < 0 ? QString() : RecData->Value(selected.first(), col).toString();
        return tr("Delete \"%1\"?").arg(name);
    }
    return tr("Delete these %1 records?").arg(selected.size());
}

// The record on the table view's row below the focused one (above it when the
// focused row is the last); -1 when none.
int TModuleFrame::followingRecord() const
{
    QTreeView* tree = RecTV->View();
    const TGroupModel* groups = RecTV->Groups();
    const QModelIndex focused = tree->currentIndex();
    // Lines with a negative source row, such as group headers, are skipped in both directions.
    for (QModelIndex i = tree->indexBelow(focused); i.isValid(); i = tree->indexBelow(i))
        if (groups->SourceRow(i) >= 0)
            return groups->SourceRow(i);
    for (QModelIndex i = tree->indexAbove(focused); i.isValid(); i = tree->indexAbove(i))
        if (groups->SourceRow(i) >= 0)
            return groups->SourceRow(i);
    return -1;
}

void TModuleFrame::RecDelete()
{
    const QString question = DeleteQuestion();
    if (question.isEmpty())
        return;
    if (!AskYesNo(this, question))
        return;
    const QVector<int> selected = SelectedRecords(); // the question may have let the focus move
    if (selected.isEmpty())
        return;
    const bool table = !ImageMode();
    // The neighbour is taken before the delete, while the focused line still exists; the card view
    // picks none.
    int next = table ? followingRecord() : -1;
    // When the record to delete is a pending insert, it is cancelled rather than deleted.
    if (RecData->state() == TDbRecordset::dsInsert && RecData->RecNo() == selected.first()) {
        RecData->Cancel(); // a record never stored just goes
    } else {
        RecData->SetRecNo(selected.first());
        RecData->Delete();
    }
    // Rows after the deleted one move up by one: after deleting row 3, a neighbour at row 4
    // becomes row 3.
    if (next > selected.first())
        --next;
    // In the card view, or without a neighbour, the recordset keeps whatever position Delete left.
    if (table && next >= 0 && next < RecData->RecordCount())
        RecData->SetRecNo(next);
}

// --- editor placement and modes ---------------------------------------------------------

void TModuleFrame::SetEditorAlign(TEditorAlign align)
{
    m_dock->SetAlign(align);
    // The new layout changes the table's size, so the current row is scrolled back into view
    // afterwards.
    keepCurrentInSight();
}

void TModuleFrame::keepCurrentInSight()
{
    // Once the table view has its new size, the focused record is shown again.
    QTimer::singleShot(0, this, [this] {
        // A zero-delay timer runs after the pending resize, so scrollTo sees the table's new size.
        if (!ImageMode() && RecTV->View()->currentIndex().isValid())
            RecTV->View()->scrollTo(RecTV->View()->currentIndex());
    });
}

TEditorAlign TModuleFrame::EditorAlign() const { return m_dock->Align(); }

int TModuleFrame::EditorSize() const { return m_dock->PanelSize(); }

bool TModuleFrame::ImageMode() const { return Grid->currentWidget() == RecIV; }

void TModuleFrame::SetMode(bool images)
{
    // A type with no image field never shows cards, whatever the caller asks.
    if (images && ImageField.isEmpty())
        return;
    Grid->setCurrentWidget(images ? static_cast<QWidget*>(RecIV) : RecTV);
    // The table keeps its filter while the cards show; the command waits.
    aGridFilter->setEnabled(!images);
    (images ? aModeImage : aModeGrid)->setChecked(true);
    keepCurrentInSight();
}

void TModuleFrame::toggleFilter(bool on)
{
    // Switching the filter always brings the table to the front first, so the filter row can be
    // seen.
    SetMode(false);
    RecTV->SetFilterActive(on);
}

// --- import and field editor ---------------------------------------------------------------

TModuleFrame::TImportRoute TModuleFrame::ImportRouteFor(const QString& fileName)
{
    // A database is known by its content, whatever its name (a collection.mdb
    // of this program is an SQLite file).
    if (DatabaseFileKind(fileName) != TDatabaseFileKind::NotDatabase)
        return TImportRoute::Database;
    // Only a file not recognized by its content gets here; an .mdb or .accdb file still goes the
    // database route.
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (extension == QLatin1String("csv") || extension == QLatin1String("txt"))
        return TImportRoute::Delimited;
    if (extension == QLatin1String("mdb") || extension == QLatin1String("accdb"))
        return TImportRoute::Database;
    // Any other extension, such as .xls, is refused with a message naming the file.
    throw Exception(tr("%1 does not have a supported file extension.").arg(QFileInfo(fileName).fileName()));
}

void TModuleFrame::chooseImportFile()
{
    QFileDialog dialog(this, tr("Import"));
    dialog.setObjectName(QStringLiteral("ImportDlg"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({tr("Data Files (*.csv *.txt *.mdb *.accdb *.db *.sqlite *.sqlite3)"), tr("All Files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    // A cancelled dialog, or one with no file, imports nothing.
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
    // The callback gives each imported row a new id from the data module.
    TImportForm importForm(m_data.Conn, [this] { return m_data.NewRecordId(); }, this);
    importForm.LoadTargets(ModuleId);
    importForm.LoadFromFile(fileName);
    importForm.exec();
}

void TModuleFrame::importDatabase(const QString& fileName)
{
    TImportOleDbForm source(m_data, this);
    // The connection text is built from the absolute path and can still be edited in the dialog
    // before it is accepted.
    source.txtConn->setText(JetConnectionText(QFileInfo(fileName).absoluteFilePath()));
    if (source.exec() != QDialog::Accepted)
        return;
    TImportForm importForm(m_data.Conn, [this] { return m_data.NewRecordId(); }, this);
    importForm.LoadTargets(ModuleId);
    // The source query is read only once the source dialog has been accepted.
    importForm.LoadFromDataSet(*source.Query());
    importForm.exec();
}

// --- Export and Print ---

void TModuleFrame::chooseExportFile()
{
    const QString textFilter = tr("Text Files (*.txt)");
    // The suggested name is the type's caption; text and XML are the two choices.
    QFileDialog dialog(this, tr("Export"), ModuleCaption, textFilter + QStringLiteral(";;") + tr("XML Files (*.xml)"));
    dialog.setObjectName(QStringLiteral("ExportDlg"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    ExportFile(dialog.selectedFiles().first(), dialog.selectedNameFilter() == textFilter ? TExportFormat::Text : TExportFormat::Xml);
}

TExportDocument TModuleFrame::exportDocument() const
{
    TExportDocument document;
    document.title = ModuleCaption;
    document.moduleId = ModuleId;
    document.created = QDateTime::currentDateTime();
    return document;
}

void TModuleFrame::ExportFile(const QString& fileName, TExportFormat chosenFilter)
{
    const QString statement = BuildExportQuery();
    // The file name's own extension wins; the chosen filter counts only when the name does not
    // give a format.
    const TExportFormat format = ExportFormatOfName(fileName).value_or(chosenFilter);
    const TExportResult result = [&] {
        // The wait cursor lasts only as long as the export itself and is gone before the message
        // shows.
        const TWaitCursor wait;
        return ::ExportFile(format, m_data.Conn, statement, fileName, exportDocument());
    }();
    TMessage message;
    message.icon = QMessageBox::Information;
    message.title = QString::fromLatin1(TDataMod::ApplicationTitle);
    message.text = ExportSavedMessage(fileName, result);
    ShowMessage(this, message);
}

void TModuleFrame::Print()
{
    const QString statement = BuildExportQuery();
    const QString html = [&] {
        const TWaitCursor wait;
        // The report is written to the temporary folder and opened, or brought to the front, by
        // the data module.
        return WriteReport(m_data.Conn, statement, m_data.TempFolder(), exportDocument(), RecTV->ExportColumns());
    }();
    m_data.ShellOpenOrRaise(html, tr("The report"), html);
}

void TModuleFrame::showFieldEditor()
{
    // The request is sent only once a pending edit has been stored; a refused save ends the
    // command here.
    RecSave();
    emit fieldEditorRequested(ModuleId);
}

// --- catalogue lookup ---------------------------------------------------------------------

void TModuleFrame::RecFill()
{
    // The search works from the stored values of the current record.
    RecSave();
    TNameValues criteria = RecordCriteria(ModuleId, *RecData);
    // The picker below keeps pointers into the search: it goes first.
    const std::unique_ptr<TWebSearch> search = CreateWebSearch(ModuleId, TCatalogueSettings::Load(m_data.Config()));
    {
        TWaitCursor wait;
        search->Search(criteria);
    }
    // With no matches the command ends without a message.
    if (search->Matches().empty())
        return;
    TWebSearchForm picker([this](const QString& address) { m_data.ShellOpen(address); }, this);
    picker.ShowMatches(*search);
    // Cancel, or Fill with no line selected, changes nothing.
    if (picker.exec() != QDialog::Accepted || !picker.SelectedMatch())
        return;
    // The record is put into edit before filling and is not posted here, so Undo can still take
    // the filled values back.
    RecData->Edit();
    reportFilled(FillFromMatch(*RecData, {ModuleId, NameField, ImageField, BarcodeField}, *picker.SelectedMatch()));
}

bool TModuleFrame::ScanBarcode(const QString& code)
{
    const TFillTarget target{ModuleId, NameField, ImageField, BarcodeField};
    const std::unique_ptr<TWebSearch> search = CreateWebSearch(ModuleId, TCatalogueSettings::Load(m_data.Config()));
    QString report;
    bool added = false;
    {
        TWaitCursor wait;
        // ScanCode reports whether a record was added and writes a summary into report.
        added = ScanCode(*RecData, target, *search, code, &report);
    }
    reportFilled(report);
    return added;
}

void TModuleFrame::reportFilled(const QString& report)
{
    // An empty summary produces no notice.
    if (!report.isEmpty())
        emit noticeRequested(tr("Filled:"), report);
}

// Deletes the current record without asking.
void TModuleFrame::DeleteScannedRecord() { RecData->Delete(); }

void TModuleFrame::showBarcodeForm()
{
    // The form works on this frame, and its help button opens the "tools" help topic.
    TBarcodeForm form(*this, [this] { m_data.ShowHelpTopic(QStringLiteral("tools")); }, this);
    form.exec();
}

// --- keyboard ---------------------------------------------------------------------------

bool TModuleFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Editor controls claim keys such as Ctrl+Z and Ctrl+Y for themselves; in
    // this view the record commands come first.
    if (event->type() != QEvent::ShortcutOverride || !isVisible())
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only widgets inside this frame, or the frame itself, are handled; other windows keep their
    // own keys.
    if (!widget || !(widget == this || isAncestorOf(widget)))
        return false;
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    // Only the actions added to the frame itself are compared: those made by makeAction, and
    // Ungroup. The Escape and Delete keys are attached to the editor and the views, so they are
    // not listed here.
    for (QAction* action : actions()) {
        if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == pressed)
            return true; // not accepted: the shortcut runs
    }
    // A key that matches none of them is left to the widget that has the focus.
    return false;
}
