/*
 * Reads and writes zip archives whose members are stored or raw-deflated, with no Zip64,
 * encryption or data descriptors. TZipWriter needs a seekable target. For each member it writes a
 * placeholder local header, then the data with the CRC computed on the way, then rewrites the
 * header in place with the real CRC and sizes. Finish appends the central directory and end record
 * from the kept member list and cuts off anything beyond them. TZipReader walks the local headers
 * from offset 0, filters names through ZipMaskMatches, and copies one found entry with a CRC
 * check. Both sides copy in chunks and call an optional progress callback, which cancels by
 * answering false.
 */
#include "uZipHelper.h"

#include "uError.h"
#include "uTools.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>

namespace {

// Record signatures of the zip format, written and compared as little-endian 32-bit values.
constexpr quint32 LocalHeaderSignature = 0x04034B50;
constexpr quint32 DirectoryRecordSignature = 0x02014B50;
constexpr quint32 EndRecordSignature = 0x06054B50;
// Fixed byte counts of each record before its variable name. Local header: 4 signature + 2 + 2 +
// 20 common + 2 extra = 30. Directory record: 46. End record: 22. They match what Member and
// Finish write and the offsets FindNext reads.
constexpr int LocalHeaderSize = 30;
constexpr int DirectoryRecordSize = 46;
constexpr int EndRecordSize = 22;
constexpr int MethodStored = 0;
constexpr int MethodDeflated = 8;
// Bits of the general-purpose flag field. The writer always writes 0. The reader refuses a data
// descriptor at once in FindNext and refuses encryption in ExtractToStream.
constexpr quint16 FlagEncrypted = 0x0001;
constexpr quint16 FlagDataDescriptor = 0x0008;
// A 32-bit size of all ones means the real size lives in a Zip64 extra field, which FindNext
// refuses.
constexpr quint32 Zip64Marker = 0xFFFFFFFF;
// Every read, CRC update, write and progress report works on at most this many bytes (60 KiB),
// which also keeps the uInt casts for zlib in range.
constexpr qint64 ChunkSize = 61440;
// With negative window bits, zlib writes or expects raw deflate data with a 32 KiB window and no
// zlib header or checksum, which is what a zip member holds.
constexpr int RawDeflateWindowBits = -15;
constexpr int MemoryLevel = 8;

// ---- little-endian fields ------------------------------------------------

void Put16(QByteArray& bytes, quint16 value)
{
    // The value is laid out low byte first whatever the host's byte order, as every zip field
    // requires.
    char field[2];
    qToLittleEndian(value, field);
    bytes.append(field, 2);
}

void Put32(QByteArray& bytes, quint32 value)
{
    char field[4];
    qToLittleEndian(value, field);
    bytes.append(field, 4);
}

// Both read through a raw pointer with no bounds check, so the caller must hold at least 2 or 4
// bytes there.
quint16 Get16(const char* field) { return qFromLittleEndian<quint16>(field); }
quint32 Get32(const char* field) { return qFromLittleEndian<quint32>(field); }

// ---- streams -----------------------------------------------------------------

// Reads until length bytes came or the device has no more; returns the count.
qint64 ReadFully(QIODevice* device, char* data, qint64 length)
{
    // read returns 0 at the end and -1 on an error, and either one stops the loop, so a short
    // count does not tell which happened.
    qint64 done = 0;
    while (done < length) {
        const qint64 got = device->read(data + done, length - done);
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

void ReadExactly(QIODevice* device, char* data, qint64 length)
{
    // Turns any short read into a failure, so callers can rely on a full buffer; a truncated
    // archive or source stops here.
    if (ReadFully(device, data, length) != length)
        throw Exception("Stream read error");
}

void WriteExactly(QIODevice* device, const char* data, qint64 length)
{
    // A zero length never calls write, and a partial write counts as a failure.
    if (length > 0 && device->write(data, length) != length)
        throw Exception("Stream write error");
}

// Cuts off whatever an earlier content of the device left beyond position.
void TruncateAt(QIODevice* device, qint64 position)
{
    // Only files and buffers can be shortened; on any other device the old bytes beyond position
    // stay.
    if (auto* file = qobject_cast<QFileDevice*>(device)) {
        if (file->size() > position && !file->resize(position))
            throw Exception("Stream write error");
    } else if (auto* buffer = qobject_cast<QBuffer*>(device)) {
        if (buffer->buffer().size() > position)
            buffer->buffer().truncate(position);
    }
}

// ---- zlib ------------------------------------------------------------------

Exception ZlibError(int code, const z_stream& stream)
{
    // Prefers zlib's detailed message kept in the stream and falls back on the generic text for
    // the return code.
    return Exception(QString::fromLatin1(stream.msg ? stream.msg : zError(code)));
}

// A raw deflate compressor (no zlib header or trailer), ended on scope exit.
class Deflater {
public:
    explicit Deflater(int level)
    {
        // If init fails, the constructor throws and the destructor never runs, so deflateEnd only
        // ever sees a stream that was set up.
        const int rc = deflateInit2(&m_stream, level, Z_DEFLATED, RawDeflateWindowBits, MemoryLevel,
                                    Z_DEFAULT_STRATEGY);
        if (rc != Z_OK)
            throw ZlibError(rc, m_stream);
    }
    ~Deflater() { deflateEnd(&m_stream); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    z_stream& stream() { return m_stream; }

private:
    // Zeroed so that zalloc, zfree and opaque are null, which makes zlib use its default
    // allocator.
    z_stream m_stream{};
};

// A raw inflater, ended on scope exit.
class Inflater {
public:
    Inflater()
    {
        const int rc = inflateInit2(&m_stream, RawDeflateWindowBits);
        if (rc != Z_OK)
            throw ZlibError(rc, m_stream);
    }
    ~Inflater() { inflateEnd(&m_stream); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    z_stream& stream() { return m_stream; }

private:
    z_stream m_stream{};
};

// Tells a progress callback how far a copy has got; a callback that answers
// false stops the copy.
void ReportProgress(const std::function<bool(qint64)>& progress, qint64 done)
{
    // A null callback means no reporting. done is the running byte count of the current member,
    // not of the whole archive.
    if (progress && !progress(done))
        throw Exception("The work was cancelled.");
}

// crc32 over no data gives the initial CRC, the start value that UpdateCrc then extends chunk by
// chunk.
quint32 EmptyCrc() { return quint32(crc32(0L, Z_NULL, 0)); }

quint32 UpdateCrc(quint32 crc, const char* data, qint64 length)
{
    // The uInt cast stays in range because every caller passes at most ChunkSize bytes.
    return quint32(crc32(crc, reinterpret_cast<const Bytef*>(data), uInt(length)));
}

// Members whose sizes follow their data (zip writing to a pipe, some
// archivers by default) cannot be found by walking the local headers.
const char* const DataDescriptorMessage =
    "The member %1 of this archive keeps its sizes after its data (a data descriptor), a kind of zip "
    "archive that this program does not support. Make the archive again from files on disk, for "
    "example with \"zip archive.zip collection.mdb\", or with this program's Backup command.";

QByteArray ReadName(QIODevice* device, quint16 length)
{
    // A short read shrinks the name to the bytes that actually came, so a cut-off archive yields a
    // shorter name instead of uninitialized bytes.
    QByteArray name(length, Qt::Uninitialized);
    name.truncate(int(ReadFully(device, name.data(), length)));
    return name;
}

// ---- MS-DOS date and time ----------------------------------------------------

struct DosStamp {
    quint16 time = 0;
    quint16 date = 0;
};

// The format counts years from 1980 to 2107; times outside are clamped.
DosStamp ToDosStamp(const QDateTime& moment)
{
    // Zip stamps hold local wall-clock time with no zone.
    const QDateTime local = moment.toLocalTime();
    QDate day = local.date();
    QTime time = local.time();
    // The year field is 7 bits counted from 1980. A moment outside becomes the first or last
    // representable one; the last ends at second 58 because seconds are stored halved.
    if (day.year() < 1980) {
        day = QDate(1980, 1, 1);
        time = QTime(0, 0);
    } else if (day.year() > 2107) {
        day = QDate(2107, 12, 31);
        time = QTime(23, 59, 58);
    }
    DosStamp stamp;
    // The hour goes in bits 11-15, the minute in 5-10 and second/2 in 0-4, so 14:30:45 gives
    // 14*2048 + 30*32 + 22 = 29654 and the odd second is lost. The date packs year-1980 in bits
    // 9-15, month in 5-8 and day in 0-4.
    stamp.time = quint16(time.hour() * 2048 + time.minute() * 32 + time.second() / 2);
    stamp.date = quint16((day.year() - 1980) * 512 + day.month() * 32 + day.day());
    return stamp;
}

QDateTime FromDosStamp(quint16 time, quint16 date)
{
    // Unpacks the same bit fields. Month 0, day 0 or minute 60 from a damaged header make the date
    // or time invalid, and the invalid QDateTime returned tells ExtractToStream to set no time.
    const QDate day(1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F);
    const QTime clock(time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2);
    if (!day.isValid() || !clock.isValid())
        return QDateTime();
    return QDateTime(day, clock, Qt::LocalTime);
}

// ---- names -----------------------------------------------------------------

// The member name as stored: windows-1252, "/" between folders. A name that
// code page cannot hold is refused rather than stored with '?' in it.
QByteArray EncodedName(const QString& memberName)
{
    QString stored = memberName;
    // Backslashes become the zip separator before encoding, so paths from MemberNameFor are stored
    // with '/'.
    stored.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QByteArray bytes = ToAnsi(stored);
    // Decoding must give back exactly the original text; otherwise the code page replaced a
    // character.
    if (FromAnsi(bytes) != stored)
        throw Exception::fmt("The member name %1 holds characters that a zip archive cannot store.",
                             memberName);
    // The name length field in both headers is 16 bits wide.
    if (bytes.size() > 0xFFFF)
        throw Exception::fmt("The member name %1 is too long for a zip archive.", memberName);
    return bytes;
}

bool IsSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

QString WithoutLeadingSeparators(QString path)
{
    int skip = 0;
    while (skip < path.size() && IsSeparator(path.at(skip)))
        ++skip;
    return path.mid(skip);
}

QString WithoutTrailingSeparators(QString path)
{
    // Stops at one character, so a root of just "/" or "\" stays itself and MemberNameFor can
    // recognise it as no root.
    while (path.size() > 1 && IsSeparator(path.back()))
        path.chop(1);
    return path;
}

// The largest the deflated data of size bytes can become (zlib's bound
// covers its two-byte header and four-byte trailer, which raw data lacks).
qint64 WorstStoredSize(qint64 size, bool compress)
{
    return compress ? qint64(compressBound(uLong(size))) : size;
}

// Fails unless a member of size bytes, added to an archive that already
// needs archiveSoFar bytes (data, directory and end record), keeps the
// archive within the limit.
void CheckMemberFits(const QString& memberName, int nameLength, qint64 size, bool compress,
                     qint64 archiveSoFar)
{
    // Every member costs its local header, its directory record and its name twice. Example: a
    // 10-byte name with nothing written yet starts from 22 and reaches 22 + 30 + 46 + 20 = 118
    // before its data.
    const qint64 worstTotal = archiveSoFar + LocalHeaderSize + DirectoryRecordSize + 2 * qint64(nameLength);
    const qint64 limit = TZipWriter::MaxArchiveSize;
    // The short-circuit order keeps WorstStoredSize and compressBound from seeing a negative size
    // or one beyond the limit.
    if (size < 0 || size > limit || worstTotal + WorstStoredSize(size, compress) > limit)
        throw Exception::fmt("%1 is too large for a zip archive: an archive and each of its members "
                             "must stay below 2 GB.",
                             memberName);
}

// ---- masks -----------------------------------------------------------------

struct MaskToken {
    // Literal and Set compare upper-cased characters, which makes all matching case-insensitive.
    enum Kind { Literal, AnyChar, AnyRun, Set } kind = Literal;
    QChar literal;
    bool negated = false;
    std::vector<std::pair<QChar, QChar>> ranges; // inclusive, upper case
};

QChar Upper(QChar c) { return c.toUpper(); }

// Parses "[...]" starting at mask[start] == '['; returns the index past "]".
int ParseSet(const QString& mask, int start, MaskToken& token)
{
    token.kind = MaskToken::Set;
    int i = start + 1;
    // A leading '!' negates the set, so "[!a-c]" takes any character but A, B and C.
    if (i < mask.size() && mask.at(i) == QLatin1Char('!')) {
        token.negated = true;
        ++i;
    }
    while (i < mask.size() && mask.at(i) != QLatin1Char(']')) {
        const QChar first = Upper(mask.at(i));
        // A '-' makes a range only when a character other than ']' follows it. "[a-c]" gives the
        // range A..C, while "[a-]" gives A and '-' as two single characters.
        const bool isRange = i + 2 < mask.size() && mask.at(i + 1) == QLatin1Char('-')
                             && mask.at(i + 2) != QLatin1Char(']');
        if (isRange) {
            token.ranges.emplace_back(first, Upper(mask.at(i + 2)));
            i += 3;
        } else {
            token.ranges.emplace_back(first, first);
            ++i;
        }
    }
    // Reaching the end without ']' fails and reports the 1-based position of the '[': "x[ab"
    // reports 2.
    if (i >= mask.size())
        throw Exception::fmt("'%1' is an invalid mask at (%2)", mask, QString::number(start + 1));
    return i + 1;
}

std::vector<MaskToken> ParseMask(const QString& mask)
{
    std::vector<MaskToken> tokens;
    int i = 0;
    while (i < mask.size()) {
        const QChar c = mask.at(i);
        MaskToken token;
        if (c == QLatin1Char('*')) {
            token.kind = MaskToken::AnyRun;
            ++i;
            // Consecutive stars collapse into one token, since "**" matches what "*" does. i was
            // already advanced, so continue skips only the push.
            if (!tokens.empty() && tokens.back().kind == MaskToken::AnyRun)
                continue;
        } else if (c == QLatin1Char('?')) {
            token.kind = MaskToken::AnyChar;
            ++i;
        } else if (c == QLatin1Char('[')) {
            // ParseSet returns the index after ']', so the loop resumes past the whole set.
            i = ParseSet(mask, i, token);
        } else {
            token.literal = Upper(c);
            ++i;
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// Whether a token other than AnyRun takes the (upper-cased) character.
bool TokenTakes(const MaskToken& token, QChar c)
{
    switch (token.kind) {
    case MaskToken::Literal:
        return token.literal == c;
    case MaskToken::AnyChar:
        return true;
    case MaskToken::Set: {
        const bool inSet = std::any_of(token.ranges.begin(), token.ranges.end(),
                                       [c](const auto& r) { return r.first <= c && c <= r.second; });
        // A character belongs when it is in the set and the set is not negated, or when it is
        // outside the set and the set is negated.
        return inSet != token.negated;
    }
    case MaskToken::AnyRun:
        // A star never takes a single character here, because ZipMaskMatches handles it before
        // calling.
        break;
    }
    return false;
}

} // namespace

bool ZipMaskMatches(const QString& mask, const QString& name)
{
    // The mask is parsed on every call, so an invalid mask throws here as well.
    const std::vector<MaskToken> tokens = ParseMask(mask);
    const QString text = name.toUpper();
    // Every token but "*" takes exactly one character, so on a mismatch it is
    // enough to let the last "*" take one character more and retry.
    size_t t = 0;
    int n = 0;
    size_t starToken = tokens.size();
    int starText = 0;
    // Example: matching "*.MDB" against "A.B.MDB", the star first takes nothing. '.' fails on 'A',
    // so the star takes "A"; later 'M' fails on 'B', so the star grows to "A.B". Then '.', 'M',
    // 'D' and 'B' all match and the name is used up.
    while (n < text.size()) {
        if (t < tokens.size() && tokens[t].kind == MaskToken::AnyRun) {
            starToken = t++;
            starText = n;
        } else if (t < tokens.size() && TokenTakes(tokens[t], text.at(n))) {
            ++t;
            ++n;
        } else if (starToken < tokens.size()) {
            t = starToken + 1;
            n = ++starText;
        } else {
            // A mismatch with no star before it is final.
            return false;
        }
    }
    // Trailing stars may match nothing, so "ab*" accepts "AB". Any other token left over means the
    // name ended too early.
    while (t < tokens.size() && tokens[t].kind == MaskToken::AnyRun)
        ++t;
    return t == tokens.size();
}

// ============================================================================
// TZipWriter

struct TZipWriter::Member {
    QByteArray name; // as stored
    quint16 method = MethodStored;
    DosStamp stamp;
    quint32 crc = 0;
    quint32 compressedSize = 0;
    quint32 uncompressedSize = 0;
    // The local header's position, kept so that CompleteLastMember can rewrite the header and the
    // directory record can point at it. The 32-bit fields rely on CheckCanAdd keeping the archive
    // under MaxArchiveSize.
    quint32 headerOffset = 0;

    // Each member's header is written twice: first by AddStream with CRC and sizes still 0, then
    // by CompleteLastMember with the final values. Both writes are the same 30 bytes, so the data
    // after the header stays in place.
    QByteArray LocalHeader() const
    {
        QByteArray bytes;
        bytes.reserve(LocalHeaderSize);
        Put32(bytes, LocalHeaderSignature);
        Put16(bytes, 0); // version needed to extract
        // Flags stay 0, meaning no encryption and no data descriptor, because the real sizes are
        // written into this header afterwards.
        Put16(bytes, 0); // flags
        AppendCommonFields(bytes);
        Put16(bytes, 0); // extra field length
        return bytes;
    }

    QByteArray DirectoryRecord() const
    {
        QByteArray bytes;
        bytes.reserve(DirectoryRecordSize);
        Put32(bytes, DirectoryRecordSignature);
        Put16(bytes, 0); // version made by
        Put16(bytes, 0); // version needed to extract
        Put16(bytes, 0); // flags
        AppendCommonFields(bytes);
        Put16(bytes, 0); // extra field length
        Put16(bytes, 0); // comment length
        Put16(bytes, 0); // disk number start
        Put16(bytes, 0); // internal attributes
        Put32(bytes, 0); // external attributes
        // The last field is the local header's offset, which lets a reader of the directory find
        // the member.
        Put32(bytes, headerOffset);
        return bytes;
    }

    // method, time, date, CRC, sizes, name length: alike in both headers
    void AppendCommonFields(QByteArray& bytes) const
    {
        Put16(bytes, method);
        Put16(bytes, stamp.time);
        Put16(bytes, stamp.date);
        Put32(bytes, crc);
        Put32(bytes, compressedSize);
        Put32(bytes, uncompressedSize);
        // The cast loses nothing, because EncodedName refused names over 0xFFFF bytes.
        Put16(bytes, quint16(name.size()));
    }
};

// The stream must already be open for writing and seekable. Writing starts at position 0 whatever
// the stream held before.
TZipWriter::TZipWriter(QIODevice* stream) : m_target(stream) { Start(); }

// WriteOnly truncates an existing file, so the archive replaces it.
TZipWriter::TZipWriter(const QString& path) : m_ownedFile(std::make_unique<QFile>(path))
{
    if (!m_ownedFile->open(QIODevice::WriteOnly))
        throw Exception::fmt("Cannot create file \"%1\". %2", QDir::toNativeSeparators(path),
                             m_ownedFile->errorString());
    m_target = m_ownedFile.get();
    Start();
}

TZipWriter::~TZipWriter()
{
    try {
        // An archive the caller did not finish is finished here, so its directory still gets
        // written; any error is lost.
        Finish();
    } catch (...) {
        // A destructor must not throw; callers who care call Finish themselves.
    }
}

int TZipWriter::Count() const { return int(m_members.size()); }

void TZipWriter::Start()
{
    // Local headers are rewritten after each member's data, which rules out a pipe or socket as
    // target.
    if (!m_target || !m_target->isWritable())
        throw Exception("Stream write error");
    if (m_target->isSequential() || !m_target->seek(0))
        throw Exception("Stream seek error");
}

void TZipWriter::WriteBytes(const char* data, qint64 length) { WriteExactly(m_target, data, length); }

void TZipWriter::SeekTo(qint64 position)
{
    if (!m_target->seek(position))
        throw Exception("Stream seek error");
}

void TZipWriter::CheckFits(const QString& memberName, qint64 size, bool compress)
{
    const QByteArray name = EncodedName(memberName);
    // Checks a member against an empty archive: only the end record counts as already used.
    // Compression is assumed only for a non-empty size, the same rule AddStream applies.
    CheckMemberFits(memberName, name.size(), size, compress && size > 0, EndRecordSize);
}

void TZipWriter::CheckCanAdd(const QByteArray& name, const QString& memberName, qint64 size,
                             bool compress) const
{
    if (Count() >= MaxMembers)
        throw Exception::fmt("%1 cannot be added: a zip archive holds at most %2 members.", memberName,
                             QString::number(MaxMembers));
    // pos is the end of the data written so far. m_directorySize is what the directory records of
    // the members already added will take.
    const qint64 archiveSoFar = m_target->pos() + m_directorySize + EndRecordSize;
    CheckMemberFits(memberName, name.size(), size, compress, archiveSoFar);
}

void TZipWriter::AddStream(const QString& memberName, QIODevice* source, bool compress)
{
    if (m_closed)
        throw Exception("Zip file is closed. Cannot add more files.");
    const QByteArray name = EncodedName(memberName);
    // The source's size is read once here. The copy then reads exactly this many bytes and fails
    // if the source gives fewer.
    const qint64 size = source->size();
    // Deflate turns nothing into two bytes that some unzip programs refuse; an
    // empty member is stored, as other zip programs do.
    if (size == 0)
        compress = false;
    CheckCanAdd(name, memberName, size, compress);

    // NewMember takes the current position as the header offset, so it must run before the header
    // is written.
    m_members.push_back(NewMember(name, source, size, compress));
    // Counted now so that the next CheckCanAdd includes this member's directory record.
    m_directorySize += DirectoryRecordSize + name.size();

    WriteBytes(m_members.back().LocalHeader());
    WriteBytes(name);
    // The compressed size is measured as how far the target moved past this point, which works for
    // both methods.
    const qint64 dataStart = m_target->pos();
    quint32 crc = EmptyCrc();
    if (compress)
        CopyDeflated(source, size, crc);
    else
        CopyStored(source, size, crc);
    CompleteLastMember(crc, m_target->pos() - dataStart);
}

TZipWriter::Member TZipWriter::NewMember(const QByteArray& name, const QIODevice* source, qint64 size,
                                         bool compress) const
{
    const auto* file = qobject_cast<const QFileDevice*>(source);
    // Only file sources have a modification time. A QBuffer from AddStrings, or a file whose time
    // cannot be read, gets the current time.
    const QDateTime stamp = file ? file->fileTime(QFileDevice::FileModificationTime) : QDateTime();

    Member member;
    member.name = name;
    member.method = compress ? MethodDeflated : MethodStored;
    member.stamp = ToDosStamp(stamp.isValid() ? stamp : QDateTime::currentDateTime());
    // The cast is safe once CheckCanAdd has kept size below the archive limit.
    member.uncompressedSize = quint32(size);
    member.headerOffset = quint32(m_target->pos());
    return member;
}

// Puts CRC and size into the last member's record and over its local header.
void TZipWriter::CompleteLastMember(quint32 crc, qint64 compressedSize)
{
    // The end of the data is kept so that writing can resume there after the header is patched.
    const qint64 dataEnd = m_target->pos();
    Member& member = m_members.back();
    member.crc = crc;
    member.compressedSize = quint32(compressedSize);
    SeekTo(member.headerOffset);
    WriteBytes(member.LocalHeader());
    SeekTo(dataEnd);

    // Running totals over all members: uncompressed as read, compressed as written.
    m_totalUncompressed += member.uncompressedSize;
    m_totalCompressed += compressedSize;
}

void TZipWriter::CopyStored(QIODevice* source, qint64 size, quint32& crc)
{
    // The buffer is the smaller of the member and one chunk, so a small member allocates little.
    QByteArray chunk(int(std::min(size, ChunkSize)), Qt::Uninitialized);
    for (qint64 remaining = size; remaining > 0;) {
        const qint64 length = std::min(remaining, ChunkSize);
        ReadExactly(source, chunk.data(), length);
        crc = UpdateCrc(crc, chunk.constData(), length);
        WriteBytes(chunk.constData(), length);
        remaining -= length;
        // Reports the member's bytes copied so far, and throws when the callback cancels.
        ReportProgress(m_progress, size - remaining);
    }
}

void TZipWriter::CopyDeflated(QIODevice* source, qint64 size, quint32& crc)
{
    Deflater deflater(m_compressionLevel);
    z_stream& zs = deflater.stream();
    QByteArray chunk(int(std::min(size, ChunkSize)), Qt::Uninitialized);
    QByteArray output(int(ChunkSize), Qt::Uninitialized);

    // Runs the compressor over its pending input and writes what it gives.
    auto pump = [&](int flush) {
        // A fresh output buffer is offered while the last one came back full, because a full
        // buffer means zlib may still hold output. With Z_FINISH the loop ends only once the final
        // block fit.
        do {
            zs.next_out = reinterpret_cast<Bytef*>(output.data());
            zs.avail_out = uInt(output.size());
            const int rc = deflate(&zs, flush);
            if (rc == Z_STREAM_ERROR)
                throw ZlibError(rc, zs);
            // Only the bytes deflate actually produced are written: the buffer size minus the room
            // it left.
            WriteBytes(output.constData(), output.size() - qint64(zs.avail_out));
        } while (zs.avail_out == 0);
    };

    for (qint64 remaining = size; remaining > 0;) {
        const qint64 length = std::min(remaining, ChunkSize);
        ReadExactly(source, chunk.data(), length);
        crc = UpdateCrc(crc, chunk.constData(), length);
        zs.next_in = reinterpret_cast<Bytef*>(chunk.data());
        zs.avail_in = uInt(length);
        pump(Z_NO_FLUSH);
        remaining -= length;
        ReportProgress(m_progress, size - remaining);
    }
    // After all input, Z_FINISH flushes the last block and ends the raw stream.
    pump(Z_FINISH);
}

void TZipWriter::AddStrings(const QString& memberName, const QStringList& lines, bool compress)
{
    // Each line is converted to the ANSI code page and ended by CR LF, the last one included. An
    // empty list gives an empty member, which AddStream stores.
    QByteArray text;
    for (const QString& line : lines) {
        text += ToAnsi(line);
        text += "\r\n";
    }
    // The buffer reads text in place and lives until AddStream returns.
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    AddStream(memberName, &buffer, compress);
}

void TZipWriter::AddFile(const QString& path, bool compress)
{
    if (m_closed)
        throw Exception("Zip file is closed. Cannot add more files.");
    // The member name is derived before the file is opened, so a path outside the root fails
    // without touching the file.
    const QString memberName = MemberNameFor(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception::fmt("Cannot open file \"%1\". %2", QDir::toNativeSeparators(path), file.errorString());
    AddStream(memberName, &file, compress);
}

QString TZipWriter::MemberNameFor(const QString& path) const
{
    // Without stored paths only the file name is kept: "C:\data\x.mdb" becomes "x.mdb".
    if (!m_storePaths)
        return QFileInfo(path).fileName();
    const QString root = WithoutTrailingSeparators(m_rootPath);
    // A root that is empty or a lone separator counts as no root: the path is stored whole, minus
    // leading separators.
    const bool hasRoot = !root.isEmpty() && !(root.size() == 1 && IsSeparator(root.at(0)));
    if (!hasRoot)
        return WithoutLeadingSeparators(path);
    // The root must be a whole folder of the path: "/data" holds
    // "/data/x.mdb" but not "/database/x.mdb".
    const bool below = path.size() > root.size() && IsSeparator(path.at(root.size()))
                       && path.startsWith(root, Qt::CaseInsensitive);
    if (!below)
        throw Exception::fmt("%1 is not located in the %2 root path. Change the root path or use full path "
                             "names to store this file.",
                             path, m_rootPath);
    // Example: root "C:\data\" is trimmed to "C:\data". "C:\data\sub\x.mdb" then gives
    // "\sub\x.mdb" and finally "sub\x.mdb", which EncodedName stores as "sub/x.mdb".
    return WithoutLeadingSeparators(path.mid(root.size()));
}

void TZipWriter::Finish()
{
    if (m_closed)
        return;
    // Closed from here on: a finish that failed half-way is not retried over
    // what it wrote.
    m_closed = true;
    // The directory follows the last member's data directly.
    const qint64 directoryStart = m_target->pos();
    for (const Member& member : m_members) {
        WriteBytes(member.DirectoryRecord());
        WriteBytes(member.name);
    }
    const qint64 directoryEnd = m_target->pos();

    QByteArray end;
    end.reserve(EndRecordSize);
    Put32(end, EndRecordSignature);
    Put16(end, 0); // number of this disk
    Put16(end, 0); // disk where the directory starts
    // Both counts are the member count, because the archive is a single disk. Both fields are 16
    // bits wide.
    Put16(end, quint16(m_members.size()));
    Put16(end, quint16(m_members.size()));
    // The directory's size and starting offset, which readers of the end record use to locate it.
    Put32(end, quint32(directoryEnd - directoryStart));
    Put32(end, quint32(directoryStart));
    Put16(end, 0); // comment length
    WriteBytes(end);

    // A reused target may hold a longer earlier content. Cutting it at the end record keeps those
    // leftovers out of the archive.
    TruncateAt(m_target, m_target->pos());
    // A file's buffered bytes are flushed here, so a write failure surfaces from Finish instead of
    // being lost at close.
    if (auto* file = qobject_cast<QFileDevice*>(m_target)) {
        if (!file->flush())
            throw Exception("Stream write error");
    }
}

// ============================================================================
// TZipReader

TZipReader::TZipReader(QIODevice* stream) : m_source(stream)
{
    // The reader seeks to every header and data offset, so the source must be readable and
    // random-access.
    if (!m_source || !m_source->isReadable() || m_source->isSequential())
        throw Exception("Stream read error");
}

TZipReader::TZipReader(const QString& path) : m_ownedFile(std::make_unique<QFile>(path))
{
    if (!m_ownedFile->open(QIODevice::ReadOnly))
        throw Exception::fmt("Cannot open file \"%1\". %2", QDir::toNativeSeparators(path),
                             m_ownedFile->errorString());
    m_source = m_ownedFile.get();
}

TZipReader::~TZipReader() = default;

bool TZipReader::FindFirst(const QString& mask, TZipEntry& entry)
{
    ParseMask(mask); // an invalid mask fails even when the archive is empty
    entry.NameMask = mask;
    // The walk starts at offset 0, so the archive must begin with a local header. The entry
    // carries the walk's state (mask, offset, count), and FindNext seeks afresh each time.
    entry.SearchOffset = 0;
    entry.MatchCount = 0;
    return FindNext(entry);
}

bool TZipReader::FindNext(TZipEntry& entry)
{
    for (;;) {
        const qint64 headerOffset = entry.SearchOffset;
        char header[LocalHeaderSize];
        // The walk ends quietly at the first position without a local header signature, normally
        // the central directory, or at a short read. A damaged archive therefore looks shorter
        // instead of failing.
        if (!m_source->seek(headerOffset) || ReadFully(m_source, header, LocalHeaderSize) < LocalHeaderSize
            || Get32(header) != LocalHeaderSignature)
            return false; // the central directory or the end of the stream
        const quint16 flags = Get16(header + 6);
        // With this flag the header's sizes may be zero and the next header cannot be located, so
        // the walk stops with an explanation.
        if (flags & FlagDataDescriptor)
            throw Exception::fmt(DataDescriptorMessage, FromAnsi(ReadName(m_source, Get16(header + 26))));

        const quint16 nameLength = Get16(header + 26);
        const quint16 extraLength = Get16(header + 28);
        QByteArray rawName(nameLength, Qt::Uninitialized);
        if (ReadFully(m_source, rawName.data(), nameLength) < nameLength)
            return false;
        // A nameless member gets a made-up name holding its header offset, so it can still be
        // matched and reported. Stored '/' become '\' for the caller.
        QString name = rawName.isEmpty()
                           ? QStringLiteral("__MissingFileName%1__").arg(headerOffset)
                           : FromAnsi(rawName).replace(QLatin1Char('/'), QLatin1Char('\\'));

        const quint32 compressedSize = Get32(header + 18);
        const quint32 uncompressedSize = Get32(header + 22);
        if (compressedSize == Zip64Marker || uncompressedSize == Zip64Marker)
            throw Exception::fmt("%1 is stored in the Zip64 format, which is not supported", name);

        // The data starts after the fixed header, the name and the extra field. Example: a header
        // at 0 with a 10-byte name, no extra field and 500 compressed bytes has data at 40 and the
        // next header at 540.
        const qint64 dataOffset = headerOffset + LocalHeaderSize + nameLength + extraLength;
        // Advanced before the mask test, so a member that does not match is skipped and the loop
        // goes on to the next header.
        entry.SearchOffset = dataOffset + compressedSize;
        if (!ZipMaskMatches(entry.NameMask, name))
            continue;

        // A name ending with a separator is a folder, and ExtractToStream writes nothing for it.
        entry.Attributes = name.endsWith(QLatin1Char('\\')) ? TZipEntry::FolderAttribute : 0;
        entry.Name = std::move(name);
        entry.DataOffset = dataOffset;
        entry.Encrypted = flags & FlagEncrypted;
        entry.Crc32 = Get32(header + 14);
        entry.CompressedSize = compressedSize;
        entry.UncompressedSize = uncompressedSize;
        entry.CompressionMethod = Get16(header + 8);
        entry.DateTime = FromDosStamp(Get16(header + 10), Get16(header + 12));
        ++entry.MatchCount;
        return true;
    }
}

void TZipReader::ExtractToStream(const TZipEntry& entry, QIODevice* target)
{
    // A folder succeeds with nothing written.
    if (entry.Attributes & TZipEntry::FolderAttribute)
        return;
    if (entry.Encrypted)
        throw Exception::fmt("%1 has been encrypted using an unsupported method", entry.Name);
    if (entry.CompressionMethod != MethodStored && entry.CompressionMethod != MethodDeflated)
        throw Exception::fmt("%1 has been compressed using an unsupported method (%2)", entry.Name,
                             QString::number(entry.CompressionMethod));
    if (!m_source->seek(entry.DataOffset))
        throw Exception("Stream read error");

    quint32 crc = EmptyCrc();
    if (entry.CompressionMethod == MethodStored)
        CopyStored(entry, target, crc);
    else
        CopyInflated(entry, target, crc);
    // The CRC is checked only after every byte went to target, so target already holds the data.
    // ExtractToFile then discards its temporary file, while a caller's own stream keeps what was
    // written.
    if (crc != entry.Crc32)
        throw Exception::fmt("%1 has been corrupted", entry.Name);

    // Times are set only on file targets, and only when the header's stamp was valid.
    if (auto* file = qobject_cast<QFileDevice*>(target); file && entry.DateTime.isValid()) {
        // Written data must reach the file first, or it would move the time on.
        if (!file->flush())
            throw Exception("Stream write error");
        file->setFileTime(entry.DateTime, QFileDevice::FileModificationTime);
        file->setFileTime(entry.DateTime, QFileDevice::FileAccessTime);
    }
}

void TZipReader::CopyStored(const TZipEntry& entry, QIODevice* target, quint32& crc)
{
    // A stored member is copied byte for byte, so its uncompressed size is the count to read. A
    // zero size allocates nothing and copies nothing.
    QByteArray chunk(int(std::min(entry.UncompressedSize, ChunkSize)), Qt::Uninitialized);
    for (qint64 remaining = entry.UncompressedSize; remaining > 0;) {
        const qint64 length = std::min(remaining, ChunkSize);
        ReadExactly(m_source, chunk.data(), length);
        crc = UpdateCrc(crc, chunk.constData(), length);
        WriteExactly(target, chunk.constData(), length);
        remaining -= length;
        ReportProgress(m_progress, entry.UncompressedSize - remaining);
    }
}

void TZipReader::CopyInflated(const TZipEntry& entry, QIODevice* target, quint32& crc)
{
    Inflater inflater;
    z_stream& zs = inflater.stream();
    // The buffer holds at least one byte, so a member whose compressed size is 0 still gets one.
    // Such a member fails as corrupted at the first refill if output is still owed.
    QByteArray input(int(std::min(std::max<qint64>(entry.CompressedSize, 1), ChunkSize)), Qt::Uninitialized);
    QByteArray output(int(ChunkSize), Qt::Uninitialized);
    // inputLeft limits reading to this member's data, so inflate never receives the next header's
    // bytes.
    qint64 inputLeft = entry.CompressedSize;
    qint64 outputLeft = entry.UncompressedSize;

    while (outputLeft > 0) {
        // Input is refilled only once zlib has used all of the previous chunk.
        if (zs.avail_in == 0) {
            // The member's data ran out before it gave all its bytes.
            if (inputLeft == 0)
                throw Exception::fmt("%1 has been corrupted", entry.Name);
            const qint64 length = std::min(inputLeft, qint64(input.size()));
            ReadExactly(m_source, input.data(), length);
            zs.next_in = reinterpret_cast<Bytef*>(input.data());
            zs.avail_in = uInt(length);
            inputLeft -= length;
        }
        const qint64 wanted = std::min(outputLeft, ChunkSize);
        zs.next_out = reinterpret_cast<Bytef*>(output.data());
        // Output room is capped at what the member still owes, so the copy never writes past
        // UncompressedSize, even when the stream holds more.
        zs.avail_out = uInt(wanted);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        // Z_BUF_ERROR only means this call made no progress and is not fatal. Other codes, such as
        // Z_DATA_ERROR for a damaged stream, are fatal.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            throw ZlibError(rc, zs);
        const qint64 produced = wanted - qint64(zs.avail_out);
        crc = UpdateCrc(crc, output.constData(), produced);
        WriteExactly(target, output.constData(), produced);
        outputLeft -= produced;
        ReportProgress(m_progress, entry.UncompressedSize - outputLeft);
        // The deflate stream ended before giving the declared number of bytes.
        if (rc == Z_STREAM_END && outputLeft > 0)
            throw Exception::fmt("%1 has been corrupted", entry.Name);
    }
}

void TZipReader::ExtractToFile(const TZipEntry& entry, const QString& path)
{
    const QFileInfo info(path);
    // Missing parent folders of path are created first.
    QDir().mkpath(info.absolutePath());
    // The member goes to a temporary file first and replaces path only once
    // it is complete and its CRC checked; a failure leaves path untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception::fmt("Cannot create file \"%1\". %2", QDir::toNativeSeparators(path), file.errorString());
    ExtractToStream(entry, &file);
    // commit puts the finished temporary in place of path. If ExtractToStream threw, the QSaveFile
    // is destroyed uncommitted and its temporary is dropped.
    if (!file.commit())
        throw Exception::fmt("Cannot create file \"%1\". %2", QDir::toNativeSeparators(path), file.errorString());
}
