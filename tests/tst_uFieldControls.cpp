// The editor controls of the record editor: which control each field type
// gets, how each shows a value, and what it reports when the user changes it.
#include "TestSupport.h"
#include "uError.h"
#include "uFieldControls.h"

#include <QApplication>
#include <QBuffer>
#include <QCalendarWidget>
#include <QClipboard>
#include <QMimeData>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QAction>
#include <QtTest>

#include <memory>

// Lets TEditorKind be used as a column type in data-driven tests.
Q_DECLARE_METATYPE(TEditorKind)

namespace {

// Counts the edits a control reports.
struct EditLog {
    int count = 0;
    void attach(TFieldControl* c)
    {
        // Replaces any earlier OnEdited handler on the control. The lambda captures this, so the
        // log must outlive every edit the control reports.
        c->OnEdited = [this] { ++count; };
    }
};

// A solid (200, 40, 40) red, or fully transparent; the picture tests search for that red in what
// the control draws.
QImage sampleImage(const QSize& size, bool transparent = false)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(transparent ? Qt::transparent : QColor(200, 40, 40));
    return image;
}

// Encodes the image in memory in the given format; the result is empty if saving fails.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

class TestFieldControls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void factory_data();
    void factory();
    void factoryHeights();

    void textShowsAndReports();
    void numberEdits_data();
    void numberEdits();
    void numberKeepsLastValueForUnfinishedText();
    void currencyShowsAmountWithoutFocus();
    void pickList();
    void pickListOfNumbers();
    void memoTabMovesFocus();
    void dateTypingAndClearing();
    void dateRejectsNonDates();
    void datePickedFromCalendar();
    void dateShowsStoredDateTime();
    void checkBox();
    void pictureLoadKeepsJpegBytes();
    void pictureLoadTurnsOtherFormatsIntoJpeg();
    void pictureLoadRefusesNonPictures();
    void pictureClearPasteAndKeys();
    void undoKeyGoesToTheRecord();

private:
    QWidget* m_window = nullptr;
    QTemporaryDir m_dir;
};

void TestFieldControls::initTestCase()
{
    // A fixed English (United States) locale makes the texts compared below predictable, such as
    // the date format M/d/yyyy and $1,234.50.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(m_dir.isValid());
}

// Each row gives a field type, its newline-separated pick values, and the expected widget class
// and editor kind. The rows show that "numberf" matches NumberF regardless of case, that an
// unknown type falls back to a text box, and that any values turn both text and number fields into
// a pick list.
void TestFieldControls::factory_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("values");
    QTest::addColumn<QString>("className");
    QTest::addColumn<TEditorKind>("kind");
    QTest::newRow("ShortText") << "ShortText" << "" << "TTextEdit" << TEditorKind::Text;
    QTest::newRow("unknown type") << "Whatever" << "" << "TTextEdit" << TEditorKind::Text;
    QTest::newRow("Number") << "Number" << "" << "TNumberEdit" << TEditorKind::Text;
    QTest::newRow("NumberF") << "numberf" << "" << "TNumberEdit" << TEditorKind::Text;
    QTest::newRow("Number$") << "Number$" << "" << "TNumberEdit" << TEditorKind::Currency;
    QTest::newRow("ShortText with values") << "ShortText" << "B\nA" << "TPickListEdit" << TEditorKind::PickList;
    QTest::newRow("Number with values") << "Number" << "1\n2" << "TPickListEdit" << TEditorKind::PickList;
    QTest::newRow("LongText") << "LongText" << "" << "TMemoEdit" << TEditorKind::Memo;
    QTest::newRow("DATETIME") << "DATETIME" << "" << "TDateEdit" << TEditorKind::Date;
    QTest::newRow("Bool") << "Bool" << "" << "TCheckEdit" << TEditorKind::Check;
    QTest::newRow("Image") << "Image" << "" << "TPictureEdit" << TEditorKind::Picture;
}

