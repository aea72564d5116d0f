// The record editor: built from the schema rows of a collection type, bound to
// the view's record data set over a real database made from the template.
#include "TestSupport.h"
#include "fData.h"
#include "uDbEngine.h"
#include "uRecordEditor.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

// One schema row of a test type.
struct FieldRow {
    // Each member feeds one column of a [schema] row in addType: field to s_field, type to s_type,
    // tab to s_tab, group to s_group, caption to s_caption, values to s_values, notes to s_notes;
    // ctlPos goes in unquoted as s_ctl_pos.
    const char* field;
    const char* type;
    const char* tab;     // nullptr: NULL
    const char* group;   // nullptr: NULL
    const char* caption; // nullptr: NULL
    const char* values;  // nullptr: NULL
    const char* notes;   // nullptr: NULL
    // Also turned into NULL when nullptr, through sqlText; only the rows that give one show up in
    // the editor's Defaults(), as buildsPagesHeadingsAndCaptions checks for Rating and
    // AudioFormat.
    const char* defaultValue;
    int ctlPos;
};

// Turns a C string into a SQL literal: nullptr becomes the bare word NULL, anything else is read
// as UTF-8, each single quote doubled and the whole wrapped in single quotes, so O'Neil becomes
// 'O''Neil'. An empty string gives the empty literal '', not NULL.
QString sqlText(const char* text)
{
    if (!text)
        return QStringLiteral("NULL");
    return "'" + QString::fromUtf8(text).replace("'", "''") + "'";
}

// The type "Shelf": tabs General (written two ways), Details and Pictures,
// headings, pick lists and every field type.
const FieldRow ShelfFields[] = {
    {"Title", "ShortText", nullptr, nullptr, nullptr, nullptr, "The name on the spine.", nullptr, 0},
    {"Rating", "Number", "", nullptr, nullptr, nullptr, nullptr, "3", 1},
    {"Colour", "ShortText", nullptr, "Looks", nullptr, "Red\nBlue\nGreen", nullptr, nullptr, 2},
    {"Size", "Number", nullptr, "Looks", nullptr, "1\n10\n2", nullptr, nullptr, 3},
    {"AudioFormat", "ShortText", "general", "Audio", nullptr, nullptr, nullptr, "Stereo", 4},
    {"AudioChannels", "NumberF", "General", "Audio", nullptr, nullptr, nullptr, nullptr, 5},
    {"Notes", "LongText", nullptr, nullptr, nullptr, nullptr, "Anything else.", nullptr, 6},
    {"Price", "Number$", "Details", nullptr, nullptr, nullptr, nullptr, nullptr, 100},
    {"Bought", "DATETIME", "Details", nullptr, "Date &Bought", nullptr, nullptr, nullptr, 101},
    {"Seen", "Bool", "Details", nullptr, nullptr, nullptr, nullptr, nullptr, 102},
    {"Cover", "Image", "Details", nullptr, nullptr, nullptr, nullptr, nullptr, 103},
    {"Back_Picture", "image", "Pictures", nullptr, nullptr, nullptr, nullptr, nullptr, 200},
};

// Makes a solid picture of one colour at the given size and encodes it as JPEG in memory; the
// tests compare these exact bytes after they pass through the database, so the bytes written to
// file and the bytes expected come from one call.
QByteArray jpegOf(const QColor& colour, const QSize& size = QSize(60, 40))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

} // namespace

// Qt Test fixture: init gives each test function its own copy of the template database with the
// Shelf type registered and a closed recordset on it, and cleanup destroys that recordset before
// the connection it was made on.
class TestRecordEditor : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void buildsPagesHeadingsAndCaptions();
    void buildsTheRightControls();
    void tabOrderFollowsTheBuild();
    void typeWithPicturesOnlyHasNoFirstEditor();
    void typeWithoutFieldsHasNoPage();
    void failingSchemaQueryRaises();
    void arrangesAtTheRight();
    void arrangesAtTheBottomInColumns();
    void captionColumnFitsTheCaptions();

    void showsTheCurrentRecord();
    void typingWritesAndEmptiedFieldBecomesNull();
    void valuesRoundTripThroughTheDatabase();
    void refusedValueIsReportedAndUndone();
    void disabledWithoutRecords();
    void focusWaitsForTheNewRecord();
    void followsCancelAndRequery();

    void dockPlacesAndSizesThePanel();
    void buildsEveryTypeOfTheTemplate();
    void screenshot();

private:
    void addType(const QString& id, const QVector<FieldRow>& rows);
    std::unique_ptr<TRecordEditor> shelfEditor();

    // One temporary folder for the whole run; each test's database file, the picture file and the
    // program folder for TDataMod live inside it and go when the fixture is destroyed.
    QTemporaryDir m_dir;
    std::unique_ptr<TDbConnection> m_conn;
    // Reset early by disabledWithoutRecords to check that the editor lets go of a recordset
    // destroyed before it.
    std::unique_ptr<TDbRecordset> m_data;
};

void TestRecordEditor::initTestCase()
{
    // The en-US default fixes how numbers, currency and dates are formatted and read, so texts
    // compared later, such as $12.50 and $19.99, come out the same on any machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(m_dir.isValid());
    // The failure message carries the path that was looked for, so a missing template shows where
    // it was expected.
    QVERIFY2(QFile::exists(TestSupport::templatePath()), qPrintable(TestSupport::templatePath()));
}

void TestRecordEditor::init()
{
    // The copy is named after the running test function, so each test starts from an untouched
    // template and never sees rows written by another test.
    const QString path = TestSupport::copyTemplate(m_dir.path(), QString("%1.mdb").arg(QTest::currentTestFunction()));
    m_conn = std::make_unique<TDbConnection>();
    m_conn->SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path);
    m_conn->Open();
    // Every test gets the Shelf type; addType ends with EnsureRecordTable, and the tests then
    // select from personal_Shelf, so they depend on that call having made the table.
    addType("Shelf", QVector<FieldRow>(std::begin(ShelfFields), std::end(ShelfFields)));
    // The recordset is made on the fresh connection but left closed; each test opens its own
    // query, or none, as disabledWithoutRecords needs.
    m_data = std::make_unique<TDbRecordset>(*m_conn);
}

void TestRecordEditor::cleanup()
{
    // The recordset is built on *m_conn, so it is destroyed before the connection it uses.
    m_data.reset();
    m_conn.reset();
}

