// Backup and restore on a real database with records and pictures, the
// archives checked by Python's zipfile and unzip, and the faults made to
// happen: truncated and corrupted archives, foreign members, a bad target.
#include "TestSupport.h"
#include "fBackup.h"
#include "fData.h"
#include "uMessages.h"
#include "uZipHelper.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

namespace {

// Every table with every row, as text: two databases hold the same data when
// their dumps are equal.
QString dumpDatabase(const QString& path)
{
    // Wrapped in FailCaseOnException so that a database that cannot be opened fails the current
    // case and yields an empty dump. Rows are sorted by their first two columns, which makes two
    // dumps of the same data equal whatever order the rows were stored in.
    return TestSupport::FailCaseOnException<QString>([&] {
        TDbConnection conn;
        conn.SetConnectionString(TDataMod::ConnectionStringFor(path));
        conn.Open();
        QString dump;
        for (const TDbTableInfo& t : conn.Tables()) {
            dump += "## " + t.name + "\n";
            TDbReader r(conn, QStringLiteral("SELECT * FROM [%1] ORDER BY 1, 2").arg(t.name));
            while (r.Next()) {
                QStringList cells;
                for (int i = 0; i < r.FieldCount(); ++i) {
                    const QVariant v = r.Value(i);
                    // Byte-array values, such as the Cover pictures, enter the dump as the hex MD5
                    // of their bytes. A picture that changes by one byte therefore changes the
                    // dump, without tens of kilobytes of text per cell.
                    cells << (v.typeId() == QMetaType::QByteArray ? QString(QCryptographicHash::hash(v.toByteArray(), QCryptographicHash::Md5).toHex())
                                                                   : v.toString());
                }
                dump += cells.join('|') + "\n";
            }
        }
        return dump;
    });
}

// Gives -1 both when the count query raises and when it returns no row. A QCOMPARE against 39 or
// 40 then fails the case instead of an exception ending the executable.
int recordCount(TDbConnection& conn)
{
    return TestSupport::FailCaseOnException<int>([&] {
        TDbReader r(conn, "SELECT count(*) FROM personal_movie");
        return r.Next() ? r.Value(0).toInt() : -1;
    }, -1);
}

// An unreadable or missing file gives an empty array, so comparing it with a real file's bytes
// fails the comparison instead of raising.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed open records the test failure and returns from this helper only. The calling test
// function carries on after it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Runs a program and returns its exit code (-1 when it could not start).
int run(const QString& program, const QStringList& args, QByteArray* output = nullptr)
{
    // Merged channels put standard error into output as well, so the unzip check sees everything
    // the tool printed.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // -1 when the program does not finish within 60 seconds or never starts, since waitForFinished
    // is then false.
    if (!p.waitForFinished(60000))
        return -1;
    if (output)
        *output = p.readAll();
    // A crashed program gives -1 rather than whatever exit code the crash left.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

// Before each case, init rebuilds the data module in the emptied temporary folder with 40 Movie
// records and routes message boxes into m_messages. Afterwards, cleanup removes the handler and
// closes the module.
class TestBackup : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Made afresh in init and released in cleanup, so each case starts from its own copy of the
    // template.
    std::unique_ptr<TDataMod> m_dm;
    // Texts of the message boxes the code under test showed during the current case, each one
    // answered Ok.
    QStringList m_messages;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Asked of the data module each time, so it names whichever file the module has open.
    QString database() const { return m_dm->DatabasePath(); }

    // Movie records, every tenth with a picture of its own.
    void addMovies(int first, int count)
    {
        // Appends records with ids first to first+count-1 through a recordset on the Movie record
        // table.
        TDbRecordset rs(m_dm->Conn);
        rs.Open("SELECT * FROM [personal_Movie]");
        for (int i = first; i < first + count; ++i) {
            rs.Append();
            rs.SetFieldValue("rec_id", i);
            rs.SetFieldValue("Title", QString("Movie %1").arg(i));
            // Every id divisible by 10 gets a picture of 30000+i bytes, for example 30010 bytes
            // for id 10. Its byte pattern also depends on i, so no two pictures are equal and a
            // swapped picture shows in the dump.
            if (i % 10 == 0) {
                QByteArray picture(30000 + i, '\0');
                for (int k = 0; k < picture.size(); ++k)
                    picture[k] = char((k * 31 + i) % 251);
                rs.SetFieldValue("Cover", picture);
            }
            rs.Post();
        }
    }

private slots:
    void init()
    {
        // Clears what the previous case left in the temporary folder, such as archives, .bak files
        // and the database itself.
        QVERIFY(TestSupport::emptyFolder(m_dir.path()));
        // The program folder is prog under the temporary folder, and the settings file goes in the
        // temporary folder itself.
        const TDataModOptions o = TestSupport::dataModOptions(path("prog"), m_dir.path());
        m_dm = std::make_unique<TDataMod>(o);
        m_dm->OpenDatabase();
        m_dm->EnsureRecordTable("Movie");
        // Ids 1 to 40, four of them (10, 20, 30, 40) with pictures; the counts of 40 and 39 below
        // start from here.
        addMovies(1, 40);
        m_messages.clear();
        // Answering Ok to every box keeps dialogs from waiting for a user, and the text is kept
        // for the checks.
        SetMessageHandler([this](QWidget*, const TMessage& m) {
            m_messages << m.text;
            return QMessageBox::Ok;
        });
    }

    void cleanup()
    {
        // Removed before the module is released, so no handler capturing this outlives the case.
        SetMessageHandler({});
        m_dm.reset();
    }

    void backupThenRestoreGivesTheSameData()
    {
        const QString archive = path("backup.zip");
        const QString atBackup = dumpDatabase(database());
        m_dm->BackupDatabase(archive);
        QVERIFY(m_dm->Conn.Connected());

        // The archive is a plain zip with the one deflated member.
        QByteArray out;
        QCOMPARE(run("unzip", {"-t", archive}, &out), 0);
        QVERIFY2(out.contains("collection.mdb") && out.contains("No errors"), out.constData());
        // The Python check needs the archive to pass testzip, to hold exactly one member named
        // collection.mdb, and that member to use compression method 8 (deflate).
        QCOMPARE(run("python3", {"-c", "import sys,zipfile;z=zipfile.ZipFile(sys.argv[1]);"
                                       "assert z.testzip() is None;i=z.infolist();"
                                       "assert [m.filename for m in i]==['collection.mdb'];"
                                       "assert i[0].compress_type==8",
                                 archive},
                     &out),
                 0);

        // Change the data, then restore.
        m_dm->Conn.Execute("DELETE FROM personal_movie WHERE rec_id < 20");
        // Deleting ids 1 to 19 and adding 100 to 102 leaves 24 records. Getting back to 40 can
        // only come from the restore.
        addMovies(100, 3);
        const QString beforeRestore = dumpDatabase(database());
        m_dm->RestoreDatabase(archive);
        QVERIFY(m_dm->Conn.Connected());
        QCOMPARE(recordCount(m_dm->Conn), 40);
        QCOMPARE(dumpDatabase(database()), atBackup);
        // The file that the restore replaced is kept beside it as .bak, holding the data as it was
        // just before the restore.
        QCOMPARE(dumpDatabase(database() + ".bak"), beforeRestore);
    }

    // The member may differ in case but must stand at the top level.
    void memberNameRules_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("other case") << "Collection.MDB" << true;
        QTest::newRow("inside a folder") << "old/collection.mdb" << false;
        QTest::newRow("other name") << "collection.mdb.txt" << false;
    }

