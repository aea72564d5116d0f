// The upload dialog against the website stand-in: what it shows when it
// opens, the checks on "Upload", what it stores, the notice on success, and a
// refusal that leaves the dialog open with nothing marked.
#include "GuiTestSupport.h"
#include "UploadTestSupport.h"
#include "fUpload.h"
#include "uUpload.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace TestSupport;

// Each test opens the collection afresh with the site answering "OK"; m_notices gets a notice's
// title then its text as two entries.
class TestUploadForm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void opensWithTheStoredSettings();
    void emptyBoxesAreRefused_data();
    void emptyBoxesAreRefused();
    void noneSelectedIsStoredAndRefused();
    void acceptedUploadShowsTheNotice();
    void refusedUploadKeepsTheDialogOpen();

private:
    std::unique_ptr<TUploadForm> openForm();
    void tick(TUploadForm& form, const QString& id, bool on);

    QTemporaryDir m_dir;
    WebsiteStandIn m_site;
    std::unique_ptr<TDataMod> m_dm;
    QStringList m_notices;
};

void TestUploadForm::initTestCase()
{
    // Both variables are set once before any form is created, and the site is started first so its
    // base address can be passed on.
    qputenv("TOVRA_KEYRING", "off");
    QVERIFY(m_site.start());
    qputenv("TOVRA_WEBSITE_URL", m_site.base.toLocal8Bit());
}

void TestUploadForm::init()
{
    m_dm = openCollection(m_dir.filePath("app"));
    // Setting m_count on Book and Movie makes both show in the collection menu, while only Book
    // gets real records below.
    m_dm->Conn.Execute("UPDATE [module] SET m_count = 2 WHERE m_id IN ('Book', 'Movie')");
    addBook(*m_dm, 1, "One");
    addBook(*m_dm, 2, "Two");
    m_site.setAnswer("OK");
    m_notices.clear();
}

void TestUploadForm::cleanup() { m_dm.reset(); }

std::unique_ptr<TUploadForm> TestUploadForm::openForm()
{
    // The notice callback replaces a real notice box, so a successful upload can be checked
    // without a window opening.
    auto form = std::make_unique<TUploadForm>(*m_dm, [this](const QString& title, const QString& text) {
        m_notices << title << text;
    });
    // The form is shown so isVisible and isHidden checks mean something after a click.
    form->show();
    return form;
}

// Checks or unchecks the menu action whose caption equals id exactly; an unknown id changes
// nothing.
void TestUploadForm::tick(TUploadForm& form, const QString& id, bool on)
{
    for (QAction* item : form.chkModule->Menu()->actions())
        if (item->text() == id)
            item->setChecked(on);
}

void TestUploadForm::opensWithTheStoredSettings()
{
    // The settings are saved before the form is built, because the boxes are filled when it opens.
    TUploadSettings s;
    s.UserName = "Ann";
    s.Password = "pw";
    s.Upload = "MovieBox";
    s.Save(m_dm->Config());
    const auto form = openForm();
    QCOMPARE(form->windowTitle(), QString(TDataMod::ApplicationTitle));
    QCOMPARE(form->txtUserName->text(), QString("Ann"));
    QCOMPARE(form->txtPassword->text(), QString("pw"));
    QCOMPARE(form->txtPassword->echoMode(), QLineEdit::Password);
    QStringList items;
    for (QAction* item : form->chkModule->Menu()->actions())
        items << item->text() + (item->isChecked() ? "+" : "-");
    QCOMPARE(items, (QStringList{"Book-", "Movie+"})); // enabled types with records, by id
    QCOMPARE(form->chkModule->Button()->text(), QString("Movie"));
    QVERIFY(form->chkDirty->isChecked());
    QCOMPARE(form->chkDirty->text(), QString("Differential Upload (Faster)"));
    QVERIFY(form->Progress->isHidden());
    QCOMPARE(form->lnkReg->toolTip(), QString("Create a free account on the website."));
    QVERIFY(form->lnkReg->text().contains("Create a free account"));
    QCOMPARE(form->btnOK->text(), QString("Upload"));
}

void TestUploadForm::emptyBoxesAreRefused_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("no user name") << "" << "pw" << "Please enter your TOVRA user name.";
    QTest::newRow("no password") << "Ann" << "" << "Please enter your TOVRA password.";
}