void TestFieldControls::factory()
{
    QFETCH(QString, type);
    QFETCH(QString, values);
    QFETCH(QString, className);
    QFETCH(TEditorKind, kind);
    QWidget parent;
    // The factory parents the widget to the given parent; className checks the concrete widget
    // class rather than only the interface.
    TFieldControl* control = CreateFieldControl(type, values, &parent);
    QVERIFY(control);
    QCOMPARE(control->Widget()->parent(), &parent);
    QCOMPARE(QString::fromLatin1(control->Widget()->metaObject()->className()), className);
    QCOMPARE(control->Kind(), kind);
}

void TestFieldControls::factoryHeights()
{
    QWidget parent;
    // Memo and picture editors are given a fixed height of 150; the single-line editors in the
    // loop keep the height of their size hint, below 60.
    QCOMPARE(CreateFieldControl("LongText", "", &parent)->Widget()->height(), 150);
    QCOMPARE(CreateFieldControl("Image", "", &parent)->Widget()->height(), 150);
    for (const char* type : {"ShortText", "Number$", "DateTime", "Number"}) {
        QWidget* w = CreateFieldControl(type, "", &parent)->Widget();
        QCOMPARE(w->height(), w->sizeHint().height());
        QVERIFY2(w->height() > 0 && w->height() < 60, type);
    }
    // A check box's row is as high as a text box's.
    QCOMPARE(CreateFieldControl("Bool", "", &parent)->Widget()->height(), CreateFieldControl("ShortText", "", &parent)->Widget()->height());
    // Picture editors are passed over by Tab; the others take the focus by Tab.
    QVERIFY(!(CreateFieldControl("Image", "", &parent)->Widget()->focusPolicy() & Qt::TabFocus));
    QVERIFY(CreateFieldControl("DateTime", "", &parent)->Widget()->focusPolicy() & Qt::TabFocus);
    QVERIFY(CreateFieldControl("Bool", "", &parent)->Widget()->focusPolicy() & Qt::TabFocus);
}

void TestFieldControls::textShowsAndReports()
{
    // ShowValue only displays a value: it must report no edit, and it leaves the cursor at 0 so a
    // long text shows its beginning.
    TTextEdit edit;
    EditLog log;
    log.attach(&edit);
    edit.ShowValue("Alien");
    QCOMPARE(edit.text(), QStringLiteral("Alien"));
    QCOMPARE(log.count, 0);
    QCOMPARE(edit.cursorPosition(), 0); // a long text shows its beginning

    // Moves the cursor to the end without selecting, so the typed "s" is appended and gives
    // "Aliens".
    edit.end(false);
    QTest::keyClicks(&edit, "s");
    QCOMPARE(log.count, 1);
    QCOMPARE(edit.Value(), QVariant("Aliens"));

    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(log.count, 2);
    // An emptied box reports a null value, not an empty string.
    QVERIFY(edit.Value().isNull());

    edit.ShowValue(QVariant());
    QCOMPARE(edit.text(), QString());
    // With a maximum length of 5, typing eight characters keeps only "abcde".
    edit.SetMaxLength(5);
    QTest::keyClicks(&edit, "abcdefgh");
    QCOMPARE(edit.text(), QStringLiteral("abcde"));
}

// Keys that cannot extend a valid number are refused one at a time: "1x9" drops the x and gives
// 19, and a whole-number field refuses the dot, so "2.5" gives 25.
void TestFieldControls::numberEdits_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("whole number") << "Number" << "1999" << QVariant(1999);
    QTest::newRow("negative whole number") << "Number" << "-42" << QVariant(-42);
    QTest::newRow("letters are refused") << "Number" << "1x9" << QVariant(19);
    QTest::newRow("no decimals in a whole number") << "Number" << "2.5" << QVariant(25);
    QTest::newRow("decimals") << "NumberF" << "2.75" << QVariant(2.75);
    QTest::newRow("money") << "Number$" << "19.99" << QVariant(19.99);
}