// Registers a collection type as rows in the database: one [module] row whose caption equals its
// id, then one [schema] row per FieldRow, all visible in the grid at position 999.
void TestRecordEditor::addType(const QString& id, const QVector<FieldRow>& rows)
{
    // m_ctl_align "R" with m_ctl_size 0 is the pair that TEditorPlacement::FromModule turns into
    // Right with the editor's preferred size, as dockPlacesAndSizesThePanel shows.
    m_conn->Execute(QString("INSERT INTO [module] (m_id, m_caption, m_count, m_enabled, m_custom, m_name_field, m_image_field, m_ctl_align, m_ctl_size) "
                            "VALUES (\"%1\", \"%1\", 0, Yes, Yes, NULL, NULL, \"R\", 0)").arg(id));
    for (const FieldRow& r : rows) {
        // The nine-string arg fills %1 to %9 in one pass; %10 is then the only marker left, and
        // the separate arg(r.ctlPos) fills it.
        m_conn->Execute(QString("INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos) "
                                "VALUES (\"%1\", %2, %3, %4, %5, %6, %7, %8, %9, %10, Yes, 999)")
                            .arg(id, sqlText(r.field), sqlText(r.type), sqlText(r.tab), sqlText(r.group), sqlText(r.caption),
                                 sqlText(r.defaultValue), sqlText(r.values), sqlText(r.notes))
                            .arg(r.ctlPos));
    }
    // What the main window does before it shows a type.
    TDataMod dataMod(TestSupport::dataModOptions(m_dir.filePath("program"), m_dir.path()));
    // The data module is pointed at the same file as m_conn, so the table it makes is the one the
    // tests read.
    dataMod.Conn.SetConnectionString(m_conn->ConnectionString());
    dataMod.OpenDatabase();
    // Without this the tests' SELECT FROM personal_<id> would have no table to read.
    dataMod.EnsureRecordTable(id);
}

// Builds a Shelf editor with no data set, sized to its own preferred width and a fixed 500 pixels
// high, so layout checks start from a known size.
std::unique_ptr<TRecordEditor> TestRecordEditor::shelfEditor()
{
    auto editor = std::make_unique<TRecordEditor>();
    editor->BuildEditor(*m_conn, "Shelf");
    editor->resize(editor->sizeHint().width(), 500);
    return editor;
}

// --- building --------------------------------------------------------------------

