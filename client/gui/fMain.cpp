/*
 * The program's main window, which owns the collection views and the commands that act on them.
 * The constructor builds the actions and menus, centres the window, then create() loads the stored
 * placement, opens the database and builds the Collections menu; errors from these steps are
 * queued in m_pendingErrors and shown once the window is on screen. ShowCollection builds a
 * TModuleFrame per type on first use, keeps it in m_views and presents one at a time. Presenting
 * moves the view's toolbar items onto MainBar or into the Tools and Options menus, and m_merged
 * records them so unmergeToolbar can take them back before another view is shown. Collection menu
 * entries carry a marker property, so they can be listed or removed without touching the fixed
 * commands.
 */
#include "fMain.h"

#include "fBackup.h"

#include "fData.h"
#include "fOptions.h"
#include "fSchema.h"
#include "frModule.h"
#include "uHints.h"
#include "uIcons.h"
#include "uMessages.h"
#include "uNotice.h"
#include "uPlacement.h"
#include "uTools.h"
#include "fUpload.h"
#include "uWebsite.h"

#include <QApplication>
#include <QFileDialog>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Collection entries are found again by this mark when they are removed.
const char* const EntryHintProperty = "tovraHint";
// The marker value stored under EntryHintProperty; only actions carrying it count as collection
// entries, so Backup and Restore, which share the Collections menu, are never removed or listed.
const QString CollectionHint = QStringLiteral("Collection");
// A view's toolbar action with this property set to true shows its caption beside its icon on
// MainBar; any other action shows its icon only.
const char* const ShowCaptionProperty = "tovraShowCaption";
// The status label's text whenever no view is shown.
const QString NoStatus = QStringLiteral("...");

QIcon collectionIcon() { return ThemeIcon(QStringLiteral("folder"), QStyle::SP_DirIcon); }

} // namespace

// The order matters: the menus add actions that createActions must already have made, and
// placeAsDesigned runs before create so that a stored placement replaces the centred one.
TMainForm::TMainForm(TDataMod& data, QWidget* parent) : QMainWindow(parent), m_data(data)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowIcon(ProgramIcon());
    setMinimumSize(600, 500);
    m_clientArea = new QWidget(this);
    m_clientArea->setObjectName(QStringLiteral("ClientArea"));
    auto* layout = new QVBoxLayout(m_clientArea);
    layout->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(m_clientArea);
    m_notice = new TNoticeWindow(this);

    createActions();
    createMenus();
    placeAsDesigned();
    // This is an assignment, so it must come before create(), which appends its own errors; the
    // other way round would lose them.
    m_pendingErrors = data.StartupProblems();
    create();
}

TMainForm::~TMainForm()
{
    try {
        SavePlacement(this, m_data.Config());
        // Resets the settings store to its root after the placement is written, so later reads and
        // writes through Config() start from there again.
        m_data.Config().BackToRoot();
    } catch (const Exception& e) {
        qWarning("%s", qPrintable(e.message())); // nobody is left to show it to
    }
    // Views refer to the data module's connection; they go before the window's
    // other children.
    qDeleteAll(m_views);
    m_views.clear();
    m_current = nullptr;
}

// Failures are collected instead of thrown, so the constructor always completes and the window
// opens. If OpenDatabase fails, BuildCollectionMenu is skipped and the menu keeps no collection
// entries.
void TMainForm::create()
{
    InstallHintHandler();
    QApplication::setEffectEnabled(Qt::UI_FadeMenu, true);
    setWindowTitle(QStringLiteral("%1 - %2").arg(QLatin1String(TDataMod::ApplicationTitle), TDataMod::VersionText()));
    QFont f = font();
    TDataMod::ApplyFont(f);
    // Only a font that differs is set on the window; an unchanged window keeps inheriting its
    // font.
    if (f != font())
        setFont(f);
    try {
        LoadPlacement(this, m_data.Config());
        m_data.Config().BackToRoot();
    } catch (const Exception& e) {
        m_pendingErrors << e.message();
    }
    m_views.clear();
    m_current = nullptr;
    try {
        m_data.OpenDatabase();
        BuildCollectionMenu();
    } catch (const Exception& e) {
        m_pendingErrors << e.message();
    }
}

