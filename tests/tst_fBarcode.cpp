// The barcode scanner on a real collection view and a local catalogue: add,
// cancel and add again, failures in the status line, blank entries, a code
// nothing was found for, and a type the catalogue does not know.
#include "GuiTestSupport.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"
#include "fBarcode.h"
#include "fData.h"
#include "frModule.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using TestSupport::TestHttpServer;

// Each test gets a fresh data module and view host from init, while the local catalogue server and
// its handler are set up once for the whole class; only its request log is cleared between tests.
class TestBarcodeForm : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TDataMod> m_data;
    std::unique_ptr<QWidget> m_host;
    TestHttpServer m_server;
    // Counts calls of the help callback given to each scanner form; init sets it back to zero, so
    // texts can expect exactly one call after a single click on the help button.
    int m_helpShown = 0;

    TModuleFrame* showView(const QString& id)
    {
        return TestSupport::ShowModuleView(*m_data, *m_host, id);
    }

    std::unique_ptr<TBarcodeForm> scanner(TModuleFrame* view)
    {
        // The help callback only bumps the counter, so the test can see that the help button calls
        // it without any help window opening.
        auto form = std::make_unique<TBarcodeForm>(*view, [this] { ++m_helpShown; }, m_host.get());
        form->show();
        return form;
    }

    static void enter(TBarcodeForm& form, const QString& code)
    {
        // Every entry goes in as typed text followed by Return, and the check after the key press
        // means each call also asserts that the form clears the box, whatever the outcome of the
        // scan.
        form.txtBarcode->setText(code);
        QTest::keyClick(form.txtBarcode, Qt::Key_Return);
        QCOMPARE(form.txtBarcode->text(), QString());
    }

    int storedBooks() const
    {
        TDbReader r(m_data->Conn, "SELECT count(*) FROM personal_book");
        // -1 means the count query gave no row, so it cannot be mistaken for zero stored books.
        return r.Next() ? r.Value(0).toInt() : -1;
    }

