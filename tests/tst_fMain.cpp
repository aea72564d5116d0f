// The main window on a real program folder and settings file: first start,
// the collection menu, switching types, restarts, the failure paths at
// creation and at closing, and the notice.
#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "fData.h"
#include "fMain.h"
#include "frModule.h"
#include "uHints.h"
#include "uMessages.h"
#include "uNotice.h"

#include <QAction>
#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QDesktopServices>
#include <QScopeGuard>
#include <QtTest>

using TestSupport::MessageRecorder;

namespace {

QStringList captions(const QList<QAction*>& actions, bool visibleOnly = false)
{
    QStringList out;
    for (QAction* a : actions) {
        if (visibleOnly && !a->isVisible())
            continue;
        out << (a->isSeparator() ? QStringLiteral("|") : a->text());
    }
    return out;
}

// Presses Cancel of the progress dialog named name as soon as it shows,
// noting its text then.
class TCancelOnShow : public QObject {
public:
    TCancelOnShow(const char* name, QString* label) : m_name(name), m_label(label) { qApp->installEventFilter(this); }
    ~TCancelOnShow() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QProgressDialog*>(watched);
        if (event->type() == QEvent::Show && dialog && dialog->objectName() == m_name) {
            *m_label = dialog->labelText();
            QTimer::singleShot(0, dialog, [dialog] { QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton); });
        }
        return false;
    }

private:
    QString m_name;
    QString* m_label;
};

// Stands in for the desktop's browser: takes the addresses handed to it.
class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

} // namespace

