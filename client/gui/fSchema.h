#pragma once
// TSchemaForm: the field editor dialog. It binds the controls to a
// TSchemaEditor (client/core/uSchemaEditor.h), which holds the working set,
// the tab list and the save; the dialog itself keeps no data.
//
// Lifecycle: created for one use by the main window, loaded once with
// LoadFields, shown modally, destroyed by its creator. Save closes it with
// Accepted after a successful save; Cancel and closing the window write
// nothing. A failed save shows the engine's message and leaves the dialog
// open with its working set, so that it can be saved again.
//
// The dialog never raises: every command shows its failure through ShowError.
// The data module must outlive it; the save hooks run on Save only.
#include "uSchemaEditor.h"

#include <QDialog>
#include <QHash>
#include <QSet>
#include <QTreeWidget>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The tab list: top-level items are tabs, their children the entries. It
// reports drops instead of moving items itself; the owner moves them in the
// editor and fills the list again.
class TSchemaTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TSchemaTree(QWidget* parent = nullptr);
    static TEntryPos PosOf(const QTreeWidgetItem* item); // tab item: entry -1

    // An item dropped on another item (or on the empty area, target null).
    std::function<void(const TEntryPos& from, const TEntryPos& target)> Dropped;

protected:
    void dropEvent(QDropEvent* event) override;
};

class TSchemaForm : public QDialog {
    Q_OBJECT
public:
    TSchemaForm(TDataMod& data, TSchemaEditor::TSaveHooks hooks, QWidget* parent = nullptr);

    void LoadFields(const QString& moduleId);
    TSchemaEditor& Editor() { return m_editor; }

    // The input box of New Tab and Rename Tab: returns false when cancelled.
    // Tests replace it.
    std::function<bool(QWidget* parent, const QString& title, const QString& prompt, QString& text)> InputBox;

    static constexpr const char* StartHint =
        "This window can be used to arrange, add, and edit collection fields. Changes are not saved until the OK button is clicked below.";

    // Drops the entry or tab at from on target (what a drag in the list does).
    void DropOn(const TEntryPos& from, const TEntryPos& target);

    TSchemaTree* List = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblText = nullptr;
    QLabel* lblHint = nullptr;
    QLineEdit* txtName = nullptr;
    QComboBox* txtType = nullptr;
    QComboBox* txtGroup = nullptr;
    QLineEdit* txtCaption = nullptr;
    QPlainTextEdit* txtValues = nullptr;
    QLineEdit* txtDefault = nullptr;
    QPlainTextEdit* txtNotes = nullptr;
    QToolButton* btnDelete = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    QAction* aRecNew = nullptr;
    QAction* aTabNew = nullptr;
    QAction* aTabRename = nullptr;
    QAction* aRecDelete = nullptr;
    QAction* aRecSave = nullptr;
    QAction* aRecUndo = nullptr;
    QAction* aHelp = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createWidgets();
    QWidget* createHeader();
    QWidget* createEditPanel();
    void setHint(QWidget* control, const QString& hint);
    void bindText(QLineEdit* box, const char* column);
    void bindText(QPlainTextEdit* box, const char* column);
    void command(const std::function<void()>& step);

    void fillList();
    void syncList();
    bool listMatchesTabs() const;
    void showRow();
    void ListCurrentChanged(QTreeWidgetItem* item);
    void NameEdited(const QString& text);
    void RecNew();
    void RecDelete();
    void RecSave();
    void RecUndo();
    void TabNew();
    void TabRename();
    void HelpClick();
    void OKClick();

    TDataMod& m_data;
    TSchemaEditor m_editor;
    TSchemaEditor::TSaveHooks m_hooks;
    QHash<QObject*, QString> m_hints;
    QSet<QString> m_collapsed; // captions of the collapsed tabs
    bool m_binding = false;    // the controls are being filled, not edited
};
