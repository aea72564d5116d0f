// The field editor's working set, tab list and save on a real database: a
// small collection type "Tst" with records, renamed, retyped, moved, deleted
// and added fields read back from the file, a save that the database refuses,
// and saves killed at each of their steps.
#include "TestSupport.h"
#include "uSchemaEditor.h"

#include <QGuiApplication>
#include <QProcess>
#include <QtTest>

namespace {

// Each result row comes back as its cells joined by "|", as the expected lists show, for example
// "11|Alien".
QStringList rows(const TDbConnection& conn, const QString& sql) { return TestSupport::queryRows(conn, sql); }

// Names come back in the order Columns returns them. deletingAndAddingFields compares that order
// as the table's column order.
QStringList columnNames(const TDbConnection& conn, const QString& table)
{
    QStringList names;
    for (const TDbColumn& c : conn.Columns(table))
        names << c.name;
    return names;
}

// One line per Tst field, ordered by name so that moving entries does not change the dump order.
// Tests compare it before and after a save that must change nothing.
QString schemaDump(const TDbConnection& conn)
{
    return rows(conn, "SELECT s_field, s_type, s_tab, s_group, s_caption, s_ctl_pos FROM [schema] WHERE s_module = \"Tst\" ORDER BY s_field").join('\n');
}

// All records plus the column names, so a failed save that altered either a value or a column
// shows up in one comparison.
QString recordDump(const TDbConnection& conn)
{
    return rows(conn, "SELECT * FROM personal_tst ORDER BY rec_id").join('\n') + '\n' + columnNames(conn, "personal_tst").join(',');
}

// An empty tab or group is written as SQL NULL, meaning the default tab or no heading. pos goes
// into both s_ctl_pos and s_grid_pos. Every field is grid-visible with width 60.
void addField(TDbConnection& conn, const QString& field, const QString& type, const QString& tab, const QString& group, int pos)
{
    conn.Execute(QStringLiteral("INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width) "
                                "VALUES (\"Tst\", \"%1\", \"%2\", %3, %4, %5, Yes, %5, 60)")
                     .arg(field, type, tab.isEmpty() ? "NULL" : "\"" + tab + "\"", group.isEmpty() ? "NULL" : "\"" + group + "\"")
                     .arg(pos));
}

// The type Tst: Title, Year (text, one value not a number), Rating (a
// heading), and on the tab Extra Seen (text dates, one not a date) and Notes.
void makeTestType(TDataMod& data)
{
    // The fields on the default tab take positions 0 to 2, and those on Extra take 100 and 101.
    // movingFieldsBetweenTabs reads the same numbering back after a save.
    TDbConnection& conn = data.Conn;
    conn.Execute("INSERT INTO [module] (m_id, m_caption, m_count, m_enabled, m_custom, m_name_field, m_ctl_align, m_ctl_size) "
                 "VALUES (\"Tst\", \"Tests\", 0, Yes, No, \"Title\", \"R\", 0)");
    addField(conn, "Title", "ShortText", "", "", 0);
    addField(conn, "Year", "ShortText", "", "", 1);
    addField(conn, "Rating", "NumberF", "", "Details", 2);
    addField(conn, "Seen", "ShortText", "Extra", "", 100);
    addField(conn, "Notes", "LongText", "Extra", "", 101);
    // EnsureRecordTable runs after the schema rows exist, because the columns of personal_tst come
    // from them. The INSERT below needs those columns.
    data.EnsureRecordTable("Tst");
    conn.Execute("INSERT INTO personal_tst (rec_id, rec_dirty, rec_private, rec_asin, Title, Year, Rating, Seen, Notes) VALUES "
                 "(11, Yes, Yes, 'B0001', 'Alien', '1979', 8.5, '2024-05-01', 'first'), "
                 "(22, No, No, NULL, 'Brazil', 'nineteen85', 7.25, 'last week', NULL), "
                 "(33, Yes, NULL, 'B0003', 'Casablanca', '1942', NULL, NULL, 'classic')");
}

// main checks this variable. When it is set, the binary runs runChildSave on the named folder
// instead of the tests.
const char* const ChildFolderVar = "TOVRA_TEST_SAVE_CHILD";

// The save run by the child process: rename Title to Name, retype Year to
// Number (emptying the one value that is no number), add Rating2.
void changeFields(TSchemaEditor& editor)
{
    // {0, 0} is Title, the first entry of the first tab, and {0, 1} is Year. Moving to Year stores
    // the pending rename first, which is why a bad pending name makes MakeCurrent throw in
    // twoNamesDifferingInCaseAreAKeyViolation.
    editor.MakeCurrent({0, 0});
    editor.SetValue("s_field", "Name");
    editor.MakeCurrent({0, 1});
    editor.SetValue("s_type", "Number");
    editor.NewField();
    editor.SetValue("s_field", "Rating2");
    editor.StorePending();
}

// Returns 0 only when SaveFields returns. killedDuringASave expects a crash exit for every stop
// step except "none" and "committed".
int runChildSave()
{
    const QString folder = QString::fromLocal8Bit(qgetenv(ChildFolderVar));
    TDataMod data(TestSupport::dataModOptions(folder));
    data.OpenDatabase();
    TSchemaEditor editor(data);
    editor.LoadFields("Tst");
    changeFields(editor);
    editor.SaveFields({});
    return 0;
}

} // namespace

