#pragma once
// TMainForm: the program's only top-level window.
//
// It lists the enabled collection types in its Collections menu, shows one
// collection view (TModuleFrame) at a time in its client area, keeps every
// view it has built (looked up by type id, ignoring case) so that switching
// back is instant, remembers the last type shown ("LastModule") and its own
// placement ("Controls\TMainForm") in the settings store, and carries the
// program-wide commands (backup and restore, help, support, the program
// folder, the website). ShowNotice pops up a short message at the bottom
// right of the screen.
//
// Ownership: the window owns its views, its menus and the notice window; the
// data module (connection, settings) is not owned and must outlive it.
//
// Failures: the operations below raise Exception with the database's message.
// Commands started by the user catch it and show the error dialog. An error
// while the window is being created (a database that cannot be opened, a type
// that cannot be shown) is shown in the error dialog once the window shows;
// the window opens all the same.
#include "fBackupProgress.h"

#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QStringList>

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class TDataMod;
class TModuleFrame;
class TNoticeWindow;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 982;
    static constexpr int DesignHeight = 663;

    explicit TMainForm(TDataMod& data, QWidget* parent = nullptr);
    ~TMainForm() override; // stores the placement

    // Shows collection type id: the shown type again re-reads its records; a
    // type with a view shows that view as it was left; any other type gets its
    // record table made or extended and a new view. When storing the shown
    // view's pending edit fails, nothing changes. When a new view cannot be
    // loaded, it is dropped and the view shown before comes back.
    void ShowCollection(const QString& id);
    // Hides, closes and destroys the shown view; afterwards none is shown.
    void CloseCurrentView();
    // Stores the shown view's pending edit (raising when refused, with nothing
    // changed), writes "LastModule", removes the collection entries and closes
    // and destroys every view.
    void CloseAllViews();
    // Rebuilds the collection entries from table module, then shows the type
    // named by "LastModule" (Movie when none). When that type cannot be shown
    // (it no longer exists), Movie or the first listed type is shown instead
    // and the error says so.
    void BuildCollectionMenu();
    // The pop-up notice; title in bold above text when not empty.
    void ShowNotice(const QString& title, const QString& text);

    TModuleFrame* CurrentView() const { return m_current; }
    TModuleFrame* FindView(const QString& id) const; // ignoring case; null when none
    const QList<TModuleFrame*>& Views() const { return m_views; }
    TNoticeWindow* Notice() const { return m_notice; }
    // The collection entries of the menu, as (id, caption) in menu order:
    // the top-level ones first, then those under "Other".
    QList<QPair<QString, QString>> CollectionEntries() const;

    // The Backup... command: the pending edit is stored, the backup dialog
    // shown; the notice reports the archive written.
    void BackupCommand();
    // The Restore... command: asks for the archive, then RestoreFrom.
    void RestoreCommand();
    // Asks the restore question about path; on Yes closes every view, puts
    // the archive's database in place (with a progress window whose Cancel
    // stops it before anything is replaced) and rebuilds the menu. A failed
    // or cancelled restore leaves the previous database in use, with its
    // menu and last type back.
    void RestoreFrom(const QString& path);
    // The Upload to Website... command: the pending edit is stored, the upload
    // dialog shown; an accepted upload shows the notice.
    void UploadCommand();
    // How long a restore runs before its progress window shows.
    int RestoreProgressDelay = TBackupProgressForm::DefaultShowAfterMilliseconds;

    // Brings the window to the front, restoring it when minimised.
    void BringToFront();

    // The help file help/index.html (TDataMod::HelpFilePath).
    static QString HelpFilePath();

    QLabel* lblStatus = nullptr;
    QToolBar* MainBar = nullptr; // the view's toolbar items join this bar
    QMenu* mnuCollections = nullptr;
    QMenu* mnuOther = nullptr;
    QMenu* mnuTools = nullptr;
    QMenu* mnuOptions = nullptr;
    QMenu* mnuHelp = nullptr;

    QAction* aBackup = nullptr;
    QAction* aRestore = nullptr;
    QAction* aUpload = nullptr;
    QAction* aWebView = nullptr;
    QAction* aOptions = nullptr;
    QAction* aHelp = nullptr;
    QAction* aSupport = nullptr;
    QAction* aAppFolder = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    QMenu* createPopupMenu() override { return nullptr; } // the bars are not customisable

private:
    void createActions();
    void createMenus();
    void placeAsDesigned();
    void create();
    void showPendingErrors();
    QAction* addCollectionEntry(const QString& id, const QString& caption);
    void removeCollectionEntries();
    void mergeToolbar(TModuleFrame* view);
    void unmergeToolbar();
    void present(TModuleFrame* view);
    void setStatusText(const QString& text);
    void showHelp();
    void showSupport();
    void showProgramFolder();
    void showOptions();
    void viewWebsite();
    void showFieldEditor(const QString& id);

    TDataMod& m_data;
    QWidget* m_clientArea = nullptr;
    TNoticeWindow* m_notice = nullptr;
    QList<TModuleFrame*> m_views;
    TModuleFrame* m_current = nullptr;
    QList<QPair<QWidget*, QAction*>> m_merged; // where the shown view's items went
    QStringList m_pendingErrors;               // shown once the window shows
};
