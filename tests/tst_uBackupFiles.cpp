// Backup and restore under faults, on a real database: permissions and owner
// kept through both, a disk without room to compact or to hold the archive, a
// read-only data folder, the restore's space check, leftovers of a killed
// backup or restore, cancelling, and the messages that name the user's file.
#include "FileSystemSupport.h"
#include "TestSupport.h"
#include "fData.h"
#include "uBackupFiles.h"
#include "uZipHelper.h"

#include <QLockFile>
#include <QRandomGenerator>
#include <QtTest>

#include <sys/stat.h>

namespace {

const QString NothingRestored = "Nothing was restored: the current database is unchanged.";

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

struct FileAccess {
    unsigned mode = 0;
    unsigned uid = 0;
    unsigned gid = 0;
    bool operator==(const FileAccess& o) const { return mode == o.mode && uid == o.uid && gid == o.gid; }
};

FileAccess accessOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {unsigned(st.st_mode & 07777), unsigned(st.st_uid), unsigned(st.st_gid)};
}

char* toString(const FileAccess& a)
{
    return qstrdup(qPrintable(QString("mode %1 uid %2 gid %3").arg(a.mode, 4, 8, QChar('0')).arg(a.uid).arg(a.gid)));
}

// The records of personal_movie as "id:title" in id order.
QStringList movies(const QString& database)
{
    return TestSupport::FailCaseOnException<QStringList>([&] {
        TDbConnection conn;
        conn.SetConnectionString(TDataMod::ConnectionStringFor(database));
        conn.Open();
        QStringList rows;
        TDbReader r(conn, "SELECT rec_id, Title FROM personal_movie ORDER BY rec_id");
        while (r.Next())
            rows << r.Value(0).toString() + ':' + r.Value(1).toString();
        return rows;
    });
}

QString integrity(const QString& database)
{
    return TestSupport::FailCaseOnException<QString>([&] {
        TDbConnection conn;
        conn.SetConnectionString(TDataMod::ConnectionStringFor(database));
        conn.Open();
        TDbReader r(conn, "PRAGMA integrity_check");
        return r.Next() ? r.Value(0).toString() : QString();
    });
}

QString errorOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

// What is in folder, names only, sorted.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestBackupFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TDataMod> m_dm;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString database() const { return m_dm->DatabasePath(); }

    // Backup and restore expected to work: a failure fails the case (and
    // gives an outcome that the checks after it refuse).
    TBackupOutcome backup(const QString& archive, const TBackupProgress& progress = {})
    {
        return TestSupport::FailCaseOnException<TBackupOutcome>([&] { return m_dm->BackupDatabase(archive, progress); });
    }
    bool restore(const QString& archive, const TBackupProgress& progress = {})
    {
        return TestSupport::FailCaseOnException<bool>([&] { return m_dm->RestoreDatabase(archive, progress); }, false);
    }

    // A data module on folder with count movies; every movie carries a
    // picture of pictureBytes seeded noise, which deflate cannot shrink.
    void openCollection(const QString& folder, int count, int pictureBytes = 0)
    {
        TestSupport::FailCaseOnException<bool>([&] {
            m_dm = std::make_unique<TDataMod>(TestSupport::dataModOptions(folder, m_dir.path()));
            m_dm->OpenDatabase();
            m_dm->EnsureRecordTable("Movie");
            QRandomGenerator noise(20261212);
            TDbTransaction transaction(m_dm->Conn);
            TDbRecordset rs(m_dm->Conn);
            rs.Open("SELECT * FROM [personal_Movie]");
            for (int i = 1; i <= count; ++i) {
                rs.Append();
                rs.SetFieldValue("rec_id", i);
                rs.SetFieldValue("Title", QString("Movie %1").arg(i));
                if (pictureBytes > 0) {
                    QByteArray picture(pictureBytes, Qt::Uninitialized);
                    noise.fillRange(reinterpret_cast<quint32*>(picture.data()), pictureBytes / 4);
                    rs.SetFieldValue("Cover", picture);
                }
                rs.Post();
            }
            rs.Close();
            transaction.Commit();
            return true;
        });
    }

    QStringList expectedMovies(int count) const
    {
        QStringList rows;
        for (int i = 1; i <= count; ++i)
            rows << QString("%1:Movie %1").arg(i);
        return rows;
    }