private slots:
    void initTestCase()
    {
        // Both variables point the catalogue lookup at the local server; they are set before any
        // form exists, so every lookup in these tests stays in this process.
        qputenv("TOVRA_OPENLIBRARY_URL", m_server.base().toUtf8());
        qputenv("TOVRA_CATALOGUE_HOST", m_server.hostPort().toUtf8());
        // The handler matches on the ISBN in the request target: two codes give a title (only Dune
        // has a publisher), 1111111111 gets a 503 reply, and anything else gets an empty JSON
        // object, which the form reports as no match.
        m_server.handler = [](const QByteArray& target) {
            if (target.contains("ISBN:0306406152"))
                return TestHttpServer::json("{\"ISBN:0306406152\": {\"title\": \"Dune\", \"publishers\": [{\"name\": \"Ace\"}]}}");
            if (target.contains("ISBN:0441013597"))
                return TestHttpServer::json("{\"ISBN:0441013597\": {\"title\": \"Emma\"}}");
            if (target.contains("ISBN:1111111111"))
                return TestHttpServer::Reply{503, "text/plain", "busy", TestHttpServer::Reply::Answer};
            return TestHttpServer::json("{}");
        };
    }

    void init()
    {
        m_data = TestSupport::OpenDataModule(m_dir.path());
        QVERIFY(m_data);
        m_host = TestSupport::ViewHost(QSize(800, 600));
        m_server.requests.clear();
        m_helpShown = 0;
    }

    void cleanup()
    {
        // The host goes first, so the views it holds are gone before the data module they were
        // shown from.
        m_host.reset();
        m_data.reset();
    }

    void texts()
    {
        auto form = scanner(showView("Book"));
        QCOMPARE(form->windowTitle(), QString("TOVRA Collection Manager"));
        QCOMPARE(form->lblTitle->text(), QString("Book Barcode Scanner"));
        QVERIFY(form->lblText->text().startsWith("This tool allows you to quickly add records using a barcode scanner. After you scan"));
        QVERIFY(form->lblText->text().endsWith("you must enter any leading zero digits, however hyphens/dashes can be omitted."));
        QCOMPARE(form->txtBarcode->toolTip(), QString("Type or scan the barcode here"));
        QCOMPARE(form->lblStatus->text(), QString("Ready..."));
        QVERIFY(form->lblStatus->font().bold());
        QTest::mouseClick(form->btnHelp, Qt::LeftButton);
        QCOMPARE(m_helpShown, 1);
        QVERIFY(form->isVisible()); // Enter in the box never reaches a button
        // Escape closes the dialog as rejected, which is the only way out the test uses.
        QTest::keyClick(form.get(), Qt::Key_Escape);
        QCOMPARE(form->result(), int(QDialog::Rejected));
    }

    void addCancelAddAgain()
    {
        TModuleFrame* view = showView("Book");
        QSignalSpy notices(view, &TModuleFrame::noticeRequested);
        auto form = scanner(view);
        // The spaces around the code are trimmed before the lookup, so LastBarcode holds the bare
        // ten digits, and the new record is left in insert state rather than posted.
        enter(*form, " 0306406152 ");
        QCOMPARE(form->lblStatus->text(), QString("Scanned: Dune"));
        QCOMPARE(form->LastBarcode, QString("0306406152"));
        QCOMPARE(view->RecData->RecordCount(), 1);
        QCOMPARE(view->RecData->state(), TDbRecordset::dsInsert);
        QCOMPARE(notices.size(), 1);
        // The notice carries the looked-up extras as Name=Value lines ending in CRLF, here the
        // publisher and the ISBN of the scan.
        QCOMPARE(notices[0][1].toString(), QString("Publisher=Ace\r\nISBN=0306406152\r\n"));

        // The same code again undoes the pending insert instead of adding a second record: the
        // record count goes back to 0, nothing reaches personal_book, and LastBarcode is cleared.
        enter(*form, "0306406152");
        QCOMPARE(form->lblStatus->text(), QString("Canceled: Dune"));
        QCOMPARE(form->LastBarcode, QString());
        QCOMPARE(view->RecData->RecordCount(), 0);
        QCOMPARE(storedBooks(), 0);

        enter(*form, "0306406152");
        QCOMPARE(form->lblStatus->text(), QString("Scanned: Dune"));
        QCOMPARE(view->RecData->RecordCount(), 1);
        // Two requests: the first and the third scan; the cancelling scan in between made none.
        QCOMPARE(m_server.requests.size(), 2); // the cancel looked nothing up

        enter(*form, "0441013597"); // the next code stores the record before
        QCOMPARE(form->lblStatus->text(), QString("Scanned: Emma"));
        QCOMPARE(storedBooks(), 1);
        QCOMPARE(view->RecData->RecordCount(), 2);
    }

    void blanksKeepTheLastCode()
    {
        TModuleFrame* view = showView("Book");
        auto form = scanner(view);
        enter(*form, "0306406152");
        // Only blanks, so nothing is looked up; LastBarcode keeps the earlier code, and that is
        // why the next identical scan still cancels.
        enter(*form, "   ");
        QCOMPARE(form->lblStatus->text(), QString("Please enter a barcode."));
        QCOMPARE(form->LastBarcode, QString("0306406152"));
        enter(*form, "0306406152");
        QCOMPARE(form->lblStatus->text(), QString("Canceled: Dune"));
    }

    void failuresKeepTheDialogReady_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("status");
        // The status is matched with contains, so the catalogue failure row only needs the words
        // of the server's reply to appear somewhere in the message.
        QTest::newRow("nothing found") << "9999999999" << "No match found.";
        QTest::newRow("catalogue fails") << "1111111111" << "server replied";
    }

    void failuresKeepTheDialogReady()
    {
        QFETCH(QString, code);
        QFETCH(QString, status);
        TModuleFrame* view = showView("Book");
        auto form = scanner(view);
        enter(*form, "0306406152");
        // The width is taken after a good scan, so the growth checked below comes from the longer
        // failure messages.
        const int narrow = form->lblStatus->minimumWidth();
        for (int attempt = 0; attempt < 2; ++attempt) { // the same unknown code is looked up each time
            enter(*form, code);
            QVERIFY2(form->lblStatus->text().contains(status), qPrintable(form->lblStatus->text()));
            QCOMPARE(form->LastBarcode, QString("0306406152"));
            QCOMPARE(view->RecData->RecordCount(), 1); // the record of the last scan is still there
        }
        // One request for the first scan plus one for each of the two failed attempts: a failed
        // code is not remembered, so it is looked up again.
        QCOMPARE(m_server.requests.size(), 3);
        QVERIFY(form->lblStatus->minimumWidth() > narrow);
        // The widened label fills the dialog with equal margins: its minimum width is the form
        // width minus twice its left offset.
        QCOMPARE(form->lblStatus->minimumWidth(), form->width() - 2 * form->lblStatus->x());
        QVERIFY(form->isVisible());
        enter(*form, "0306406152"); // still cancels what that code added
        QCOMPARE(view->RecData->RecordCount(), 0);
    }

    void typeTheCatalogueDoesNotKnow()
    {
        // A custom type with Name and UPC text fields; its view enables the barcode action, yet
        // the scan is refused by type before any request goes to the server.
        m_data->Conn.Execute("INSERT INTO [module] (m_id, m_caption, m_count, m_enabled, m_custom, m_name_field, m_image_field, m_ctl_align, m_ctl_size) "
                             "VALUES (\"Vinyl\", \"Records\", 0, Yes, Yes, \"Name\", \"\", \"R\", 0)");
        for (const char* field : {"Name", "UPC"})
            m_data->Conn.Execute(QStringLiteral("INSERT INTO [schema] (s_module, s_field, s_type, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width) "
                                                "VALUES (\"Vinyl\", \"%1\", \"ShortText\", 0, Yes, 0, 80)").arg(field));
        TModuleFrame* view = showView("Vinyl");
        QVERIFY(view->aBarcode->isEnabled());
        auto form = scanner(view);
        enter(*form, "123");
        QCOMPARE(form->lblStatus->text(), QString("Unsupported product type: Vinyl"));
        QVERIFY(m_server.requests.isEmpty());
    }

    void noBarcodeField()
    {
        // Coin's view disables the barcode action, but a form opened on it anyway still answers
        // each entry with a status message.
        TModuleFrame* view = showView("Coin");
        QVERIFY(!view->aBarcode->isEnabled());
        auto form = scanner(view);
        enter(*form, "123");
        QCOMPARE(form->lblStatus->text(), QString("No barcode field available."));
    }
};

QTEST_MAIN(TestBarcodeForm)
#include "tst_fBarcode.moc"
