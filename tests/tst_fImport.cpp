// The import dialog over a real collection: what the mapping grid shows,
// First Row Has Field Names, the Delete key, Continue with its question, the
// skipped rows' messages and the summary, and what reached the record table.
#include "GuiTestSupport.h"
#include "ImportTestSupport.h"
#include "fImport.h"
#include "uImportSource.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace TestSupport;

// The tests share one collection built and opened once in initTestCase. init empties the Thing
// record table before each test, so storedThings counts only that test's rows. m_nextId is never
// reset, so the ids handed to forms keep rising across tests and never repeat.
class TestImportForm : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_db;
    std::unique_ptr<TDataMod> m_data;
    // Id source passed to every form; the pre-increment in form() makes the first id 1.
    int m_nextId = 0;

    // Each dialog is built on the shared connection with the id callback, and its destinations are
    // loaded for Thing before a source is loaded.
    std::unique_ptr<TImportForm> form()
    {
        auto f = std::make_unique<TImportForm>(m_data->Conn, [this] { return ++m_nextId; });
        f->LoadTargets("Thing");
        return f;
    }
    // Every call passes the same path, things.csv, so each test loads the file before calling csv
    // again.
    QString csv(const QByteArray& text) { return writeFile(m_dir.filePath("things.csv"), text); }
    static QString cell(const TImportForm& f, int row, int column)
    {
        const QTableWidgetItem* item = f.Map->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
    // One entry per grid row, which is one per source column, read from the Source column.
    static QStringList sourceCells(const TImportForm& f)
    {
        QStringList cells;
        for (int r = 0; r < f.Map->rowCount(); ++r)
            cells << cell(f, r, TImportForm::colFieldID);
        return cells;
    }

private slots:
    void initTestCase()
    {
        // A fixed English locale keeps parsed values and message texts matching the expected
        // strings on any machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString dataDir = m_dir.filePath("data");
        // The folder must be empty before thingCollection builds the collection in it.
        QVERIFY(emptyFolder(dataDir));
        m_db = thingCollection(dataDir);
        m_data = std::make_unique<TDataMod>(dataModOptions(dataDir));
        m_data->OpenDatabase();
    }

    // Runs before every test, so each test starts with no stored records.
    void init() { m_data->Conn.Execute("DELETE * FROM [personal_Thing]"); }

    void showsColumnsAndSamples()
    {
        const QString path = csv("Alien,1979,great\nBrazil,1985\n\nCube,1997,cold\n");
        auto f = form();
        f->LoadFromFile(path);
        // Rows = 3 counts Alien, Brazil and Cube; the blank line is not a row. Fields = 3 comes
        // from the widest rows.
        QCOMPARE(f->LblInfo->text(), path + "\nRows = 3, Fields = 3");
        QCOMPARE(sourceCells(*f), (QStringList{"1: Field1", "2: Field2", "3: Field3"}));
        QCOMPARE(f->Map->horizontalHeaderItem(TImportForm::colFieldID)->text(), QStringLiteral("Source"));
        QCOMPARE(f->Map->horizontalHeaderItem(TImportForm::colFieldDest)->text(), QStringLiteral("Destination"));
        // There are always four sample columns, Row 1 to Row 4, although only three rows are
        // staged here.
        for (int j = 0; j < 4; ++j)
            QCOMPARE(f->Map->horizontalHeaderItem(TImportForm::colData1 + j)->text(), QStringLiteral("Row %1").arg(j + 1));
        // Grid row k shows column k; sample column j shows staged row j.
        QCOMPARE(cell(*f, 0, TImportForm::colData1 + 2), QStringLiteral("Cube"));
        // Grid row 2 is the third column and sample 1 is the Brazil row, which has only two
        // values. The item exists but has empty text.
        QCOMPARE(cell(*f, 2, TImportForm::colData1 + 1), QString()); // missing
        // The fourth sample column still holds items, with empty text, since there is no fourth
        // row.
        QCOMPARE(cell(*f, 0, TImportForm::colData1 + 3), QString());  // no fourth row
        QCOMPARE(f->Destinations(), (QStringList{"", "", ""}));
        QComboBox* box = f->DestinationBox(0);
        // Nine entries: an empty choice first, then eight fields, with Title at index 1 and Cover
        // at 8.
        QCOMPARE(box->count(), 9); // empty, then the fields in control order
        QCOMPARE(box->itemText(1), QStringLiteral("Title"));
        QCOMPARE(box->itemText(8), QStringLiteral("Cover"));
        QVERIFY(!(f->Map->item(0, TImportForm::colFieldID)->flags() & Qt::ItemIsEditable));
        // The dialog is never shown, so isVisible alone would be false; the check passes as long
        // as the button was not explicitly hidden.
        QVERIFY(f->btnFirstRow->isVisible() || !f->btnFirstRow->isHidden());
    }

    void firstRowNamesPreselectDestinations()
    {
        auto f = form();
        f->LoadFromFile(csv("title,Year,Where\nAlien,1979,Nostromo\n"));
        // First Row turns the header line into source names. Rows drops from 2 to 1 and the button
        // is disabled, so a second row cannot be consumed.
        QTest::mouseClick(f->btnFirstRow, Qt::LeftButton);
        QCOMPARE(sourceCells(*f), (QStringList{"1: title", "2: Year", "3: Where"}));
        // "title" matches Title regardless of case and "Year" matches Year; "Where" matches no
        // field and stays empty.
        QCOMPARE(f->Destinations(), (QStringList{"Title", "Year", ""}));
        QVERIFY(f->LblInfo->text().endsWith("\nRows = 1, Fields = 3"));
        QCOMPARE(cell(*f, 2, TImportForm::colData1), QStringLiteral("Nostromo"));
        QVERIFY(!f->btnFirstRow->isEnabled());
    }

    void badHeaderRowsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty name") << QByteArray("Title,,Year\na,b,c\n") << "The first row is missing names for some fields.";
        // The duplicate check ignores case: TITLE clashes with Title.
        QTest::newRow("duplicate name") << QByteArray("Title,TITLE\na,b\n") << "A component named TITLE already exists";
    }

    void badHeaderRowsAreRefused()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        auto f = form();
        f->LoadFromFile(csv(text));
        // The grid is captured first to prove that a refused header row leaves it unchanged.
        const QStringList before = sourceCells(*f);
        MessageRecorder recorder;
        QTest::mouseClick(f->btnFirstRow, Qt::LeftButton);
        QCOMPARE(recorder.texts, QStringList{message});
        QCOMPARE(sourceCells(*f), before);
        // Rows = 2 shows that the refused header line is still counted as data.
        QVERIFY(f->LblInfo->text().endsWith("\nRows = 2, Fields = " + QString::number(before.size())));
    }

    void deleteKeyEmptiesADestination()
    {
        auto f = form();
        f->LoadFromFile(csv("Title,Year\nAlien,1979\n"));
        QTest::mouseClick(f->btnFirstRow, Qt::LeftButton);
        // Delete on the second box clears only Year; the first box keeps Title.
        QTest::keyClick(f->DestinationBox(1), Qt::Key_Delete);
        QCOMPARE(f->Destinations(), (QStringList{"Title", ""}));
    }

    void continueImportsAndReports()
    {
        // Ten rows. Row 3 has the year "1979x" and row 7 has Seen "yes"; every other row is valid,
        // with prices like "$1.50".
        QByteArray text("Title,Year,Price,Seen\n");
        for (int i = 1; i <= 10; ++i)
            text += QStringLiteral("Film %1,%2,$%3.50,%4\n").arg(i).arg(i == 3 ? "1979x" : "1980").arg(i).arg(i == 7 ? "yes" : "t").toUtf8();
        auto f = form();
        f->LoadFromFile(csv(text));
        QTest::mouseClick(f->btnFirstRow, Qt::LeftButton);
        MessageRecorder recorder;
        recorder.answer = QMessageBox::Ok;
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
        // Order: the question, then one message per skipped row in row order, then the summary. 8
        // imported is 10 minus the 2 bad rows.
        QCOMPARE(recorder.texts, (QStringList{"You have selected 4 fields to import.",
                                              "'1979x' is not a valid integer value for field 'Year'",
                                              "'yes' is not a valid boolean value for field 'Seen'",
                                              "8 records imported, 2 records skipped"}));
        QCOMPARE(f->result(), int(QDialog::Accepted));
        const QVector<QVariantMap> rows = storedThings(m_db);
        QCOMPARE(rows.size(), 8);
        QCOMPARE(rows[0]["Title"], QVariant("Film 1"));
        // "$1.50" is stored as 1.5 and "t" as true.
        QCOMPARE(rows[0]["Price"].toDouble(), 1.5);
        QCOMPARE(rows[0]["Seen"], QVariant(true));
        // The third stored row is Film 4 because Film 3 was skipped.
        QCOMPARE(rows[2]["Title"], QVariant("Film 4"));
        QCOMPARE(f->Result().imported, 8);
    }

    void cancelledQuestionWritesNothing()
    {
        auto f = form();
        f->LoadFromFile(csv("Title,Year\nAlien,1979\n"));
        QTest::mouseClick(f->btnFirstRow, Qt::LeftButton);
        MessageRecorder recorder;
        // Answering Cancel to the question writes nothing and leaves result() at 0.
        recorder.answer = QMessageBox::Cancel;
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
        QCOMPARE(recorder.texts, QStringList{"You have selected 2 fields to import."});
        QCOMPARE(storedThings(m_db).size(), 0);
        QCOMPARE(f->result(), 0);
    }

    void continueWithoutDestinationKeepsTheDialog()
    {
        auto f = form();
        // First Row is not pressed, so no destination is chosen. The question reports 0 fields,
        // and after Ok the dialog refuses and stays open.
        f->LoadFromFile(csv("a,b\nc,d\n"));
        MessageRecorder recorder;
        recorder.answer = QMessageBox::Ok;
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
        QCOMPARE(recorder.texts, (QStringList{"You have selected 0 fields to import.", "Please select at least on field to import."}));
        QCOMPARE(f->result(), 0);
        QCOMPARE(storedThings(m_db).size(), 0);
    }

    // Cancel in the progress window stops the import; the rows stored stay
    // stored and the summary says so. Cancel is pressed when the third row's
    // message shows, so that the point of stopping does not depend on time.
    void cancelInProgressKeepsStoredRows()
    {
        // 1000 rows; only the third has a non-integer year.
        QByteArray text;
        for (int i = 0; i < 1000; ++i)
            text += i == 2 ? "x,bad\n" : "T,1\n";
        auto f = form();
        f->LoadFromFile(csv(text));
        // Without First Row every line is data, so destinations are chosen by hand.
        f->DestinationBox(0)->setCurrentText("Title");
        f->DestinationBox(1)->setCurrentText("Year");
        QStringList texts;
        // The previous handler is kept and restored after the click. This handler cancels the
        // progress window found by its object name only on the invalid-integer message, and
        // answers Ok to everything else.
        const TMessageHandler previous = SetMessageHandler([&](QWidget*, const TMessage& m) {
            texts << m.text;
            if (auto* progress = f->findChild<QProgressDialog*>("ImportProgress"); progress && m.text.contains("not a valid integer"))
                progress->cancel();
            return QMessageBox::Ok;
        });
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
        SetMessageHandler(previous);
        // 199 stored plus 1 skipped means 200 rows were read before the cancel took effect,
        // leaving 800 unread.
        QCOMPARE(texts.last(), QStringLiteral("199 records imported, 1 records skipped\nThe import was cancelled; 800 rows were not read."));
        QCOMPARE(storedThings(m_db).size(), 199);
        // A cancelled import still accepts the dialog, and the rows already stored stay.
        QCOMPARE(f->result(), int(QDialog::Accepted));
    }

    void loadsTheRowsOfAnotherDatabase()
    {
        TImportDatabase db;
        const QString mdb = fixturePath("access/jet4-types.mdb");
        db.Connect(JetConnectionText(mdb));
        std::unique_ptr<TImportQuery> query = db.OpenQuery("Table1");
        auto f = form();
        f->LoadFromDataSet(*query);
        // A database source hides First Row, since its columns already have names.
        QVERIFY(f->btnFirstRow->isHidden());
        // The label starts with the connection text instead of a file path; Table1 has 2 rows and
        // 9 columns.
        QCOMPARE(f->LblInfo->text(), JetConnectionText(mdb) + "\nRows = 2, Fields = 9");
        QCOMPARE(sourceCells(*f).first(), QStringLiteral("1: A"));
        f->DestinationBox(0)->setCurrentText("Title");
        // Box 7 maps the eighth source column to Price; the two rows' prices sum to 3.5.
        f->DestinationBox(7)->setCurrentText("Price");
        MessageRecorder recorder;
        recorder.answer = QMessageBox::Ok;
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
        QCOMPARE(recorder.texts.last(), QStringLiteral("2 records imported, 0 records skipped"));
        QVector<QVariantMap> rows = storedThings(m_db);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0]["Price"].toDouble() + rows[1]["Price"].toDouble(), 3.5);
    }

    void loadFailureRaises()
    {
        auto f = form();
        // A one-column file makes loading throw, and the grid stays empty.
        QVERIFY_THROWS_EXCEPTION(Exception, f->LoadFromFile(csv("just one column\n")));
        QCOMPARE(f->Map->rowCount(), 0);
    }
};

QTEST_MAIN(TestImportForm)
#include "tst_fImport.moc"
