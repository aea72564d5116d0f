/*
 * Builds and runs the field editor dialog. On the left is a tree of tabs and their entries. On the
 * right are the edit controls of the current field and a hint box for the focused control. Every
 * edit goes straight into the TSchemaEditor member. Every command runs through command(), which
 * reads the list and the controls back from the editor afterwards, so the widgets only mirror it.
 * The m_binding flag is raised while code fills the controls, so the change signals this causes
 * are not written back as user edits. Drops in the tree reach DropOn, which moves the item in the
 * editor and rebuilds the list.
 */
#include "fSchema.h"
#include "uDialogHeader.h"

#include "uMessages.h"

#include <QAction>
#include <QComboBox>
#include <QDropEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Every item stores its tab index under TabRole. Only entry items also store their index within
// the tab under EntryRole, which is why PosOf reads EntryRole only for items that have a parent.
enum ItemRole { TabRole = Qt::UserRole, EntryRole };

// Backgrounds of tab headers in fillList: the darker one for tabs the editor marks as loaded, the
// lighter one for all others.
const QColor LoadedTabColor(0xC0, 0xC0, 0xC0);
const QColor NewTabColor(0xF4, 0xF4, 0xF4);

// Hints shown in lblHint while the matching control has focus; they pass through tr() when
// createWidgets registers them with setHint.
const char* const NameHint =
    "The database field name. You may only use letters, numbers and the underscore character. All other characters, including spaces and "
    "punctuation, are not allowed. If you need to use these special characters, you can put them in the optional field caption.";
const char* const TypeHint =
    "The type of data that will be stored in the field.  ShortText is used for short single line text. LongText can hold an unlimited amount "
    "of text and is displayed as a multi line text box. Number is used for numbers without decimals. NumberF is used for numbers with "
    "decimals.  Bool is used for yes/no fields. Image is used for JPEG images.";
const char* const GroupHint =
    "An optional heading that can be used to organize a set of related fields into a group. This will appear in bold before the field "
    "names/captions.";
const char* const CaptionHint =
    "An optional alternate name to display next to the field. You would use this if you wanted the name displayed next to a field to have "
    "special characters that are not allowed in the field name.  ";
const char* const ValuesHint =
    "An optional set of predefined values that can be conveniently selected from a pull down list. (Only applicable to fields of type "
    "\"ShortText\").";
const char* const DefaultHint = "An optional default value to automatically put in the field whenever a new record is created.";
const char* const ListHint = "Click the list to select a field to edit or drag.";
const char* const HeaderText =
    "This window can be used to arrange, add, and edit collection fields. The list on the left shows all the fields in this collection "
    "grouped by tabs. Click the list to select a field to edit or drag.";

// The default InputBox. text is both the initial value and the result. It is overwritten only when
// the user confirms, so on cancel the caller keeps its own value and gets false.
bool defaultInputBox(QWidget* parent, const QString& title, const QString& prompt, QString& text)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, text, &ok);
    if (ok)
        text = answer;
    return ok;
}

} // namespace

// --- the tab list ------------------------------------------------------------------------------

