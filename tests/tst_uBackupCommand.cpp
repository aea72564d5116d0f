// Backup and restore from the command line: exit codes, messages, and the
// refusal while the program's window holds the same database.
#include "FileSystemSupport.h"
#include "TestSupport.h"
#include "fData.h"
#include "uBackupCommand.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

#include <algorithm>

class TestBackupCommand : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_dataDir;

    int runCommand(TBackupCommand command, const QString& file, QString* errors)
    {
        errors->clear();
        QTextStream stream(errors);
        return RunBackupCommand(command, file, m_dataDir, stream);
    }

    int records()
    {
        return TestSupport::FailCaseOnException<int>([&] {
            TDbConnection conn;
            conn.SetConnectionString(TDataMod::ConnectionStringFor(m_dataDir + "/collection.mdb"));
            conn.Open();
            TDbReader r(conn, "SELECT count(*) FROM personal_book");
            return r.Next() ? r.Value(0).toInt() : -1;
        }, -1);
    }

    QString integrity()
    {
        return TestSupport::FailCaseOnException<QString>([&] {
            TDbConnection conn;
            conn.SetConnectionString(TDataMod::ConnectionStringFor(m_dataDir + "/collection.mdb"));
            conn.Open();
            TDbReader r(conn, "PRAGMA integrity_check");
            return r.Next() ? r.Value(0).toString() : QString();
        });
    }

    // Books with seeded-noise covers, so that a backup takes a while.
    void addPictures(int count, int bytes)
    {
        TDataMod dm(TestSupport::dataModOptions(m_dataDir));
        dm.OpenDatabase();
        QRandomGenerator noise(14);
        TDbTransaction transaction(dm.Conn);
        TDbRecordset rs(dm.Conn);
        rs.Open("SELECT * FROM personal_book");
        for (int i = 2; i < 2 + count; ++i) {
            QByteArray picture(bytes, Qt::Uninitialized);
            noise.fillRange(reinterpret_cast<quint32*>(picture.data()), bytes / 4);
            rs.Append();
            rs.SetFieldValue("rec_id", i);
            rs.SetFieldValue("Cover", picture);
            rs.Post();
        }
        rs.Close();
        transaction.Commit();
    }

    // Runs the program with args and kills it (SIGKILL) as soon as one of
    // the files shows; false when it ended before any did.
    bool killWhenSeen(const QString& program, const QStringList& args, const QStringList& files)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        env.remove("DISPLAY");
        p.setProcessEnvironment(env);
        p.start(program, QStringList{"--data-dir", m_dataDir} + args);
        if (!p.waitForStarted())
            return false;
        const auto seen = [&] {
            return std::any_of(files.begin(), files.end(), [](const QString& f) { return QFileInfo::exists(f); });
        };
        while (!seen() && p.state() == QProcess::Running)
            QThread::usleep(500);
        const bool caught = p.state() == QProcess::Running;
        p.kill();
        p.waitForFinished();
        return caught;
    }