void TestFieldControls::numberEdits()
{
    QFETCH(QString, type);
    QFETCH(QString, typed);
    QFETCH(QVariant, value);
    QWidget parent;
    TFieldControl* control = CreateFieldControl(type, "", &parent);
    auto* edit = qobject_cast<TNumberEdit*>(control->Widget());
    QVERIFY(edit);
    EditLog log;
    log.attach(control);
    QTest::keyClicks(edit, typed);
    QVERIFY(log.count > 0);
    QCOMPARE(control->Value(), value);

    // Clearing all the text gives a null value rather than 0.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QVERIFY(control->Value().isNull());
}

void TestFieldControls::numberKeepsLastValueForUnfinishedText()
{
    QWidget window;
    auto* edit = new TNumberEdit(TNumberMode::Integer, &window);
    auto* other = new QLineEdit(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    EditLog log;
    log.attach(edit);
    // Starts from 12 and replaces it with a lone "-". That text is shown but is no number, so no
    // edit is reported and Value stays 12; when the focus leaves, the text is restored to 12.
    edit->ShowValue(12);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "-");
    QCOMPARE(edit->text(), QStringLiteral("-"));
    QCOMPARE(log.count, 0); // a lone minus sign is no number yet
    QCOMPARE(edit->Value(), QVariant(12));
    other->setFocus();
    // The focus-out is handled through the event loop, so the check retries until the text is
    // restored.
    QTRY_COMPARE(edit->text(), QStringLiteral("12"));
}

void TestFieldControls::currencyShowsAmountWithoutFocus()
{
    QWidget window;
    auto* edit = new TNumberEdit(TNumberMode::Currency, &window);
    auto* other = new QLineEdit(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Focus events reach widgets only in the active window, so the window is activated before the
    // focus is moved between the two boxes.
    QApplication::setActiveWindow(&window);
    other->setFocus();
    edit->ShowValue(1234.5);
    // Without the focus the amount is formatted: 1234.5 shows as $1,234.50. With the focus, the
    // box shows the plain number 1234.5 for editing.
    QCOMPARE(edit->text(), QStringLiteral("$1,234.50"));
    edit->setFocus();
    QTRY_COMPARE(edit->text(), QStringLiteral("1234.5"));
    edit->selectAll();
    QTest::keyClicks(edit, "7.125");
    QCOMPARE(edit->Value(), QVariant(7.125));
    other->setFocus();
    // After 7.125 is typed and the focus leaves, the text is $7.1250, while 0.1 formats as $0.10
    // and a null value as an empty string.
    QTRY_COMPARE(edit->text(), QStringLiteral("$7.1250")); // a currency keeps four decimals
    QCOMPARE(TNumberEdit::DisplayText(0.1, TNumberMode::Currency), QStringLiteral("$0.10"));
    QCOMPARE(TNumberEdit::DisplayText(QVariant(), TNumberMode::Currency), QString());
}

void TestFieldControls::pickList()
{
    QWidget parent;
    // The values are given as Red, Blue, Green; the box lists them sorted, so Green ends up at
    // index 1.
    TFieldControl* control = CreateFieldControl("ShortText", "Red\nBlue\nGreen", &parent);
    auto* box = qobject_cast<TPickListEdit*>(control->Widget());
    QVERIFY(box);
    QVERIFY(box->isEditable());
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    QCOMPARE(items, (QStringList{"Blue", "Green", "Red"}));

    EditLog log;
    log.attach(control);
    control->ShowValue("Green");
    QCOMPARE(box->currentText(), QStringLiteral("Green"));
    QCOMPARE(box->currentIndex(), 1);
    // A value outside the list is shown as typed and is not added to the list; ShowValue reports
    // no edit either way.
    control->ShowValue("Purple"); // a value not in the list shows as it is
    QCOMPARE(box->currentText(), QStringLiteral("Purple"));
    QCOMPARE(log.count, 0);

    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "Mauve");
    QVERIFY(log.count > 0);
    QCOMPARE(control->Value(), QVariant("Mauve"));
    QCOMPARE(box->count(), 3); // typing adds nothing to the list

    // Setting the index stands for the user picking an item; Value then follows the picked text.
    box->setCurrentIndex(2); // as when the user picks from the list
    QCOMPARE(control->Value(), QVariant("Red"));
    control->ShowValue(QVariant());
    QCOMPARE(box->currentText(), QString());
    QVERIFY(control->Value().isNull());
}

