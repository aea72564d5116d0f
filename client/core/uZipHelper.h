#pragma once
// Zip archives in the form the program needs: the backup writes the database
// into one, the restore reads it back, the replication engine writes its
// upload archive. doc/zip.md describes the layout on disk.
//
// TZipWriter builds an archive on a stream, member by member, deflating or
// storing each one; every local header is rewritten with the CRC and sizes
// once the member's data is written, so no data descriptors are needed.
// TZipReader walks the local headers from the start of a stream, finds
// members by name mask and extracts them to a stream or a file.
//
// Limits: sizes and offsets are 32-bit, and this program keeps every archive
// and every member below 2 GiB (MaxArchiveSize) and an archive at 65535
// members. A member that could overflow these limits is refused before any of
// its bytes are written; TZipWriter::CheckFits lets a caller ask up front,
// before it replaces an older archive.
//
// Member names are stored in windows-1252 (the program's 8-bit text, see
// uTools) with "/" between folders; the reader gives them back with "\"
// between folders. Every failure raises Exception.
#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

class QFile;

// A member found by TZipReader. The caller owns it; the last three fields are
// the search state that FindFirst sets and FindNext moves on.
struct TZipEntry {
    static constexpr int FolderAttribute = 16;

    QString Name;                 // "\" between folders
    qint64 DataOffset = 0;        // where the member's data starts in the stream
    qint64 UncompressedSize = 0;
    qint64 CompressedSize = 0;
    int CompressionMethod = 0;    // 0 stored, 8 deflated
    quint32 Crc32 = 0;
    QDateTime DateTime;           // local time; invalid when the header's date is
    int Attributes = 0;           // FolderAttribute when the name ends with "\", else 0
    bool Encrypted = false;

    QString NameMask;             // "*", "?" and [sets], ignoring case
    qint64 SearchOffset = 0;      // local header where the next search resumes
    int MatchCount = 0;           // members found so far with this mask
};

class TZipWriter {
public:
    // Largest archive (and so member) this program writes, in bytes.
    static constexpr qint64 MaxArchiveSize = 0x7FFFFFFF;
    static constexpr int MaxMembers = 65535;

    // Writes to a stream the caller owns and keeps open for the writer's life.
    // The stream must be open for writing and able to seek; the writer starts
    // at position 0 and cuts off anything that lay beyond the archive's end.
    explicit TZipWriter(QIODevice* stream);
    // Creates (replaces) the file at path and owns it.
    // Fails with "Cannot create file ...".
    explicit TZipWriter(const QString& path);
    // Finishes the archive when that has not happened yet (failures are
    // swallowed here; call Finish to learn of them), then closes an owned file.
    ~TZipWriter();

    TZipWriter(const TZipWriter&) = delete;
    TZipWriter& operator=(const TZipWriter&) = delete;

    // Adds source's content as a member: source->size() bytes read from its
    // current position, which must be its start. source must be open for
    // reading and random-access (QFile, QBuffer). A source that is a file
    // dates the member with its last-write time, anything else with now.
    // An empty source is always stored. Fails when the writer is finished,
    // when the member could overflow the limits (nothing written then), with
    // "Stream read error" on a short read and "Stream write error" when the
    // target refuses data; after a failure during the copy the member's
    // partial data stays in the target and its directory record in the list.
    void AddStream(const QString& memberName, QIODevice* source, bool compress);
    // Adds the lines as one windows-1252 text, every line ended by CR LF
    // (characters the code page lacks become '?').
    void AddStrings(const QString& memberName, const QStringList& lines, bool compress);
    // Adds the file at path under MemberNameFor(path), dated with its
    // last-write time. Fails with "Cannot open file ..." when it cannot be read.
    void AddFile(const QString& path, bool compress);
    // Writes the central directory and the end record; afterwards nothing can
    // be added. A second call does nothing.
    void Finish();

    // The member name that AddFile gives the file at path:
    // StorePaths off: the file's name alone.
    // StorePaths on, RootPath set: the path below the root folder; a file
    //   outside that folder fails with "... is not located in the ... root path...".
    // StorePaths on, no RootPath: the path without its leading "/".
    QString MemberNameFor(const QString& path) const;

    bool StorePaths() const { return m_storePaths; }
    void SetStorePaths(bool on) { m_storePaths = on; }
    QString RootPath() const { return m_rootPath; }
    void SetRootPath(const QString& path) { m_rootPath = path; }

