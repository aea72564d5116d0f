#pragma once
// TModuleFrame: the collection view. It shows the records of one collection
// type inside the main window: the grid of the records, the record editor
// beside it (at the right or at the bottom, behind a splitter) and a toolbar
// that the main window merges into its own bar while the view is shown.
//
// The grid shows either the table view RecTV (sorting, grouping, filter row,
// the column layout stored in the type's schema rows and written back only
// by CloseView) or the card view RecIV (pictures, mode Images). The grid and
// the editor show the same record data set (RecData, through the item model
// RecModel), so the record focused in the grid is the record in the editor. Moving to another row stores a pending edit first; when the
// database refuses the store, the error is shown, the grid stays on the
// record being edited and nothing typed is lost.
//
// Lifecycle: created -> LoadModule -> (ShowView / HideView)* -> CloseView ->
// destroyed. The main window owns its views; a view owns RecData, RecModel,
// the grid, the editor and Toolbar.
//
// Failures of the database (a missing table, a refused store) are raised as
// Exception from LoadModule, ShowView, HideView, RefreshRecords, UpdateCount
// and the record commands; the commands reached from the toolbar and the
// keyboard catch them and show the error dialog.
#include "fBarcode.h"
#include "uExport.h"
#include "uCardView.h"
#include "uGridView.h"
#include "uRecordEditor.h"
#include "uRecordModel.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QMenu;
class QSplitter;
class QStackedWidget;
class QToolBar;
class TDataMod;

class TModuleFrame : public QWidget, public TBarcodeTarget {
    Q_OBJECT
public:
    explicit TModuleFrame(TDataMod& data, QWidget* parent = nullptr);
    ~TModuleFrame() override;

    // State of the view (empty texts when not set).
    QString ModuleId;      // the type shown; fixed once loaded
    QString ModuleCaption; // m_caption, or the id when that is empty
    QString NameField;     // m_name_field
    QString ImageField;    // m_image_field
    QString BarcodeField;  // "UPC", "ISBN" or empty
    QList<QPair<QString, QString>> Defaults; // field = default value, from s_default

    TDbRecordset* RecData = nullptr; // owned
    TRecordModel* RecModel = nullptr; // owned; the grid and the editor look through it
    QToolBar* Toolbar = nullptr;      // owned; merged into the main window's bar, never shown itself

    // Whether table module has a row for the type (ids compare as the
    // database compares text).
    static bool ModuleExists(const TDbConnection& conn, const QString& id);

    // Loads the type: its module row, the editor and the grid columns, all its
    // records, the count. Raises the database's message.
    void LoadModule(const QString& id);
    // Opens RecData if it is closed, makes the view visible, runs UpdateCount.
    void ShowView();
    // Stores a pending edit (raises when refused: the view then stays shown),
    // then hides the view.
    void HideView();
    // Drops a pending edit, closes RecData, then runs SaveLayout (raises the
    // database's message; the records are closed by then either way).
    void CloseView();
    // Writes the grid layout into the type's schema rows and the editor
    // placement into its module row. ModuleId must not be empty. Raises the
    // database's message; rows stored before a failure stay stored.
    void SaveLayout();
    // The export statement for the grid as shown: visible columns in position
    // order and the sort sequence (lines joined by line breaks).
    QString BuildExportQuery() const;
    // Stores (or drops, when it changed nothing) a pending edit, reads the
    // records again, focuses the first row and runs UpdateCount.
    void RefreshRecords();
    // Writes the record count into module.m_count and tells the status text.
    void UpdateCount();
    // The current record's NameField value as text; empty without NameField or record.
    QString CurrentRecordName() const override;
    // "Movies: 12"
    QString StatusText() const;

    // The editor control that takes the keyboard focus first; null when none.
    QWidget* FirstEditor() const;

    // Record commands.
    // New: first editor page, focus on FirstEditor, a new record (inserting).
    void RecNew();
    // Clone: stores a pending edit, then appends a stored copy of the current
    // record with a fresh rec_id. Raises "Too many fields to copy." for more
    // than MaxCloneColumns columns before anything changes.
    void RecClone();
    static constexpr int MaxCloneColumns = 500;
    // A type that held at least this many records when last counted (m_count)
    // reads them in the background: the view shows at once and fills as the
    // rows arrive, the status following the count. Smaller types are read
    // before LoadModule returns, which is quicker than a thread for them.
    static inline int BackgroundReadFrom = 20000;
    void RecSave();
    void RecUndo();
    // Asks, then deletes the selected record; No keeps everything.
    void RecDelete();
    // The question RecDelete asks for the grid shown; empty when nothing is selected.
    QString DeleteQuestion() const;
    // The records selected in the grid shown (the focused one, or none).
    QVector<int> SelectedRecords() const;
    // Grid (false) or Images (true); Images only with an image field.
    void SetMode(bool images);
    bool ImageMode() const;

    // Places the editor panel at the right or at the bottom.
    void SetEditorAlign(TEditorAlign align);
    TEditorAlign EditorAlign() const;
    int EditorSize() const; // the panel's width at the right, height at the bottom