// A pick list for a Number field refuses letters as the number box does: typing "4x2" shows 42,
// and Value is the number 42, not text.
void TestFieldControls::pickListOfNumbers()
{
    QWidget parent;
    TFieldControl* control = CreateFieldControl("Number", "10\n9\n100", &parent);
    auto* box = qobject_cast<TPickListEdit*>(control->Widget());
    QVERIFY(box);
    QTest::keyClicks(box->lineEdit(), "4x2");
    QCOMPARE(box->currentText(), QStringLiteral("42"));
    QCOMPARE(control->Value(), QVariant(42));
    control->ShowValue(7);
    QCOMPARE(box->currentText(), QStringLiteral("7"));
}

void TestFieldControls::memoTabMovesFocus()
{
    QWidget window;
    auto* memo = new TMemoEdit(&window);
    auto* next = new QLineEdit(&window);
    // The tab order names the line edit as the memo's successor, so a Tab in the memo must move
    // the focus there instead of inserting a tab character.
    QWidget::setTabOrder(memo, next);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    EditLog log;
    log.attach(memo);
    memo->ShowValue("line one\nline two");
    QCOMPARE(log.count, 0);
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), next);
    QVERIFY(!memo->toPlainText().contains('\t'));

    memo->setFocus();
    // Selecting all and pressing Delete reports an edit and leaves a null value.
    memo->selectAll();
    QTest::keyClick(memo, Qt::Key_Delete);
    QVERIFY(log.count > 0);
    QVERIFY(memo->Value().isNull());
}

void TestFieldControls::dateTypingAndClearing()
{
    // With the US locale set in initTestCase, the display format is month/day/year with a
    // four-digit year.
    QCOMPARE(TDateEdit::DisplayFormat(), QStringLiteral("M/d/yyyy"));
    TDateEdit edit;
    EditLog log;
    log.attach(&edit);
    QVERIFY(edit.Value().isNull());
    QTest::keyClicks(edit.LineEdit(), "3/1/2024");
    QVERIFY(log.count > 0);
    QCOMPARE(edit.Value(), QVariant(QDate(2024, 3, 1)));

    edit.LineEdit()->selectAll();
    QTest::keyClick(edit.LineEdit(), Qt::Key_Backspace);
    QVERIFY(edit.Value().isNull());

    // Besides the display format, ISO dates (year-month-day) are read.
    QTest::keyClicks(edit.LineEdit(), "2023-12-24"); // ISO dates are read too
    QCOMPARE(edit.Value(), QVariant(QDate(2023, 12, 24)));
}