// Each test starts from a new database in an emptied temporary folder, with the type Tst made by
// makeTestType. Editors work on a copy of the fields until SaveFields writes them to the file.
class TestSchemaEditor : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Reset in cleanup, so the database from one test is closed before init empties the folder for
    // the next.
    std::unique_ptr<TDataMod> m_data;

    TDbConnection& conn() { return m_data->Conn; }

    // A fresh editor over the current database. An id with no schema rows still loads, with one
    // new field.
    std::unique_ptr<TSchemaEditor> loaded(const QString& id = "Tst")
    {
        auto editor = std::make_unique<TSchemaEditor>(*m_data);
        editor->LoadFields(id);
        return editor;
    }

    // The entry of field, found by its name in the tab list.
    static TEntryPos entryOf(const TSchemaEditor& editor, const QString& field)
    {
        for (int t = 0; t < editor.Tabs().size(); ++t)
            for (int e = 0; e < editor.Tabs()[t].entries.size(); ++e)
                if (editor.Tabs()[t].entries[e].field == field)
                    return {t, e};
        return {};
    }

    static QStringList captions(const TSchemaTab& tab)
    {
        QStringList out;
        for (const TSchemaEntry& e : tab.entries)
            out << e.caption;
        return out;
    }

    // StorePending keeps the edit in the editor's working set only. The database changes at
    // SaveFields.
    void rename(TSchemaEditor& editor, const QString& from, const QString& to)
    {
        editor.MakeCurrent(entryOf(editor, from));
        editor.SetValue("s_field", to);
        editor.StorePending();
    }