private slots:
    void init() { QVERIFY(TestSupport::emptyFolder(m_dir.path())); }
    void cleanup() { m_dm.reset(); }

    // Every file that replaces the database keeps its mode, owner and group:
    // the compacted copy of a backup and the file of a restore.
    void modeAndOwnerKept_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::addColumn<bool>("otherOwner");
        QTest::newRow("private") << 0600u << false;
        QTest::newRow("read-only") << 0444u << false;
        QTest::newRow("group-writable") << 0664u << false;
        QTest::newRow("another user's, backed up by root") << 0640u << true;
    }

    void modeAndOwnerKept()
    {
        QFETCH(uint, mode);
        QFETCH(bool, otherOwner);
        if (otherOwner && ::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        openCollection(path("data"), 20);
        const QString archive = path("b.zip");
        m_dm->Conn.Close();
        QCOMPARE(::chmod(QFile::encodeName(database()).constData(), mode), 0);
        if (otherOwner)
            QCOMPARE(::chown(QFile::encodeName(database()).constData(), 65534, 65534), 0);
        const FileAccess before = accessOf(database());

        const TBackupOutcome outcome = backup(archive);
        QVERIFY(outcome.compacted);
        QCOMPARE(accessOf(database()), before);

        QVERIFY(restore(archive));
        QCOMPARE(accessOf(database()), before);
        QCOMPARE(accessOf(database() + ".bak"), before);
        QCOMPARE(movies(database()), expectedMovies(20));
    }

    // With no room beside the database for a compacted copy, the backup
    // archives the database as it is, says so, and leaves nothing behind.
    void backupWithoutRoomToCompact()
    {
        const QString folder = path("small");
        TestSupport::TTmpfsMount disk(folder, 6 * 1024);
        if (!disk.Mounted())
            QSKIP(qPrintable(disk.Problem()));
        openCollection(folder, 40, 64 * 1024); // about 2.6 MB
        m_dm->Conn.Execute("DELETE FROM personal_movie WHERE rec_id > 30"); // room to compact away
        const qint64 size = QFileInfo(database()).size();
        const QString filler = TestSupport::FillDisk(folder, 1024);
        QVERIFY2(BackupFiles::FreeBytes(folder) < size, "the disk is not full enough");
        const QStringList filesBefore = filesIn(folder);
        const qint64 freeBefore = BackupFiles::FreeBytes(folder);

        const QString archive = path("on-another-disk.zip");
        const TBackupOutcome outcome = backup(archive);
        QVERIFY(!outcome.compacted);
        QVERIFY2(outcome.note.startsWith("The database was not compacted: there is not enough room on the disk holding "
                                         + folder),
                 qPrintable(outcome.note));
        QVERIFY2(outcome.note.endsWith("The backup holds it as it is."), qPrintable(outcome.note));
        QCOMPARE(filesIn(folder), filesBefore);
        QCOMPARE(BackupFiles::FreeBytes(folder), freeBefore);
        QCOMPARE(QFileInfo(database()).size(), size);
        QVERIFY(m_dm->Conn.Connected());

        // The archive holds the database, consistent and whole.
        QFile::remove(filler);
        QVERIFY(restore(archive));
        QCOMPARE(integrity(database()), QString("ok"));
        QCOMPARE(movies(database()), expectedMovies(30));
    }

    // A full disk at the archive's place: a message that names the archive
    // and says why, no partial archive, and the database as it was.
    void backupToAFullDisk()
    {
        const QString target = path("stick");
        TestSupport::TTmpfsMount disk(target, 512);
        if (!disk.Mounted())
            QSKIP(qPrintable(disk.Problem()));
        openCollection(path("data"), 20, 64 * 1024);
        const QString archive = target + "/backup.zip";
        writeFile(archive, "an earlier backup");
        const QByteArray databaseBefore = fileBytes(database());

        const QString message = errorOf([&] { m_dm->BackupDatabase(archive); });
        QCOMPARE(message, "Cannot write the backup file " + archive
                              + ": No space left on device. Nothing was written there; make room on that disk or "
                                "choose another place for the backup.");
        QCOMPARE(filesIn(target), QStringList{"backup.zip"});
        QCOMPARE(fileBytes(archive), QByteArray("an earlier backup"));
        QCOMPARE(fileBytes(database()), databaseBefore);
        QVERIFY(!QFileInfo::exists(database() + ".tmp"));
        QVERIFY(m_dm->Conn.Connected());
    }

    // A collection on a read-only file system is backed up as it is; a
    // restore into it says that the folder cannot be written.
    void readOnlyFolder()
    {
        const QString folder = path("dvd");
        TestSupport::TTmpfsMount disk(folder, 4 * 1024);
        if (!disk.Mounted())
            QSKIP(qPrintable(disk.Problem()));
        openCollection(folder, 12);
        const QString archive = path("from-dvd.zip");
        m_dm.reset();
        QVERIFY(disk.MakeReadOnly());
        m_dm = std::make_unique<TDataMod>(TestSupport::dataModOptions(folder, m_dir.path()));
        QVERIFY(!m_dm->ClaimDatabase());
        QVERIFY(!m_dm->DatabaseClaimedElsewhere());

        const TBackupOutcome outcome = backup(archive);
        QVERIFY(!outcome.compacted);
        QCOMPARE(outcome.note, "The database was not compacted: the folder " + folder
                                   + " cannot be written. The backup holds it as it is.");
        QVERIFY(m_dm->Conn.Connected());

        const QString message = errorOf([&] { m_dm->RestoreDatabase(archive); });
        QCOMPARE(message, "The folder " + folder + "/ cannot be written, so no backup can be restored into it. "
                              + NothingRestored);
        QVERIFY(m_dm->Conn.Connected());

        // What the backup holds is the collection.
        m_dm.reset();
        openCollection(path("elsewhere"), 0);
        QVERIFY(restore(archive));
        QCOMPARE(movies(database()), expectedMovies(12));
    }

    // The restore checks the member's size against the free space first and
    // names both; nothing is extracted.
    void restoreWithoutRoom()
    {
        const QString folder = path("tiny");
        TestSupport::TTmpfsMount disk(folder, 2 * 1024);
        if (!disk.Mounted())
            QSKIP(qPrintable(disk.Problem()));
        openCollection(folder, 5);
        // An archive of a few KB whose member expands to 8 MB.
        const QString archive = path("bomb.zip");
        {
            writeFile(path("collection.mdb"), QByteArray(8 * 1024 * 1024, '\0'));
            TZipWriter zip(archive);
            zip.SetStorePaths(false);
            zip.AddFile(path("collection.mdb"), true);
            zip.Finish();
        }
        QVERIFY(QFileInfo(archive).size() < 64 * 1024);
        const QByteArray before = fileBytes(database());
        const qint64 free = BackupFiles::FreeBytes(folder);

        const QString message = errorOf([&] { m_dm->RestoreDatabase(archive); });
        const QString freeText = QString::number(double(free) / (1024 * 1024), 'f', 1) + " MB";
        QCOMPARE(message, "The backup " + archive + " holds a database of 8.0 MB, but the disk holding " + folder
                              + " has only " + freeText + " free. Make room there and restore again. " + NothingRestored);
        QCOMPARE(fileBytes(database()), before);
        QVERIFY(!QFileInfo::exists(database() + ".restoring"));
        QVERIFY(m_dm->Conn.Connected());
    }

    // Working files of a killed backup or restore go when the claim is next
    // taken, and not while another process holds it.
    void leftoversGoWithTheNextClaim()
    {
        openCollection(path("data"), 3);
        const QString partial = path("elsewhere/nightly.zip.part");
        QDir().mkpath(path("elsewhere"));
        writeFile(partial, "half an archive");
        writeFile(path("elsewhere/unrelated.zip.part"), "not ours");
        writeFile(database() + ".backups", (partial + '\n').toUtf8());
        const QStringList working = {".tmp", ".tmp-journal", ".restoring", ".copying"};
        for (const QString& side : working)
            writeFile(database() + side, "left by a killed run");

        {
            QLockFile other(database() + ".lock");
            QVERIFY(other.tryLock(0));
            QVERIFY(!m_dm->ClaimDatabase());
            QVERIFY(QFileInfo::exists(partial));
            for (const QString& side : working)
                QVERIFY2(QFileInfo::exists(database() + side), qPrintable(side));
        }
        QVERIFY(m_dm->ClaimDatabase());
        QVERIFY(!QFileInfo::exists(partial));
        QVERIFY(!QFileInfo::exists(database() + ".backups"));
        for (const QString& side : working)
            QVERIFY2(!QFileInfo::exists(database() + side), qPrintable(side));
        QCOMPARE(fileBytes(path("elsewhere/unrelated.zip.part")), QByteArray("not ours"));
        QCOMPARE(movies(database()).size(), 3);
    }

    // A backup in progress notes its partial archive and forgets it when done.
    void backupRecordsItsPartialArchive()
    {
        openCollection(path("data"), 3);
        const QString archive = path("nightly.zip");
        QStringList seen;
        backup(archive, [&](TBackupStep step, qint64, qint64) {
            if (step == TBackupStep::Archiving)
                seen << QString::fromUtf8(fileBytes(database() + ".backups")).trimmed();
            return true;
        });
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.first(), archive + ".part");
        QVERIFY(!QFileInfo::exists(database() + ".backups"));
        QVERIFY(!QFileInfo::exists(archive + ".part"));
    }

    // Progress names the steps in order and counts up to the whole; a cancel
    // leaves no archive, no working file and the database as it was.
    void backupProgressAndCancel()
    {
        openCollection(path("data"), 30, 64 * 1024);
        m_dm->Conn.Execute("DELETE FROM personal_movie WHERE rec_id > 20");
        const QString archive = path("nightly.zip");
        QList<TBackupStep> steps;
        qint64 lastDone = -1, lastTotal = -1;
        auto record = [&](TBackupStep step, qint64 done, qint64 total) {
            if (steps.isEmpty() || steps.last() != step)
                steps << step;
            lastDone = done;
            lastTotal = total;
            return true;
        };
        QVERIFY(backup(archive, record).compacted);
        QCOMPARE(steps, (QList<TBackupStep>{TBackupStep::Compacting, TBackupStep::Archiving}));
        QVERIFY(lastTotal > 0);
        QCOMPARE(lastDone, lastTotal);

        QVERIFY(QFile::remove(archive));
        m_dm->Conn.Execute("DELETE FROM personal_movie WHERE rec_id > 10");
        m_dm->Conn.Close();
        const QByteArray before = fileBytes(database());
        const QStringList filesBefore = filesIn(path("data"));
        // Cancelled as compaction begins, and after the archive's first chunk.
        for (const TBackupStep cancelAt : {TBackupStep::Compacting, TBackupStep::Archiving}) {
            const TBackupOutcome outcome = backup(archive, [&](TBackupStep step, qint64 done, qint64) {
                return !(step == cancelAt && (step == TBackupStep::Compacting || done > 0));
            });
            QVERIFY(outcome.cancelled);
            QVERIFY(!QFileInfo::exists(archive));
            QVERIFY(!QFileInfo::exists(archive + ".part"));
            QCOMPARE(filesIn(path("data")), filesBefore);
            m_dm->Conn.Close();
            QCOMPARE(fileBytes(database()), before);
        }
    }

    void restoreProgressAndCancel()
    {
        openCollection(path("data"), 20, 64 * 1024);
        const QString archive = path("b.zip");
        backup(archive);
        m_dm->Conn.Execute("DELETE FROM personal_movie WHERE rec_id > 5");
        m_dm->Conn.Close();
        const QByteArray before = fileBytes(database());

        const bool restored = restore(archive, [](TBackupStep step, qint64 done, qint64) {
            return !(step == TBackupStep::Checking && done > 0);
        });
        QVERIFY(!restored);
        m_dm->Conn.Close();
        QCOMPARE(fileBytes(database()), before);
        QVERIFY(!QFileInfo::exists(database() + ".restoring"));
        QVERIFY(!QFileInfo::exists(database() + ".bak"));

        QList<TBackupStep> steps;
        QVERIFY(restore(archive, [&](TBackupStep step, qint64, qint64) {
            if (steps.isEmpty() || steps.last() != step)
                steps << step;
            return true;
        }));
        QCOMPARE(steps, (QList<TBackupStep>{TBackupStep::Checking, TBackupStep::PuttingInPlace}));
        QCOMPARE(movies(database()), expectedMovies(20));
    }

    // Messages name the user's archive, never the working file beside it.
    void messagesNameTheUsersFile()
    {
        openCollection(path("data"), 2);
        const QString archive = path("missing-folder/backup.zip");
        QCOMPARE(errorOf([&] { m_dm->BackupDatabase(archive); }),
                 "Cannot create the backup file " + archive + ": No such file or directory.");
        const QString folder = path("a-folder.zip");
        QDir().mkpath(folder + "/inside");
        QCOMPARE(errorOf([&] { m_dm->BackupDatabase(folder); }),
                 "Cannot create the backup file " + folder + ": Is a directory.");
        QVERIFY(!QFileInfo::exists(folder + ".part"));
    }

    // The current database cannot be kept as .bak: the reason is given and
    // nothing is restored.
    void backupCopyRefused()
    {
        openCollection(path("data"), 4);
        const QString archive = path("b.zip");
        backup(archive);
        QDir().mkpath(database() + ".bak/in-the-way");
        const QByteArray before = fileBytes(database());
        const QString message = errorOf([&] { m_dm->RestoreDatabase(archive); });
        QVERIFY2(message.startsWith("Cannot keep the current database as " + database() + ".bak: "), qPrintable(message));
        QVERIFY2(message.endsWith(". " + NothingRestored), qPrintable(message));
        QVERIFY2(message.size() > QString("Cannot keep the current database as " + database() + ".bak: . " + NothingRestored).size(),
                 "no reason given");
        QCOMPARE(fileBytes(database()), before);
        QVERIFY(!QFileInfo::exists(database() + ".restoring"));
    }

    void sizeTexts_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("bytes") << qint64(17) << "17 bytes";
        QTest::newRow("just below a KB") << qint64(1023) << "1023 bytes";
        QTest::newRow("KB") << qint64(1536) << "1.5 KB";
        QTest::newRow("MB") << qint64(63) * 1024 * 1024 + 209715 << "63.2 MB";
        QTest::newRow("GB") << qint64(3) * 1024 * 1024 * 1024 << "3.00 GB";
    }

    void sizeTexts()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale(QLocale::German)); // the decimal point stays a point
        QCOMPARE(BackupFiles::SizeText(bytes), text);
        QLocale::setDefault(QLocale::c());
    }
};

QTEST_GUILESS_MAIN(TestBackupFiles)
#include "tst_uBackupFiles.moc"
