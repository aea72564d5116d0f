#pragma once
// The file work behind backup and restore: compacting the database into a
// copy, writing the backup archive, extracting a backup beside the database,
// keeping a replaced file's permissions and owner, the free-space check, and
// the leftovers a killed backup or restore may leave. TDataMod (fData) runs
// these steps with its connection closed; everything here works on files
// named by path and keeps no state between calls.
//
// Every failure raises Exception with a message that names the user's file
// (never a working file such as "x.zip.part") and says what the user can do.
// A step that fails removes what it made. Runs on the calling thread; the
// progress callback is called on that thread between chunks of work.
#include "uError.h"

#include <QString>
#include <functional>

class TZipReader;
struct TZipEntry;

// The steps a backup or restore goes through, in this order.
enum class TBackupStep { Compacting, Archiving, Checking, PuttingInPlace };

// Told how far the work has got: done of total bytes of the step (total 0
// when the step cannot tell). Returns false to cancel the work.
using TBackupProgress = std::function<bool(TBackupStep step, qint64 done, qint64 total)>;

// What a backup did, for the message that follows it.
struct TBackupOutcome {
    bool compacted = false;
    bool cancelled = false; // nothing was written and the database is as it was
    QString note;           // why the database was not compacted; empty when it was
};

// Passes progress on and remembers a cancel. Cancel() is true once the
// callback asked to stop; the step then in hand raises and the caller turns
// the failure into a cancelled outcome.
class TProgressTicker {
public:
    explicit TProgressTicker(TBackupProgress progress) : m_progress(std::move(progress)) {}
    // Begins a step of total bytes (0: unknown); raises when cancelled.
    void Start(TBackupStep step, qint64 total);
    // Reports done bytes of the current step; false once cancelled.
    bool Advance(qint64 done);
    bool Cancelled() const { return m_cancelled; }
    TBackupStep Step() const { return m_step; }

private:
    TBackupProgress m_progress;
    TBackupStep m_step = TBackupStep::Compacting;
    qint64 m_total = 0;
    bool m_cancelled = false;
};

namespace BackupFiles {

// The member name of the database in a backup archive.
extern const char* const Member;

// Gives file the permission bits, owner and group of model. The owner can
// only be given by root; for anyone else it stays theirs and false is
// returned. Permission bits are always copied.
bool KeepAccess(const QString& model, const QString& file);

// Bytes the file system holding folder can still take (-1 when unknown).
qint64 FreeBytes(const QString& folder);
// Whether new files can be made in folder (false on a read-only mount too).
bool FolderWritable(const QString& folder);
// "63.2 MB", "512 KB", "17 bytes": sizes for messages, in the C locale.
QString SizeText(qint64 bytes);

// Compacts the database file into target, which must not exist. Returns true
// when done. Returns false, with target and its journal removed and why
// filled, when there was no room for the copy or its folder cannot be
// written. Any other failure (a damaged database, a cancel) raises, with
// target and journal removed as well.
bool CompactInto(const QString& database, const QString& target, TProgressTicker& ticker, QString* why);

// Writes source (a database file, read under a read lock so that it is a
// consistent copy) deflated as the one member "collection.mdb" of a zip at
// archive. The archive is written to archive + ".part" and takes archive's
// place only when complete; on any failure the partial file is removed and
// an earlier archive of that name stays. Messages name archive.
void WriteArchive(const QString& source, const QString& archive, TProgressTicker& ticker);

// Extracts the backup member entry of zip (read from the archive file
// archivePath) to staged beside database, after checking that the folder has
// room for it: fails naming both the member's size and the free space. Data
// that ends early, a full disk and a bad CRC fail with their own messages; on
// failure staged is removed.
void ExtractMember(TZipReader& zip, const TZipEntry& entry, const QString& archivePath, const QString& staged,
                   TProgressTicker& ticker);

// Working files of a killed backup or restore: the ".tmp", ".restoring" and
// ".copying" files beside database and the partial archives that backups of
// it had begun (recorded in database + ".backups"). Call only while holding
// the database's claim, so that none of them is still being written.
void RemoveLeftovers(const QString& database);
// Notes that a backup of database is writing partial, and forgets it again.
void NotePartialArchive(const QString& database, const QString& partial);
void ForgetPartialArchive(const QString& database, const QString& partial);

} // namespace BackupFiles