    void memberNameRules()
    {
        QFETCH(QString, member);
        QFETCH(bool, accepted);
        // An archive made by Info-ZIP from a copy of the template under that name.
        const QString stage = path("stage");
        // The old folder is made for the row whose member lies inside a folder; the other rows
        // leave it empty.
        QDir().mkpath(stage + "/old");
        QVERIFY(QFile::copy(TestSupport::templatePath(), stage + "/" + member));
        const QString archive = path("made-by-zip.zip");
        QProcess zip;
        zip.setWorkingDirectory(stage);
        // Run from stage, so the member is stored under its relative name, for example
        // old/collection.mdb. -X leaves out extra file attributes.
        zip.start("zip", {"-q", "-X", archive, member});
        QVERIFY(zip.waitForFinished() && zip.exitCode() == 0);

        const QByteArray before = fileBytes(database());
        if (accepted) {
            m_dm->RestoreDatabase(archive);
            // The accepted member is a copy of the template. A missing personal_movie therefore
            // shows that the file really was swapped.
            QVERIFY(!m_dm->Conn.TableExists("personal_movie")); // the template has no record tables
            QCOMPARE(fileBytes(database() + ".bak"), before);
        } else {
            try {
                m_dm->RestoreDatabase(archive);
                QFAIL("restored");
            } catch (const Exception& e) {
                QCOMPARE(e.message(), archive + " does not contain a valid backup.");
            }
            // A refused archive leaves the database byte for byte as it was and makes no .bak.
            QCOMPARE(fileBytes(database()), before);
            QVERIFY(!QFileInfo::exists(database() + ".bak"));
        }
        QVERIFY(m_dm->Conn.Connected());
    }