void TestRecordEditor::buildsPagesHeadingsAndCaptions()
{
    // Collects field names in the order BuildEditor calls back, one call per schema row.
    QStringList built;
    TRecordEditor editor;
    editor.BuildEditor(*m_conn, "Shelf", [&](const TEditorField& f) { built << f.field; });

    // Pages in the order their names first occur; general and General share a page.
    QTabWidget* pager = editor.FieldPager();
    // Three pages from four ways of writing the tab: Title's NULL and Rating's empty text land on
    // General, and the audio fields' general and General join it, ahead of Details and Pictures.
    QCOMPARE(pager->count(), 3);
    QCOMPARE(pager->tabText(0), QStringLiteral("General"));
    QCOMPARE(pager->tabText(1), QStringLiteral("Details"));
    QCOMPARE(pager->tabText(2), QStringLiteral("Pictures"));
    QCOMPARE(pager->tabPosition(), QTabWidget::South);
    for (int i = 0; i < 3; ++i) {
        // Every page is a frameless scroll area, so a long page can scroll inside the pager.
        auto* scroll = qobject_cast<QScrollArea*>(pager->widget(i));
        QVERIFY(scroll);
        QCOMPARE(scroll->frameShape(), QFrame::NoFrame);
    }
    // The build order follows the schema rows, which here are listed in s_ctl_pos order.
    QCOMPARE(built, (QStringList{"Title", "Rating", "Colour", "Size", "AudioFormat", "AudioChannels", "Notes", "Price", "Bought", "Seen", "Cover", "Back_Picture"}));
    QCOMPARE(editor.Fields().size(), 12);
    // Fields keep the tab as written in the schema, lower case here, even though the page it went
    // to is labelled General.
    QCOMPARE(editor.Fields()[4].tab, QStringLiteral("general"));
    // Each field carries its whole schema row, so columns such as s_ctl_pos stay readable after
    // the build.
    QCOMPARE(editor.Fields()[4].row.value("s_ctl_pos").toInt(), 4);

    // Headings: Looks, Audio, then an empty one where the heading ends (before Notes).
    QWidget* general = qobject_cast<QScrollArea*>(pager->widget(0))->widget();
    QStringList headings;
    // Headings are told apart as the direct child labels with no buddy; every caption has one, as
    // the loop further down checks.
    for (QLabel* label : general->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (!label->buddy()) {
            headings << label->text();
            QVERIFY(label->font().bold());
        }
    // Looks heads Colour and Size, Audio heads the two audio fields, and Notes, which has no
    // group, gets an empty heading that ends the Audio one.
    QCOMPARE(headings, (QStringList{"Looks", "Audio", ""}));

    // Captions: s_caption, or the name without its heading.
    const QStringList fields = {"Title", "Rating", "Colour", "Size", "AudioFormat", "AudioChannels", "Notes", "Price", "Bought", "Seen", "Cover", "Back_Picture"};
    // AudioFormat under heading Audio shows as Format, Back_Picture shows its underscore as a
    // space, and Bought takes its s_caption with the & kept in the text as the accelerator marker.
    const QStringList captions = {"Title", "Rating", "Colour", "Size", "Format", "Channels", "Notes", "Price", "Date &Bought", "Seen", "Cover", "Back Picture"};
    for (int i = 0; i < fields.size(); ++i) {
        QLabel* label = editor.CaptionFor(fields[i]);
        QVERIFY2(label, qPrintable(fields[i]));
        QCOMPARE(label->text(), captions[i]);
        // Each caption is the buddy label of its own control and sits on the same page widget.
        QCOMPARE(label->buddy(), editor.EditorFor(fields[i]));
        QCOMPARE(label->parentWidget(), editor.EditorFor(fields[i])->parentWidget());
    }
    // Looking up a field ignores case; an unknown name gives null, not a throw.
    QCOMPARE(editor.EditorFor("title"), editor.EditorFor("Title"));
    QVERIFY(!editor.EditorFor("Missing"));

    // Hints and defaults.
    QCOMPARE(editor.EditorFor("Title")->toolTip(), QStringLiteral("The name on the spine."));
    QCOMPARE(editor.EditorFor("Notes")->toolTip(), QStringLiteral("Anything else."));
    QVERIFY(editor.EditorFor("Rating")->toolTip().isEmpty());
    using Pair = QPair<QString, QString>;
    // Only rows with s_default appear, in build order, as field and text pairs: Rating with 3 and
    // AudioFormat with Stereo.
    QCOMPARE(editor.Defaults(), (QList<Pair>{Pair("Rating", "3"), Pair("AudioFormat", "Stereo")}));
    QCOMPARE(editor.FirstEditor(), editor.EditorFor("Title"));

    // Building again starts afresh.
    editor.BuildEditor(*m_conn, "Shelf");
    // The pager pointer taken before the rebuild still answers, now with 3 pages rather than 6.
    QCOMPARE(pager->count(), 3);
    QCOMPARE(editor.Fields().size(), 12);
    QCOMPARE(editor.Defaults().size(), 2);
}

void TestRecordEditor::buildsTheRightControls()
{
    auto editor = shelfEditor();
    QVERIFY(qobject_cast<TTextEdit*>(editor->EditorFor("Title")));
    // Number gives Integer, NumberF gives Float and Number$ gives Currency.
    QCOMPARE(qobject_cast<TNumberEdit*>(editor->EditorFor("Rating"))->Mode(), TNumberMode::Integer);
    QCOMPARE(qobject_cast<TNumberEdit*>(editor->EditorFor("AudioChannels"))->Mode(), TNumberMode::Float);
    QCOMPARE(qobject_cast<TNumberEdit*>(editor->EditorFor("Price"))->Mode(), TNumberMode::Currency);
    QVERIFY(qobject_cast<TMemoEdit*>(editor->EditorFor("Notes")));
    QVERIFY(qobject_cast<TDateEdit*>(editor->EditorFor("Bought")));
    QVERIFY(qobject_cast<TCheckEdit*>(editor->EditorFor("Seen")));
    QVERIFY(qobject_cast<TPictureEdit*>(editor->EditorFor("Cover")));
    // Back_Picture's type is written image in lower case and still gets a picture editor.
    QVERIFY(qobject_cast<TPictureEdit*>(editor->EditorFor("Back_Picture")));

    auto* colour = qobject_cast<TPickListEdit*>(editor->EditorFor("Colour"));
    QVERIFY(colour);
    QStringList items;
    for (int i = 0; i < colour->count(); ++i)
        items << colour->itemText(i);
    // Colour's values were stored as Red, Blue, Green one per line; the list comes out in
    // alphabetical order.
    QCOMPARE(items, (QStringList{"Blue", "Green", "Red"}));
    auto* size = qobject_cast<TPickListEdit*>(editor->EditorFor("Size"));
    QVERIFY(size); // a Number field with values gets the drop-down too
    QCOMPARE(size->count(), 3);

    // Memo and picture editors are both built 150 pixels high, unlike one-line controls.
    QCOMPARE(editor->EditorFor("Notes")->height(), 150);
    QCOMPARE(editor->EditorFor("Cover")->height(), 150);
}

void TestRecordEditor::tabOrderFollowsTheBuild()
{
    // With a record appended, the controls are enabled and can take focus; disabledWithoutRecords
    // shows them disabled without one.
    m_data->Open("SELECT * FROM [personal_Shelf]");
    m_data->Append();
    auto editor = shelfEditor();
    editor->SetDataSet(m_data.get());
    editor->show();
    // Key clicks and focus checks need the editor to be the active window.
    QApplication::setActiveWindow(editor.get());
    QVERIFY(QTest::qWaitForWindowActive(editor.get()));

    // Puts focus on one control, then records the focused field and presses Tab, steps times; each
    // name is taken from the nearest widget, upward from the focused one, that has an object name.
    auto walk = [&](const QString& from, int steps) {
        editor->EditorFor(from)->setFocus();
        QStringList seen;
        for (int i = 0; i < steps; ++i) {
            QWidget* w = QApplication::focusWidget();
            while (w && w->objectName().isEmpty())
                w = w->parentWidget(); // the date editor's text box, the drop-down's line
            seen << (w ? w->objectName() : QString());
            // Tab goes to the widget actually holding focus, which may be an inner line of a
            // compound control.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return seen;
    };
    QCOMPARE(walk("Title", 7), (QStringList{"Title", "Rating", "Colour", "Size", "AudioFormat", "AudioChannels", "Notes"}));
    // Details must be the current page, since hidden controls cannot take focus.
    editor->FieldPager()->setCurrentIndex(1);
    // The picture editor is passed over.
    QCOMPARE(walk("Price", 3), (QStringList{"Price", "Bought", "Seen"}));
    QVERIFY(!(editor->EditorFor("Cover")->focusPolicy() & Qt::TabFocus));

    // The caption's accelerator (Date &Bought) focuses its control.
    editor->EditorFor("Price")->setFocus();
    // Alt+B matches the &B in Bought's caption, and the label passes focus to its buddy.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::AltModifier);
    // The focus ends in the date editor's inner line edit, not the date editor itself; QTRY waits
    // while the shortcut is handled.
    QTRY_COMPARE(QApplication::focusWidget(), qobject_cast<TDateEdit*>(editor->EditorFor("Bought"))->LineEdit());
}

void TestRecordEditor::typeWithPicturesOnlyHasNoFirstEditor()
{
    // A type whose only field is a picture.
    addType("Album", {{"Photo", "Image", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0}});
    TRecordEditor editor;
    editor.BuildEditor(*m_conn, "Album");
    QCOMPARE(editor.PageCount(), 1);
    QVERIFY(editor.EditorFor("Photo"));
    // FirstEditor passes over picture editors, so with only a picture it is null even though Photo
    // has a control.
    QVERIFY(!editor.FirstEditor());
    editor.FocusFirstEditor(); // nothing to focus, nothing happens
    // Showing the first page works with one page and no text control.
    editor.ShowFirstPage();
}

void TestRecordEditor::typeWithoutFieldsHasNoPage()
{
    addType("Nothing", {});
    TRecordEditor editor;
    editor.BuildEditor(*m_conn, "Nothing");
    // With no schema rows, no page is made at all.
    QCOMPARE(editor.PageCount(), 0);
    QVERIFY(!editor.FirstEditor());
    editor.SetEditorAlign(TEditorAlign::Bottom); // nothing to arrange
    editor.ShowFirstPage();
    m_data->Open("SELECT * FROM [personal_Nothing]");
    // Binding an open, empty data set to an editor with no fields must not fail.
    editor.SetDataSet(m_data.get());
}

void TestRecordEditor::failingSchemaQueryRaises()
{
    TRecordEditor editor;
    editor.BuildEditor(*m_conn, "Shelf");
    // The first build succeeded; dropping the table makes the second build's schema query fail.
    m_conn->Execute("DROP TABLE [schema]");
    QVERIFY_THROWS_EXCEPTION(Exception, editor.BuildEditor(*m_conn, "Shelf"));
    // The failed rebuild leaves the editor empty rather than keeping the three pages of the first
    // build.
    QCOMPARE(editor.PageCount(), 0);
    QVERIFY(editor.Fields().isEmpty());
    QVERIFY(!editor.FirstEditor());
}

void TestRecordEditor::arrangesAtTheRight()
{
    auto editor = shelfEditor();
    editor->show();
    // Geometry is checked only once the window is exposed, when the layout has run.
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    // Captions 10 from the left, controls beside them, 160 wide; the caption
    // column is 60 wide unless a caption needs more in the font in use.
    const int labelWidth = editor->Layout().LabelWidth;
    QVERIFY(labelWidth >= 60);
    for (const TEditorField& f : editor->Fields()) {
        QWidget* control = editor->EditorFor(f.field);
        QLabel* caption = editor->CaptionFor(f.field);
        // A control stands 5 pixels right of its caption column, which starts at 10, so with the
        // 60-pixel minimum the control is at 75.
        QCOMPARE(control->x(), 15 + labelWidth);
        QCOMPARE(control->width(), 160);
        QCOMPARE(caption->x(), 10);
        QCOMPARE(caption->width(), labelWidth);
        // Each caption sits 3 pixels lower than the top of its control.
        QCOMPARE(caption->y(), control->y() + 3);
        // The & is removed before measuring because the accelerator marker is not drawn; every
        // caption must fit the column.
        QVERIFY2(caption->fontMetrics().horizontalAdvance(QString(caption->text()).remove('&')) <= labelWidth, qPrintable(caption->text()));
    }
    // One column from Top 5: each control 6 below the one before.
    QCOMPARE(editor->EditorFor("Title")->y(), 5);
    // QRect::bottom() is y + height - 1, so +1 gives the control's lower edge and +6 the gap: a
    // 20-high Title at 5 puts Rating at 31.
    QCOMPARE(editor->EditorFor("Rating")->y(), editor->EditorFor("Title")->geometry().bottom() + 1 + 6);
    // Each page starts again from 5.
    QCOMPARE(editor->EditorFor("Price")->y(), 5);
    QWidget* general = editor->EditorFor("Title")->parentWidget();
    for (QLabel* label : general->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (!label->buddy()) {
            // Headings stand 5 from the left, left of the captions, and span the caption column
            // plus the control, 60 + 160 = 220 at the minimum.
            QCOMPARE(label->x(), 5);
            QCOMPARE(label->width(), labelWidth + 160);
        }
    // The page's content is as large as what it holds, so it scrolls.
    QVERIFY(general->height() > editor->EditorFor("Notes")->geometry().bottom());
    QVERIFY(general->width() >= 15 + labelWidth + 160);
}

void TestRecordEditor::arrangesAtTheBottomInColumns()
{
    auto editor = shelfEditor();
    // A wide, short window, so the General page must flow into columns.
    editor->resize(900, 260);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    // The layout is redone at once on the call; the checks that follow do not wait.
    editor->SetEditorAlign(TEditorAlign::Bottom);
    QCOMPARE(editor->EditorAlign(), TEditorAlign::Bottom);

    const int pageHeight = editor->FieldPager()->currentWidget()->height();
    // Columns end 10 pixels above the page's lower edge.
    const int bottom = pageHeight - 10;
    QSet<int> columns;
    for (const TEditorField& f : editor->Fields()) {
        // Only General's fields are checked, whichever way its tab was written.
        if (f.tab.compare("General", Qt::CaseInsensitive) != 0)
            continue;
        QWidget* control = editor->EditorFor(f.field);
        const int labelWidth = editor->Layout().LabelWidth;
        const int firstColumn = 15 + labelWidth;
        // Columns step by control 160 plus caption column plus 30: with a 60 column, controls
        // stand at 75, 325, 575.
        QCOMPARE((control->x() - firstColumn) % (160 + labelWidth + 30), 0);
        columns << control->x();
        // Either the first of its column, or it ends (with its gap) above Bottom.
        QVERIFY2(control->y() == 10 || control->y() + control->height() + 6 <= bottom, qPrintable(f.field));
        // The caption stands its column width plus 5 left of its control, as at the right.
        QCOMPARE(editor->CaptionFor(f.field)->x(), control->x() - labelWidth - 5);
    }
    QVERIFY2(columns.size() >= 2, "the General page flows into several columns");

    // A taller page takes more per column: the layout follows the pager's size.
    editor->resize(900, 700);
    // QTRY waits because the layout follows the pager's resize events, which come after the resize
    // call.
    QTRY_VERIFY(editor->FieldPager()->currentWidget()->height() > pageHeight);
    QSet<int> fewer;
    for (const TEditorField& f : editor->Fields())
        if (f.tab.compare("General", Qt::CaseInsensitive) == 0)
            fewer << editor->EditorFor(f.field)->x();
    // At 700 pixels the whole General page fits in one column.
    QCOMPARE(fewer.size(), 1);

    editor->SetEditorAlign(TEditorAlign::Right);
    // Going back to Right puts the controls in one column from 5 again.
    QCOMPARE(editor->EditorFor("Title")->y(), 5);
}

void TestRecordEditor::captionColumnFitsTheCaptions()
{
    // Short captions: the caption column keeps its 60 pixels, controls stand at 75.
    addType("Short", {{"Year", "Number", nullptr, "Dates", nullptr, nullptr, nullptr, nullptr, 0},
                      {"Kind", "ShortText", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1}});
    TRecordEditor editor;
    editor.BuildEditor(*m_conn, "Short");
    editor.resize(300, 400);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QCOMPARE(editor.Layout().LabelWidth, 60);
    // Year sits below the heading: 5, plus the height of the first label found, taken here as the
    // heading, plus the 6 gap; x is 10 + 60 + 5 = 75.
    QCOMPARE(editor.EditorFor("Year")->geometry(), QRect(75, 5 + editor.findChild<QLabel*>()->height() + 6, 160, editor.EditorFor("Year")->height()));
    // -65 is the 60 column plus the 5 gap; +3 is the caption's usual drop.
    QCOMPARE(editor.CaptionFor("Kind")->geometry().topLeft(), editor.EditorFor("Kind")->geometry().topLeft() + QPoint(-65, 3));

    // A caption far too long for any column is cut short and shows whole as a hint.
    const QString longCaption = "The Date This Item Was First Catalogued By Its Owner";
    // qPrintable's pointer lives only until the end of this statement, which is enough because
    // addType turns it into SQL inside the same call.
    addType("Long", {{"Year", "Number", nullptr, nullptr, qPrintable(longCaption), nullptr, nullptr, nullptr, 0},
                     {"Kind", "ShortText", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1}});
    TRecordEditor wide;
    wide.BuildEditor(*m_conn, "Long");
    // The column widens to 150 and no further, so the long caption is cut; this holds right after
    // BuildEditor, without the editor being shown.
    QCOMPARE(wide.Layout().LabelWidth, 150);
    QCOMPARE(wide.CaptionFor("Year")->toolTip(), longCaption);
    QVERIFY(wide.CaptionFor("Kind")->toolTip().isEmpty());
    // The wider caption column widens the editor's preferred width too.
    QVERIFY(wide.sizeHint().width() > editor.sizeHint().width());
}

// --- binding -------------------------------------------------------------------------

void TestRecordEditor::showsTheCurrentRecord()
{
    m_conn->Execute("INSERT INTO [personal_Shelf] (rec_id, Title, Rating, Colour, Notes, Seen, Price) VALUES (1, \"Alien\", 5, \"Green\", \"Dark\", Yes, 12.5)");
    // Purple is not among Colour's pick-list values.
    m_conn->Execute("INSERT INTO [personal_Shelf] (rec_id, Title, Colour, Seen) VALUES (2, \"Brazil\", \"Purple\", No)");
    m_data->Open("SELECT * FROM [personal_Shelf]");
    auto editor = shelfEditor();
    editor->SetDataSet(m_data.get());
    QCOMPARE(editor->DataSet(), m_data.get());

    auto* title = qobject_cast<TTextEdit*>(editor->EditorFor("Title"));
    auto* colour = qobject_cast<TPickListEdit*>(editor->EditorFor("Colour"));
    QWidget* const rating = editor->EditorFor("Rating");
    QCOMPARE(title->text(), QStringLiteral("Alien"));
    QCOMPARE(qobject_cast<QLineEdit*>(rating)->text(), QStringLiteral("5"));
    QCOMPARE(colour->currentText(), QStringLiteral("Green"));
    QCOMPARE(qobject_cast<TMemoEdit*>(editor->EditorFor("Notes"))->toPlainText(), QStringLiteral("Dark"));
    QVERIFY(qobject_cast<TCheckEdit*>(editor->EditorFor("Seen"))->isChecked());
    // Currency shows with the dollar sign and two decimals under the en-US default set in
    // initTestCase.
    QCOMPARE(qobject_cast<TNumberEdit*>(editor->EditorFor("Price"))->text(), QStringLiteral("$12.50"));
    QVERIFY(title->isEnabled());

    // The first record showed on binding, so SetRecNo counts from 0 and 1 is Brazil.
    m_data->SetRecNo(1);
    QCOMPARE(title->text(), QStringLiteral("Brazil"));
    // A null number shows as an empty text, not 0.
    QCOMPARE(qobject_cast<QLineEdit*>(rating)->text(), QString());
    // A stored value missing from the pick list still shows as the drop-down's text.
    QCOMPARE(colour->currentText(), QStringLiteral("Purple"));
    QCOMPARE(qobject_cast<TMemoEdit*>(editor->EditorFor("Notes"))->toPlainText(), QString());
    QVERIFY(!qobject_cast<TCheckEdit*>(editor->EditorFor("Seen"))->isChecked());
    QVERIFY(qobject_cast<TNumberEdit*>(editor->EditorFor("Price"))->text().isEmpty());
    QCOMPARE(m_data->state(), TDbRecordset::dsBrowse); // showing is not editing

    // Moving never rebuilds: the same controls show the other record.
    QCOMPARE(editor->EditorFor("Rating"), rating);
}

void TestRecordEditor::typingWritesAndEmptiedFieldBecomesNull()
{
    m_conn->Execute("INSERT INTO [personal_Shelf] (rec_id, Title, AudioFormat) VALUES (1, \"Alien\", \"Mono\")");
    m_data->Open("SELECT * FROM [personal_Shelf]");
    auto editor = shelfEditor();
    editor->SetDataSet(m_data.get());
    auto* title = qobject_cast<QLineEdit*>(editor->EditorFor("Title"));

    // Puts the cursor after Alien, so the typed s lands at the end.
    title->setCursorPosition(5);
    QTest::keyClicks(title, "s");
    // One keystroke puts the record into edit and writes the whole text; FieldValue sees it before
    // any Post.
    QCOMPARE(m_data->state(), TDbRecordset::dsEdit);
    QCOMPARE(m_data->FieldValue("Title").toString(), QStringLiteral("Aliens"));
    QCOMPARE(title->cursorPosition(), 6); // the control is not reset while typing

    title->selectAll();
    // Emptying the text stores null, not an empty string.
    QTest::keyClick(title, Qt::Key_Backspace);
    QVERIFY(m_data->FieldIsNull("Title"));

    auto* format = qobject_cast<QLineEdit*>(editor->EditorFor("AudioFormat"));
    format->selectAll();
    // AudioFormat has the default Stereo, yet emptying it stores null; the default is not put
    // back.
    QTest::keyClick(format, Qt::Key_Delete);
    QVERIFY(m_data->FieldIsNull("AudioFormat"));
    m_data->Post();

    // A separate reader on the same connection checks what Post really stored, apart from the
    // recordset.
    TDbReader stored(*m_conn, "SELECT Title, AudioFormat FROM [personal_Shelf] WHERE rec_id = 1");
    QVERIFY(stored.Next());
    QVERIFY(stored.Value("Title").isNull());
    QVERIFY(stored.Value("AudioFormat").isNull());
}

void TestRecordEditor::valuesRoundTripThroughTheDatabase()
{
    m_conn->Execute("INSERT INTO [personal_Shelf] (rec_id, Title) VALUES (1, \"Alien\")");
    m_conn->Execute("INSERT INTO [personal_Shelf] (rec_id, Title) VALUES (2, \"Brazil\")");
    const QByteArray cover = jpegOf(Qt::darkGreen);
    const QString coverPath = m_dir.filePath("cover.jpg");
    {
        QFile f(coverPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(cover);
    }
    {
        m_data->Open("SELECT * FROM [personal_Shelf]");
        auto editor = shelfEditor();
        editor->SetDataSet(m_data.get());
        // No Append: typing into the first record puts it into edit, as in
        // typingWritesAndEmptiedFieldBecomesNull.
        QTest::keyClicks(editor->EditorFor("Rating"), "4");
        // Size is an editable drop-down, so its value is typed into the drop-down's line.
        QTest::keyClicks(qobject_cast<QComboBox*>(editor->EditorFor("Size"))->lineEdit(), "10");
        QTest::keyClicks(editor->EditorFor("AudioChannels"), "5.1");
        QTest::keyClicks(editor->EditorFor("Price"), "19.99");
        QTest::keyClicks(qobject_cast<TDateEdit*>(editor->EditorFor("Bought"))->LineEdit(), "2/29/2024");
        auto* seen = qobject_cast<QCheckBox*>(editor->EditorFor("Seen"));
        // Space toggles the focused check box.
        QTest::keyClick(seen, Qt::Key_Space);
        QTest::keyClicks(editor->EditorFor("Notes"), "Line one");
        // The picture is loaded from the file, so the file route is what fills the Cover column.
        qobject_cast<TPictureEdit*>(editor->EditorFor("Cover"))->LoadFromFile(coverPath);
        m_data->Post();
        m_data->SetRecNo(1);
        // After Post, moving to Brazil shows no picture and an empty box: the controls do not keep
        // the last record's values.
        QVERIFY(!qobject_cast<TPictureEdit*>(editor->EditorFor("Cover"))->HasPicture());
        QVERIFY(!seen->isChecked());
        // Closed while the editor still exists; the editor then goes to its empty state before it
        // is destroyed at the end of the block.
        m_data->Close();
    }

    // What went into the file, read back plainly.
    TDbReader stored(*m_conn, "SELECT * FROM [personal_Shelf] WHERE rec_id = 1");
    QVERIFY(stored.Next());
    // Compared as a QVariant, so both the whole-number type and the value must match.
    QCOMPARE(stored.Value("Rating"), QVariant(4));
    QCOMPARE(stored.Value("Size").toInt(), 10);
    // QCOMPARE on doubles allows for tiny rounding, so 5.1 read back from the column still
    // matches.
    QCOMPARE(stored.Value("AudioChannels").toDouble(), 5.1);
    QCOMPARE(stored.Value("Price").toDouble(), 19.99);
    QCOMPARE(stored.Value("Bought").toDateTime().date(), QDate(2024, 2, 29));
    QCOMPARE(stored.Value("Seen").toBool(), true);
    QCOMPARE(stored.Value("Notes").toString(), QStringLiteral("Line one"));
    // The stored picture must be the very bytes of the file, not a re-encoded copy.
    QCOMPARE(stored.Value("Cover").toByteArray(), cover);

    // A fresh recordset and editor show the same values.
    m_data->Open("SELECT * FROM [personal_Shelf]");
    TRecordEditor editor;
    editor.BuildEditor(*m_conn, "Shelf");
    editor.SetDataSet(m_data.get());
    QCOMPARE(qobject_cast<QLineEdit*>(editor.EditorFor("Rating"))->text(), QStringLiteral("4"));
    QCOMPARE(qobject_cast<QComboBox*>(editor.EditorFor("Size"))->currentText(), QStringLiteral("10"));
    QCOMPARE(qobject_cast<QLineEdit*>(editor.EditorFor("AudioChannels"))->text(), QStringLiteral("5.1"));
    QCOMPARE(qobject_cast<QLineEdit*>(editor.EditorFor("Price"))->text(), QStringLiteral("$19.99"));
    QCOMPARE(qobject_cast<TDateEdit*>(editor.EditorFor("Bought"))->LineEdit()->text(), QStringLiteral("2/29/2024"));
    QVERIFY(qobject_cast<QCheckBox*>(editor.EditorFor("Seen"))->isChecked());
    QCOMPARE(qobject_cast<TPictureEdit*>(editor.EditorFor("Cover"))->Picture(), cover);

    // Clearing the date, the number and the picture stores nulls.
    auto* bought = qobject_cast<TDateEdit*>(editor.EditorFor("Bought"));
    bought->LineEdit()->selectAll();
    QTest::keyClick(bought->LineEdit(), Qt::Key_Delete);
    auto* rating = qobject_cast<QLineEdit*>(editor.EditorFor("Rating"));
    rating->selectAll();
    QTest::keyClick(rating, Qt::Key_Delete);
    // Clearing the picture control writes null to Cover, as the reader below checks.
    qobject_cast<TPictureEdit*>(editor.EditorFor("Cover"))->Clear();
    m_data->Post();
    TDbReader cleared(*m_conn, "SELECT Bought, Rating, Cover FROM [personal_Shelf] WHERE rec_id = 1");
    QVERIFY(cleared.Next());
    QVERIFY(cleared.Value("Bought").isNull());
    QVERIFY(cleared.Value("Rating").isNull());
    QVERIFY(cleared.Value("Cover").isNull());
}

void TestRecordEditor::refusedValueIsReportedAndUndone()
{
    // A field described as text whose column holds whole numbers (a table
    // changed behind the program's back): the typed text cannot go in.
    addType("Odd", {{"Code", "ShortText", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0}});
    // The table is remade by hand, while the schema still calls Code ShortText, so Code becomes a
    // whole-number column.
    m_conn->Execute("DROP TABLE [personal_Odd]");
    m_conn->Execute("CREATE TABLE [personal_Odd] (rec_id INTEGER, rec_dirty YESNO, rec_private YESNO, rec_master INTEGER, rec_asin TEXT(30), Code INTEGER)");
    m_conn->Execute("INSERT INTO [personal_Odd] (rec_id, Code) VALUES (1, 7)");
    m_data->Open("SELECT * FROM [personal_Odd]");
    TRecordEditor editor;
    editor.BuildEditor(*m_conn, "Odd");
    editor.SetDataSet(m_data.get());
    QStringList messages;
    // editFailed carries the message of a value the data set refused.
    connect(&editor, &TRecordEditor::editFailed, this, [&](const QString& m) { messages << m; });
    auto* code = qobject_cast<QLineEdit*>(editor.EditorFor("Code"));
    QCOMPARE(code->text(), QStringLiteral("7"));
    // Typing x makes the text 7x, which the integer column refuses.
    QTest::keyClicks(code, "x");
    // One refused key gives exactly one message.
    QCOMPARE(messages.size(), 1);
    QVERIFY(!messages.first().isEmpty());
    // The control shows the stored value again instead of the refused text.
    QCOMPARE(code->text(), QStringLiteral("7")); // the stored value again
    QCOMPARE(m_data->FieldValue("Code").toInt(), 7);
}

void TestRecordEditor::disabledWithoutRecords()
{
    auto editor = shelfEditor();
    // Without a data set every control stays disabled.
    QVERIFY(!editor->EditorFor("Title")->isEnabled()); // no data set

    m_data->Open("SELECT * FROM [personal_Shelf]");
    editor->SetDataSet(m_data.get());
    // Open but empty: with no current record no control is enabled, the picture editor included.
    for (const TEditorField& f : editor->Fields())
        QVERIFY2(!editor->EditorFor(f.field)->isEnabled(), qPrintable(f.field)); // no record

    // Append gives a current record, and every control is enabled.
    m_data->Append();
    for (const TEditorField& f : editor->Fields())
        QVERIFY2(editor->EditorFor(f.field)->isEnabled(), qPrintable(f.field));
    QTest::keyClicks(editor->EditorFor("Title"), "New");
    m_data->Post();

    m_data->Close();
    // Closing disables the controls and clears what they show.
    QVERIFY(!editor->EditorFor("Title")->isEnabled());
    QVERIFY(qobject_cast<QLineEdit*>(editor->EditorFor("Title"))->text().isEmpty());

    m_data->Open("SELECT * FROM [personal_Shelf]");
    // Reopening the same recordset is noticed without a new SetDataSet, and the posted record
    // shows.
    QVERIFY(editor->EditorFor("Title")->isEnabled());
    QCOMPARE(qobject_cast<QLineEdit*>(editor->EditorFor("Title"))->text(), QStringLiteral("New"));

    editor->SetDataSet(nullptr);
    QVERIFY(!editor->EditorFor("Title")->isEnabled());
    QVERIFY(!editor->DataSet());

    // A data set that goes before the editor is let go.
    editor->SetDataSet(m_data.get());
    QVERIFY(editor->EditorFor("Title")->isEnabled());
    // Destroying the recordset before the editor makes DataSet() null on its own and leaves the
    // controls disabled and empty.
    m_data.reset();
    QVERIFY(!editor->DataSet());
    QVERIFY(!editor->EditorFor("Title")->isEnabled());
    QVERIFY(qobject_cast<QLineEdit*>(editor->EditorFor("Title"))->text().isEmpty());
}

void TestRecordEditor::focusWaitsForTheNewRecord()
{
    // Command New on an empty collection: first page, focus, then the append.
    m_data->Open("SELECT * FROM [personal_Shelf]");
    auto editor = shelfEditor();
    editor->SetDataSet(m_data.get());
    editor->show();
    QApplication::setActiveWindow(editor.get());
    QVERIFY(QTest::qWaitForWindowActive(editor.get()));
    // Start on the Pictures page, to see ShowFirstPage move back.
    editor->FieldPager()->setCurrentIndex(2);

    editor->ShowFirstPage();
    QCOMPARE(editor->FieldPager()->currentIndex(), 0);
    // With no record yet the first editor is disabled; the focus request waits and is carried out
    // once Append enables it, hence QTRY.
    editor->FocusFirstEditor();
    m_data->Append();
    QTRY_COMPARE(QApplication::focusWidget(), editor->FirstEditor());

    // With the record there, the focus goes at once.
    editor->EditorFor("Notes")->setFocus();
    editor->FocusFirstEditor();
    QTRY_COMPARE(QApplication::focusWidget(), editor->FirstEditor());
}

void TestRecordEditor::followsCancelAndRequery()
{
    m_conn->Execute("INSERT INTO [personal_Shelf] (rec_id, Title) VALUES (1, \"Alien\")");
    m_data->Open("SELECT * FROM [personal_Shelf]");
    auto editor = shelfEditor();
    editor->SetDataSet(m_data.get());
    auto* title = qobject_cast<QLineEdit*>(editor->EditorFor("Title"));
    // end(false) moves the cursor to the end without selecting, so the typed ! is added, not
    // replacing.
    title->end(false);
    QTest::keyClicks(title, "!");
    QCOMPARE(m_data->FieldValue("Title").toString(), QStringLiteral("Alien!"));
    // Cancelling the edit puts the stored Alien back in the control.
    m_data->Cancel(); // Undo
    QCOMPARE(title->text(), QStringLiteral("Alien"));

    // New record values set by the view show at once.
    m_data->OnNewRecord = [](TDbRecordset& d) { d.SetFieldValue("Rating", 3); };
    m_data->Append();
    QCOMPARE(qobject_cast<QLineEdit*>(editor->EditorFor("Rating"))->text(), QStringLiteral("3"));
    QVERIFY(title->text().isEmpty());
    // Cancelling the append returns to the first record and its title.
    m_data->Cancel();
    QCOMPARE(title->text(), QStringLiteral("Alien"));

    // The row is changed behind the recordset; Requery alone must bring the new title into the
    // control.
    m_conn->Execute("UPDATE [personal_Shelf] SET Title = \"Aliens\" WHERE rec_id = 1");
    m_data->Requery();
    QCOMPARE(title->text(), QStringLiteral("Aliens"));
}

// --- placement -----------------------------------------------------------------------

void TestRecordEditor::dockPlacesAndSizesThePanel()
{
    // Only an exact B gives Bottom; lower-case b, an empty text or any other text gives Right, and
    // AlignText gives B or R back.
    QCOMPARE(TEditorPlacement::FromModule("B", 180).align, TEditorAlign::Bottom);
    QCOMPARE(TEditorPlacement::FromModule("R", 300).align, TEditorAlign::Right);
    QCOMPARE(TEditorPlacement::FromModule("b", 300).align, TEditorAlign::Right); // "B" exactly
    QCOMPARE(TEditorPlacement::FromModule("", 0).align, TEditorAlign::Right);
    QCOMPARE(TEditorPlacement::FromModule("B", 0).AlignText(), QStringLiteral("B"));
    QCOMPARE(TEditorPlacement::FromModule("X", 0).AlignText(), QStringLiteral("R"));

    struct Case {
        QString align;
        int size;
        Qt::Orientation orientation;
        // -1 marks cases where the size asked is 0 or less.
        int expected; // -1: the default
    };
    const Case cases[] = {
        {"B", 180, Qt::Vertical, 180},
        {"R", 300, Qt::Horizontal, 300},
        {"R", 0, Qt::Horizontal, -1},
        {"B", -5, Qt::Vertical, -1},
    };
    for (const Case& c : cases) {
        QWidget window;
        // The splitter belongs to the window, which goes at the end of each pass.
        auto* splitter = new QSplitter(&window);
        auto* grid = new QTextEdit;
        auto* editor = new TRecordEditor;
        editor->BuildEditor(*m_conn, "Shelf");
        TEditorDock dock(splitter, grid, editor);
        // As the view loads: placed before it is shown and sized.
        dock.ApplyPlacement(TEditorPlacement::FromModule(c.align, c.size));
        window.resize(1000, 700);
        splitter->resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(splitter->orientation(), c.orientation);
        QCOMPARE(splitter->indexOf(grid), 0);
        QCOMPARE(splitter->indexOf(editor), 1);
        QVERIFY(!splitter->childrenCollapsible());
        // A size above 0 is taken as given; otherwise the expected size is the editor's preferred
        // width at the right or height at the bottom.
        const int expected = c.expected > 0 ? c.expected : (c.orientation == Qt::Horizontal ? editor->sizeHint().width() : editor->sizeHint().height());
        const int actual = c.orientation == Qt::Horizontal ? editor->width() : editor->height();
        QCOMPARE(actual, expected);
        // The placement reports the size in use, not the 0 or -5 asked for.
        QCOMPARE(dock.Placement().size, expected);
        QCOMPARE(dock.Placement().AlignText(), c.align == "B" ? QStringLiteral("B") : QStringLiteral("R"));
        // The editor's own arrangement follows the dock's side.
        QCOMPARE(editor->EditorAlign(), c.align == "B" ? TEditorAlign::Bottom : TEditorAlign::Right);

        // The window grows: the grid takes it, the editor keeps its size.
        splitter->resize(1200, 800);
        QTRY_COMPARE(c.orientation == Qt::Horizontal ? editor->width() : editor->height(), expected);
    }

    // Align Bottom and back: each side keeps the size it had.
    QWidget window;
    auto* splitter = new QSplitter(&window);
    auto* editor = new TRecordEditor;
    editor->BuildEditor(*m_conn, "Shelf");
    TEditorDock dock(splitter, new QTextEdit, editor);
    // Right at 280, the width the switch back must restore.
    dock.ApplyPlacement(TEditorPlacement::FromModule("R", 280));
    splitter->resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    dock.SetAlign(TEditorAlign::Bottom);
    // The size given after switching applies to the bottom side only.
    dock.SetPanelSize(220);
    QTRY_COMPARE(editor->height(), 220);
    // 10 from the top means the editor was arranged for the bottom.
    QCOMPARE(editor->EditorFor("Title")->y(), 10); // arranged for the bottom
    dock.SetAlign(TEditorAlign::Right);
    // Back at the right, the 280 width comes back, apart from the 220 height set for the bottom.
    QTRY_COMPARE(editor->width(), 280);
    QCOMPARE(editor->EditorFor("Title")->y(), 5);
    dock.SetAlign(TEditorAlign::Bottom);
    QTRY_COMPARE(editor->height(), 220);
    // The placement reports the bottom's own size again.
    QCOMPARE(dock.Placement().size, 220);
}

// --- the template's types and the look -------------------------------------------

void TestRecordEditor::buildsEveryTypeOfTheTemplate()
{
    QStringList types;
    {
        // Every enabled type, the Shelf added by init included.
        TDbReader modules(*m_conn, "SELECT m_id FROM [module] WHERE m_enabled = Yes ORDER BY m_id ");
        while (modules.Next())
            types << modules.Text("m_id");
    }
    // Shelf being found shows the query works and the list is not empty.
    QVERIFY(types.contains("Shelf"));
    for (const QString& type : types) {
        // Each type's record table is made first, as the main window does before it shows a type.
        TDataMod dataMod(TestSupport::dataModOptions(m_dir.filePath("program"), m_dir.path()));
        dataMod.Conn.SetConnectionString(m_conn->ConnectionString());
        dataMod.OpenDatabase();
        dataMod.EnsureRecordTable(type);

        TDbRecordset data(*m_conn);
        data.Open(QString("SELECT * FROM [personal_%1]").arg(type));
        // Appending a record enables the controls, so an enabled control shows its field could be
        // bound.
        data.Append();
        TRecordEditor editor;
        int rows = 0;
        editor.BuildEditor(*m_conn, type, [&](const TEditorField&) { ++rows; });
        editor.SetDataSet(&data);
        // One field per schema row, counted by the build's callback.
        QCOMPARE(editor.Fields().size(), rows);
        for (const TEditorField& f : editor.Fields()) {
            QVERIFY2(editor.EditorFor(f.field), qPrintable(type + "." + f.field));
            QVERIFY2(editor.EditorFor(f.field)->isEnabled(), qPrintable(type + "." + f.field + " has a column"));
            QVERIFY2(!editor.CaptionFor(f.field)->text().isEmpty(), qPrintable(type + "." + f.field));
        }
        // Cancelling leaves the copied database without the appended records.
        data.Cancel();
    }
}

void TestRecordEditor::screenshot()
{
    // Pictures of built editors for a look by eye, into TOVRA_SCREENSHOT_DIR;
    // they check nothing, so the case runs only when that folder is asked for.
    const QString folder = TestSupport::envPath("TOVRA_SCREENSHOT_DIR");
    // Without the folder the test is skipped, not failed.
    if (folder.isEmpty())
        QSKIP("pictures are taken only into TOVRA_SCREENSHOT_DIR");
    // One filled Shelf record, so the pictures show real values.
    m_conn->Execute("INSERT INTO [personal_Shelf] (rec_id, Title, Rating, Colour, Size, AudioFormat, AudioChannels, Notes, Price, Seen) "
                    "VALUES (1, \"The Grand Budapest Hotel\", 5, \"Blue\", 10, \"Stereo\", 5.1, \"Signed by the author.\", 24.99, Yes)");
    m_data->Open("SELECT * FROM [personal_Shelf]");

    QWidget window;
    window.resize(1000, 560);
    auto* splitter = new QSplitter(&window);
    // The window has no layout, so the splitter is sized to it by hand.
    splitter->resize(window.size());
    auto* editor = new TRecordEditor;
    editor->BuildEditor(*m_conn, "Shelf");
    editor->SetDataSet(m_data.get());
    TEditorDock dock(splitter, new QTextEdit("grid"), editor);
    // Size 0 gives the editor its preferred width at the right.
    dock.ApplyPlacement(TEditorPlacement::FromModule("R", 0));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // save returns false on failure, so a folder that cannot be written fails the test.
    QVERIFY(editor->grab().save(folder + "/tovra-editor-right.png"));
    editor->FieldPager()->setCurrentIndex(1);
    // A tall 300 by 420 picture is shown in the Cover control for the Details picture.
    qobject_cast<TPictureEdit*>(editor->EditorFor("Cover"))->ShowValue(jpegOf(QColor(30, 90, 160), QSize(300, 420)));
    QVERIFY(editor->grab().save(folder + "/tovra-editor-right-details.png"));

    editor->FieldPager()->setCurrentIndex(0);
    dock.SetAlign(TEditorAlign::Bottom);
    // Bottom with 200 pixels; QTRY below waits until the splitter has applied it.
    dock.SetPanelSize(200);
    QTRY_COMPARE(editor->height(), 200);
    QVERIFY(window.grab().save(folder + "/tovra-editor-bottom.png"));

    // The template's Movie type, as the program first shows it.
    TDataMod dataMod(TestSupport::dataModOptions(m_dir.filePath("program"), m_dir.path()));
    dataMod.Conn.SetConnectionString(m_conn->ConnectionString());
    dataMod.OpenDatabase();
    // Movie's record table is made before it is read, as for every type above.
    dataMod.EnsureRecordTable("Movie");
    TDbRecordset movies(*m_conn);
    movies.Open("SELECT * FROM [personal_Movie]");
    // An appended, empty record keeps the controls enabled for the pictures.
    movies.Append();
    QWidget movieWindow;
    movieWindow.resize(1000, 640);
    auto* movieSplitter = new QSplitter(&movieWindow);
    movieSplitter->resize(movieWindow.size());
    auto* movieEditor = new TRecordEditor;
    movieEditor->BuildEditor(*m_conn, "Movie");
    movieEditor->SetDataSet(&movies);
    // Every short-text field gets Some followed by its caption in lower case, set on the recordset
    // and shown by the bound controls.
    for (const TEditorField& f : movieEditor->Fields())
        if (f.kind == TEditorKind::Text && f.type == "ShortText")
            movies.SetFieldValue(f.field, "Some " + f.caption.toLower());
    TEditorDock movieDock(movieSplitter, new QTextEdit("grid"), movieEditor);
    movieDock.ApplyPlacement(TEditorPlacement::FromModule("R", 0));
    movieWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&movieWindow));
    // One picture per page, numbered from 0.
    for (int page = 0; page < movieEditor->PageCount(); ++page) {
        movieEditor->FieldPager()->setCurrentIndex(page);
        QVERIFY(movieEditor->grab().save(QString("%1/tovra-editor-movie-%2.png").arg(folder).arg(page)));
    }
    movieEditor->FieldPager()->setCurrentIndex(0);
    movieDock.SetAlign(TEditorAlign::Bottom);
    movieDock.SetPanelSize(260);
    QTRY_COMPARE(movieEditor->height(), 260);
    QVERIFY(movieWindow.grab().save(folder + "/tovra-editor-movie-bottom.png"));
    // Cancelling leaves the test database without the appended Movie record.
    movies.Cancel();
}

// QTEST_MAIN makes the QApplication the widgets need and runs every private slot of the fixture.
QTEST_MAIN(TestRecordEditor)
#include "tst_uRecordEditor.moc"