void TMainForm::placeAsDesigned()
{
    // Centred, so that a window manager has room for the title bar; a stored
    // placement replaces this in create().
    setGeometry(CentredOnScreen(QSize(DesignWidth, DesignHeight).expandedTo(minimumSize())));
    // The largest size is the primary screen, but never less than the minimum of 600 x 500.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setMaximumSize(screen->size().expandedTo(minimumSize()));
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A zero-delay timer shows the error dialogs after showEvent returns and the window is on
    // screen, not during the show itself.
    if (!m_pendingErrors.isEmpty())
        QTimer::singleShot(0, this, &TMainForm::showPendingErrors);
}

void TMainForm::showPendingErrors()
{
    // The list is taken and cleared before any dialog opens. A show event that arrives while an
    // error dialog is up then finds it empty and cannot schedule the same messages again.
    const QStringList errors = m_pendingErrors;
    m_pendingErrors.clear();
    for (const QString& message : errors)
        ShowError(this, message);
}

// --- commands and menus --------------------------------------------------------

void TMainForm::createActions()
{
    // Every action is owned by the window. With an empty hint no tooltip or status tip is set, so
    // the tooltip falls back to the caption.
    auto make = [this](const QString& caption, const QString& hint, const QIcon& icon) {
        auto* action = new QAction(icon, caption, this);
        if (!hint.isEmpty()) {
            action->setToolTip(hint);
            action->setStatusTip(hint);
        }
        return action;
    };
    aBackup = make(tr("Backup..."), tr("Save the database to a backup file. This includes all collections in the database."),
                   ThemeIcon(QStringLiteral("document-save-as"), QStyle::SP_DialogSaveButton));
    aRestore = make(tr("Restore..."), QString(), ThemeIcon(QStringLiteral("document-revert"), QStyle::SP_DialogOpenButton));
    aUpload = make(tr("Upload to Website..."), tr("Upload your collections to the website"), ThemeIcon(QStringLiteral("go-up"), QStyle::SP_ArrowUp));
    aWebView = make(tr("View Website"), tr("View your collections on the website"),
                    ThemeIcon(QStringLiteral("web-browser|applications-internet"), QStyle::SP_DriveNetIcon));
    aOptions = make(tr("Options..."), QString(), ThemeIcon(QStringLiteral("preferences-system"), QStyle::SP_FileDialogDetailedView));
    aHelp = make(tr("Help"), QString(), ThemeIcon(QStringLiteral("help-browser|help-contents"), QStyle::SP_DialogHelpButton));
    aSupport = make(tr("Support"), QString(), QIcon());
    aAppFolder = make(tr("View Folder"), QString(), collectionIcon());
    aHelp->setShortcut(QKeySequence(Qt::Key_F1));
    aAppFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F1));
    // A shortcut only fires for an action added to a visible widget. aAppFolder is in no menu, so
    // without this line Ctrl+F1 would do nothing.
    addAction(aAppFolder); // reached by its shortcut only

    // The Options menu still takes items that mergeToolbar moves from a view's toolbar menu titled
    // the same.
    aOptions->setVisible(false);
    connect(aUpload, &QAction::triggered, this, [this] { Guarded(this, [this] { UploadCommand(); }); });
    connect(aBackup, &QAction::triggered, this, [this] { Guarded(this, [this] { BackupCommand(); }); });
    connect(aRestore, &QAction::triggered, this, [this] { Guarded(this, [this] { RestoreCommand(); }); });

    connect(aHelp, &QAction::triggered, this, [this] { Guarded(this, [this] { showHelp(); }); });
    connect(aSupport, &QAction::triggered, this, [this] { Guarded(this, [this] { showSupport(); }); });
    connect(aAppFolder, &QAction::triggered, this, [this] { Guarded(this, [this] { showProgramFolder(); }); });
    connect(aWebView, &QAction::triggered, this, [this] { Guarded(this, [this] { viewWebsite(); }); });
    connect(aOptions, &QAction::triggered, this, &TMainForm::showOptions);
}