    bool IsClosed() const { return m_closed; }
    int Count() const; // members added so far
    qint64 TotalUncompressed() const { return m_totalUncompressed; }
    qint64 TotalCompressed() const { return m_totalCompressed; }

    // Fails with the message AddStream would give when a member of size bytes
    // named memberName could not go into an empty archive, whatever its data
    // deflates to. Writes nothing; meant to be called before a caller replaces
    // an older archive with a new one.
    static void CheckFits(const QString& memberName, qint64 size, bool compress);

    // Called after every chunk a member's copy reads, with the bytes of the
    // member read so far. Returning false stops the copy: AddStream then
    // fails with "The work was cancelled." like any other failure.
    void SetProgress(std::function<bool(qint64 done)> progress) { m_progress = std::move(progress); }

private:
    struct Member;

    void Start();
    void CheckCanAdd(const QByteArray& name, const QString& memberName, qint64 size, bool compress) const;
    Member NewMember(const QByteArray& name, const QIODevice* source, qint64 size, bool compress) const;
    void CompleteLastMember(quint32 crc, qint64 compressedSize);
    void CopyStored(QIODevice* source, qint64 size, quint32& crc);
    void CopyDeflated(QIODevice* source, qint64 size, quint32& crc);
    void WriteBytes(const char* data, qint64 length);
    void WriteBytes(const QByteArray& bytes) { WriteBytes(bytes.constData(), bytes.size()); }
    void SeekTo(qint64 position);

    std::unique_ptr<QFile> m_ownedFile;
    QIODevice* m_target = nullptr;
    std::vector<Member> m_members;
    qint64 m_directorySize = 0; // bytes the directory records of m_members take
    bool m_closed = false;
    qint64 m_totalUncompressed = 0;
    qint64 m_totalCompressed = 0;
    int m_compressionLevel = -1; // zlib's default
    QString m_rootPath;
    bool m_storePaths = true;
    std::function<bool(qint64)> m_progress;
};

class TZipReader {
public:
    // Reads a stream the caller owns and keeps open for the reader's life;
    // it must be open for reading and able to seek.
    explicit TZipReader(QIODevice* stream);
    // Opens the file at path for reading and owns it.
    // Fails with "Cannot open file ...".
    explicit TZipReader(const QString& path);
    virtual ~TZipReader();

    TZipReader(const TZipReader&) = delete;
    TZipReader& operator=(const TZipReader&) = delete;

    // Writes the member's data to target from target's current position and
    // checks it against the member's CRC-32. A folder member writes nothing.
    // Fails, with what was written staying in target, on an encrypted member,
    // an unsupported method, data that ends early ("Stream read error"), a
    // CRC mismatch ("... has been corrupted") and zlib's own errors. A target
    // that is a file is dated with the member's time.
    virtual void ExtractToStream(const TZipEntry& entry, QIODevice* target);
    // Creates the file's missing folders and replaces the file at path with
    // the member, dated with the member's time. The data goes to a temporary
    // file beside path that takes path's place only when the whole member
    // came out intact: on failure path is left as it was and nothing else
    // remains on disk.
    virtual void ExtractToFile(const TZipEntry& entry, const QString& path);

    // Starts a search for members whose name matches mask and finds the first.
    // Returns false when there is none. Fails on a member that keeps its sizes
    // in a data descriptor ("The member ... keeps its sizes after its data ..."), one in the
    // Zip64 format, and an invalid mask.
    bool FindFirst(const QString& mask, TZipEntry& entry);
    // Finds the next member matching entry.NameMask; false when there is none.
    bool FindNext(TZipEntry& entry);

    // Called after every chunk an extraction writes, with the member's bytes
    // written so far. Returning false stops the extraction, which then fails
    // with "The work was cancelled.".
    void SetProgress(std::function<bool(qint64 done)> progress) { m_progress = std::move(progress); }

private:
    void CopyStored(const TZipEntry& entry, QIODevice* target, quint32& crc);
    void CopyInflated(const TZipEntry& entry, QIODevice* target, quint32& crc);

    std::unique_ptr<QFile> m_ownedFile;
    QIODevice* m_source = nullptr;
    std::function<bool(qint64)> m_progress;
};

// True when name matches mask: "*" any run of characters, "?" one character,
// "[a-cx]" one of a set, "[!a-c]" one outside it; letters compare ignoring
// case. Fails with "'<mask>' is an invalid mask at (<position>)" on an
// unclosed set.
bool ZipMaskMatches(const QString& mask, const QString& name);