TSchemaTree::TSchemaTree(QWidget* parent) : QTreeWidget(parent)
{
    // InternalMove lets the view start drags and take drops inside itself, but dropEvent stops it
    // from moving items. Single selection keeps the current item the one being dragged. The
    // context menu is built from the actions the form adds to the list.
    setObjectName("List");
    setHeaderHidden(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

// A null item gives a default position, which the callers treat as invalid through its negative
// tab. For example, the third entry of tab 1 gives {1, 2}, and the header of tab 1 gives {1, -1}.
TEntryPos TSchemaTree::PosOf(const QTreeWidgetItem* item)
{
    if (!item)
        return {};
    return {item->data(0, TabRole).toInt(), item->parent() ? item->data(0, EntryRole).toInt() : -1};
}

void TSchemaTree::dropEvent(QDropEvent* event)
{
    // The items are rebuilt from the editor, never moved by the view itself.
    const TEntryPos from = PosOf(currentItem());
    const TEntryPos target = PosOf(itemAt(event->position().toPoint()));
    // The drop action is set to ignore and the event is accepted, so the base class neither moves
    // nor removes any item; the handler rebuilds the list instead. A drop on the empty area finds
    // no item, so its tab is negative and Dropped is not called.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (Dropped && from.tab >= 0 && target.tab >= 0)
        Dropped(from, target);
}

// --- construction ------------------------------------------------------------------------------

TSchemaForm::TSchemaForm(TDataMod& data, TSchemaEditor::TSaveHooks hooks, QWidget* parent)
    : QDialog(parent), InputBox(defaultInputBox), m_data(data), m_editor(data), m_hooks(std::move(hooks))
{
    // Actions are created before widgets, because the list, the delete button and the help button
    // are given these actions.
    setObjectName("SchemaForm");
    setWindowTitle(TDataMod::ApplicationTitle);
    createActions();
    createWidgets();
    TDataMod::ApplyFormFonts(this);
}

// Every command from an action, button or list selection ends here. The step runs inside Guarded,
// then the list and the edit controls are read back from the editor, so the widgets show the state
// the step left.
void TSchemaForm::command(const std::function<void()>& step)
{
    Guarded(this, step);
    syncList();
    showRow();
}

void TSchemaForm::createActions()
{
    // Each action is added to the dialog with a window shortcut, so its key works from any control
    // inside it, and eventFilter keeps the edit boxes from taking those keys. Without a hint, the
    // tool tip is the caption without its mnemonic ampersand, e.g. "&Help" becomes "Help".
    auto make = [this](const QString& caption, const QString& hint, const QKeySequence& shortcut) {
        auto* a = new QAction(caption, this);
        a->setToolTip(hint.isEmpty() ? QString(caption).remove('&') : hint);
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        return a;
    };
    aRecNew = make(tr("&New Field"), tr("Add a new field"), QKeySequence(Qt::CTRL | Qt::Key_N));
    aTabNew = make(tr("New Tab"), QString(), QKeySequence());
    aTabRename = make(tr("Rename Tab"), QString(), QKeySequence());
    aRecDelete = make(tr("Delete"), tr("Delete this field"), QKeySequence());
    aRecSave = make(tr("Save"), tr("Save changes"), QKeySequence(Qt::CTRL | Qt::Key_S));
    aRecUndo = make(tr("Undo"), QString(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    aHelp = make(tr("&Help"), QString(), QKeySequence(Qt::Key_F1));
    connect(aRecNew, &QAction::triggered, this, [this] { command([this] { RecNew(); }); });
    connect(aTabNew, &QAction::triggered, this, [this] { command([this] { TabNew(); }); });
    connect(aTabRename, &QAction::triggered, this, [this] { command([this] { TabRename(); }); });
    connect(aRecDelete, &QAction::triggered, this, [this] { command([this] { RecDelete(); }); });
    connect(aRecSave, &QAction::triggered, this, [this] { command([this] { RecSave(); }); });
    connect(aRecUndo, &QAction::triggered, this, [this] { command([this] { RecUndo(); }); });
    // Help changes no data, so it skips command() and the refresh of the list and controls.
    connect(aHelp, &QAction::triggered, this, [this] { Guarded(this, [this] { HelpClick(); }); });
}

QWidget* TSchemaForm::createHeader()
{
    // The header panel's labels are found by object name, so LoadFields can later set lblTitle to
    // the editor's title.
    QWidget* panel = DialogHeaderPanel(this, QString(), tr(HeaderText));
    lblTitle = panel->findChild<QLabel*>("lblTitle");
    lblText = panel->findChild<QLabel*>("lblText");
    lblText->setWordWrap(true);
    return panel;
}

QWidget* TSchemaForm::createEditPanel()
{
    auto* panel = new QWidget(this);
    auto* form = new QFormLayout(panel);
    auto heading = [&](const QString& text) {
        auto* label = new QLabel(text, panel);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        form->addRow(label);
    };

    txtName = new QLineEdit(panel);
    txtName->setObjectName("txtName");
    // \w+ admits only word characters (letters, digits, underscore), so typed spaces and
    // punctuation are refused. An empty box is still allowed while the user is typing.
    txtName->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\w+")), txtName));
    txtName->setMaxLength(50);
    btnDelete = new QToolButton(panel);
    btnDelete->setObjectName("btnDelete");
    btnDelete->setDefaultAction(aRecDelete);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(txtName);
    nameRow->addWidget(btnDelete);
    txtType = new QComboBox(panel);
    txtType->setObjectName("txtType");
    txtType->addItems(TSchemaEditor::FieldTypes);
    txtGroup = new QComboBox(panel);
    txtGroup->setObjectName("txtGroup");
    // Editable with NoInsert: the list offers the existing headings, and a typed heading goes only
    // into the editor through editTextChanged, never into the list.
    txtGroup->setEditable(true);
    txtGroup->setInsertPolicy(QComboBox::NoInsert);
    txtCaption = new QLineEdit(panel);
    txtCaption->setObjectName("txtCaption");
    txtValues = new QPlainTextEdit(panel);
    txtValues->setObjectName("txtValues");
    txtDefault = new QLineEdit(panel);
    txtDefault->setObjectName("txtDefault");
    txtNotes = new QPlainTextEdit(panel);
    txtNotes->setObjectName("txtNotes");

    heading(tr("Required"));
    form->addRow(tr("Name"), nameRow);
    form->addRow(tr("Type"), txtType);
    heading(tr("Optional"));
    form->addRow(tr("Heading"), txtGroup);
    form->addRow(tr("Caption"), txtCaption);
    form->addRow(tr("Pick From"), txtValues);
    form->addRow(tr("Default"), txtDefault);
    form->addRow(tr("Notes"), txtNotes);

    // textEdited fires only for user typing, not for setText in showRow, so the name and the line
    // edits bound below need no m_binding check. The combo box and plain text signals also fire
    // when showRow fills them, hence their checks.
    connect(txtName, &QLineEdit::textEdited, this, &TSchemaForm::NameEdited);
    connect(txtType, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (!m_binding)
            m_editor.SetValue("s_type", text);
    });
    connect(txtGroup, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (!m_binding)
            m_editor.SetValue("s_group", text);
    });
    bindText(txtCaption, "s_caption");
    bindText(txtValues, "s_values");
    bindText(txtDefault, "s_default");
    bindText(txtNotes, "s_notes");
    return panel;
}

void TSchemaForm::bindText(QLineEdit* box, const char* column)
{
    connect(box, &QLineEdit::textEdited, this, [this, column](const QString& text) { m_editor.SetValue(column, text); });
}

void TSchemaForm::bindText(QPlainTextEdit* box, const char* column)
{
    // textChanged carries no text, so the captured box is read at each change.
    connect(box, &QPlainTextEdit::textChanged, this, [this, box, column] {
        if (!m_binding)
            m_editor.SetValue(column, box->toPlainText());
    });
}

void TSchemaForm::createWidgets()
{
    List = new TSchemaTree(this);
    List->setMinimumWidth(220);
    // The list's context menu shows these actions in this order, with a separator between the
    // field command and the tab commands.
    List->addAction(aRecNew);
    auto* separator = new QAction(List);
    separator->setSeparator(true);
    List->addAction(separator);
    List->addAction(aTabNew);
    List->addAction(aTabRename);
    List->Dropped = [this](const TEntryPos& from, const TEntryPos& target) { DropOn(from, target); };
    // While fillList or syncList sets the current item under m_binding, the change is not taken as
    // the user choosing a field.
    connect(List, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!m_binding)
            ListCurrentChanged(item);
    });
    // Collapsed tabs are remembered by caption, because fillList recreates every item. Two tabs
    // with the same caption therefore share one state.
    connect(List, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { m_collapsed.insert(item->text(0)); });
    connect(List, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { m_collapsed.remove(item->text(0)); });

    QWidget* editPanel = createEditPanel();
    lblHint = new QLabel(tr(StartHint), this);
    lblHint->setObjectName("lblHint");
    lblHint->setWordWrap(true);
    lblHint->setFrameShape(QFrame::StyledPanel);
    lblHint->setMinimumHeight(80);
    lblHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    btnHelp = new QPushButton(tr("&Help"), this);
    btnHelp->setObjectName("btnHelp");
    btnOK = new QPushButton(tr("Save"), this);
    btnOK->setObjectName("btnOK");
    // Not auto default, so Enter in an edit box does not start the save question.
    btnOK->setAutoDefault(false);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setAutoDefault(false);
    // The Help button triggers aHelp, so the button and F1 run the same guarded handler.
    connect(btnHelp, &QPushButton::clicked, aHelp, &QAction::trigger);
    connect(btnOK, &QPushButton::clicked, this, [this] { command([this] { OKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    setHint(List, tr(ListHint));
    setHint(btnOK, tr("Save all field changes"));
    setHint(txtName, tr(NameHint));
    setHint(txtType, tr(TypeHint));
    setHint(txtGroup, tr(GroupHint));
    setHint(txtCaption, tr(CaptionHint));
    setHint(txtValues, tr(ValuesHint));
    setHint(txtDefault, tr(DefaultHint));
    // An empty hint still installs the filter, so focusing the notes leaves the hint box empty
    // rather than showing another control's text.
    setHint(txtNotes, QString());

    auto* right = new QVBoxLayout;
    right->addWidget(editPanel);
    right->addWidget(lblHint);
    auto* middle = new QHBoxLayout;
    middle->addWidget(List, 1);
    middle->addLayout(right, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(createHeader());
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->addLayout(middle);
    body->addLayout(buttons);
    layout->addLayout(body);
    resize(640, 520);
}

void TSchemaForm::setHint(QWidget* control, const QString& hint)
{
    m_hints.insert(control, hint);
    control->installEventFilter(this);
    // The line edit of an editable combo box gets focus events of its own, so the hint and the
    // filter are installed on it as well.
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit()) {
        m_hints.insert(combo->lineEdit(), hint);
        combo->lineEdit()->installEventFilter(this);
    }
}

bool TSchemaForm::eventFilter(QObject* watched, QEvent* event)
{
    // Edit boxes claim Ctrl+Z and others for themselves; here the field
    // commands come first.
    if (event->type() == QEvent::ShortcutOverride) {
        // Returning true swallows the override event, so the focused edit box never accepts it and
        // the key goes on to the enabled action with that shortcut. For example, Ctrl+Z runs
        // aRecUndo instead of the line edit's own undo. Any other key falls through to the hint
        // handling.
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (QAction* action : actions())
            if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == pressed)
                return true; // not accepted: the shortcut runs
    }
    // When focus moves between two watched controls, the old one's FocusOut clears the hint and
    // the new one's FocusIn sets its text.
    if (event->type() == QEvent::FocusIn && m_hints.contains(watched))
        lblHint->setText(m_hints.value(watched));
    else if (event->type() == QEvent::FocusOut && m_hints.contains(watched))
        lblHint->clear();
    return QDialog::eventFilter(watched, event);
}

// --- binding -------------------------------------------------------------------------------

void TSchemaForm::LoadFields(const QString& moduleId)
{
    // The editor loads first, as the title, the headings and the list all come from it.
    m_editor.LoadFields(moduleId);
    lblTitle->setText(m_editor.Title());
    {
        // The rollback resets m_binding at the end of the block. Until then, editTextChanged from
        // clearing and refilling the headings is not stored as the current field's heading.
        const QScopedValueRollback<bool> binding(m_binding, true);
        txtGroup->clear();
        txtGroup->addItems(m_editor.Headings());
    }
    fillList();
    showRow();
}

void TSchemaForm::fillList()
{
    // Rebuilds every item from the editor's tabs under m_binding, so clearing and reselecting do
    // not reach ListCurrentChanged. The item data hold indexes into Tabs(), which is why any
    // change of tab or entry order needs this rebuild. When no entry matches CurrentEntry, the
    // current item becomes null.
    const QScopedValueRollback<bool> binding(m_binding, true);
    List->clear();
    const TEntryPos current = m_editor.CurrentEntry();
    QTreeWidgetItem* currentItem = nullptr;
    const QVector<TSchemaTab>& tabs = m_editor.Tabs();
    for (int t = 0; t < tabs.size(); ++t) {
        auto* tab = new QTreeWidgetItem(List, {tabs[t].caption});
        tab->setData(0, TabRole, t);
        tab->setBackground(0, tabs[t].loaded ? LoadedTabColor : NewTabColor);
        QFont bold = tab->font(0);
        bold.setBold(true);
        tab->setFont(0, bold);
        tab->setFlags(tab->flags() | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
        for (int e = 0; e < tabs[t].entries.size(); ++e) {
            auto* entry = new QTreeWidgetItem(tab, {tabs[t].entries[e].caption});
            entry->setData(0, TabRole, t);
            entry->setData(0, EntryRole, e);
            entry->setFlags(entry->flags() | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
            if (current.tab == t && current.entry == e)
                currentItem = entry;
        }
        // Expansion is set after the children are added and read from m_collapsed, so a collapsed
        // tab stays collapsed across rebuilds.
        tab->setExpanded(!m_collapsed.contains(tabs[t].caption));
    }
    List->setCurrentItem(currentItem);
}

bool TSchemaForm::listMatchesTabs() const
{
    // True only when the list has as many tabs as the editor, each with the same caption and the
    // same count of entries. Renaming a tab or adding an entry, for example, makes it false.
    const QVector<TSchemaTab>& tabs = m_editor.Tabs();
    if (List->topLevelItemCount() != tabs.size())
        return false;
    for (int t = 0; t < tabs.size(); ++t)
        if (List->topLevelItem(t)->text(0) != tabs[t].caption || List->topLevelItem(t)->childCount() != tabs[t].entries.size())
            return false;
    return true;
}

void TSchemaForm::syncList()
{
    // Rebuilding the items under the mouse would end a drag that a click on
    // an entry is starting, so only the texts and the selection change when
    // the tabs still hold as many entries as the list shows.
    if (!listMatchesTabs()) {
        fillList();
        return;
    }
    // Only the entry texts are rewritten here; the tab captions already match, as listMatchesTabs
    // checked.
    const QScopedValueRollback<bool> binding(m_binding, true);
    const QVector<TSchemaTab>& tabs = m_editor.Tabs();
    const TEntryPos current = m_editor.CurrentEntry();
    QTreeWidgetItem* currentItem = nullptr;
    for (int t = 0; t < tabs.size(); ++t) {
        for (int e = 0; e < tabs[t].entries.size(); ++e) {
            QTreeWidgetItem* item = List->topLevelItem(t)->child(e);
            item->setText(0, tabs[t].entries[e].caption);
            if (current.tab == t && current.entry == e)
                currentItem = item;
        }
    }
    // The current item is set only when it differs, so an unchanged selection sends no
    // currentItemChanged.
    if (List->currentItem() != currentItem)
        List->setCurrentItem(currentItem);
}

void TSchemaForm::showRow()
{
    // Fills every control from the editor's current row under m_binding, so nothing is written
    // back. With no current row the controls are disabled and show whatever the editor's Value
    // returns.
    const QScopedValueRollback<bool> binding(m_binding, true);
    const bool hasRow = m_editor.CurrentRow() >= 0;
    txtName->setText(m_editor.Value("s_field").toString());
    // A type not found in FieldTypes gives index -1, which leaves the combo box with no selection.
    txtType->setCurrentIndex(int(TSchemaEditor::FieldTypes.indexOf(m_editor.Value("s_type").toString())));
    txtGroup->setEditText(m_editor.Value("s_group").toString());
    txtCaption->setText(m_editor.Value("s_caption").toString());
    txtValues->setPlainText(m_editor.Value("s_values").toString());
    txtDefault->setText(m_editor.Value("s_default").toString());
    txtNotes->setPlainText(m_editor.Value("s_notes").toString());
    for (QWidget* box : std::initializer_list<QWidget*>{txtName, txtType, txtGroup, txtCaption, txtDefault, txtNotes})
        box->setEnabled(hasRow);
    // Pick From is enabled only when the editor's PickFromEnabled allows it for the current field;
    // ValuesHint tells the user it applies to ShortText only.
    txtValues->setEnabled(hasRow && m_editor.PickFromEnabled());
}

void TSchemaForm::ListCurrentChanged(QTreeWidgetItem* item)
{
    // A tab header is ignored. A null item gives a negative tab and is passed on to MakeCurrent
    // with that position.
    const TEntryPos pos = TSchemaTree::PosOf(item);
    if (pos.tab >= 0 && !pos.IsEntry())
        return; // a tab header: the current entry stays
    command([this, pos] { m_editor.MakeCurrent(pos); });
}

void TSchemaForm::NameEdited(const QString& text)
{
    // Not run as a command, so the list is not synced. Only the current entry's caption is updated
    // in place, built by EntryCaption from the new name and the current heading, so the list
    // follows the typing.
    m_editor.SetValue("s_field", text);
    m_editor.NameTyped(text);
    if (QTreeWidgetItem* item = List->currentItem(); item && item->parent())
        item->setText(0, TSchemaEditor::EntryCaption(text, m_editor.Value("s_group")));
}

void TSchemaForm::DropOn(const TEntryPos& from, const TEntryPos& target)
{
    // An entry moves to the target position. A tab header moves its whole tab to the target's tab
    // index, also when the target is an entry of that tab. The list is then rebuilt, because its
    // stored indexes no longer match the tabs.
    if (from.IsEntry())
        m_editor.MoveEntry(from, target);
    else
        m_editor.MoveTab(from.tab, target.tab);
    fillList();
}

// --- commands ------------------------------------------------------------------------------

void TSchemaForm::RecNew()
{
    m_editor.NewField();
    // Focus moves to the name only while the dialog is shown.
    if (isVisible())
        txtName->setFocus();
}

void TSchemaForm::RecDelete()
{
    // An empty question means there is nothing to delete, so no question is asked.
    const QString question = m_editor.DeleteQuestion();
    if (question.isEmpty() || !AskYesNo(this, question))
        return;
    m_editor.DeleteField();
}

void TSchemaForm::RecSave() { m_editor.StorePending(); }

void TSchemaForm::RecUndo() { m_editor.Undo(); }

void TSchemaForm::TabNew()
{
    QString text;
    // The new tab's name starts empty; a cancel leaves the tabs as they are.
    if (!InputBox(this, tr("New Tab"), tr("Name:"), text))
        return;
    const int tab = m_editor.NewTab(text);
    // The list is rebuilt before scrolling, so topLevelItem(tab) is the new tab. A negative index
    // means no tab was added.
    fillList();
    if (tab >= 0)
        List->scrollToItem(List->topLevelItem(tab));
}

void TSchemaForm::TabRename()
{
    // The box starts with the current tab's name; an empty name means there is no tab to rename.
    QString text = m_editor.TabToRename();
    if (text.isEmpty() || !InputBox(this, tr("Rename Tab"), tr("Name:"), text))
        return;
    m_editor.RenameTab(text);
}

void TSchemaForm::HelpClick() { m_data.ShowHelpTopic(QStringLiteral("fields")); }

void TSchemaForm::OKClick()
{
    if (!AskYesNo(this, tr("Save all field changes?")))
        return;
    // StorePending comes first, so the field being edited is part of the save and of the
    // conversion check. If stored values cannot be converted to a changed type, the user must
    // agree to lose them before anything is written.
    m_editor.StorePending();
    const QVector<TUnconvertible> lost = m_editor.UnconvertibleValues();
    if (!lost.isEmpty() && !AskYesNo(this, TSchemaEditor::ConversionQuestion(lost)))
        return;
    {
        // The wait cursor covers only the save and is restored before the dialog closes. The save
        // is given the caller's hook that closes the current view.
        const TWaitCursor wait;
        m_editor.SaveFields({m_hooks.closeCurrentView, nullptr});
    }
    // The fields are saved now whatever follows: the dialog closes even when
    // the type cannot be shown again, so that it is never saved twice.
    accept();
    // The collection is shown through the caller's hook, with the editor's module id, only after
    // the dialog has accepted.
    if (m_hooks.showCollection)
        m_hooks.showCollection(m_editor.ModuleId());
}