class TestMainForm : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TDataMod> m_data;
    std::unique_ptr<TMainForm> m_form;

    QString dbPath() const { return m_dir.filePath("collection.mdb"); }

    void start()
    {
        TDataModOptions o = TestSupport::dataModOptions(m_dir.path());
        m_data = std::make_unique<TDataMod>(o);
        m_form = std::make_unique<TMainForm>(*m_data);
    }

    // Closes the window as the user does, then ends the program.
    void stop()
    {
        if (m_form)
            m_form->close();
        m_form.reset();
        m_data.reset();
    }

    // Works on the database before the window starts.
    void prepareDatabase(const QStringList& statements)
    {
        TestSupport::copyTemplate(m_dir.path());
        TDbConnection conn;
        conn.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dbPath());
        conn.Open();
        for (const QString& sql : statements)
            conn.Execute(sql);
    }

    QVariant stored(const QString& sql, const QString& column) const
    {
        TDbConnection conn;
        conn.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dbPath());
        conn.Open();
        TDbReader r(conn, sql);
        return r.Next() ? r.Value(column) : QVariant();
    }

    void addMovies(int count)
    {
        m_data->EnsureRecordTable("Movie");
        TDbRecordset rs(m_data->Conn);
        rs.Open("SELECT * FROM [personal_Movie]");
        for (int i = 0; i < count; ++i) {
            rs.Append();
            rs.SetFieldValue("rec_id", 100 + i);
            rs.SetFieldValue("Title", QStringLiteral("Movie %1").arg(i));
            rs.Post();
        }
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(TestSupport::emptyFolder(m_dir.path()));
    }

    void cleanup() { stop(); }

    // First start: empty settings, a fresh folder with the template.
    void firstStart()
    {
        start();
        TMainForm& f = *m_form;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.windowTitle(), "TOVRA Collection Manager - " + TDataMod::VersionText());
        // The designed size, as far as the screen allows.
        QCOMPARE(f.size(), QSize(TMainForm::DesignWidth, TMainForm::DesignHeight).boundedTo(f.screen()->size()));
        QVERIFY(!f.isMaximized());
        QCOMPARE(f.minimumSize(), QSize(600, 500));

        QVERIFY(f.CurrentView());
        QCOMPARE(f.CurrentView()->ModuleId, "Movie");
        QCOMPARE(f.lblStatus->text(), "Movies: 0");
        QVERIFY(f.CurrentView()->isVisible());

        QCOMPARE(captions(f.menuBar()->actions()), QStringList({"&Collections", "&Tools", "&Options", "&Help"}));
        // Every type is still empty: all of them are under Other, in id order.
        QCOMPARE(captions(f.mnuCollections->actions()), QStringList({"Other", "|", "Backup...", "Restore..."}));
        QCOMPARE(captions(f.mnuOther->actions()),
                 QStringList({"Books", "Trading Cards", "Coins", "Comics", "Games", "Movies", "Music", "Stamps", "Wine"}));
        QCOMPARE(captions(f.mnuTools->actions()), QStringList({"Upload to Website...", "View Website", "Barcode...", "Print", "Export...", "Import..."}));
        QCOMPARE(captions(f.mnuTools->actions(), true), QStringList({"Upload to Website...", "View Website", "Barcode...", "Print", "Export...", "Import..."}));
        QCOMPARE(captions(f.mnuOptions->actions(), true), QStringList({"Field Editor...", "Layout"}));
        QVERIFY(!f.aOptions->isVisible());
        QCOMPARE(captions(f.mnuHelp->actions()), QStringList({"Help", "Support"}));
        QCOMPARE(captions(f.MainBar->actions()), QStringList({"Grid", "Images", "|", "&Filter", "|", "New", "Clone", "Save", "Delete", "Fill"}));
        QCOMPARE(f.aHelp->shortcut(), QKeySequence(Qt::Key_F1));
        QCOMPARE(f.aAppFolder->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F1));
        QVERIFY(f.actions().contains(f.aAppFolder));
        QVERIFY(QFileInfo::exists(TMainForm::HelpFilePath()));
        QVERIFY(QFile(TMainForm::HelpFilePath()).open(QIODevice::ReadOnly));
    }

    // Types that hold records come first, the others under Other; an empty
    // caption shows the id.
    void menuFollowsTheStoredCounts()
    {
        prepareDatabase({"UPDATE [module] SET m_count = 4 WHERE m_id = \"Movie\"",
                         "UPDATE [module] SET m_count = 1, m_caption = \"\" WHERE m_id = \"Wine\"",
                         "UPDATE [module] SET m_count = 2 WHERE m_id = \"Book\"",
                         "UPDATE [module] SET m_enabled = No WHERE m_id = \"Stamp\""});
        start();
        QCOMPARE(captions(m_form->mnuCollections->actions()), QStringList({"Books", "Movies", "Wine", "Other", "|", "Backup...", "Restore..."}));
        QCOMPARE(captions(m_form->mnuOther->actions()), QStringList({"Trading Cards", "Coins", "Comics", "Games", "Music"}));
        // The count is rewritten when Movie is shown: it has no records.
        QCOMPARE(stored("SELECT m_count FROM [module] WHERE m_id = \"Movie\"", "m_count").toInt(), 0);
    }

    // Switching keeps every view as it was left; the shown type again re-reads.
    void switchingKeepsTheViews()
    {
        start();
        addMovies(5);
        TMainForm& f = *m_form;
        f.show();
        TModuleFrame* movies = f.CurrentView();
        movies->RefreshRecords();
        movies->RecData->SetRecNo(3);
        movies->aModeImage->trigger();
        movies->RecData->SetFieldValue("Title", "Edited");

        f.ShowCollection("Book");
        TModuleFrame* books = f.CurrentView();
        QVERIFY(books != movies);
        QCOMPARE(books->ModuleId, "Book");
        QVERIFY(!movies->isVisible());
        QCOMPARE(f.lblStatus->text(), "Books: 0");
        QCOMPARE(stored("SELECT * FROM personal_movie WHERE rec_id = 103", "Title").toString(), "Edited"); // stored on hiding
        QVERIFY(f.MainBar->actions().contains(books->aRecNew));
        QVERIFY(!f.MainBar->actions().contains(movies->aRecNew));
        QVERIFY(f.mnuTools->actions().contains(books->aImport));
        QVERIFY(!f.mnuTools->actions().contains(movies->aImport));

        f.ShowCollection("movie"); // found ignoring case
        QCOMPARE(f.CurrentView(), movies);
        QCOMPARE(f.Views().size(), 2);
        QCOMPARE(movies->RecData->RecNo(), 3);
        QCOMPARE(movies->Grid->currentWidget(), static_cast<QWidget*>(movies->RecIV));
        QCOMPARE(f.lblStatus->text(), "Movies: 5");

        // Choosing the shown type again reads the records again.
        m_data->Conn.Execute("INSERT INTO personal_movie (rec_id, Title) VALUES (7, \"Added elsewhere\")");
        f.ShowCollection("Movie");
        QCOMPARE(f.CurrentView(), movies);
        QCOMPARE(movies->RecData->RecordCount(), 6);
        QCOMPARE(movies->CurrentRecordName(), "Added elsewhere"); // the grid's first row, by title
        QCOMPARE(f.lblStatus->text(), "Movies: 6");

        f.CloseCurrentView();
        QVERIFY(!f.CurrentView());
        QCOMPARE(f.Views().size(), 1);
        QCOMPARE(f.lblStatus->text(), "...");
        QVERIFY(!f.MainBar->actions().contains(movies->aRecNew));
    }

    // The window's place and the last type shown survive a restart.
    void placementAndLastModuleSurviveARestart()
    {
        start();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_form->setGeometry(120, 80, 800, 600);
        m_form->ShowCollection("Book");
        const QRect geometry = m_form->geometry();
        stop();

        start();
        QCOMPARE(m_form->geometry(), geometry);
        QCOMPARE(m_form->CurrentView()->ModuleId, "Book");
        m_form->show();
        QCOMPARE(m_form->lblStatus->text(), "Books: 0");
        stop();

        TRegConfig settings("\\SOFTWARE\\TOVRA Collection Manager", m_dir.filePath("settings.json"));
        QCOMPARE(settings.ReadString("LastModule", ""), "Book");
        settings.SetSection("Controls\\TMainForm");
        QCOMPARE(settings.ReadInteger("Width", 0), geometry.width());
        QCOMPARE(settings.ReadBool("Maximized", true), false);
    }

    // A database that cannot be opened: the window opens, says why, and offers nothing to show.
    void damagedDatabaseStillOpensTheWindow()
    {
        QFile db(dbPath());
        QVERIFY(db.open(QIODevice::WriteOnly));
        db.write(QByteArray(4096, 'x'));
        db.close();
        MessageRecorder messages;
        start();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QTRY_COMPARE(messages.texts.size(), 1);
        QVERIFY2(messages.texts.first().contains("collection.mdb"), qPrintable(messages.texts.first()));
        QVERIFY(m_form->isVisible());
        QVERIFY(!m_form->CurrentView());
        QVERIFY(m_form->CollectionEntries().isEmpty());
        QCOMPARE(m_form->lblStatus->text(), "...");
        m_form->close(); // closing works without views
        QVERIFY(!m_form->isVisible());
    }

    // A last type that is no longer enabled is opened all the same.
    void lastModuleOfADisabledType()
    {
        prepareDatabase({"UPDATE [module] SET m_enabled = No WHERE m_id = \"Wine\""});
        {
            TRegConfig settings("\\SOFTWARE\\TOVRA Collection Manager", m_dir.filePath("settings.json"));
            settings.WriteString("LastModule", "Wine");
        }
        MessageRecorder messages;
        start();
        m_form->show();
        QVERIFY(m_form->CurrentView());
        QCOMPARE(m_form->CurrentView()->ModuleId, "Wine");
        QCOMPARE(m_form->lblStatus->text(), "Wine: 0");
        for (const auto& entry : m_form->CollectionEntries())
            QVERIFY(entry.first != "Wine");
        // Errors found while the window was made are shown by a zero timer
        // from its show event; one posted now runs after it.
        bool queuedWorkDone = false;
        QTimer::singleShot(0, this, [&queuedWorkDone] { queuedWorkDone = true; });
        QTRY_VERIFY(queuedWorkDone);
        QVERIFY(messages.texts.isEmpty());
    }

    // A last type that no longer exists: a clear message, and Movie instead.
    void lastModuleThatNoLongerExists()
    {
        {
            TRegConfig settings("\\SOFTWARE\\TOVRA Collection Manager", m_dir.filePath("settings.json"));
            settings.WriteString("LastModule", "Vinyl");
        }
        MessageRecorder messages;
        start();
        m_form->show();
        QTRY_COMPARE(messages.texts.size(), 1);
        QCOMPARE(messages.texts.first(), "The collection type Vinyl does not exist.\n\nMovies is shown instead.");
        QVERIFY(m_form->CurrentView());
        QCOMPARE(m_form->CurrentView()->ModuleId, "Movie");
        QVERIFY(!m_data->Conn.TableExists("personal_Vinyl")); // nothing made for it
        stop();
        TRegConfig settings("\\SOFTWARE\\TOVRA Collection Manager", m_dir.filePath("settings.json"));
        QCOMPARE(settings.ReadString("LastModule", ""), "Movie");
    }

    // A type whose view cannot be built leaves the view shown before in place.
    void failingTypeKeepsThePreviousView()
    {
        start();
        m_form->show();
        TModuleFrame* movies = m_form->CurrentView();
        QVERIFY(movies);
        m_data->Conn.Execute("DROP TABLE [schema]");
        QVERIFY_THROWS_EXCEPTION(Exception, m_form->ShowCollection("Coin"));
        QCOMPARE(m_form->CurrentView(), movies);
        QVERIFY(movies->isVisible());
        QCOMPARE(m_form->Views().size(), 1);
        QVERIFY(m_form->MainBar->actions().contains(movies->aRecNew));
        QCOMPARE(m_form->lblStatus->text(), "Movies: 0");
    }

    // When the shown record cannot be stored, the window stays as it is.
    void closingWithARefusedEditKeepsTheWindow()
    {
        start();
        addMovies(2);
        m_form->show();
        TModuleFrame* movies = m_form->CurrentView();
        movies->RefreshRecords();
        movies->RecData->SetFieldValue("rec_id", 101); // taken
        MessageRecorder messages;
        QVERIFY(!m_form->close());
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY(m_form->isVisible());
        QCOMPARE(m_form->CurrentView(), movies);
        QCOMPARE(m_form->CollectionEntries().size(), 9);
        QVERIFY(m_form->MainBar->actions().contains(movies->aRecNew));

        movies->RecUndo();
        QVERIFY(m_form->close());
        QVERIFY(m_form->Views().isEmpty());
        QVERIFY(m_form->CollectionEntries().isEmpty());
    }

    // Messages that arrive while the notice shows join it; afterwards a new
    // one starts afresh.
    void noticePagesThroughMessages()
    {
        start();
        m_form->show();
        TNoticeWindow* notice = m_form->Notice();
        m_form->ShowNotice("Backup", "Saved to <b>backup.zip</b>");
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->CounterText(), "1 of 1");
        QCOMPARE(notice->CurrentMessage(), "<b>Backup</b><br><br>Saved to <b>backup.zip</b>");
        m_form->ShowNotice("", "Fill <i>found</i> 3 values\nand a picture");
        QCOMPARE(notice->CounterText(), "2 of 2");
        QCOMPARE(notice->CurrentMessage(), "Fill &lt;i&gt;found&lt;/i&gt; 3 values<br>and a picture");
        notice->Previous();
        QCOMPARE(notice->CounterText(), "1 of 2");
        notice->DeleteCurrent();
        QCOMPARE(notice->CounterText(), "1 of 1");
        QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), TNoticeWindow::DisplayTimeMs + 2000);
        m_form->ShowNotice("Upload", "Done");
        QCOMPARE(notice->CounterText(), "1 of 1");
        QCOMPARE(notice->size(), QSize(300, 150));
    }

    // The record count keeps its whole text: "Movies: 11" at the designed
    // width, and after switching to a type with a longer or shorter text.
    void statusLabelShowsItsWholeText()
    {
        start();
        addMovies(11);
        TMainForm& f = *m_form;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        const auto wholeTextShown = [&f](const QString& expected) {
            QCOMPARE(f.lblStatus->text(), expected);
            QVERIFY(f.lblStatus->isVisible());
            const QRect inBar(f.lblStatus->mapTo(f.menuBar(), QPoint(0, 0)), f.lblStatus->size());
            QVERIFY2(f.lblStatus->width() >= f.lblStatus->sizeHint().width(),
                     qPrintable(QString("%1 wide, needs %2").arg(f.lblStatus->width()).arg(f.lblStatus->sizeHint().width())));
            QVERIFY(f.menuBar()->rect().contains(inBar));
        };
        f.CurrentView()->RefreshRecords();
        wholeTextShown("Movies: 11");
        f.ShowCollection("Card");
        wholeTextShown("Trading Cards: 0");
        f.ShowCollection("Movie");
        wholeTextShown("Movies: 11");
        f.CloseCurrentView();
        wholeTextShown("...");
    }

    // Help, Support and View Folder say so when nothing could open them (no
    // xdg-open, no handler) instead of doing nothing visible.
    void openingWithoutABrowserIsReported_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("named");
        QTest::newRow("Help") << "aHelp" << "file" << "help/index.html";
        QTest::newRow("Support") << "aSupport" << "https" << "Support.aspx";
        QTest::newRow("View Folder") << "aAppFolder" << "file" << m_dir.path();
    }
    void openingWithoutABrowserIsReported()
    {
        QFETCH(QString, command);
        QFETCH(QString, scheme);
        QFETCH(QString, named);
        start();
        QAction* action = command == "aHelp" ? m_form->aHelp : command == "aSupport" ? m_form->aSupport : m_form->aAppFolder;
        const QByteArray path = qgetenv("PATH");
        const auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });
        QTemporaryDir noPrograms;
        qputenv("PATH", noPrograms.path().toLocal8Bit()); // no xdg-open to start
        {
            MessageRecorder messages;
            action->trigger();
            QCOMPARE(messages.texts.size(), 1);
            QVERIFY2(messages.texts.first().contains("could not be opened"), qPrintable(messages.texts.first()));
            QVERIFY2(messages.texts.first().contains(named), qPrintable(messages.texts.first()));
        }
        // With something that opens the address: no message, the address given.
        TUrlRecorder opened;
        QDesktopServices::setUrlHandler(scheme, &opened, "open");
        const auto unregister = qScopeGuard([&scheme] { QDesktopServices::unsetUrlHandler(scheme); });
        MessageRecorder messages;
        action->trigger();
        QCOMPARE(messages.texts, QStringList());
        QCOMPARE(opened.urls.size(), 1);
        QVERIFY2(opened.urls.first().toString().contains(named), qPrintable(opened.urls.first().toString()));
    }

    void uploadCommandOpensTheUploadDialog()
    {
        qputenv("TOVRA_KEYRING", "off");
        start();
        m_form->show();
        QVERIFY(m_form->aUpload->isVisible());
        QVERIFY(m_form->aWebView->isVisible());
        QString seen;
        QTimer::singleShot(0, this, [&seen] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                seen = dialog->objectName();
                dialog->reject();
            }
        });
        m_form->aUpload->trigger();
        QCOMPARE(seen, QString("UploadForm"));
    }

    void hintsAreNarrow()
    {
        const QString text = "Save the database to a backup file. This includes all collections in the database. "
                             "A_very_long_word_without_any_blank_that_cannot_fit_on_one_line_of_a_hint_window_at_all";
        const QFontMetrics metrics(QApplication::font());
        const QString wrapped = WrapHintText(text, metrics, MaxHintWidth);
        for (const QString& line : wrapped.split('\n'))
            QVERIFY2(metrics.horizontalAdvance(line) <= MaxHintWidth, qPrintable(line));
        QCOMPARE(QString(wrapped).remove('\n').remove(' '), QString(text).remove(' '));
        QCOMPARE(HintDisplayTime("abcd"), 2560);
    }

    // Restore from the window: the question, all views closed, the restored
    // database's menu and last type shown, the notice; No changes nothing.
    void restoreReplacesTheDatabaseAndRebuildsTheMenu()
    {
        start();
        addMovies(3);
        m_form->ShowCollection("Movie");
        const QString archive = m_dir.filePath("backup.zip");
        m_data->BackupDatabase(archive);
        m_data->Conn.Execute("DELETE FROM personal_movie");
        m_form->ShowCollection("Book");
        m_form->ShowCollection("Movie");
        m_form->ShowCollection("Movie"); // the shown type again re-reads
        QCOMPARE(m_form->CurrentView()->RecData->RecordCount(), 0);

        MessageRecorder messages;
        messages.answer = QMessageBox::No;
        m_form->RestoreFrom(archive);
        QCOMPARE(messages.texts.size(), 1);
        QCOMPARE(messages.texts.first(), "Restoring " + archive +
                                             " will overwrite the current database. All records that have been added or updated since this backup will be lost."
                                             "\n\nAre you sure you want to restore this backup?");
        QCOMPARE(m_form->Views().size(), 2);

        messages.answer = QMessageBox::Yes;
        m_form->RestoreFrom(archive);
        QCOMPARE(m_form->Views().size(), 1); // every view closed, the last one shown afresh
        QCOMPARE(m_form->CurrentView()->ModuleId, QString("Movie"));
        QCOMPARE(m_form->CurrentView()->RecData->RecordCount(), 3);
        QVERIFY(QFileInfo::exists(dbPath() + ".bak"));
        QVERIFY(!m_form->CollectionEntries().isEmpty());
    }

    void failedRestoreKeepsTheDatabaseInUse()
    {
        start();
        addMovies(2);
        m_form->ShowCollection("Movie");
        const QString archive = m_dir.filePath("not-a-backup.zip");
        {
            QFile f(archive);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("no zip here");
        }
        MessageRecorder messages;
        QVERIFY_THROWS_EXCEPTION(Exception, m_form->RestoreFrom(archive));
        QVERIFY(m_data->Conn.Connected());
        QVERIFY(m_form->CurrentView());
        QCOMPARE(m_form->CurrentView()->ModuleId, QString("Movie"));
        QCOMPARE(m_form->CurrentView()->RecData->RecordCount(), 2);
        QVERIFY(!m_form->CollectionEntries().isEmpty());
        QVERIFY(m_form->aBackup->isEnabled() && m_form->aRestore->isEnabled());
    }

    // A restore shows its progress window; Cancel while the backup is being
    // checked leaves the database in use as it was, with no notice.
    void cancelledRestoreKeepsTheDatabase()
    {
        start();
        addMovies(2);
        m_form->ShowCollection("Movie");
        const QString archive = m_dir.filePath("backup.zip");
        m_data->BackupDatabase(archive);
        m_data->Conn.Execute("DELETE FROM personal_movie WHERE rec_id = 100");
        m_form->RestoreProgressDelay = 0;
        MessageRecorder messages;
        QString label;
        // The progress window is made inside RestoreFrom: it is pressed once it shows.
        TCancelOnShow cancel("BackupProgressDlg", &label);
        m_form->RestoreFrom(archive);

        QCOMPARE(label.section('\n', 0, 0), QString("Checking the backup..."));
        QCOMPARE(messages.texts.size(), 1); // the question only
        QCOMPARE(m_form->Notice()->MessageCount(), 0);
        QCOMPARE(m_form->CurrentView()->ModuleId, QString("Movie"));
        QCOMPARE(m_form->CurrentView()->RecData->RecordCount(), 1);
        QVERIFY(!QFileInfo::exists(dbPath() + ".restoring"));
        QVERIFY(!QFileInfo::exists(dbPath() + ".bak"));
    }
};

QTEST_MAIN(TestMainForm)
#include "tst_fMain.moc"
