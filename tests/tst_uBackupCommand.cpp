// Backup and restore from the command line: exit codes, messages, and the
// refusal while the program's window holds the same database.
#include "TestSupport.h"
#include "fData.h"
#include "uBackupCommand.h"

#include <QtTest>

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
        TDbConnection conn;
        conn.SetConnectionString(TDataMod::ConnectionStringFor(m_dataDir + "/collection.mdb"));
        conn.Open();
        TDbReader r(conn, "SELECT count(*) FROM personal_book");
        return r.Next() ? r.Value(0).toInt() : -1;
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

    void refusedWhileTheWindowHoldsTheDatabase()
    {
        TDataMod window(TestSupport::dataModOptions(m_dataDir));
        QVERIFY(window.ClaimDatabase());
        QString errors;
        QCOMPARE(runCommand(TBackupCommand::Backup, m_dir.filePath("refused.zip"), &errors), 2);
        QVERIFY2(errors.contains("Close the program first"), qPrintable(errors));
        QVERIFY(!QFileInfo::exists(m_dir.filePath("refused.zip")));
    }
};

QTEST_GUILESS_MAIN(TestBackupCommand)
#include "tst_uBackupCommand.moc"