private slots:
    // The command keeps its settings where the program does: here, a folder
    // of the test's own instead of the user's.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_dir.filePath("config").toLocal8Bit()); }

    void init()
    {
        m_dataDir = m_dir.filePath("data");
        QDir(m_dataDir).removeRecursively();
        QDir().mkpath(m_dataDir);
        QVERIFY(QFile::copy(TestSupport::templatePath(), m_dataDir + "/empty.mdb"));
        TDataMod dm(TestSupport::dataModOptions(m_dataDir));
        dm.OpenDatabase();
        dm.EnsureRecordTable("Book");
        dm.Conn.Execute("INSERT INTO personal_book (rec_id, Title) VALUES (1, 'Dune')");
    }

    void backupThenRestore()
    {
        QString errors;
        const QString archive = m_dir.filePath("nightly.zip");
        QCOMPARE(runCommand(TBackupCommand::Backup, archive, &errors), 0);
        QCOMPARE(errors, QString());
        QVERIFY(QFileInfo(archive).size() > 0);
        {
            TDbConnection conn;
            conn.SetConnectionString(TDataMod::ConnectionStringFor(m_dataDir + "/collection.mdb"));
            conn.Open();
            conn.Execute("DELETE FROM personal_book");
        }
        QCOMPARE(records(), 0);
        QCOMPARE(runCommand(TBackupCommand::Restore, archive, &errors), 0);
        QCOMPARE(errors, QString());
        QCOMPARE(records(), 1);
    }

    void failuresPrintTheMessage()
    {
        QString errors;
        const QString missing = m_dir.filePath("missing.zip");
        QCOMPARE(runCommand(TBackupCommand::Restore, missing, &errors), 1);
        QVERIFY2(errors.contains("missing.zip"), qPrintable(errors));
        QCOMPARE(records(), 1);
    }

    // A collection on a read-only file system (a DVD, a mounted archive) is
    // backed up as it is, with a word that it was not compacted; a restore
    // into it fails saying that the folder cannot be written.
    void readOnlyCollection()
    {
        const QString dvd = m_dir.filePath("dvd");
        TestSupport::TTmpfsMount disk(dvd, 4 * 1024);
        if (!disk.Mounted())
            QSKIP(qPrintable(disk.Problem()));
        QVERIFY(QFile::copy(m_dataDir + "/collection.mdb", dvd + "/collection.mdb"));
        QVERIFY(disk.MakeReadOnly());
        m_dataDir = dvd;
        QString errors;
        const QString archive = m_dir.filePath("from-dvd.zip");
        QCOMPARE(runCommand(TBackupCommand::Backup, archive, &errors), 0);
        QCOMPARE(errors, "The database was not compacted: the folder " + dvd
                             + " cannot be written. The backup holds it as it is.\n");
        QCOMPARE(runCommand(TBackupCommand::Restore, archive, &errors), 1);
        QCOMPARE(errors, "The folder " + dvd + "/ cannot be written, so no backup can be restored into it. "
                         "Nothing was restored: the current database is unchanged.\n");
        m_dataDir = m_dir.filePath("data");
        QCOMPARE(runCommand(TBackupCommand::Restore, archive, &errors), 0);
        QCOMPARE(records(), 1);
    }

    void refusedWhileTheWindowHoldsTheDatabase()
    {
        TDataMod window(TestSupport::dataModOptions(m_dataDir));
        QVERIFY(window.ClaimDatabase());
        QString errors;
        QCOMPARE(runCommand(TBackupCommand::Backup, m_dir.filePath("refused.zip"), &errors), 2);
        QVERIFY2(errors.contains("Close the program first"), qPrintable(errors));
        QVERIFY(!QFileInfo::exists(m_dir.filePath("refused.zip")));
    }

    // Backup and restore killed (kill -9) while they work leave a database
    // that is whole and holds either state, and the next run removes the
    // working files the killed one left.
    void killedRunsLeaveAConsistentDatabase()
    {
        const QString program = TestSupport::buildPath("tovra");
        if (!QFileInfo::exists(program))
            QSKIP("the program is not built");
        addPictures(150, 128 * 1024); // some 19 MB that deflate cannot shrink
        QString errors;
        const QString good = m_dir.filePath("good.zip");
        QCOMPARE(runCommand(TBackupCommand::Backup, good, &errors), 0);
        {
            TDataMod dm(TestSupport::dataModOptions(m_dataDir));
            dm.OpenDatabase();
            dm.Conn.Execute("DELETE FROM personal_book WHERE rec_id > 100");
        }
        const QString database = m_dataDir + "/collection.mdb";

        const QString killed = m_dir.filePath("killed.zip");
        QVERIFY(killWhenSeen(program, {"--backup", killed}, {killed + ".part", database + ".tmp"}));
        QCOMPARE(integrity(), QString("ok"));
        QCOMPARE(records(), 100);
        QCOMPARE(runCommand(TBackupCommand::Backup, m_dir.filePath("after.zip"), &errors), 0);
        QVERIFY(!QFileInfo::exists(killed + ".part"));
        QVERIFY(!QFileInfo::exists(database + ".tmp"));

        QVERIFY(killWhenSeen(program, {"--restore", good}, {database + ".restoring"}));
        QCOMPARE(integrity(), QString("ok"));
        QVERIFY2(records() == 100 || records() == 151, qPrintable(QString::number(records())));
        QCOMPARE(runCommand(TBackupCommand::Backup, m_dir.filePath("after2.zip"), &errors), 0);
        QVERIFY(!QFileInfo::exists(database + ".restoring"));
    }
};

QTEST_GUILESS_MAIN(TestBackupCommand)
#include "tst_uBackupCommand.moc"
