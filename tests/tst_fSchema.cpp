// The field editor dialog on the template's Movie type with two records:
// what it shows, typing, the commands of the list and the buttons, the save
// questions, a refused save, and Options > "Field Editor..." in the main window.
#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "fMain.h"
#include "fSchema.h"
#include "frModule.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using TestSupport::MessageRecorder;

namespace {

QStringList rows(const TDbConnection& conn, const QString& sql) { return TestSupport::queryRows(conn, sql); }

QStringList itemTexts(const QTreeWidgetItem* parent)
{
    QStringList out;
    for (int i = 0; i < parent->childCount(); ++i)
        out << parent->child(i)->text(0);
    return out;
}

// Answers "Save all field changes?" with saveAnswer and every other question
// with otherAnswer, recording the texts.
struct Answers {
    QStringList texts;
    QMessageBox::StandardButton saveAnswer = QMessageBox::Yes;
    QMessageBox::StandardButton otherAnswer = QMessageBox::Yes;
    TMessageHandler previous;
    Answers()
    {
        previous = SetMessageHandler([this](QWidget*, const TMessage& m) {
            texts << m.text;
            if (!m.buttons.testFlag(QMessageBox::Yes))
                return QMessageBox::Ok;
            return m.text == "Save all field changes?" ? saveAnswer : otherAnswer;
        });
    }
    ~Answers() { SetMessageHandler(previous); }
};

} // namespace