private slots:
    // The expected strings such as "8.5" and "7.25" use the C locale's dot. main sets the same
    // locale in the child process.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void init()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(TestSupport::emptyFolder(m_dir.path()));
        m_data = std::make_unique<TDataMod>(TestSupport::dataModOptions(m_dir.path()));
        m_data->OpenDatabase();
        makeTestType(*m_data);
    }

    void cleanup() { m_data.reset(); }

    // s_tab "general", in lower case, still joins the default tab shown as "General". A field with
    // a group gets the caption "Details: Rating", and that group is listed once in Headings.
    void loadingBuildsTheTabsInPositionOrder()
    {
        conn().Execute("UPDATE [schema] SET s_tab = \"general\" WHERE s_field = \"Rating\"");
        const auto editor = loaded();
        QCOMPARE(editor->Title(), QString("Tst Field Editor"));
        QCOMPARE(editor->Tabs().size(), 2);
        QCOMPARE(editor->Tabs()[0].caption, QString("General"));
        QCOMPARE(captions(editor->Tabs()[0]), QStringList({"Title", "Year", "Details: Rating"}));
        QCOMPARE(editor->Tabs()[1].caption, QString("Extra"));
        QCOMPARE(captions(editor->Tabs()[1]), QStringList({"Seen", "Notes"}));
        QVERIFY(editor->Tabs()[1].loaded);
        QCOMPARE(editor->Headings(), QStringList({"Details"}));
        QCOMPARE(editor->CurrentEntry().tab, 0);
        QCOMPARE(editor->CurrentEntry().entry, 0);
        QCOMPARE(editor->Value("s_field").toString(), QString("Title"));
        // org_s_field keeps the name as read from the file. A new field has it null, as the next
        // test checks.
        QCOMPARE(editor->RowValue(editor->CurrentRow(), "org_s_field").toString(), QString("Title"));
        QCOMPARE(editor->state(), TSchemaEditor::Browse);
    }

    // "Nothing" has no schema rows, so the editor opens in Insert state on one new field with the
    // defaults checked below.
    void aTypeWithoutFieldsOpensWithOneNewField()
    {
        const auto editor = loaded("Nothing");
        QCOMPARE(editor->Tabs().size(), 1);
        QCOMPARE(editor->Tabs()[0].caption, QString("General"));
        QCOMPARE(editor->Tabs()[0].entries.size(), 1);
        QCOMPARE(editor->CurrentEntry().entry, 0);
        QCOMPARE(editor->state(), TSchemaEditor::Insert);
        QCOMPARE(editor->Value("s_type").toString(), QString("ShortText"));
        QCOMPARE(editor->Value("s_grid_width").toInt(), 75);
        QCOMPARE(editor->Value("s_grid_pos").toInt(), 999);
        QVERIFY(editor->RowValue(editor->CurrentRow(), "org_s_field").isNull());
    }

    // The column is renamed with every record's value kept, and no Title column survives in any
    // letter case.
    void renamingKeepsEveryValue()
    {
        const auto editor = loaded();
        rename(*editor, "Title", "Name");
        QCOMPARE(captions(editor->Tabs()[0]).first(), QString("Name"));
        editor->SaveFields({});
        QCOMPARE(rows(conn(), "SELECT rec_id, Name FROM personal_tst ORDER BY rec_id"), QStringList({"11|Alien", "22|Brazil", "33|Casablanca"}));
        QVERIFY(!columnNames(conn(), "personal_tst").contains("Title", Qt::CaseInsensitive));
        QCOMPARE(rows(conn(), "SELECT count(*) FROM [schema] WHERE s_module = \"Tst\" AND s_field = \"Name\""), QStringList({"1"}));
        // Only rec_id, rec_dirty and rec_asin are carried of the system columns.
        QCOMPARE(rows(conn(), "SELECT rec_dirty, rec_private, rec_asin FROM personal_tst ORDER BY rec_id"),
                 QStringList({"true|null|B0001", "false|null|null", "true|null|B0003"}));
    }

    // Name takes Title's values and the new Title takes Year's. The save must map each column by
    // its old name, not its new one, for both to survive.
    void givingTheOldNameToAnotherFieldKeepsBothFieldsData()
    {
        const auto editor = loaded();
        rename(*editor, "Title", "Name");
        rename(*editor, "Year", "Title");
        editor->SaveFields({});
        QCOMPARE(rows(conn(), "SELECT Name, Title FROM personal_tst ORDER BY rec_id"), QStringList({"Alien|1979", "Brazil|nineteen85", "Casablanca|1942"}));
    }

    // A rename that changes only the letter case is saved under the new spelling and keeps all
    // three records.
    void renamingOnlyTheCaseIsNoKeyViolation()
    {
        const auto editor = loaded();
        rename(*editor, "Title", "TITLE");
        editor->SaveFields({});
        QCOMPARE(rows(conn(), "SELECT s_field FROM [schema] WHERE s_module = \"Tst\" AND s_ctl_pos = 0"), QStringList({"TITLE"}));
        QCOMPARE(rows(conn(), "SELECT TITLE FROM personal_tst ORDER BY rec_id").size(), 3);
    }

    // stored lists typeof|value for records 11, 22 and 33. For Year as Number, '1979' becomes the
    // integer 1979, while 'nineteen85' becomes null and is counted once with itself as sample. A
    // value already null is never counted: record 33 under DateTime, or Rating, where 8.5 and 7.25
    // give a count of 2.
    void retyping_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("stored"); // typeof|value per record
        QTest::addColumn<int>("unconvertible");
        QTest::addColumn<QStringList>("samples");
        QTest::newRow("text to Number, one not a number")
            << "Year" << "Number" << QStringList({"integer|1979", "null|null", "integer|1942"}) << 1 << QStringList({"nineteen85"});
        QTest::newRow("text to DateTime, one not a date")
            << "Seen" << "DateTime" << QStringList({"text|2024-05-01 00:00:00", "null|null", "null|null"}) << 1 << QStringList({"last week"});
        QTest::newRow("NumberF to Number, decimals do not fit")
            << "Rating" << "Number" << QStringList({"null|null", "null|null", "null|null"}) << 2 << QStringList({"8.5", "7.25"});
        QTest::newRow("NumberF to ShortText")
            << "Rating" << "ShortText" << QStringList({"text|8.5", "text|7.25", "null|null"}) << 0 << QStringList();
        QTest::newRow("NumberF to Number$ keeps the amounts")
            << "Rating" << "Number$" << QStringList({"real|8.5", "real|7.25", "null|null"}) << 0 << QStringList();
        QTest::newRow("LongText to ShortText")
            << "Notes" << "ShortText" << QStringList({"text|first", "null|null", "text|classic"}) << 0 << QStringList();
        QTest::newRow("text to Bool, none reads as yes or no")
            << "Title" << "Bool" << QStringList({"null|null", "null|null", "null|null"}) << 3 << QStringList({"Alien", "Brazil", "Casablanca"});
    }

    // UnconvertibleValues is read after StorePending and before the save. With one field retyped
    // it holds at most one entry, whose question names the field in brackets, the count, and the
    // first sample in quotes.
    void retyping()
    {
        QFETCH(QString, field);
        QFETCH(QString, type);
        QFETCH(QStringList, stored);
        QFETCH(int, unconvertible);
        QFETCH(QStringList, samples);
        const auto editor = loaded();
        editor->MakeCurrent(entryOf(*editor, field));
        editor->SetValue("s_type", type);
        editor->StorePending();
        const QVector<TUnconvertible> lost = editor->UnconvertibleValues();
        QCOMPARE(lost.size(), unconvertible ? 1 : 0);
        if (unconvertible) {
            QCOMPARE(lost[0].field, field);
            QCOMPARE(lost[0].count, unconvertible);
            QCOMPARE(lost[0].samples, samples);
            const QString question = TSchemaEditor::ConversionQuestion(lost);
            QVERIFY2(question.contains("[" + field + "]") && question.contains(QString::number(unconvertible)) && question.contains("\"" + samples[0] + "\""),
                     qPrintable(question));
        }
        editor->SaveFields({});
        QCOMPARE(rows(conn(), QStringLiteral("SELECT typeof([%1]), CAST([%1] AS TEXT) FROM personal_tst ORDER BY rec_id").arg(field)), stored);
        QCOMPARE(rows(conn(), QStringLiteral("SELECT s_type FROM [schema] WHERE s_module = \"Tst\" AND s_field = \"%1\"").arg(field)), QStringList({type}));
    }

    // A 101-character text under ShortText counts as one value that does not fit.
    void aLongTextTooLongForShortTextIsCounted()
    {
        conn().Execute(QStringLiteral("UPDATE personal_tst SET Notes = '%1' WHERE rec_id = 22").arg(QString(101, 'x')));
        const auto editor = loaded();
        editor->MakeCurrent(entryOf(*editor, "Notes"));
        editor->SetValue("s_type", "ShortText");
        editor->StorePending();
        const QVector<TUnconvertible> lost = editor->UnconvertibleValues();
        QCOMPARE(lost.size(), 1);
        QCOMPARE(lost[0].count, 1);
    }

    // After DeleteField no entry is current. NewField inserts just after the current entry, and
    // the saved column goes after Year. Price gets s_ctl_pos 2 because Rating's place is free.
    void deletingAndAddingFields()
    {
        const auto editor = loaded();
        editor->MakeCurrent(entryOf(*editor, "Rating"));
        QCOMPARE(editor->DeleteQuestion(), QString("Delete the [Details: Rating] field? All data in this field will be deleted as well."));
        editor->DeleteField();
        QVERIFY(!editor->CurrentEntry().IsEntry());
        QCOMPARE(captions(editor->Tabs()[0]), QStringList({"Title", "Year"}));
        editor->MakeCurrent(entryOf(*editor, "Year"));
        editor->NewField();
        QCOMPARE(editor->CurrentEntry().entry, 2); // just after Year
        editor->SetValue("s_field", "Price");
        editor->SetValue("s_type", "Number$");
        editor->SetValue("s_caption", "");
        editor->StorePending();
        QVERIFY(editor->RowValue(editor->CurrentRow(), "s_caption").isNull()); // empty text is stored as null
        editor->SaveFields({});
        QCOMPARE(columnNames(conn(), "personal_tst"),
                 QStringList({"rec_id", "rec_dirty", "rec_private", "rec_master", "rec_asin", "Title", "Year", "Price", "Seen", "Notes"}));
        QCOMPARE(rows(conn(), "SELECT count(*) FROM personal_tst WHERE Price IS NULL"), QStringList({"3"}));
        QCOMPARE(rows(conn(), "SELECT s_ctl_pos, s_grid_width, s_grid_pos, s_grid_visible, s_caption FROM [schema] WHERE s_field = \"Price\""),
                 QStringList({"2|75|999|true|null"}));
        QCOMPARE(rows(conn(), "SELECT count(*) FROM [schema] WHERE s_field = \"Rating\""), QStringList({"0"}));
    }

    // The unnamed new field disappears from the tab list once another entry is chosen. RowCount
    // still counts the five fields across both tabs.
    void aNewFieldWithoutNameIsDropped()
    {
        const auto editor = loaded();
        editor->NewField();
        QCOMPARE(editor->Tabs()[0].entries.size(), 4);
        editor->MakeCurrent(entryOf(*editor, "Year"));
        QCOMPARE(editor->Tabs()[0].entries.size(), 3);
        QCOMPARE(editor->RowCount(), 5);
        QCOMPARE(editor->Value("s_field").toString(), QString("Year"));
    }

    // NameTyped updates the tab list's caption at once. Undo restores both the caption and the
    // value, and returns the editor to Browse.
    void undoRestoresTheFieldAndItsCaption()
    {
        const auto editor = loaded();
        editor->MakeCurrent(entryOf(*editor, "Year"));
        editor->SetValue("s_field", "Released");
        editor->NameTyped("Released");
        QCOMPARE(editor->Tabs()[0].entries[1].caption, QString("Released"));
        editor->Undo();
        QCOMPARE(editor->Tabs()[0].entries[1].caption, QString("Year"));
        QCOMPARE(editor->Value("s_field").toString(), QString("Year"));
        QCOMPARE(editor->state(), TSchemaEditor::Browse);
    }

    // {1, -1} means the end of tab 1. After the save, positions run by tab order: Extra, now
    // first, gets 0 and 1, and General gets 100 to 102. Reloading gives the same order.
    void movingFieldsBetweenTabs()
    {
        const auto editor = loaded();
        editor->MoveEntry(entryOf(*editor, "Notes"), {0, 0});  // before Title, on General
        editor->MoveEntry(entryOf(*editor, "Title"), {1, -1}); // to the end of Extra
        editor->MoveTab(1, 0);                                 // Extra first
        editor->SaveFields({});
        QCOMPARE(schemaDump(conn()), QStringList({"Notes|LongText|null|null|null|100", "Rating|NumberF|null|Details|null|102",
                                                  "Seen|ShortText|Extra|null|null|0", "Title|ShortText|Extra|null|null|1",
                                                  "Year|ShortText|null|null|null|101"})
                                         .join('\n'));
        const auto reloaded = loaded();
        QCOMPARE(captions(reloaded->Tabs()[0]), QStringList({"Seen", "Title"}));
        QCOMPARE(captions(reloaded->Tabs()[1]), QStringList({"Notes", "Year", "Details: Rating"}));
    }

    // NewTab trims the caption and returns the new tab's index, or -1 for a blank caption. A tab
    // with no fields is not kept after save and reload.
    void anEmptyNewTabIsGoneAfterSave()
    {
        const auto editor = loaded();
        QCOMPARE(editor->NewTab("  Spare  "), 2);
        QCOMPARE(editor->Tabs()[2].caption, QString("Spare"));
        QVERIFY(!editor->Tabs()[2].loaded);
        QCOMPARE(editor->NewTab("   "), -1);
        editor->SaveFields({});
        const auto reloaded = loaded();
        QCOMPARE(reloaded->Tabs().size(), 2);
    }

    // Names that differ only in case count as a Key violation. The editor stays in Insert state
    // with the typed name, and moving away fails too, because moving stores the pending edit
    // first.
    void twoNamesDifferingInCaseAreAKeyViolation()
    {
        const auto editor = loaded();
        editor->NewField();
        editor->SetValue("s_field", "yEAR");
        try {
            editor->StorePending();
            QFAIL("stored");
        } catch (const Exception& e) {
            QCOMPARE(e.message(), QString("Key violation."));
        }
        QCOMPARE(editor->state(), TSchemaEditor::Insert);
        const TEntryPos before = editor->CurrentEntry();
        QVERIFY_THROWS_EXCEPTION(Exception, editor->MakeCurrent(entryOf(*editor, "Title")));
        QCOMPARE(editor->CurrentEntry().entry, before.entry); // the selection does not move
        QCOMPARE(editor->Value("s_field").toString(), QString("yEAR"));
    }

    // The default tab refuses a rename. Renaming Extra to General merges it into the default tab,
    // so all five fields end with a null s_tab.
    void theDefaultTabCannotBeRenamed()
    {
        const auto editor = loaded();
        try {
            editor->TabToRename();
            QFAIL("renamed");
        } catch (const Exception& e) {
            QCOMPARE(e.message(), QString("The default tab cannot be renamed."));
        }
        editor->MakeCurrent(entryOf(*editor, "Seen"));
        QCOMPARE(editor->TabToRename(), QString("Extra"));
        editor->RenameTab("General"); // a second default tab: its fields get a null s_tab
        editor->SaveFields({});
        QCOMPARE(rows(conn(), "SELECT count(*) FROM [schema] WHERE s_module = \"Tst\" AND s_tab IS NULL"), QStringList({"5"}));
    }

    // The rebuild fails at the rename (a table temp is in the way): nothing changes,
    // the working set stays, and the save works once the obstacle is gone.
    void aRefusedSaveChangesNothing()
    {
        // A table named temp, the same name killedDuringASave checks is gone after a commit, makes
        // the rebuild fail. The first SaveFields callback must run even though the save fails, and
        // no transaction may stay open.
        conn().Execute("CREATE TABLE temp (x INTEGER)");
        const QString schemaBefore = schemaDump(conn());
        const QString recordsBefore = recordDump(conn());
        const auto editor = loaded();
        rename(*editor, "Title", "Name");
        bool closed = false;
        QVERIFY_THROWS_EXCEPTION(Exception, editor->SaveFields({[&] { closed = true; }, nullptr}));
        QVERIFY(closed);
        QVERIFY(!conn().InTransaction());
        QCOMPARE(schemaDump(conn()), schemaBefore);
        QCOMPARE(recordDump(conn()), recordsBefore);
        QCOMPARE(captions(editor->Tabs()[0]).first(), QString("Name"));

        conn().Execute("DROP TABLE temp");
        QString shown;
        // After a successful save, the second callback gets the saved type's id.
        editor->SaveFields({nullptr, [&](const QString& id) { shown = id; }});
        QCOMPARE(shown, QString("Tst"));
        QCOMPARE(rows(conn(), "SELECT Name FROM personal_tst ORDER BY rec_id"), QStringList({"Alien", "Brazil", "Casablanca"}));
    }

    // Another program writing to the file: the save waits for the engine's
    // time-out, then fails with its message, and nothing changes.
    void aLockedFileChangesNothing()
    {
        const QString schemaBefore = schemaDump(conn());
        const QString recordsBefore = recordDump(conn());
        const auto editor = loaded();
        rename(*editor, "Title", "Name");
        // A second connection holds an open write transaction on the same file. It is rolled back
        // only after the failed save, so the dumps can be read again.
        TDbConnection other;
        other.SetConnectionString(m_data->ConnectionString());
        other.Open();
        other.BeginTrans();
        other.Execute("UPDATE personal_tst SET Notes = 'busy' WHERE rec_id = 11");
        try {
            editor->SaveFields({});
            QFAIL("saved");
        } catch (const Exception& e) {
            QVERIFY2(e.message().contains("locked"), qPrintable(e.message()));
        }
        other.RollbackTrans();
        QCOMPARE(schemaDump(conn()), schemaBefore);
        QCOMPARE(recordDump(conn()), recordsBefore);
    }

    // The program killed at each step of a save leaves either the old fields
    // or the new ones, and every record.
    void killedDuringASave_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("saved");
        for (const char* step : {"schema-deleted", "schema-written", "renamed", "created", "copied", "dropped"})
            QTest::newRow(step) << step << false;
        QTest::newRow("committed") << "committed" << true;
        QTest::newRow("not killed") << "none" << true;
    }

    // The test's own connection is closed so the child opens the file alone. The child is this
    // same binary, told the folder and the step to stop at through its environment. Afterwards the
    // saved result has no temp table left, Year typed Number with 'nineteen85' emptied, and an
    // empty Rating2.
    void killedDuringASave()
    {
        QFETCH(QString, step);
        QFETCH(bool, saved);
        const QString schemaBefore = schemaDump(conn());
        const QString recordsBefore = recordDump(conn());
        conn().Close();

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(ChildFolderVar, m_dir.path());
        env.insert("TOVRA_TEST_SAVE_STOP", step);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        if (step == "none") {
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
        } else {
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        }

        conn().Open();
        if (!saved) {
            QCOMPARE(schemaDump(conn()), schemaBefore);
            QCOMPARE(recordDump(conn()), recordsBefore);
            return;
        }
        QVERIFY(!conn().TableExists("temp"));
        QCOMPARE(rows(conn(), "SELECT rec_id, Name, Year, Rating2 FROM personal_tst ORDER BY rec_id"),
                 QStringList({"11|Alien|1979|null", "22|Brazil|null|null", "33|Casablanca|1942|null"}));
        QCOMPARE(rows(conn(), "SELECT s_type FROM [schema] WHERE s_module = \"Tst\" AND s_field = \"Year\""), QStringList({"Number"}));
    }
};

// A custom main so the same binary can also run as the save child. The QGuiApplication exists in
// both modes.
int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    // In the child, an exception becomes exit code 1 with its message on stderr. The parent then
    // sees a normal exit with code 1, not a crash.
    if (qEnvironmentVariableIsSet(ChildFolderVar)) {
        QLocale::setDefault(QLocale::c());
        try {
            return runChildSave();
        } catch (const Exception& e) {
            qCritical("%s", qPrintable(e.message()));
            return 1;
        }
    }
    TestSchemaEditor test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_uSchemaEditor.moc"