    void restoreWithoutADatabase()
    {
        const QString archive = path("b.zip");
        m_dm->BackupDatabase(archive);
        m_dm->Conn.Close();
        QVERIFY(QFile::remove(database()));
        m_dm->RestoreDatabase(archive);
        QVERIFY(m_dm->Conn.Connected());
        QCOMPARE(recordCount(m_dm->Conn), 40);
        // With no database there was nothing to move aside, so no .bak appears.
        QVERIFY(!QFileInfo::exists(database() + ".bak"));
    }

    // Damaged archives never replace the database, and the program stays usable.
    void damagedArchivesLeaveTheDatabase_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        // The message column holds text the exception must contain, not its whole message.
        const QString nothing = "Nothing was restored: the current database is unchanged.";
        QTest::newRow("truncated") << "truncate" << "is cut short or damaged: its database ends before all of it could be read. " + nothing;
        QTest::newRow("flipped byte") << "flip" << "collection.mdb has been corrupted\n\n" + nothing;
        QTest::newRow("not a zip") << "garbage" << "damaged.zip does not contain a valid backup.";
        // The text ends at the parenthesis, because only this opening is checked and what follows
        // it is left unchecked.
        QTest::newRow("not a database") << "foreign" << "The backup does not hold a database of this program (";
        QTest::newRow("another program's database") << "sqlite"
            << "The backup does not hold a database of this program: it has no collection types. " + nothing;
    }

    void damagedArchivesLeaveTheDatabase()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        const QString archive = path("damaged.zip");
        m_dm->BackupDatabase(archive);
        QByteArray bytes = fileBytes(archive);
        if (damage == "truncate") {
            // Keeps the first half of the archive, for example 500 of 1000 bytes.
            bytes.truncate(bytes.size() / 2);
        } else if (damage == "flip") {
            // XOR with 0x55 changes four bits of the middle byte while keeping the archive's size.
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x55);
        } else if (damage == "garbage") {
            // 23 bytes repeated 100 times, 2300 bytes in all, with no zip structure.
            bytes = QByteArray("this is no zip archive\n").repeated(100);
        } else if (damage == "foreign") {
            // Written to a .tmp file, whose bytes replace the backup's bytes further down.
            TZipWriter zip(archive + ".tmp");
            zip.AddStrings("collection.mdb", {"just some text, not a database"}, true);
            zip.Finish();
        } else {
            // A real SQLite file of another program: tables, but not ours.
            const QString other = path("collection.mdb");
            TDbConnection::CreateDatabase(other);
            {
                TDbConnection conn;
                conn.SetConnectionString(TDataMod::ConnectionStringFor(other));
                conn.Open();
                conn.Execute("CREATE TABLE notes (id INTEGER, body MEMO)");
                conn.Execute("INSERT INTO notes (id, body) VALUES (1, 'hello')");
            }
            TZipWriter zip(archive + ".tmp");
            // Stores the file by its name only, so the member stands at the top level as
            // memberNameRules requires.
            zip.SetStorePaths(false);
            zip.AddFile(other, true);
            zip.Finish();
        }
        if (damage == "foreign" || damage == "sqlite")
            bytes = fileBytes(archive + ".tmp");
        writeFile(archive, bytes);

        // Deleting record 1 makes the current data differ from the backup, so 39 records
        // afterwards shows that nothing was restored.
        m_dm->Conn.Execute("DELETE FROM personal_movie WHERE rec_id = 1");
        const QString before = dumpDatabase(database());
        try {
            m_dm->RestoreDatabase(archive);
            QFAIL("restored a damaged archive");
        } catch (const Exception& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            // The not-a-zip message is checked without the closing sentence that the other kinds
            // of damage must end with.
            if (damage != "garbage")
                QVERIFY2(e.message().endsWith("Nothing was restored: the current database is unchanged."), qPrintable(e.message()));
        }
        QVERIFY(m_dm->Conn.Connected());
        QCOMPARE(recordCount(m_dm->Conn), 39);
        QCOMPARE(dumpDatabase(database()), before);
        // No .restoring file may be left behind, whatever the damage.
        QVERIFY(!QFileInfo::exists(database() + ".restoring"));
    }

    // A journal left beside the old database is never applied to the restored one.
    void staleJournalStaysWithTheOldFile()
    {
        const QString archive = path("j.zip");
        m_dm->BackupDatabase(archive);
        m_dm->Conn.Close();
        // 4096 bytes in the file name that SQLite uses for its rollback journal, placed beside the
        // closed database.
        writeFile(database() + "-journal", QByteArray(4096, '\x7f'));
        m_dm->RestoreDatabase(archive);
        QVERIFY(!QFileInfo::exists(database() + "-journal"));
        // The journal travels with the old file to .bak-journal, and the restored file opens with
        // all 40 records.
        QVERIFY(QFileInfo::exists(database() + ".bak-journal"));
        QCOMPARE(recordCount(m_dm->Conn), 40);
    }

    // A backup that cannot be written keeps what was at the target and leaves
    // the program usable.
    void failedBackupKeepsTheTarget()
    {
        const QString target = path("is-a-folder.zip");
        // A folder standing where the archive should go makes writing it fail.
        QDir().mkpath(target);
        QVERIFY_THROWS_EXCEPTION(Exception, m_dm->BackupDatabase(target));
        QVERIFY(QFileInfo(target).isDir());
        QVERIFY(!QFileInfo::exists(target + ".part"));
        QVERIFY(m_dm->Conn.Connected());
        QCOMPARE(recordCount(m_dm->Conn), 40);

        const QString nowhere = path("missing-folder/backup.zip");
        QVERIFY_THROWS_EXCEPTION(Exception, m_dm->BackupDatabase(nowhere));
        QVERIFY(m_dm->Conn.Connected());

        // An earlier archive of the same name survives a failed backup.
        const QString good = path("good.zip");
        m_dm->BackupDatabase(good);
        const QByteArray kept = fileBytes(good);
        // A folder under the .part name blocks the archive from being written beside good.zip,
        // while good.zip itself stays as it was.
        QDir().mkpath(good + ".part"); // the archive cannot be written beside it
        QVERIFY_THROWS_EXCEPTION(Exception, m_dm->BackupDatabase(good));
        QCOMPARE(fileBytes(good), kept);
    }

    void compactionKeepsTheData()
    {
        const QString before = dumpDatabase(database());
        // Creating and dropping a table leaves free space in the file for the compaction to
        // remove.
        m_dm->Conn.Execute("CREATE TABLE [scratch] (x MEMO)");
        m_dm->Conn.Execute("DROP TABLE [scratch]");
        m_dm->Conn.Close();
        m_dm->CompactDatabase();
        QVERIFY(!QFileInfo::exists(database() + ".tmp"));
        QCOMPARE(dumpDatabase(database()), before);
    }

    void dialogDefaultsAndOk()
    {
        // The default name carries the given date as year-month-day.
        QCOMPARE(QFileInfo(TBackupForm::DefaultBackupPath(QDate(2026, 12, 10))).fileName(), QString("TOVRA Backup 2026-12-10.zip"));
        bool refreshed = false;
        TBackupForm form(*m_dm, [&] { refreshed = true; });
        QCOMPARE(form.windowTitle(), QString("TOVRA Collection Manager"));
        QCOMPARE(form.txtFN->text(), TBackupForm::DefaultBackupPath());
        QVERIFY(form.btnOK->isDefault());

        // A failure is shown and the dialog stays open with its text.
        form.txtFN->setText(path("no-such-folder/x.zip"));
        form.show();
        QTest::mouseClick(form.btnOK, Qt::LeftButton);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(form.isVisible());
        // Result 0 means the dialog has been neither accepted nor rejected.
        QCOMPARE(form.result(), 0);
        QVERIFY(!refreshed);
        QVERIFY(m_dm->Conn.Connected());

        form.txtFN->setText(path("from-dialog.zip"));
        QTest::mouseClick(form.btnOK, Qt::LeftButton);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(refreshed);
        QVERIFY(QFileInfo::exists(path("from-dialog.zip")));
    }

    // A large backup shows its steps and how far it got; Cancel leaves no
    // archive, the database as it was and the dialog open, with no error.
    void progressWindowAndCancel()
    {
        // Ids 100 to 299, with pictures on 20 of them of about 30 KB each, make roughly 600 KB.
        addMovies(100, 200); // some 600 KB of pictures: many chunks to archive
        m_dm->Conn.Execute("DELETE FROM personal_movie WHERE rec_id < 20");
        TBackupForm form(*m_dm, {});
        // With no delay the progress dialog appears at once, so backupStep finds it.
        form.ProgressDelay = 0;
        form.txtFN->setText(path("cancelled.zip"));
        form.show();
        QStringList labels;
        int percentSeen = -1;
        connect(&form, &TBackupForm::backupStep, this, [&](TBackupStep step) {
            auto* progress = form.findChild<QProgressDialog*>("BackupProgressDlg");
            QVERIFY(progress);
            labels << progress->findChild<QLabel*>()->text().section('\n', 0, 0);
            if (step != TBackupStep::Archiving)
                return;
            // Cancel once the archive is under way, as the user would.
            QTimer::singleShot(0, progress, [progress, &percentSeen] {
                percentSeen = progress->value();
                QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
            });
        });
        m_dm->Conn.Close();
        // The connection is closed so the file's bytes can be read as stored, then reopened for
        // the backup.
        const QByteArray before = fileBytes(database());
        m_dm->OpenDatabase();
        QTest::mouseClick(form.btnOK, Qt::LeftButton);

        QCOMPARE(labels, (QStringList{"Compacting the database...", "Writing the backup archive..."}));
        QVERIFY(percentSeen >= 0);
        QVERIFY(m_messages.isEmpty());
        QVERIFY(form.isVisible());
        QCOMPARE(form.result(), 0);
        QVERIFY(!QFileInfo::exists(path("cancelled.zip")));
        QVERIFY(!QFileInfo::exists(path("cancelled.zip.part")));
        QVERIFY(!QFileInfo::exists(database() + ".tmp"));
        m_dm->Conn.Close();
        QCOMPARE(fileBytes(database()), before);
        m_dm->OpenDatabase();

        // Without a cancel the same dialog writes the archive and closes.
        disconnect(&form, &TBackupForm::backupStep, this, nullptr);
        QTest::mouseClick(form.btnOK, Qt::LeftButton);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(form.Outcome().compacted);
        QVERIFY(QFileInfo::exists(path("cancelled.zip")));
    }
};

// QTEST_MAIN creates the application and runs each private slot as a case, with init before it and
// cleanup after it.
QTEST_MAIN(TestBackup)
#include "tst_fBackup.moc"