class TestSchemaForm : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TDataMod> m_data;
    int m_closed = 0;
    QStringList m_shown;

    TDbConnection& conn() { return m_data->Conn; }

    std::unique_ptr<TSchemaForm> form()
    {
        auto f = std::make_unique<TSchemaForm>(*m_data, TSchemaEditor::TSaveHooks{[this] { ++m_closed; }, [this](const QString& id) { m_shown << id; }});
        f->LoadFields("Movie");
        return f;
    }

    static QTreeWidgetItem* entry(TSchemaForm& f, const QString& caption)
    {
        const QList<QTreeWidgetItem*> found = f.List->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    QString movieFields() { return rows(conn(), "SELECT s_field FROM [schema] WHERE s_module = \"Movie\" ORDER BY s_field").join(','); }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void init()
    {
        QVERIFY(TestSupport::emptyFolder(m_dir.path()));
        m_data = std::make_unique<TDataMod>(TestSupport::dataModOptions(m_dir.path()));
        m_data->OpenDatabase();
        m_data->EnsureRecordTable("Movie");
        conn().Execute("INSERT INTO personal_movie (rec_id, rec_dirty, Title, Year, Format) VALUES (1, Yes, 'Alien', 1979, 'DVD'), (2, No, 'Brazil', 1985, NULL)");
        m_closed = 0;
        m_shown.clear();
    }

    void cleanup() { m_data.reset(); }

    // Moving Format to the Details group leaves its entry under the General header but prefixes
    // the caption with the group, so the first three children read Title, Year, "Details: Format".
    void showsTheFieldsOnTheirTabs()
    {
        // Only this test changes the schema row before the form loads; init rebuilds the database
        // for every other test.
        conn().Execute("UPDATE [schema] SET s_group = \"Details\" WHERE s_module = \"Movie\" AND s_field = \"Format\"");
        const auto f = form();
        QCOMPARE(f->windowTitle(), QString("TOVRA Collection Manager"));
        QCOMPARE(f->lblTitle->text(), QString("Movie Field Editor"));
        QCOMPARE(f->lblHint->text(), QString(TSchemaForm::StartHint));
        QCOMPARE(f->List->topLevelItem(0)->text(0), QString("General"));
        QCOMPARE(itemTexts(f->List->topLevelItem(0)).mid(0, 3), QStringList({"Title", "Year", "Details: Format"}));
        // The default tab's header is painted a darker grey than a tab added with New Tab, which
        // gets F4F4F4 in tabCommands.
        QCOMPARE(f->List->topLevelItem(0)->background(0).color(), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(f->List->currentItem()->text(0), QString("Title"));
        QCOMPARE(f->txtName->text(), QString("Title"));
        QCOMPARE(f->txtType->currentText(), QString("ShortText"));
        QVERIFY(f->txtGroup->findText("Details") >= 0);
        // The type box lists eight types and is not editable, so a type outside that list can't be
        // typed in.
        QCOMPARE(f->txtType->count(), 8);
        QVERIFY(!f->txtType->isEditable());
        // Builds the list's context menu as captions, with each separator written as "|", so the
        // order and grouping can be compared in one step.
        const QStringList menu = [&] {
            QStringList out;
            for (QAction* a : f->List->actions())
                out << (a->isSeparator() ? "|" : a->text());
            return out;
        }();
        QCOMPARE(menu, QStringList({"&New Field", "|", "New Tab", "Rename Tab"}));
    }

    void theNameTakesOnlyWordCharactersAndTheEntryFollows()
    {
        const auto f = form();
        f->txtName->clear();
        // The space and "!" are dropped as they are typed, leaving "Maintitle", and the tree
        // caption is updated on each keystroke, not only when the edit is posted.
        QTest::keyClicks(f->txtName, "Main title!");
        QCOMPARE(f->txtName->text(), QString("Maintitle"));
        QCOMPARE(f->List->currentItem()->text(0), QString("Maintitle"));
    }

    void pickFromIsEnabledOnlyForShortText()
    {
        const auto f = form();
        QVERIFY(f->txtValues->isEnabled());
        // Selecting Year loads its row into the edit boxes, as txtName shows, and the pick-list
        // box goes disabled for it while Title, a ShortText field, had it enabled.
        f->List->setCurrentItem(entry(*f, "Year"));
        QCOMPARE(f->txtName->text(), QString("Year"));
        QVERIFY(!f->txtValues->isEnabled());
    }

    void theHintFollowsTheFocus()
    {
        const auto f = form();
        // The window must be shown and active, or focus changes produce no focus events and the
        // hint never changes; QTRY waits for those events.
        f->show();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        f->txtName->setFocus();
        QTRY_VERIFY(f->lblHint->text().startsWith("The database field name."));
        f->txtDefault->setFocus();
        QTRY_COMPARE(f->lblHint->text(), QString("An optional default value to automatically put in the field whenever a new record is created."));
        f->txtNotes->setFocus();
        // The Notes box has no hint of its own, so the label is cleared rather than keeping the
        // previous hint.
        QTRY_COMPARE(f->lblHint->text(), QString());
    }

    void ctrlZAndCtrlSInTheEditBoxes()
    {
        MessageRecorder messages;
        const auto f = form();
        f->show();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        f->txtName->setFocus();
        QTest::keyClicks(f->txtName, "X");
        QCOMPARE(f->List->currentItem()->text(0), QString("TitleX"));
        // Ctrl+Z undoes the typed "X" in the box, and the tree caption follows the undo back to
        // "Title".
        QTest::keyClick(f->txtName, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f->txtName->text(), QString("Title"));
        QCOMPARE(f->List->currentItem()->text(0), QString("Title"));
        QTest::keyClicks(f->txtName, "2");
        // Ctrl+S posts the pending edit: the editor returns to Browse with the new name and no
        // message is raised.
        QTest::keyClick(f->txtName, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(f->Editor().state(), TSchemaEditor::Browse);
        QCOMPARE(f->Editor().Value("s_field").toString(), QString("Title2"));
        QVERIFY(messages.texts.isEmpty());
    }

    void aDuplicateNameIsAKeyViolationAndTheSelectionStays()
    {
        MessageRecorder messages;
        const auto f = form();
        // New Field adds an entry with an empty caption and makes it current.
        f->aRecNew->trigger();
        QCOMPARE(f->List->currentItem()->text(0), QString());
        // Lower-case "year" still collides with the existing Year field.
        QTest::keyClicks(f->txtName, "year");
        // Moving the selection posts the new entry, the post fails with a key violation, and the
        // selection stays on the unsaved entry with its text kept.
        f->List->setCurrentItem(entry(*f, "Title"));
        QCOMPARE(messages.texts, QStringList({"Key violation."}));
        QCOMPARE(f->List->currentItem()->text(0), QString("year"));
        QCOMPARE(f->txtName->text(), QString("year"));
    }

    void tabCommands()
    {
        MessageRecorder messages;
        const auto f = form();
        // Title is selected after loading and sits on the default tab, which refuses to be
        // renamed.
        f->aTabRename->trigger();
        QCOMPARE(messages.texts, QStringList({"The default tab cannot be renamed."}));
        QString asked;
        // The input box is swapped for a lambda so no modal dialog opens; it records title, prompt
        // and starting text and always answers " Extra ".
        f->InputBox = [&](QWidget*, const QString& title, const QString& prompt, QString& text) {
            asked = title + " " + prompt + " " + text;
            text = " Extra ";
            return true;
        };
        f->aTabNew->trigger();
        // With an empty starting text the record is "New Tab" + " " + "Name:" + " ", hence the
        // trailing space.
        QCOMPARE(asked, QString("New Tab Name: "));
        QTreeWidgetItem* extra = f->List->topLevelItem(f->List->topLevelItemCount() - 1);
        // The header caption is shown trimmed and placed as the last top-level item.
        QCOMPARE(extra->text(0), QString("Extra"));
        QCOMPARE(extra->background(0).color(), QColor(0xF4, 0xF4, 0xF4));
        // Title dropped on the new tab's header goes to its end.
        f->DropOn(TSchemaTree::PosOf(entry(*f, "Title")), TSchemaTree::PosOf(extra));
        // The header is looked up again after the drop instead of reusing the old pointer.
        extra = f->List->topLevelItem(f->List->topLevelItemCount() - 1);
        QCOMPARE(itemTexts(extra), QStringList({"Title"}));
        // With a child of the new tab selected, Rename Tab acts on that tab and prefills the
        // prompt with its current name.
        f->List->setCurrentItem(extra->child(0));
        f->aTabRename->trigger();
        QCOMPARE(asked, QString("Rename Tab Name: Extra"));
        // After the rename the header shows the answered text " Extra " with its spaces, unlike
        // the trimmed caption from New Tab.
        QCOMPARE(f->List->topLevelItem(f->List->topLevelItemCount() - 1)->text(0), QString(" Extra "));
    }

    void deleteAsksWithTheCaption_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void deleteAsksWithTheCaption()
    {
        QFETCH(bool, yes);
        MessageRecorder messages;
        // The recorder gives this answer to the delete question; only "yes" should remove the
        // entry.
        messages.answer = yes ? QMessageBox::Yes : QMessageBox::No;
        const auto f = form();
        f->List->setCurrentItem(entry(*f, "Year"));
        f->btnDelete->click();
        QCOMPARE(messages.texts, QStringList({"Delete the [Year] field? All data in this field will be deleted as well."}));
        QCOMPARE(entry(*f, "Year") == nullptr, yes);
    }

    void noToTheSaveQuestionWritesNothing()
    {
        // Answers is used instead of MessageRecorder because the save question needs a different
        // reply from any later question.
        Answers answers;
        answers.saveAnswer = QMessageBox::No;
        const QString before = movieFields();
        const auto f = form();
        f->txtName->clear();
        QTest::keyClicks(f->txtName, "Name");
        f->btnOK->click();
        // Answering No asks nothing more, leaves the dialog Rejected, skips the closing hook and
        // leaves the schema rows unchanged.
        QCOMPARE(answers.texts, QStringList({"Save all field changes?"}));
        QCOMPARE(f->result(), int(QDialog::Rejected));
        QCOMPARE(m_closed, 0);
        QCOMPARE(movieFields(), before);
    }

    void saveRewritesTheFieldsAndShowsTheTypeAgain()
    {
        Answers answers;
        const auto f = form();
        f->txtName->clear();
        QTest::keyClicks(f->txtName, "Name");
        f->btnOK->click();
        QCOMPARE(answers.texts, QStringList({"Save all field changes?"}));
        QCOMPARE(f->result(), int(QDialog::Accepted));
        // The closing hook runs once, the showing hook gets the module id, and the renamed column
        // keeps its data: Name holds the former Title values.
        QCOMPARE(m_closed, 1);
        QCOMPARE(m_shown, QStringList({"Movie"}));
        QCOMPARE(rows(conn(), "SELECT Name, Year FROM personal_movie ORDER BY rec_id"), QStringList({"Alien|1979", "Brazil|1985"}));
    }

    void unconvertibleValuesAreAskedFor_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("go on") << true;
        QTest::newRow("stop") << false;
    }

    // Changing Title from ShortText to Number raises a second question after the save question,
    // naming the field, the count of unconvertible values and the values themselves.
    void unconvertibleValuesAreAskedFor()
    {
        QFETCH(bool, goOn);
        Answers answers;
        answers.otherAnswer = goOn ? QMessageBox::Yes : QMessageBox::No;
        const auto f = form();
        f->List->setCurrentItem(entry(*f, "Title"));
        f->txtType->setCurrentText("Number");
        f->btnOK->click();
        QCOMPARE(answers.texts.size(), 2);
        QVERIFY2(answers.texts[1].contains("[Title] holds 2") && answers.texts[1].contains("\"Alien\", \"Brazil\""), qPrintable(answers.texts[1]));
        // Going on stores Number and empties both titles to null; stopping keeps ShortText, the
        // titles, and leaves the dialog Rejected.
        QCOMPARE(f->result(), goOn ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(rows(conn(), "SELECT s_type FROM [schema] WHERE s_module = \"Movie\" AND s_field = \"Title\""), QStringList({goOn ? "Number" : "ShortText"}));
        QCOMPARE(rows(conn(), "SELECT Title FROM personal_movie ORDER BY rec_id"), goOn ? QStringList({"null", "null"}) : QStringList({"Alien", "Brazil"}));
    }

    void aRefusedSaveKeepsTheDialogOpenAndCanBeRepeated()
    {
        // A table named temp makes the save fail; the second message names it.
        conn().Execute("CREATE TABLE temp (x INTEGER)");
        Answers answers;
        const QString before = movieFields();
        const auto f = form();
        f->txtName->clear();
        QTest::keyClicks(f->txtName, "Name");
        f->btnOK->click();
        QCOMPARE(answers.texts.size(), 2);
        QVERIFY2(answers.texts[1].contains("temp"), qPrintable(answers.texts[1]));
        QCOMPARE(f->result(), int(QDialog::Rejected));
        QCOMPARE(movieFields(), before);
        // After the refusal the dialog stays open with the unsaved edit still selected, so the
        // same OK can be pressed again.
        QCOMPARE(f->List->currentItem()->text(0), QString("Name"));
        conn().Execute("DROP TABLE temp");
        f->btnOK->click();
        QCOMPARE(f->result(), int(QDialog::Accepted));
        // m_closed reaches 2 because the closing hook runs on both attempts, the refused one
        // included.
        QCOMPARE(m_closed, 2);
        QCOMPARE(rows(conn(), "SELECT Name FROM personal_movie ORDER BY rec_id"), QStringList({"Alien", "Brazil"}));
    }

    // Options > "Field Editor..." in the program: the view is closed, the
    // fields are saved and a fresh view of the type shows the new column.
    void theMainWindowRunsTheFieldEditor()
    {
        // The data module from init is dropped and the folder reopened so the main window gets its
        // own module over the two Movie records.
        m_data.reset();
        m_data = std::make_unique<TDataMod>(TestSupport::dataModOptions(m_dir.path()));
        Answers answers;
        TMainForm main(*m_data);
        main.show();
        QVERIFY(main.CurrentView());
        TModuleFrame* before = main.CurrentView();
        bool edited = false;
        // aSchema->trigger runs the dialog modally and blocks, so a timer firing inside the modal
        // loop finds the dialog and drives it; edited keeps it from acting twice.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<TSchemaForm*>(QApplication::activeModalWidget());
            if (!dialog || edited)
                return;
            edited = true;
            dialog->txtName->clear();
            QTest::keyClicks(dialog->txtName, "Name");
            dialog->btnOK->click();
        });
        poll.start(10);
        before->aSchema->trigger();
        QTRY_VERIFY(edited);
        // The view is rebuilt after the dialog closes, so the check retries until a current view
        // exists with the Name column; the old pointer is not used after the trigger.
        QTRY_VERIFY(main.CurrentView() && main.CurrentView()->RecData->FieldIndex("Name") >= 0);
        QCOMPARE(main.CurrentView()->ModuleId, QString("Movie"));
        QCOMPARE(main.CurrentView()->RecData->RecordCount(), 2);
        main.close();
    }

    // A refused save has closed the view; the window shows none while the
    // dialog stays open, and the type again once the dialog is cancelled.
    void afterARefusedSaveTheTypeComesBackOnCancel()
    {
        m_data.reset();
        m_data = std::make_unique<TDataMod>(TestSupport::dataModOptions(m_dir.path()));
        Answers answers;
        TMainForm main(*m_data);
        main.show();
        // The blocking table is made after the window is shown, so the first view opens normally
        // and only the save fails.
        m_data->Conn.Execute("CREATE TABLE temp (x INTEGER)");
        bool viewWhileOpen = true;
        bool done = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<TSchemaForm*>(QApplication::activeModalWidget());
            if (!dialog || done)
                return;
            done = true;
            dialog->txtName->clear();
            QTest::keyClicks(dialog->txtName, "Name");
            dialog->btnOK->click();
            // Read straight after the refused OK, while the dialog is still open.
            viewWhileOpen = main.CurrentView() != nullptr;
            // Cancelling closes the dialog; the view is restored without a Name column and with
            // both records.
            dialog->btnCancel->click();
        });
        poll.start(10);
        main.CurrentView()->aSchema->trigger();
        QTRY_VERIFY(done);
        QVERIFY(!viewWhileOpen);
        QTRY_VERIFY(main.CurrentView());
        QCOMPARE(main.CurrentView()->RecData->FieldIndex("Name"), -1);
        QCOMPARE(main.CurrentView()->RecData->RecordCount(), 2);
        QVERIFY2(answers.texts.size() == 2 && answers.texts[1].contains("temp"), qPrintable(answers.texts.join('\n')));
        main.close();
    }
};

QTEST_MAIN(TestSchemaForm)
#include "tst_fSchema.moc"
