// The "Open Database" dialog on real Access and SQLite files: the remembered
// connection text, the Object list, typed statements, the failures shown and
// the connection text builder.
#include "GuiTestSupport.h"
#include "ImportTestSupport.h"
#include "fImportOleDb.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

using namespace TestSupport;

// Each test builds its own dialog on the shared TDataMod. The ImportDataSource setting persists
// between tests, so each test sets txtConn before it compares that setting.
class TestImportOleDbForm : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TDataMod> m_data;

    QString accessFile() const { return fixturePath("access/jet4-types.mdb"); }
    QString setting() { return m_data->Config().ReadString("ImportDataSource", "<none>"); }

private slots:
    void initTestCase()
    {
        const QString dataDir = m_dir.filePath("data");
        QVERIFY(emptyFolder(dataDir));
        // Builds the collection folder TDataMod needs; the returned path is not used.
        thingCollection(dataDir);
        m_data = std::make_unique<TDataMod>(dataModOptions(dataDir));
    }

    void objectListOffersSortedTables()
    {
        TImportOleDbForm f(*m_data);
        QCOMPARE(f.windowTitle(), QStringLiteral("Open Database"));
        f.txtConn->setText(JetConnectionText(fixturePath("access/jet3-types.mdb")));
        // Fills the Object list from the Jet 3 file; the expected names are in sorted order.
        f.RefreshObjects();
        QStringList items;
        for (int i = 0; i < f.txtObject->count(); ++i)
            items << f.txtObject->itemText(i);
        QCOMPARE(items, (QStringList{"Table1", "Table2", "Table3", "Table4"}));
    }

    void okOpensTheQueryAndClosingRemembersTheConnection_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<int>("columns");
        // A table name typed without refreshing the list opens the whole table, 9 columns. A typed
        // SELECT opens only the columns it names.
        QTest::newRow("table typed without the list") << "Table1" << 9;
        QTest::newRow("typed select") << "SELECT A, B FROM Table1" << 2;
    }

    void okOpensTheQueryAndClosingRemembersTheConnection()
    {
        QFETCH(QString, object);
        QFETCH(int, columns);
        TImportOleDbForm f(*m_data);
        f.txtConn->setText(JetConnectionText(accessFile()));
        f.txtObject->setEditText(object);
        QTest::mouseClick(f.btnOK, Qt::LeftButton);
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QVERIFY(f.Query());
        QCOMPARE(f.Query()->Columns().size(), columns);
        // OK stores the connection text under ImportDataSource, and a new dialog reads it back
        // into txtConn.
        QCOMPARE(setting(), JetConnectionText(accessFile()));

        TImportOleDbForm next(*m_data);
        QCOMPARE(next.txtConn->text(), JetConnectionText(accessFile()));
    }

    void failuresAreShownAndTheDialogStays_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("message");
        // An empty object is refused with its own message.
        QTest::newRow("empty object") << JetConnectionText(accessFile()) << "" << "Please select an object from the database.";
        // The expected text is an SQLite syntax error, so "Selections" was run as a statement
        // rather than opened as a table.
        QTest::newRow("table beginning with select") << JetConnectionText(templatePath()) << "Selections"
                                                     << "near \"Selections\": syntax error";
        QTest::newRow("missing file") << JetConnectionText("/nowhere/old.mdb") << "T" << "Could not find file '/nowhere/old.mdb'.";
    }

    void failuresAreShownAndTheDialogStays()
    {
        QFETCH(QString, connection);
        QFETCH(QString, object);
        QFETCH(QString, message);
        TImportOleDbForm f(*m_data);
        f.txtConn->setText(connection);
        f.txtObject->setEditText(object);
        MessageRecorder recorder;
        QTest::mouseClick(f.btnOK, Qt::LeftButton);
        QCOMPARE(recorder.texts, QStringList{message});
        QCOMPARE(f.result(), 0);
        // After a failure the dialog is not accepted and holds no query.
        QVERIFY(!f.Query());
    }

    void listOnABadConnectionShowsWhyAndKeepsTheList()
    {
        TImportOleDbForm f(*m_data);
        // "Kept" is added beforehand, so the count of 1 afterwards shows that a failed listing
        // keeps the old entries.
        f.txtObject->addItems({"Kept"});
        f.txtConn->setText("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + fixturePath("access/README.md"));
        MessageRecorder recorder;
        f.RefreshObjects();
        QCOMPARE(recorder.texts, QStringList{fixturePath("access/README.md") + " is neither an Access nor an SQLite database."});
        QCOMPARE(f.txtObject->count(), 1);
    }

    void cancelRemembersTheConnectionToo()
    {
        TImportOleDbForm f(*m_data);
        f.txtConn->setText("DSN=somewhere");
        // Cancel stores the connection text as well, even a DSN text that is never opened.
        QTest::mouseClick(f.btnCancel, Qt::LeftButton);
        QCOMPARE(f.result(), int(QDialog::Rejected));
        QCOMPARE(setting(), QStringLiteral("DSN=somewhere"));
    }

    void builderMakesConnectionTexts()
    {
        // A Jet text selects the File option and shows its path; ConnectionText rebuilds the text
        // from txtFile.
        TConnectionTextForm file(JetConnectionText("/data/old.mdb"));
        QVERIFY(file.rbFile->isChecked());
        QCOMPARE(file.txtFile->text(), QStringLiteral("/data/old.mdb"));
        file.txtFile->setText("/data/new.accdb");
        QCOMPARE(file.ConnectionText(), JetConnectionText("/data/new.accdb"));

        // A DSN text selects ODBC and comes back unchanged.
        TConnectionTextForm odbc("DSN=books;UID=me");
        QVERIFY(odbc.rbOdbc->isChecked());
        QCOMPARE(odbc.ConnectionText(), QStringLiteral("DSN=books;UID=me"));
    }

    void ellipsisPutsTheBuiltTextIntoTheBox()
    {
        TImportOleDbForm f(*m_data);
        f.txtConn->setText(JetConnectionText("/a.mdb"));
        // The builder runs modally, so trigger() blocks. This zero timer runs inside the builder's
        // loop, fills in a new file and presses OK.
        QTimer::singleShot(0, this, [] {
            auto* builder = qobject_cast<TConnectionTextForm*>(QApplication::activeModalWidget());
            QVERIFY(builder);
            builder->txtFile->setText("/b.mdb");
            QTest::mouseClick(builder->btnOK, Qt::LeftButton);
        });
        f.findChild<QAction*>("actConnEllipsis")->trigger();
        QCOMPARE(f.txtConn->text(), JetConnectionText("/b.mdb"));
    }
};

QTEST_MAIN(TestImportOleDbForm)
#include "tst_fImportOleDb.moc"