void TMainForm::createMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));

    // Collection types that have records are inserted above "Other"; types without records go into
    // the "Other" submenu (see BuildCollectionMenu).
    mnuCollections = bar->addMenu(tr("&Collections"));
    mnuCollections->setObjectName(QStringLiteral("mnuCollections"));
    mnuCollections->menuAction()->setToolTip(tr("Change the current collection"));
    mnuCollections->menuAction()->setStatusTip(tr("Change the current collection"));
    mnuCollections->setToolTipsVisible(true);
    mnuOther = mnuCollections->addMenu(collectionIcon(), tr("Other"));
    mnuOther->setObjectName(QStringLiteral("mnuOther"));
    mnuCollections->addSeparator();
    mnuCollections->addAction(aBackup);
    mnuCollections->addAction(aRestore);

    mnuTools = bar->addMenu(tr("&Tools"));
    mnuTools->setObjectName(QStringLiteral("mnuTools"));
    mnuTools->setToolTipsVisible(true);
    mnuTools->addAction(aUpload);
    mnuTools->addAction(aWebView);

    mnuOptions = bar->addMenu(tr("&Options"));
    mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
    mnuOptions->addAction(aOptions);

    mnuHelp = bar->addMenu(tr("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelp->addAction(aHelp);
    mnuHelp->addAction(aSupport);

    // The status label shares the bar with the menus, at its right end.
    lblStatus = new QLabel(NoStatus, bar);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setToolTip(tr("Shows the current collection and how many items it contains"));
    lblStatus->setFont(m_data.StyleMenuLabel);
    lblStatus->setContentsMargins(16, 0, 10, 0);
    bar->setCornerWidget(lblStatus, Qt::TopRightCorner);

    // MainBar holds only items merged from the shown view. Its toggle action is hidden and
    // createPopupMenu returns null, so the user cannot hide the bar.
    MainBar = addToolBar(tr("Module"));
    MainBar->setObjectName(QStringLiteral("MainBar"));
    MainBar->setMovable(false);
    MainBar->setFloatable(false);
    MainBar->setContextMenuPolicy(Qt::PreventContextMenu);
    MainBar->toggleViewAction()->setVisible(false);
}

// The entry is not placed in any menu here; the caller inserts it. The id is captured by value, so
// the entry opens its type even after the reader that supplied it is gone.
QAction* TMainForm::addCollectionEntry(const QString& id, const QString& caption)
{
    auto* entry = new QAction(collectionIcon(), caption, this);
    entry->setData(id);
    entry->setProperty(EntryHintProperty, CollectionHint);
    connect(entry, &QAction::triggered, this, [this, id] { Guarded(this, [this, id] { ShowCollection(id); }); });
    return entry;
}

void TMainForm::removeCollectionEntries()
{
    for (QMenu* menu : {mnuCollections, mnuOther}) {
        // menu->actions() returns a copy, so removing actions during this loop is sound. They are
        // deleted because, as children of the window, they would otherwise pile up on every
        // rebuild.
        for (QAction* action : menu->actions()) {
            if (action->property(EntryHintProperty).toString() == CollectionHint) {
                menu->removeAction(action);
                delete action;
            }
        }
    }
    // "Other" stays disabled until BuildCollectionMenu finds entries for it.
    mnuOther->menuAction()->setEnabled(false);
}

QList<QPair<QString, QString>> TMainForm::CollectionEntries() const
{
    QList<QPair<QString, QString>> entries;
    // Top-level entries come before those in "Other" because of the menu order in the initializer
    // list.
    for (QMenu* menu : {mnuCollections, mnuOther})
        for (QAction* action : menu->actions())
            if (action->property(EntryHintProperty).toString() == CollectionHint)
                entries << qMakePair(action->data().toString(), action->text());
    return entries;
}

void TMainForm::BuildCollectionMenu()
{
    removeCollectionEntries();
    QStringList listed;
    {
        TDbReader module(m_data.Conn, QStringLiteral("SELECT m_id, m_caption, m_count FROM [module] WHERE m_enabled = Yes ORDER BY m_id "));
        // k counts the entries already placed at the top, and each new one goes in front of the
        // k-th action. Example: rows A (3 records), B (0), C (5). A goes before "Other" and k
        // becomes 1; B goes into "Other"; C goes in front of action 1, which is "Other". The
        // result is A, C, Other.
        int k = 0;
        while (module.Next()) {
            const QString id = module.Text(QStringLiteral("m_id"));
            QString caption = module.Text(QStringLiteral("m_caption"));
            if (caption.isEmpty())
                caption = id;
            QAction* entry = addCollectionEntry(id, caption);
            if (module.Value(QStringLiteral("m_count")).toInt() > 0) {
                mnuCollections->insertAction(mnuCollections->actions().value(k), entry);
                ++k;
            } else {
                mnuOther->addAction(entry);
            }
            listed << id;
        }
    }
    // Enabled only when at least one type without records was listed.
    mnuOther->menuAction()->setEnabled(!mnuOther->actions().isEmpty());

    m_data.Config().BackToRoot();
    QString last = m_data.Config().ReadString(QStringLiteral("LastModule"), QString());
    if (last.isEmpty())
        last = QStringLiteral("Movie");
    // The id is not checked against the menu: a type that is no longer
    // enabled opens all the same.
    try {
        ShowCollection(last);
    } catch (const Exception& e) {
        // A view still shown means the earlier view came back or its pending edit was refused, so
        // there is nothing to replace. An empty list leaves no fallback.
        if (m_current || listed.isEmpty())
            throw;
        // A type that is gone leaves the window without a view; show one that is there.
        const QString fallback = listed.contains(QStringLiteral("Movie")) ? QStringLiteral("Movie") : listed.first();
        // The fallback already failed under its own name; trying it again would only repeat the
        // error.
        if (fallback == last)
            throw;
        ShowCollection(fallback);
        // The fallback is shown, but the error is still raised with a note added. Example:
        // "LastModule" is Books, which is gone, and listed holds Games and Movie; Movie is shown
        // and the message ends with "… is shown instead."
        throw Exception(e.message() + QStringLiteral("\n\n") + tr("%1 is shown instead.").arg(m_current ? m_current->ModuleCaption : fallback));
    }
}

// --- views -----------------------------------------------------------------------

TModuleFrame* TMainForm::FindView(const QString& id) const
{
    // A linear search over the built views; ids compare without regard to case.
    for (TModuleFrame* view : m_views)
        if (view->ModuleId.compare(id, Qt::CaseInsensitive) == 0)
            return view;
    return nullptr;
}

void TMainForm::ShowCollection(const QString& id)
{
    // This check compares ids case-sensitively, unlike FindView.
    if (m_current && m_current->ModuleId == id) {
        m_current->RefreshRecords();
        return;
    }
    TModuleFrame* previous = m_current;
    if (previous) {
        previous->HideView(); // raises when the pending edit is refused: nothing changes
        unmergeToolbar();
    }
    m_current = FindView(id);
    if (!m_current) {
        TModuleFrame* view = nullptr;
        try {
            // Checked before EnsureRecordTable, so an unknown id never gets a record table.
            if (!TModuleFrame::ModuleExists(m_data.Conn, id))
                throw Exception(tr("The collection type %1 does not exist.").arg(id));
            m_data.EnsureRecordTable(id);
            view = new TModuleFrame(m_data, m_clientArea);
            // Kept hidden until present() puts it in the layout and shows it.
            view->hide();
            // Only the shown view updates the label; views kept in the background may still emit.
            connect(view, &TModuleFrame::statusChanged, this, [this, view](const QString& text) {
                if (view == m_current)
                    setStatusText(text);
            });
            // Queued, because the field editor's CloseCurrentView callback deletes the shown view;
            // a direct call would destroy the emitting view while its own code is still running.
            connect(view, &TModuleFrame::fieldEditorRequested, this,
                    [this](const QString& moduleId) { Guarded(this, [this, moduleId] { showFieldEditor(moduleId); }); },
                    Qt::QueuedConnection);
            connect(view, &TModuleFrame::noticeRequested, this, &TMainForm::ShowNotice);
            // m_current is set before LoadModule so that status emitted during loading passes the
            // view == m_current test and reaches the label.
            m_current = view;
            view->LoadModule(id);
            // A view joins m_views only once it has loaded; a failed one is never found again.
            m_views << view;
        } catch (...) {
            // The half-built view is dropped and the one shown before comes back.
            m_current = nullptr;
            // view is still null when the failure came before construction; deleting null does
            // nothing.
            delete view;
            setStatusText(NoStatus);
            if (previous) {
                try {
                    present(previous);
                } catch (const Exception&) {
                    m_current = nullptr; // it stays hidden; the first error is the one to report
                }
            }
            // The original error reaches the caller in every case.
            throw;
        }
    }
    present(m_current);
}

void TMainForm::present(TModuleFrame* view)
{
    m_current = view;
    mergeToolbar(view);
    // Each view is added to the layout once and reused on later presents.
    if (m_clientArea->layout()->indexOf(view) < 0)
        m_clientArea->layout()->addWidget(view);
    view->ShowView();
    // Focus is set only when the window is visible; during create() the window is not yet shown.
    if (QWidget* grid = view->RecTV; grid && isVisible())
        grid->setFocus();
}

void TMainForm::mergeToolbar(TModuleFrame* view)
{
    // Clearing first keeps the items from being added twice when the same view is presented again.
    unmergeToolbar();
    for (QAction* action : view->Toolbar->actions()) {
        if (QMenu* menu = action->menu()) {
            QMenu* target = nullptr;
            // Titles compare exactly, mnemonic ampersand included. A toolbar menu titled "&Tools"
            // has its items appended to the Tools menu, and the menu itself is not put on MainBar.
            for (QMenu* own : {mnuTools, mnuOptions})
                if (own->title() == menu->title())
                    target = own;
            if (target) {
                for (QAction* item : menu->actions()) {
                    target->addAction(item);
                    m_merged << qMakePair(static_cast<QWidget*>(target), item);
                }
                continue;
            }
        }
        MainBar->addAction(action);
        m_merged << qMakePair(static_cast<QWidget*>(MainBar), action);
        // The tool button exists only after addAction above.
        if (auto* button = qobject_cast<QToolButton*>(MainBar->widgetForAction(action)))
            button->setToolButtonStyle(action->property(ShowCaptionProperty).toBool() ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    }
}

void TMainForm::unmergeToolbar()
{
    for (const auto& item : std::as_const(m_merged))
        item.first->removeAction(item.second);
    m_merged.clear();
}

void TMainForm::setStatusText(const QString& text)
{
    lblStatus->setText(text);
    // The menu bar sizes its corner widget only when it lays itself out; a
    // label left at the width of its earlier text would cut the new one.
    menuBar()->setCornerWidget(lblStatus, Qt::TopRightCorner);
}

void TMainForm::CloseCurrentView()
{
    if (!m_current)
        return;
    // Unlike CloseAllViews, an error from CloseView reaches the caller here, after the view has
    // already left m_views and is being deleted.
    TModuleFrame* view = m_current;
    view->HideView();
    unmergeToolbar();
    // HideView may raise, and does so before any state below changes.
    m_current = nullptr;
    m_views.removeOne(view);
    setStatusText(NoStatus);
    // The view goes whether or not its layout could be written.
    std::unique_ptr<TModuleFrame> closing(view);
    view->CloseView();
}

void TMainForm::CloseAllViews()
{
    if (m_current) {
        // The pending edit is stored before anything else: when the database
        // refuses it, the window stays as it is, menu included.
        m_current->HideView();
        unmergeToolbar();
        m_data.Config().BackToRoot();
        m_data.Config().WriteString(QStringLiteral("LastModule"), m_current->ModuleId);
    }
    removeCollectionEntries();
    // Only the first failure is kept; every view is still closed and deleted.
    QString firstError;
    // Work on a copy, so the list is empty and no view is current even when a CloseView raises.
    const QList<TModuleFrame*> views = m_views;
    m_views.clear();
    m_current = nullptr;
    setStatusText(NoStatus);
    for (TModuleFrame* view : views) {
        try {
            view->CloseView();
        } catch (const Exception& e) {
            if (firstError.isEmpty())
                firstError = e.message();
        }
        delete view;
    }
    if (!firstError.isEmpty())
        throw Exception(firstError);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Guarded reports false when CloseAllViews raised. If m_current is still set, the failure came
    // from HideView, so the window stays open; if it is null, a view's CloseView failed after the
    // edit was stored, and closing goes on.
    const bool closed = Guarded(this, [this] { CloseAllViews(); });
    if (!closed && m_current) {
        event->ignore(); // the shown view's edit could not be stored
        return;
    }
    m_notice->hide();
    event->accept();
}

// --- backup and restore --------------------------------------------------------------

void TMainForm::BackupCommand()
{
    if (m_current)
        m_current->RecSave(); // the connection closes during the backup: nothing typed is lost
    // The backup dialog is given a way to re-read the shown view's records.
    TBackupForm form(m_data, [this] {
        if (m_current)
            m_current->RefreshRecords();
    }, this);
    if (form.exec() != QDialog::Accepted)
        return;
    const QString note = form.Outcome().note;
    // When the backup has a note, it follows the file name on its own line.
    ShowNotice(tr("Backup completed."), note.isEmpty() ? form.FileName() : form.FileName() + "\n" + note);
}

void TMainForm::RestoreCommand()
{
    QFileDialog dialog(this, tr("Restore Database"), QString(), tr("Backup File (*.zip)"));
    dialog.setObjectName(QStringLiteral("RestoreDlg"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("zip"));
    // A cancelled dialog or an empty selection returns without any message.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    RestoreFrom(QDir::toNativeSeparators(dialog.selectedFiles().first()));
}

void TMainForm::RestoreFrom(const QString& path)
{
    TMessage question;
    question.icon = QMessageBox::Warning;
    question.title = TDataMod::ApplicationTitle;
    question.text = "Restoring " + path +
                    " will overwrite the current database. All records that have been added or updated since this backup will be lost." +
                    "\n\n" + "Are you sure you want to restore this backup?";
    question.buttons = QMessageBox::Yes | QMessageBox::No;
    question.defaultButton = QMessageBox::No;
    if (ShowMessage(this, question) != QMessageBox::Yes)
        return;
    // If the shown view's pending edit is refused, this raises before the entries are removed and
    // the restore does not start.
    CloseAllViews();
    bool restored = false;
    try {
        const TWaitCursor wait;
        TBackupProgressForm progress(this, RestoreProgressDelay);
        // False when the restore did not complete; the menu is still rebuilt below, but no notice
        // is shown.
        restored = m_data.RestoreDatabase(path, progress.Callback());
    } catch (const Exception&) {
        // The previous database is still in place: bring its menu and last
        // type back before the error is shown.
        Guarded(this, [this] { BuildCollectionMenu(); });
        throw;
    }
    BuildCollectionMenu();
    if (restored)
        ShowNotice(tr("Restore completed."), path);
}

// --- notice, help, options, website -------------------------------------------------

void TMainForm::ShowNotice(const QString& title, const QString& text) { m_notice->AddMessage(title, text); }

QString TMainForm::HelpFilePath() { return TDataMod::HelpFilePath(); }

void TMainForm::showHelp() { m_data.ShowHelpTopic(QStringLiteral("contents")); }

void TMainForm::showSupport()
{
    const QString page = WebsiteBaseAddress() + QStringLiteral("Support.aspx");
    m_data.ShellOpenOrRaise(page, tr("The support page"), page);
}

void TMainForm::showProgramFolder()
{
    m_data.ShellOpenOrRaise(m_data.ProgramFolder(), tr("The program folder"), m_data.ProgramFolder());
}

void TMainForm::showOptions()
{
    TOptionsForm dialog(this);
    dialog.SetCatalogue(TCatalogueSettings::Load(m_data.Config()));
    dialog.exec();
    Guarded(this, [&] { dialog.Catalogue().Save(m_data.Config()); });
}

void TMainForm::UploadCommand()
{
    if (m_current)
        m_current->RecSave(); // a pending edit goes with this upload
    TUploadForm form(m_data, [this](const QString& title, const QString& text) { ShowNotice(title, text); }, this);
    form.exec();
}

void TMainForm::showFieldEditor(const QString& id)
{
    // The schema dialog is given two callbacks: one closes the shown view, the other shows a type
    // by id.
    TSchemaForm dialog(m_data, {[this] { CloseCurrentView(); }, [this](const QString& moduleId) { ShowCollection(moduleId); }}, this);
    dialog.LoadFields(id);
    // A save that failed after closing the view leaves none shown while the
    // dialog stays open; the type comes back once the dialog is closed.
    if (dialog.exec() != QDialog::Accepted && !m_current)
        ShowCollection(id);
}

void TMainForm::viewWebsite()
{
    m_data.Config().BackToRoot();
    const QString user = m_data.Config().ReadString(QStringLiteral("UserName"), QString());
    // The stored user name is URL-encoded into the query.
    const QString page = WebsiteBaseAddress() + QStringLiteral("Profile.aspx?user=") + UrlEncode(user);
    m_data.ShellOpenOrRaise(page, tr("The website"), page);
}

void TMainForm::BringToFront()
{
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}