    // Fill: stores a pending edit, searches the catalogue with the record's
    // text columns and, when the user picks a match, puts the record into
    // editing and fills its empty columns (and the name field) from it. The
    // record stays in editing. Raises the search's messages.
    void RecFill();
    // The barcode scanner's lookup: appends a record filled from the first
    // match of code (left inserting); false when nothing was found, and then
    // nothing was added. Raises "No barcode field available." and the
    // search's messages.
    bool ScanBarcode(const QString& code) override;
    QString BarcodeModuleId() const override { return ModuleId; }
    // The record the last scan appended, still inserting, is cancelled.
    void DeleteScannedRecord() override;

    // How the Import command handles a chosen file.
    enum class TImportRoute { Delimited, Database };
    // Database for a file whose content is an Access or SQLite database;
    // otherwise by its extension (compared in lower case): .csv and .txt
    // Delimited, .mdb and .accdb Database; raises "%s does not have a
    // supported file extension." for any other.
    static TImportRoute ImportRouteFor(const QString& fileName);
    // Imports the file by its route.
    void ImportFile(const QString& fileName);

    // Export: writes every record of the type, the grid's shown columns in
    // its sort order, to fileName in the format of its extension (.txt, .xml),
    // or of the filter the user chose when the extension is neither; then
    // tells "Export saved to " + the file. Raises the database's or the
    // file's message, and then tells nothing.
    void ExportFile(const QString& fileName, TExportFormat chosenFilter);
    // Print: report.xsl, report.xml and report.html in the Temp folder, and
    // report.html opened with the desktop's default program. Raises as Export.
    void Print();

    // Widgets and commands, named as the program's other windows refer to them.
    QSplitter* Splitter1 = nullptr;
    QStackedWidget* Grid = nullptr;
    TGridView* RecTV = nullptr;          // the table view
    TCardView* RecIV = nullptr;          // the card view (Images)
    TRecordEditor* FieldPanel = nullptr; // the record editor panel
    QMenu* ToolsMenu = nullptr;
    QMenu* OptionsMenu = nullptr;
    QMenu* LayoutMenu = nullptr;

    QAction* aModeGrid = nullptr;
    QAction* aModeImage = nullptr;
    QAction* aGridFilter = nullptr;
    QAction* aRecNew = nullptr;
    QAction* aRecCopy = nullptr;
    QAction* aRecSave = nullptr;
    QAction* aRecDelete = nullptr;
    QAction* aRecFill = nullptr;
    QAction* aRecUndo = nullptr;
    QAction* aRecRefresh = nullptr;
    QAction* aBarcode = nullptr;
    QAction* aPrint = nullptr;
    QAction* aExport = nullptr;
    QAction* aImport = nullptr;
    QAction* aSchema = nullptr;
    QAction* aAlignRight = nullptr;
    QAction* aAlignBottom = nullptr;
    QAction* aGridUngroup = nullptr; // RecTV's own Ungroup, the single item of its GridMenu
    QAction* aEditorEscape = nullptr;  // Escape in FieldPanel: Undo
    QAction* aGridDeleteKey = nullptr; // Delete in RecTV or RecIV: Delete

signals:
    // The status item's text changed ("Movies: 12").
    void statusChanged(const QString& text);
    // "Field Editor..." stored the pending record. The main window, which owns
    // this view, runs the field editor: a save destroys this view, so the
    // request must be delivered queued, after the command has returned.
    void fieldEditorRequested(const QString& moduleId);
    // A fill wrote values into the record: the main window's notice shows them.
    void noticeRequested(const QString& title, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createToolbar();
    void createWidgets();
    void createDesktopKeys();
    void triggerIfEnabled(QAction* command);
    QAction* makeAction(const QString& caption, const QString& hint, const QString& iconName, int fallbackIcon,
                        const QKeySequence& shortcut = QKeySequence());
    void readModuleRow();
    void buildEditor();
    void addGridColumn(const TEditorField& field);
    void openRecords();
    void recordsArriving();
    void recordsRead();
    void focusFirstGridRow();
    void closeGroupsBesideFocus(const QModelIndex& row); // the groups of row that do not hold the focus
    void keepCurrentInSight();
    void toggleFilter(bool on);
    void showGridError(const QString& message);
    void updateCommandStates();
    void onNewRecord(TDbRecordset& records);
    int followingRecord() const;
    void saveEditorPlacement();
    void runCommand(const std::function<void()>& command);
    void importDelimited(const QString& fileName);
    void importDatabase(const QString& fileName);
    void showFieldEditor();
    void chooseImportFile();
    void chooseExportFile();
    TExportDocument exportDocument() const;
    void showBarcodeForm();
    void reportFilled(const QString& report);

    TDataMod& m_data;
    std::unique_ptr<TEditorDock> m_dock;        // keeps the editor beside the grid
    QActionGroup* m_modeGroup = nullptr;
    TEditorPlacement m_placement;               // m_ctl_align and m_ctl_size as read
    int m_storedCount = 0;                      // m_count as read
};