void TestUploadForm::emptyBoxesAreRefused()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, message);
    // An unchanged request count after the click proves the refusal happened before anything was
    // sent.
    const int before = m_site.requestCount();
    const auto form = openForm();
    form->txtUserName->setText(user);
    form->txtPassword->setText(password);
    MessageRecorder messages;
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    QCOMPARE(messages.texts, QStringList{message});
    QVERIFY(form->isVisible());
    QCOMPARE(TUploadSettings::Load(m_dm->Config()).UserName, QString()); // nothing stored
    QCOMPARE(m_site.requestCount(), before);
}

void TestUploadForm::noneSelectedIsStoredAndRefused()
{
    const auto form = openForm();
    form->txtUserName->setText("Ann");
    form->txtPassword->setText("pw");
    // With no stored selection and nothing ticked, the menu button reads "None selected".
    QCOMPARE(form->chkModule->Button()->text(), QString("None selected"));
    MessageRecorder messages;
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    QCOMPARE(messages.texts, QStringList{"Please select at least one collection or cancel the upload."});
    // The settings are stored before the selection is checked, so "None selected" is saved even
    // though the upload is refused.
    QCOMPARE(TUploadSettings::Load(m_dm->Config()).Upload, QString("None selected"));
    QVERIFY(form->isVisible());
    QVERIFY(form->Progress->isHidden());
}

void TestUploadForm::acceptedUploadShowsTheNotice()
{
    const int before = m_site.requestCount();
    const auto form = openForm();
    // keyClicks appends to the empty boxes; the spaces around the name and a password of only
    // spaces are not refused.
    QTest::keyClicks(form->txtUserName, "  Ann Lee ");
    QTest::keyClicks(form->txtPassword, "   ");
    tick(*form, "Book", true);
    tick(*form, "Movie", true);
    QCOMPARE(form->chkModule->Button()->text(), QString("Book;Movie"));
    MessageRecorder messages;
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    QCOMPARE(messages.texts, QStringList());
    QCOMPARE(form->result(), int(QDialog::Accepted));
    QCOMPARE(m_notices, (QStringList{"Upload Completed",
                                     "Use the <b>Tools &gt; View Website</b> menu item to see your collection online."}));
    const TUploadSettings stored = TUploadSettings::Load(m_dm->Config());
    // The settings keep the text exactly as typed, while the request below carries the user name
    // trimmed.
    QCOMPARE(stored.UserName, QString("  Ann Lee "));
    QCOMPARE(stored.Password, QString("   "));
    QCOMPARE(stored.Upload, QString("Book;Movie"));
    const QJsonObject got = m_site.request(before + 1);
    QCOMPARE(got["query"].toObject()["username"].toString(), QString("Ann Lee"));
    // The password sent is a fixed hex string, not the typed text.
    QCOMPARE(got["query"].toObject()["password"].toString(), QString("D495655882F9D46F63A4F23FEACB0C09"));
    // After an accepted upload no book record is left marked dirty.
    QCOMPARE(ids(*m_dm, "SELECT rec_id FROM personal_book WHERE rec_dirty = Yes"), QList<qint64>{});
}

void TestUploadForm::refusedUploadKeepsTheDialogOpen()
{
    // The refusal text from the site is shown as the message word for word.
    m_site.setAnswer("Wrong password");
    const auto form = openForm();
    form->txtUserName->setText("Ann");
    form->txtPassword->setText("pw");
    tick(*form, "Book", true);
    // With the differential upload off, the refusal still leaves both books dirty and writes
    // nothing to rec_log.
    form->chkDirty->setChecked(false);
    MessageRecorder messages;
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    QCOMPARE(messages.texts, QStringList{"Wrong password"});
    QVERIFY(form->isVisible());
    QVERIFY(form->Progress->isHidden());
    QVERIFY(m_notices.isEmpty());
    QCOMPARE(ids(*m_dm, "SELECT rec_id FROM personal_book WHERE rec_dirty = Yes ORDER BY rec_id"), (QList<qint64>{1, 2}));
    QCOMPARE(ids(*m_dm, "SELECT rec_id FROM rec_log"), QList<qint64>{});
}

QTEST_MAIN(TestUploadForm)
#include "tst_fUpload.moc"
