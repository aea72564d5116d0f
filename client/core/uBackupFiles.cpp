/*
 * Carries out the file steps of backup and restore: compacting a database with VACUUM INTO,
 * zipping it through a ".part" file that is renamed into place, extracting an archive member to a
 * staged file, and removing working files a killed run left behind. One TProgressTicker is shared
 * by the steps. Start sets the step and its total, and raises if a cancel was asked. Advance
 * passes progress on and latches a cancel, so every later call answers false. Each step removes
 * what it made before it raises, and a list beside the database records partial archives so
 * RemoveLeftovers can find them wherever the archive was written.
 */
#include "uBackupFiles.h"

#include "uDbEngine.h"
#include "uZipHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>
#include <QTextStream>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// The same name is passed to CheckFits and to AddStream, so the size check and the member written
// agree.
const char* const BackupFiles::Member = "collection.mdb";

namespace {

// Translations of these messages are looked up under the "BackupFiles" context.
QString tr(const char* text) { return QCoreApplication::translate("BackupFiles", text); }
QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// Kept untranslated here and passed through tr where it is used, so it is appended in the user's
// language to each restore failure in ExtractMember.
const char* const NothingRestored = "Nothing was restored: the current database is unchanged.";

// The list of partial archives begun by backups of a database.
QString partialListFor(const QString& database) { return database + ".backups"; }

// A missing or unreadable list gives an empty list. Blank lines are dropped, so the trailing
// newline that writeLines adds yields no empty entry.
QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// An empty list deletes the file instead of leaving an empty one. A failed open is ignored, and
// each line, including the last, ends with a newline.
void writeLines(const QString& path, const QStringList& lines)
{
    if (lines.isEmpty()) {
        QFile::remove(path);
        return;
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        file.write((lines.join('\n') + '\n').toUtf8());
}

// Written data reaches the disk before the file is renamed into place.
bool flushToDisk(QFile& file) { return file.flush() && ::fsync(file.handle()) == 0; }

// Also removes SQLite's "-journal" file for path, so no stale journal is left beside a new file of
// that name.
void removeWithJournal(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + "-journal");
}

// The engine reports the compaction's progress through this every few
// thousand steps; a nonzero answer interrupts it.
int compactionProgress(void* context)
{
    // The context pairs the ticker with the target path. Progress is the target's size on disk,
    // measured at each call. Answering 1 makes SQLite interrupt the VACUUM, which then raises out
    // of Step.
    auto* ticker = static_cast<std::pair<TProgressTicker*, QString>*>(context);
    return ticker->first->Advance(QFileInfo(ticker->second).size()) ? 0 : 1;
}

} // namespace

// ---------------------------------------------------------------------------

void TProgressTicker::Start(TBackupStep step, qint64 total)
{
    m_step = step;
    m_total = total;
    // Reporting 0 first lets a cancel stop the work before the step does anything. A cancel
    // latched in an earlier step also raises here.
    if (!Advance(0))
        throw Exception(tr("The work was cancelled."));
}

bool TProgressTicker::Advance(qint64 done)
{
    // Once cancelled, the callback is no longer called, and an empty callback never cancels. done
    // is clamped to total: a copy of 120 bytes against a total of 100 is reported as 100 of 100.
    if (!m_cancelled && m_progress && !m_progress(m_step, std::min(done, m_total), m_total))
        m_cancelled = true;
    return !m_cancelled;
}

// ---------------------------------------------------------------------------

bool BackupFiles::KeepAccess(const QString& model, const QString& file)
{
    struct stat st {};
    const QByteArray from = QFile::encodeName(model);
    const QByteArray to = QFile::encodeName(file);
    // A model that cannot be read gives nothing to copy and counts as success.
    if (::stat(from.constData(), &st) != 0)
        return true; // nothing to keep
    // kept stays false when only the group change below succeeds, because the owner was not given.
    bool kept = ::chown(to.constData(), st.st_uid, st.st_gid) == 0;
    // Only root gives files away; the group may still be ours to give.
    if (!kept)
        (void)::chown(to.constData(), uid_t(-1), st.st_gid);
    // After chown, which may clear set-id bits.
    if (::chmod(to.constData(), st.st_mode & 07777) != 0)
        kept = false;
    return kept;
}