void TestFieldControls::dateRejectsNonDates()
{
    QWidget window;
    auto* edit = new TDateEdit(&window);
    auto* other = new QLineEdit(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    EditLog log;
    log.attach(edit);
    edit->ShowValue(QDate(2020, 5, 17));
    QCOMPARE(edit->LineEdit()->text(), QStringLiteral("5/17/2020"));
    edit->setFocus();
    edit->LineEdit()->selectAll();
    // Text that is not a date reports no edit, Value keeps the last valid date, and the shown text
    // is restored when the focus leaves. ParseDate also refuses two-digit years.
    QTest::keyClicks(edit->LineEdit(), "13/45/20x");
    QCOMPARE(log.count, 0);
    QCOMPARE(edit->Value(), QVariant(QDate(2020, 5, 17)));
    other->setFocus();
    QTRY_COMPARE(edit->LineEdit()->text(), QStringLiteral("5/17/2020"));
    QVERIFY(!TDateEdit::ParseDate("1/1/20").isValid()); // no two-digit years
}

void TestFieldControls::datePickedFromCalendar()
{
    QWidget window;
    auto* edit = new TDateEdit(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    EditLog log;
    log.attach(edit);
    // Clicking the button opens a calendar that is a child of the edit; with no date set, it opens
    // on today.
    QTest::mouseClick(edit->Button(), Qt::LeftButton);
    auto* calendar = edit->findChild<QCalendarWidget*>();
    QVERIFY(calendar);
    QTRY_VERIFY(calendar->isVisible());
    QCOMPARE(calendar->selectedDate(), QDate::currentDate()); // an empty date opens on today
    // PickDate stands for a click in the calendar: it closes the calendar, reports exactly one
    // edit, and updates both the value and the text.
    edit->PickDate(QDate(2001, 9, 11));
    QVERIFY(!calendar->isVisible());
    QCOMPARE(log.count, 1);
    QCOMPARE(edit->Value(), QVariant(QDate(2001, 9, 11)));
    QCOMPARE(edit->LineEdit()->text(), QStringLiteral("9/11/2001"));
}

void TestFieldControls::dateShowsStoredDateTime()
{
    TDateEdit edit;
    // A stored date and time shows only its date; Value gives back a QDate, so 23:59 is dropped.
    edit.ShowValue(QDateTime(QDate(1999, 12, 31), QTime(23, 59)));
    QCOMPARE(edit.LineEdit()->text(), QStringLiteral("12/31/1999"));
    QCOMPARE(edit.Value(), QVariant(QDate(1999, 12, 31)));
    edit.ShowValue(QVariant());
    QCOMPARE(edit.LineEdit()->text(), QString());
}

void TestFieldControls::checkBox()
{
    TCheckEdit box;
    EditLog log;
    log.attach(&box);
    // A null value shows as unchecked. Neither ShowValue reports an edit, but Space toggles the
    // box and reports one.
    box.ShowValue(true);
    QVERIFY(box.isChecked());
    box.ShowValue(QVariant());
    QVERIFY(!box.isChecked());
    QCOMPARE(log.count, 0);
    QTest::keyClick(&box, Qt::Key_Space);
    QCOMPARE(log.count, 1);
    QCOMPARE(box.Value(), QVariant(true));
    QVERIFY(box.text().isEmpty());
}

void TestFieldControls::pictureLoadKeepsJpegBytes()
{
    // A JPEG file is stored byte for byte, not re-encoded.
    const QByteArray jpeg = encoded(sampleImage(QSize(40, 30)), "JPEG");
    const QString path = m_dir.filePath("cover.jpg");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(jpeg);
    f.close();

    TPictureEdit picture;
    EditLog log;
    log.attach(&picture);
    picture.LoadFromFile(path);
    QCOMPARE(log.count, 1);
    QCOMPARE(picture.Value().toByteArray(), jpeg);
    // It paints the picture: its red shows in what the control draws.
    const QImage shown = picture.grab().toImage();
    // Looks for a pixel within 24 of (200, 40, 40) in each channel, a margin that allows for JPEG
    // compression and scaling; the scan stops at the first match.
    bool red = false;
    for (int y = 0; y < shown.height() && !red; ++y)
        for (int x = 0; x < shown.width() && !red; ++x) {
            const QColor c = shown.pixelColor(x, y);
            red = qAbs(c.red() - 200) < 24 && qAbs(c.green() - 40) < 24 && qAbs(c.blue() - 40) < 24;
        }
    QVERIFY(red);
}

void TestFieldControls::pictureLoadTurnsOtherFormatsIntoJpeg()
{
    const QString path = m_dir.filePath("logo.png");
    // A transparent PNG is re-encoded as JPEG with its 32 x 16 size kept; the pixel at (5, 5) must
    // come out nearly white (gray above 240).
    QVERIFY(sampleImage(QSize(32, 16), true).save(path, "PNG"));
    TPictureEdit picture;
    picture.LoadFromFile(path);
    const QByteArray bytes = picture.Value().toByteArray();
    QVERIFY(TPictureEdit::IsJpeg(bytes));
    QImage back;
    QVERIFY(back.loadFromData(bytes, "JPEG"));
    QCOMPARE(back.size(), QSize(32, 16));
    // Transparent parts come out white, not black.
    QVERIFY(qGray(back.pixel(5, 5)) > 240);
}

void TestFieldControls::pictureLoadRefusesNonPictures()
{
    const QString path = m_dir.filePath("notes.txt");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    TPictureEdit picture;
    EditLog log;
    log.attach(&picture);
    // A file that is not a picture and a file that does not exist both throw Exception; neither
    // reports an edit or changes the null value.
    QVERIFY_THROWS_EXCEPTION(Exception, picture.LoadFromFile(path));
    QVERIFY_THROWS_EXCEPTION(Exception, picture.LoadFromFile(m_dir.filePath("missing.jpg")));
    QCOMPARE(log.count, 0);
    QVERIFY(picture.Value().isNull());
}

void TestFieldControls::pictureClearPasteAndKeys()
{
    TPictureEdit picture;
    EditLog log;
    log.attach(&picture);
    const QByteArray jpeg = encoded(sampleImage(QSize(8, 8)), "JPEG");
    // ShowValue reports no edit, and Picture() returns the shown bytes unchanged.
    picture.ShowValue(jpeg);
    QCOMPARE(log.count, 0);
    QCOMPARE(picture.Picture(), jpeg);

    // Delete clears the picture and reports one edit.
    QTest::keyClick(&picture, Qt::Key_Delete);
    QCOMPARE(log.count, 1);
    QVERIFY(picture.Value().isNull());

    // A plain image on the clipboard is pasted through the standard paste shortcut and stored as
    // JPEG.
    QGuiApplication::clipboard()->setImage(sampleImage(QSize(12, 6)));
    QTest::keySequence(&picture, QKeySequence::Paste);
    QCOMPARE(log.count, 2);
    QVERIFY(TPictureEdit::IsJpeg(picture.Picture()));

    // A JPEG on the clipboard goes in byte for byte.
    auto* mime = new QMimeData;
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    mime->setData("image/jpeg", jpeg);
    QGuiApplication::clipboard()->setMimeData(mime);
    picture.Paste();
    QCOMPARE(picture.Picture(), jpeg);

    // A clipboard holding only text leaves the picture as it was.
    QGuiApplication::clipboard()->setText("text only");
    picture.Paste();
    QCOMPARE(picture.Picture(), jpeg); // nothing to paste: unchanged
}

void TestFieldControls::undoKeyGoesToTheRecord()
{
    // With an Undo command in the window, Ctrl+Z in a text box is that command.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QList<QWidget*> boxes;
    // One box of each text-taking editor kind. For the date and pick-list editors the focus may
    // land on an inner line edit, which is why the key goes to the focus widget.
    boxes << new TTextEdit << new TNumberEdit(TNumberMode::Integer) << new TMemoEdit << new TDateEdit
          << new TPickListEdit({"A"}, nullptr);
    for (QWidget* w : boxes)
        layout->addWidget(w);
    auto* undo = new QAction(&window);
    undo->setShortcut(QKeySequence::Undo);
    window.addAction(undo);
    int undone = 0;
    // Counts how often the window's Undo action fires; each Ctrl+Z must fire it exactly once,
    // whichever box has the focus.
    connect(undo, &QAction::triggered, this, [&] { ++undone; });
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    for (QWidget* w : boxes) {
        w->setFocus();
        QTRY_VERIFY(w->hasFocus() || w->isAncestorOf(QApplication::focusWidget()));
        const int before = undone;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY2(undone == before + 1, w->metaObject()->className());
    }

    // Without one, the box undoes its own typing.
    delete undo;
    auto* text = static_cast<TTextEdit*>(boxes.first());
    text->setFocus();
    QTest::keyClicks(text, "abc");
    QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(text->text().size() < 3);
}

// Widgets need a full QApplication, so the GUI test main is used.
QTEST_MAIN(TestFieldControls)
#include "tst_uFieldControls.moc"