qint64 BackupFiles::FreeBytes(const QString& folder)
{
    const QStorageInfo storage(folder);
    // Callers treat a negative value as unknown. ExtractMember then skips its room check.
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

bool BackupFiles::FolderWritable(const QString& folder)
{
    // access() also answers "no" for a read-only mount, even to root.
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

QString BackupFiles::SizeText(qint64 bytes)
{
    // The C locale always uses "." as the decimal point. For example, 1536 gives "1.5 KB", and
    // 1024 gives "1.0 KB" rather than bytes.
    const QLocale c = QLocale::c();
    if (bytes < 1024)
        return tr("%1 bytes").arg(bytes);
    if (bytes < 1024 * 1024)
        return tr("%1 KB").arg(c.toString(double(bytes) / 1024, 'f', 1));
    if (bytes < 1024LL * 1024 * 1024)
        return tr("%1 MB").arg(c.toString(double(bytes) / (1024 * 1024), 'f', 1));
    return tr("%1 GB").arg(c.toString(double(bytes) / (1024.0 * 1024 * 1024), 'f', 2));
}

// ---------------------------------------------------------------------------
// Compaction

bool BackupFiles::CompactInto(const QString& database, const QString& target, TProgressTicker& ticker, QString* why)
{
    // VACUUM INTO will not write over an existing non-empty file, so a leftover copy and its
    // journal are cleared first.
    removeWithJournal(target);
    // The total is the source's size, but progress is the copy's size. A compacted copy is usually
    // smaller, so the bar may stop short of the total.
    ticker.Start(TBackupStep::Compacting, QFileInfo(database).size());
    const QString folder = QFileInfo(target).absolutePath();
    // Checked after Start, so a cancel wins. An unwritable folder returns false and the backup
    // goes on uncompacted; it does not raise.
    if (!FolderWritable(folder)) {
        *why = tr("the folder %1 cannot be written").arg(native(folder));
        return false;
    }
    TDbConnection source;
    source.SetConnectionString(QStringLiteral("Data Source=") + database);
    source.Open();
    std::pair<TProgressTicker*, QString> context(&ticker, target);
    // The handler is called every 20000 virtual machine steps. context lives on this stack frame,
    // so the handler is removed on both paths before the function leaves.
    sqlite3_progress_handler(source.Handle(), 20000, compactionProgress, &context);
    int code = SQLITE_OK;
    try {
        TDbStatement vacuum(source, "VACUUM INTO ?");
        vacuum.Bind(1, target, ColumnKind::Text);
        vacuum.Step();
        sqlite3_progress_handler(source.Handle(), 0, nullptr, nullptr);
        return true;
    } catch (const Exception& e) {
        // The error code is read before Close, while the connection still holds it.
        code = sqlite3_errcode(source.Handle());
        sqlite3_progress_handler(source.Handle(), 0, nullptr, nullptr);
        source.Close();
        removeWithJournal(target);
        // An interrupt from the progress handler is reported as a cancel, whatever the error code
        // says.
        if (ticker.Cancelled())
            throw Exception(tr("The work was cancelled."));
        // No room for the copy, or nowhere to put it: the backup goes on
        // with the database as it is.
        if (code != SQLITE_FULL && code != SQLITE_CANTOPEN && code != SQLITE_READONLY && code != SQLITE_IOERR)
            throw;
        *why = code == SQLITE_FULL ? tr("there is not enough room on the disk holding %1 for a compacted copy (%2 free)")
                                         .arg(native(folder), SizeText(FreeBytes(folder)))
                                   : tr("a compacted copy cannot be written in %1 (%2)").arg(native(folder), e.message());
        return false;
    }
}

// ---------------------------------------------------------------------------
// Archive

void BackupFiles::WriteArchive(const QString& source, const QString& archive, TProgressTicker& ticker)
{
    // A read transaction keeps writers out while the file is copied, so the
    // archive holds the database as one consistent state.
    TDbConnection reader;
    // reader stays open until the function returns, so its lock covers both the copy and the
    // rename.
    reader.SetConnectionString(QStringLiteral("Data Source=") + source);
    reader.Open();
    reader.BeginTrans();
    // A deferred BEGIN takes no lock until the first read, so this query is what takes the shared
    // lock that keeps writers out.
    reader.Execute("SELECT count(*) FROM sqlite_master");

    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        throw Exception(tr("Cannot read the database %1: %2.").arg(native(source), input.errorString()));
    // Start comes before the ".part" file is created, so a cancel leaves nothing to remove.
    ticker.Start(TBackupStep::Archiving, input.size());
    // Called before the output exists, so if it raises, no partial file needs removing.
    TZipWriter::CheckFits(Member, input.size(), true);

    const QString partial = archive + ".part";
    QFile output(partial);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(tr("Cannot create the backup file %1: %2.").arg(native(archive), output.errorString()));
    try {
        TZipWriter zip(&output);
        zip.SetProgress([&ticker](qint64 done) { return ticker.Advance(done); });
        zip.AddStream(Member, &input, true);
        zip.Finish();
        // The data must be on disk before the rename below. Otherwise a crash could leave a
        // complete-looking archive with missing contents.
        if (!flushToDisk(output))
            throw Exception("Stream write error");
    } catch (const Exception& e) {
        // The reason is taken before close(). The failure is then classed in this order: cancel,
        // write error on the archive, read error on the database, and otherwise the original
        // message.
        const QString reason = output.error() != QFileDevice::NoError ? output.errorString() : QString();
        output.close();
        QFile::remove(partial);
        if (ticker.Cancelled())
            throw;
        if (!reason.isEmpty())
            throw Exception(tr("Cannot write the backup file %1: %2. Nothing was written there; make room on that "
                               "disk or choose another place for the backup.")
                                .arg(native(archive), reason));
        if (input.error() != QFileDevice::NoError)
            throw Exception(tr("Cannot read the database %1: %2.").arg(native(source), input.errorString()));
        throw;
    }
    output.close();
    // On POSIX, rename replaces an existing archive in one step, so a reader sees either the old
    // archive or the new one. errno is read at once, before QFile::remove can change it.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(archive).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(partial);
        throw Exception(tr("Cannot create the backup file %1: %2.").arg(native(archive), reason));
    }
}

// ---------------------------------------------------------------------------
// Restore

void BackupFiles::ExtractMember(TZipReader& zip, const TZipEntry& entry, const QString& archivePath,
                                const QString& staged, TProgressTicker& ticker)
{
    const QString folder = QFileInfo(staged).absolutePath();
    const qint64 free = FreeBytes(folder);
    // A free value of -1 (unknown) skips the check. For example, a 2 GB member with 1.5 GB free
    // raises before the staged file is created.
    if (free >= 0 && entry.UncompressedSize > free)
        throw Exception(tr("The backup %1 holds a database of %2, but the disk holding %3 has only %4 free. "
                           "Make room there and restore again.")
                            .arg(native(archivePath), SizeText(entry.UncompressedSize), native(folder), SizeText(free))
                        + ' ' + tr(NothingRestored));
    ticker.Start(TBackupStep::Checking, entry.UncompressedSize);
    QFile output(staged);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(tr("Cannot write in the folder %1: %2.").arg(native(folder), output.errorString()) + ' '
                        + tr(NothingRestored));
    // The lambda holds a reference to ticker. It is cleared on both the failure and success paths,
    // so zip keeps no callback to a ticker that goes away.
    zip.SetProgress([&ticker](qint64 done) { return ticker.Advance(done); });
    try {
        zip.ExtractToStream(entry, &output);
        if (!flushToDisk(output))
            throw Exception("Stream write error");
        output.close();
    } catch (const Exception& e) {
        const QString reason = output.error() != QFileDevice::NoError ? output.errorString() : QString();
        output.close();
        QFile::remove(staged);
        zip.SetProgress({});
        if (ticker.Cancelled())
            throw;
        if (!reason.isEmpty())
            throw Exception(tr("Cannot extract the backup into %1: %2. Make room on that disk and restore again.")
                                .arg(native(folder), reason)
                            + ' ' + tr(NothingRestored));
        // Compared against the exact text of the "Stream read error" message. Any other message,
        // such as a bad CRC, is passed on with NothingRestored appended.
        if (e.message() == QLatin1String("Stream read error"))
            throw Exception(tr("The backup %1 is cut short or damaged: its database ends before all of it could be "
                               "read.")
                                .arg(native(archivePath))
                            + ' ' + tr(NothingRestored));
        throw Exception(e.message() + "\n\n" + tr(NothingRestored));
    }
    zip.SetProgress({});
}

// ---------------------------------------------------------------------------
// Leftovers

void BackupFiles::RemoveLeftovers(const QString& database)
{
    // The fixed working-file names beside the database are always removed, whether or not they
    // exist.
    for (const char* side : {".tmp", ".tmp-journal", ".restoring", ".copying"})
        QFile::remove(database + side);
    const QString list = partialListFor(database);
    for (const QString& partial : readLines(list))
        if (partial.endsWith(QLatin1String(".part")))
            QFile::remove(partial);
    QFile::remove(list);
}

void BackupFiles::NotePartialArchive(const QString& database, const QString& partial)
{
    // The whole list is read and rewritten each time. A path already listed is not added twice.
    QStringList lines = readLines(partialListFor(database));
    if (!lines.contains(partial))
        writeLines(partialListFor(database), lines << partial);
}

void BackupFiles::ForgetPartialArchive(const QString& database, const QString& partial)
{
    QStringList lines = readLines(partialListFor(database));
    // removeAll drops every copy of partial. When the list becomes empty, writeLines deletes the
    // file.
    if (lines.removeAll(partial) > 0)
        writeLines(partialListFor(database), lines);
}
