// Zip archives: the bytes the writer lays down, what unzip and Python's
// zipfile make of them, round trips through the reader, archives of the zip
// tool, masks, limits and broken archives.
#include "TestSupport.h"
#include "uError.h"
#include "uZipHelper.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <functional>

#include <zlib.h>

namespace {

// Deterministic data: xorshift noise that does not compress, and text rows
// that compress the way database pages do.
QByteArray Noise(int size, quint32 seed)
{
    // Xorshift with shifts 13, 17 and 5; a zero state would stay zero forever, so seed 0 is
    // replaced by 1. Only the top byte of each step is kept, so the output looks random and
    // deflate cannot shrink it.
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = seed ? seed : 1;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

// Appends whole rows until the size is reached, then cuts to exactly size bytes; the reserve
// leaves room for the last row, which overshoots. The repeated words and small number ranges (i %
// 97, 1950 + i % 75) make the text compress well.
QByteArray Rows(int size)
{
    QByteArray bytes;
    bytes.reserve(size + 100);
    for (int i = 0; bytes.size() < size; ++i)
        bytes += QByteArray("row ") + QByteArray::number(i) + ";Title " + QByteArray::number(i * 7919 % 1000)
                 + ";Director " + QByteArray::number(i % 97) + ";" + QByteArray::number(1950 + i % 75) + "\n";
    bytes.truncate(size);
    return bytes;
}

// Creates missing parent folders first. Any failure aborts the whole run through qFatal. The path
// is returned so a call can be used inline as an argument.
QString WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// An unopenable file yields the "<unreadable>" marker rather than empty bytes, so a missing file
// never compares equal to an expected empty one.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// QFile::setFileTime works only on an open file, hence the ReadWrite open without writing
// anything.
void SetFileTime(const QString& path, const QDateTime& time)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// Zip stores every header field little-endian; these read a field at a byte offset of the archive.
quint16 U16(const QByteArray& bytes, qint64 at) { return qFromLittleEndian<quint16>(bytes.constData() + at); }
quint32 U32(const QByteArray& bytes, qint64 at) { return qFromLittleEndian<quint32>(bytes.constData() + at); }
// zlib's crc32 seeded with 0 is the CRC-32 that zip headers store.
quint32 Crc(const QByteArray& bytes)
{
    return quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

// Window bits -15 selects raw deflate with no zlib header, which is what zip method 8 holds. The
// whole stream must end in one Z_FINISH call with all input used, so a cut stream or trailing
// bytes give a marker that never equals real data.
QByteArray InflateRaw(const QByteArray& data, int expectedSize)
{
    QByteArray out(expectedSize, Qt::Uninitialized);
    z_stream zs{};
    inflateInit2(&zs, -15);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = inflate(&zs, Z_FINISH);
    inflateEnd(&zs);
    return rc == Z_STREAM_END && zs.avail_in == 0 ? out : QByteArray("<not one raw deflate stream>");
}

// Runs a tool to its end in dir; returns its exit code, stdout and stderr in output.
int Run(const QString& dir, const QString& program, const QStringList& args, QByteArray* output = nullptr)
{
    // A missing tool aborts the run instead of counting as a failed check.
    if (QStandardPaths::findExecutable(program).isEmpty())
        qFatal("%s is needed by this test (make deps installs it)", qPrintable(program));
    QProcess process;
    process.setWorkingDirectory(dir);
    process.start(program, args);
    process.waitForFinished(60000);
    if (output)
        *output = process.readAllStandardOutput() + process.readAllStandardError();
    // A crashed process reports -1, so it can never pass a check for exit code 0.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// testzip returns None when every member's CRC checks out. Each later line has six space-separated
// fields: name, method, size, date, time and SHA-256; the date_time tuple supplies both the date
// and the time field.
const char* PythonCheck = R"(
import hashlib, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    print("testzip", z.testzip())
    for i in z.infolist():
        d = z.read(i)
        print(i.filename, i.compress_type, i.file_size, "%04d-%02d-%02d %02d:%02d:%02d" % i.date_time,
              hashlib.sha256(d).hexdigest())
)";

// A device that claims a size without holding the bytes.
class HugeDevice : public QIODevice {
public:
    // readable false: every read fails, so that a copy that should never have
    // begun ends at once instead of writing gigabytes.
    explicit HugeDevice(qint64 size, bool readable = true) : m_size(size), m_readable(readable)
    {
        // Opens itself so it can be passed straight to a writer, which reads from it and asks its
        // size.
        open(QIODevice::ReadOnly);
    }
    // Not sequential, so size() is taken as the real length.
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char* data, qint64 length) override
    {
        if (!m_readable)
            return -1;
        // Reports every requested byte as read, filled with zeros, without holding any data.
        memset(data, 0, size_t(length));
        return length;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 m_size;
    bool m_readable;
};

// The seconds are even because DOS time keeps seconds / 2; 32 s is stored as 16 and read back as
// 32, so reader dates compare equal to this value.
const QDateTime KnownTime(QDate(2021, 6, 15), QTime(13, 45, 32), Qt::LocalTime);

} // namespace

// Each slot is one QTest case; init runs before every one of them.
class TestZipHelper : public QObject {
    Q_OBJECT

private slots:
    void init();

    void writtenLayout();
    void externalToolsAcceptArchive();
    void roundTrip_data();
    void roundTrip();
    void namesInCodePage();
    void memberNames_data();
    void memberNames();
    void masks_data();
    void masks();
    void readsArchivesOfZipTool();
    void brokenArchives_data();
    void brokenArchives();
    void finishing();
    void failedAddStillFinishes();
    void limits();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // A fresh temporary folder per test function, replaced in init, so files never carry over
    // between cases.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestZipHelper::init()
{
    // Replacing the pointer deletes the previous QTemporaryDir and, with it, the previous test's
    // files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Every field of local headers, directory records and end record, read back
// from the bytes.
void TestZipHelper::writtenLayout()
{
    QByteArray small = "small member, stored\n";
    QByteArray rows = Rows(200000);
    // AddStrings ends every line with CRLF, and ä becomes the single byte 0xE4, so this is the
    // exact member content expected.
    const QByteArray log = "first\r\nzweite Zeile \xE4\r\n"; // windows-1252
    QByteArray archive;
    QBuffer target(&archive);
    QVERIFY(target.open(QIODevice::ReadWrite));
    // Two seconds of margin on each side cover the 2-second DOS time resolution.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    {
        TZipWriter writer(&target);
        QBuffer smallSource(&small);
        smallSource.open(QIODevice::ReadOnly);
        // Backslashes in the name are written as "/" in the archive.
        writer.AddStream("notes\\sub\\a.txt", &smallSource, false);
        QBuffer rowsSource(&rows);
        rowsSource.open(QIODevice::ReadOnly);
        writer.AddStream("rows.txt", &rowsSource, true);
        QBuffer emptySource;
        emptySource.open(QIODevice::ReadOnly);
        // Deflate is requested for an empty member, yet the expected method below is 0 (stored).
        writer.AddStream("empty.txt", &emptySource, true);
        writer.AddStrings("log.txt", {"first", "zweite Zeile ä"}, true);
        writer.Finish();
        QCOMPARE(writer.Count(), 4);
        // The empty member adds nothing to the uncompressed total.
        QCOMPARE(writer.TotalUncompressed(), qint64(small.size() + rows.size() + log.size()));
    }
    const QDateTime after = QDateTime::currentDateTime().addSecs(2);

    struct Expected {
        QByteArray name;
        quint16 method;
        QByteArray data;
    };
    // Listed in add order, which is also the order of the local headers in the bytes.
    const QList<Expected> members = {{"notes/sub/a.txt", 0, small}, {"rows.txt", 8, rows}, {"empty.txt", 0, {}},
                                     {"log.txt", 8, log}};

    // Local header offsets: 0 signature, 4 version, 6 flags, 8 method, 10 time, 12 date, 14 CRC,
    // 18 compressed size, 22 size, 26 name length, 28 extra length, then the name at 30.
    qint64 at = 0;
    QList<qint64> headerOffsets;
    QList<QByteArray> localFields;
    for (const Expected& member : members) {
        headerOffsets << at;
        QCOMPARE(U32(archive, at), 0x04034B50u);
        QCOMPARE(U16(archive, at + 4), quint16(0)); // version needed
        QCOMPARE(U16(archive, at + 6), quint16(0)); // flags: no data descriptor
        QCOMPARE(U16(archive, at + 8), member.method);
        // DOS date: year - 1980 in bits 9 and up, month in bits 5–8, day in bits 0–4. For example,
        // 0x52CF gives 1980 + 41, month 6, day 15, so 2021-06-15. DOS time: hours from bit 11,
        // minutes in bits 5–10, seconds / 2 in bits 0–4.
        const quint16 time = U16(archive, at + 10), date = U16(archive, at + 12);
        const QDateTime stamp(QDate(1980 + (date >> 9), (date >> 5) & 15, date & 31),
                              QTime(time >> 11, (time >> 5) & 63, (time & 31) * 2), Qt::LocalTime);
        QVERIFY2(stamp >= before && stamp <= after, qPrintable(stamp.toString()));
        QCOMPARE(U32(archive, at + 14), Crc(member.data));
        const quint32 compressedSize = U32(archive, at + 18);
        QCOMPARE(U32(archive, at + 22), quint32(member.data.size()));
        QCOMPARE(U16(archive, at + 26), quint16(member.name.size()));
        QCOMPARE(U16(archive, at + 28), quint16(0));
        QCOMPARE(archive.mid(at + 30, member.name.size()), member.name);
        const QByteArray data = archive.mid(at + 30 + member.name.size(), compressedSize);
        if (member.method == 0)
            QCOMPARE(data, member.data);
        else
            QCOMPARE(InflateRaw(data, member.data.size()), member.data);
        // These 22 bytes, from offset 8 to 29, must reappear unchanged at offset 10 of the
        // member's central record.
        localFields << archive.mid(at + 8, 22); // method .. name length
        // With no extra field and no data descriptor, the next header starts directly after the
        // data.
        at += 30 + member.name.size() + compressedSize;
    }
    // The rows must shrink at least fourfold, which shows they were deflated and not stored.
    QVERIFY(rows.size() > 4 * int(U32(archive, headerOffsets[1] + 18))); // really deflated
    QCOMPARE(U32(archive, headerOffsets[2] + 18), 0u); // empty: no data bytes at all

    // The central directory begins right after the last member's data.
    const qint64 directoryStart = at;
    for (int i = 0; i < members.size(); ++i) {
        QCOMPARE(U32(archive, at), 0x02014B50u);
        QCOMPARE(U16(archive, at + 4), quint16(0)); // made by
        QCOMPARE(U16(archive, at + 6), quint16(0)); // needed
        QCOMPARE(U16(archive, at + 8), quint16(0)); // flags
        QCOMPARE(archive.mid(at + 10, 22), localFields[i]);
        QCOMPARE(archive.mid(at + 32, 10), QByteArray(10, '\0')); // extra, comment, disk, attributes
        // Offset 42 of a central record points back to its member's local header.
        QCOMPARE(qint64(U32(archive, at + 42)), headerOffsets[i]);
        QCOMPARE(archive.mid(at + 46, members[i].name.size()), members[i].name);
        at += 46 + members[i].name.size();
    }
    // The end record is 22 bytes with no comment and closes the archive. Its fields are: 8 entries
    // on this disk, 10 total entries, 12 directory size, 16 directory offset, 20 comment length.
    QCOMPARE(archive.size(), at + 22);
    QCOMPARE(U32(archive, at), 0x06054B50u);
    QCOMPARE(U32(archive, at + 4), 0u); // disk numbers
    QCOMPARE(U16(archive, at + 8), quint16(4));
    QCOMPARE(U16(archive, at + 10), quint16(4));
    QCOMPARE(qint64(U32(archive, at + 12)), at - directoryStart);
    QCOMPARE(qint64(U32(archive, at + 16)), directoryStart);
    QCOMPARE(U16(archive, at + 20), quint16(0));

    // The reader gives names back with "\".
    TZipReader reader(&target);
    // The reader works on the same QBuffer that was just written. The mask matches regardless of
    // case, and names come back with "\".
    TZipEntry entry;
    QVERIFY(reader.FindFirst("NOTES\\*", entry));
    QCOMPARE(entry.Name, QString("notes\\sub\\a.txt"));
    // The writer sets no external attributes, so the entry reports 0.
    QCOMPARE(entry.Attributes, 0);
}

// unzip -t and Python's zipfile accept the archive and see the same bytes,
// names and times.
void TestZipHelper::externalToolsAcceptArchive()
{
    // QMap iterates by key, but the members are added below in an explicit order.
    const QMap<QString, QByteArray> contents = {
        {"collection.mdb", Rows(3 << 20) + Noise(1 << 20, 7)},
        {"pictures/cover.jpg", Noise(300000, 3)},
        {"empty.txt", {}},
        {"readme.txt", "short\n"},
    };
    for (auto it = contents.begin(); it != contents.end(); ++it) {
        WriteFile(path("src/" + it.key()), it.value());
        // A fixed time lets Python's date_time be compared exactly.
        SetFileTime(path("src/" + it.key()), KnownTime);
    }
    {
        TZipWriter writer(path("out.zip"));
        // With the root set, member names are relative to src, such as "pictures/cover.jpg".
        writer.SetRootPath(path("src"));
        writer.AddFile(path("src/collection.mdb"), true);
        writer.AddFile(path("src/pictures/cover.jpg"), false);
        writer.AddFile(path("src/empty.txt"), true);
        writer.AddFile(path("src/readme.txt"), true);
    } // the destructor finishes the archive

    QByteArray output;
    // unzip -t decompresses every member and checks its CRC.
    QCOMPARE(Run(m_dir->path(), "unzip", {"-t", "out.zip"}, &output), 0);
    QVERIFY2(output.contains("No errors detected"), output.constData());

    QCOMPARE(Run(m_dir->path(), "python3", {"-c", PythonCheck, "out.zip"}, &output), 0);
    const QList<QByteArray> lines = output.trimmed().split('\n');
    QCOMPARE(lines.value(0), QByteArray("testzip None"));
    QStringList seen;
    for (const QByteArray& line : lines.mid(1)) {
        const QList<QByteArray> f = line.split(' ');
        QCOMPARE(f.size(), 6);
        const QString name = QString::fromLatin1(f[0]);
        seen << name;
        QVERIFY2(contents.contains(name), f[0].constData());
        // cover.jpg was added without compression and the empty file is stored even though deflate
        // was asked; all the others are deflated.
        QCOMPARE(f[1], QByteArray(name == "pictures/cover.jpg" || name == "empty.txt" ? "0" : "8"));
        QCOMPARE(f[2].toLongLong(), qint64(contents[name].size()));
        // The date and time fields are joined back into one string in the same format.
        QCOMPARE(f[3] + ' ' + f[4], KnownTime.toString("yyyy-MM-dd hh:mm:ss").toLatin1());
        QCOMPARE(f[5], QCryptographicHash::hash(contents[name], QCryptographicHash::Sha256).toHex());
    }
    // Python lists members in central directory order, which is the add order, not the QMap key
    // order (which would put empty.txt second).
    QCOMPARE(seen, QStringList({"collection.mdb", "pictures/cover.jpg", "empty.txt", "readme.txt"}));
}

void TestZipHelper::roundTrip_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("compress");
    QTest::addColumn<int>("method");

    // An empty member is stored whether or not deflate is asked.
    QTest::newRow("empty, deflate asked") << QByteArray() << true << 0;
    QTest::newRow("empty, stored") << QByteArray() << false << 0;
    QTest::newRow("one byte, deflated") << QByteArray("x") << true << 8;
    QTest::newRow("small, stored") << QByteArray("hello\r\nworld") << false << 0;
    QTest::newRow("chunk edge, deflated") << Rows(61440) << true << 8;
    QTest::newRow("6 MB rows, deflated") << Rows(6 << 20) << true << 8;
    QTest::newRow("3 MB noise, deflated") << Noise(3 << 20, 11) << true << 8;
    QTest::newRow("2 MB noise + 1, stored") << Noise((2 << 20) + 1, 5) << false << 0;
}

// Writer, then reader: identical bytes, the member's header as expected, and
// the extracted file dated with the source's time.
void TestZipHelper::roundTrip()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, compress);
    QFETCH(int, method);

    // The source name has mixed case, and the stored name keeps it as is.
    const QString source = WriteFile(path("in/Data/Collection.MDB"), data);
    SetFileTime(source, KnownTime);
    {
        TZipWriter writer(path("backup.zip"));
        // Without stored paths, only the file name "Collection.MDB" becomes the member name.
        writer.SetStorePaths(false);
        writer.AddFile(source, compress);
        writer.Finish();
    }

    TZipReader reader(path("backup.zip"));
    TZipEntry entry;
    // A lowercase mask finds the mixed-case name.
    QVERIFY(reader.FindFirst("collection.mdb", entry));
    QCOMPARE(entry.Name, QString("Collection.MDB"));
    QCOMPARE(entry.CompressionMethod, method);
    QCOMPARE(entry.UncompressedSize, qint64(data.size()));
    QCOMPARE(entry.Crc32, Crc(data));
    QCOMPARE(entry.DateTime, KnownTime);
    QCOMPARE(entry.MatchCount, 1);
    QVERIFY(!entry.Encrypted);

    const QString target = path("out/new/folder/collection.mdb");
    // ExtractToFile creates the missing folders of the target path.
    reader.ExtractToFile(entry, target);
    QVERIFY(ReadFile(target) == data);
    QCOMPARE(QFileInfo(target).lastModified(), KnownTime);
    QVERIFY(QFileInfo(target).permissions() & QFile::ReadOwner);
    // Only the target is in the folder, so no extra file is left next to it.
    QCOMPARE(QDir(path("out/new/folder")).entryList(QDir::Files), QStringList{"collection.mdb"});

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The same entry can be extracted a second time, here into memory.
    reader.ExtractToStream(entry, &buffer);
    QVERIFY(buffer.data() == data);

    // The archive has one member, so the search ends after the first match.
    QVERIFY(!reader.FindNext(entry));
}

// Names go through windows-1252 both ways; what it cannot hold is refused.
void TestZipHelper::namesInCodePage()
{
    QByteArray archive;
    QBuffer target(&archive);
    QVERIFY(target.open(QIODevice::ReadWrite));
    TZipWriter writer(&target);
    // The name holds a backslash, é and €, all of which windows-1252 can hold.
    const QString name = QString::fromUtf8("Sammlung\\café €.txt");
    writer.AddStrings(name, {"x"}, false);
    try {
        // Cyrillic letters have no windows-1252 code, so the writer throws.
        writer.AddStrings(QString::fromUtf8("данные.txt"), {"x"}, true);
        QFAIL("a name outside the code page was stored");
    } catch (const Exception& e) {
        QCOMPARE(e.message(),
                 QString::fromUtf8("The member name данные.txt holds characters that a zip archive cannot store."));
    }
    writer.Finish();
    // The refused member adds nothing, and the writer stays usable for Finish.
    QCOMPARE(writer.Count(), 1);
    // The first name starts at offset 30 and is 19 bytes long: é is 0xE9, € is 0x80, and "\"
    // becomes "/".
    QCOMPARE(archive.mid(30, 19), QByteArray("Sammlung/caf\xE9 \x80.txt"));

    TZipReader reader(&target);
    TZipEntry entry;
    // Case folding also covers É against é.
    QVERIFY(reader.FindFirst(QString::fromUtf8("*CAFÉ €.TXT"), entry));
    QCOMPARE(entry.Name, name);
}

void TestZipHelper::memberNames_data()
{
    QTest::addColumn<bool>("storePaths");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("file");
    // A leading "!" marks a row that is expected to throw; the rest is the message.
    QTest::addColumn<QString>("expected"); // a member name, or "!" + the error

    QTest::newRow("paths off") << false << "/home/ann" << "/home/ann/Data/collection.mdb" << "collection.mdb";
    QTest::newRow("no root") << true << "" << "/home/ann/collection.mdb" << "home/ann/collection.mdb";
    QTest::newRow("root /") << true << "/" << "/home/ann/x.mdb" << "home/ann/x.mdb";
    QTest::newRow("relative, no root") << true << "" << "sub/x.mdb" << "sub/x.mdb";
    // The root matches regardless of case.
    QTest::newRow("root, other case") << true << "/home/ANN" << "/home/ann/sub/x.mdb" << "sub/x.mdb";
    QTest::newRow("root with slash") << true << "/home/ann/" << "/home/ann/x.mdb" << "x.mdb";
    QTest::newRow("outside root") << true << "/srv/data" << "/home/ann/x.mdb"
                                  << "!/home/ann/x.mdb is not located in the /srv/data root path. Change the root "
                                     "path or use full path names to store this file.";
    // A root must end at a folder boundary; "/home/an" does not contain "/home/ann/x.mdb".
    QTest::newRow("root is only a prefix") << true << "/home/an" << "/home/ann/x.mdb"
                                           << "!/home/ann/x.mdb is not located in the /home/an root path. Change "
                                              "the root path or use full path names to store this file.";
}

void TestZipHelper::memberNames()
{
    QFETCH(bool, storePaths);
    QFETCH(QString, root);
    QFETCH(QString, file);
    QFETCH(QString, expected);

    QBuffer target;
    target.open(QIODevice::ReadWrite);
    TZipWriter writer(&target);
    writer.SetStorePaths(storePaths);
    writer.SetRootPath(root);
    try {
        // When MemberNameFor throws, this comparison is skipped and the message is compared
        // instead.
        QCOMPARE(writer.MemberNameFor(file), expected);
    } catch (const Exception& e) {
        QCOMPARE("!" + e.message(), expected);
    }
}

void TestZipHelper::masks_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");

    // Matching ignores case. A plain mask must cover the whole name, including any folder part.
    QTest::newRow("exact, other case") << "collection.mdb" << "Collection.MDB" << true;
    QTest::newRow("exact, in a folder") << "collection.mdb" << "backup\\collection.mdb" << false;
    QTest::newRow("exact, longer") << "collection.mdb" << "collection.mdb.bak" << false;
    QTest::newRow("star, anything") << "*" << "a\\b.c" << true;
    QTest::newRow("star, empty name") << "*" << "" << true;
    // "*" also matches backslashes, so it reaches into folders.
    QTest::newRow("star crosses folders") << "*.mdb" << "dir\\X.MDB" << true;
    QTest::newRow("star dot star needs a dot") << "*.*" << "noext" << false;
    QTest::newRow("star backtracks") << "*ab" << "aab" << true;
    QTest::newRow("two stars") << "a*b*c" << "aXbYc" << true;
    QTest::newRow("two stars, tail left") << "a*b*c" << "aXbYcZ" << false;
    QTest::newRow("question marks") << "c?llection.???" << "COLLECTION.mdb" << true;
    QTest::newRow("question needs a char") << "??" << "a" << false;
    QTest::newRow("set") << "[xyz].txt" << "Y.txt" << true;
    QTest::newRow("set, miss") << "[xyz].txt" << "w.txt" << false;
    QTest::newRow("range, other case") << "[a-c]*" << "Beta" << true;
    QTest::newRow("range, miss") << "[a-c]*" << "delta" << false;
    QTest::newRow("negated range") << "[!a-c]*" << "delta" << true;
    QTest::newRow("negated range, miss") << "[!a-c]*" << "Alpha" << false;
    QTest::newRow("range and singles") << "x[0-9_]" << "X_" << true;
    // A "-" just before "]" is taken as itself, not as part of a range.
    QTest::newRow("dash at the end is itself") << "[a-]" << "-" << true;
    // An empty mask matches only an empty name.
    QTest::newRow("empty mask") << "" << "" << true;
    QTest::newRow("empty mask, name") << "" << "a" << false;
}

void TestZipHelper::masks()
{
    QFETCH(QString, mask);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    // ZipMaskMatches is a free function, so masks can be tested without any archive.
    QCOMPARE(ZipMaskMatches(mask, name), matches);
}

// Archives that Info-ZIP's zip writes to a file: extra fields, folder
// entries, its own versions; all members read back intact.
void TestZipHelper::readsArchivesOfZipTool()
{
    // Only rows.txt gets a known time; the date of noise.bin is not checked.
    const QByteArray rows = Rows(400000), noise = Noise(100000, 9);
    WriteFile(path("tree/rows.txt"), rows);
    WriteFile(path("tree/sub/noise.bin"), noise);
    SetFileTime(path("tree/rows.txt"), KnownTime);
    // Recursing with -r also adds entries for the folders themselves.
    QCOMPARE(Run(m_dir->path(), "zip", {"-q", "-r", "tool.zip", "tree"}), 0);

    TZipReader reader(path("tool.zip"));
    TZipEntry entry;
    QStringList names;
    // MatchCount counts matches so far, so it is 1 on the first entry and goes up by one with each
    // FindNext.
    for (bool found = reader.FindFirst("*", entry); found; found = reader.FindNext(entry)) {
        names << entry.Name;
        QCOMPARE(entry.MatchCount, names.size());
        // Folder entries end with "\" and carry the folder attribute. Extracting one writes no
        // bytes.
        if (entry.Name.endsWith('\\')) {
            QCOMPARE(entry.Attributes, TZipEntry::FolderAttribute);
            QBuffer nothing;
            nothing.open(QIODevice::WriteOnly);
            reader.ExtractToStream(entry, &nothing);
            QCOMPARE(nothing.size(), 0);
            continue;
        }
        // Output files are numbered, so nested names need no folders.
        const QString out = path("out/" + QString::number(names.size()));
        reader.ExtractToFile(entry, out);
        QCOMPARE(ReadFile(out), entry.Name == "tree\\rows.txt" ? rows : noise);
        if (entry.Name == "tree\\rows.txt") {
            QCOMPARE(entry.CompressionMethod, 8);
            QCOMPARE(entry.DateTime, KnownTime);
        }
    }
    // The order of the tool's entries is not fixed here, so the names are sorted before comparing.
    names.sort();
    QCOMPARE(names, QStringList({"tree\\", "tree\\rows.txt", "tree\\sub\\", "tree\\sub\\noise.bin"}));

    // The new FindFirst starts the search again, and the mask matches regardless of case.
    QVERIFY(reader.FindFirst("*.BIN", entry));
    QCOMPARE(entry.Name, QString("tree\\sub\\noise.bin"));
    QVERIFY(!reader.FindNext(entry));
}

void TestZipHelper::brokenArchives_data()
{
    QTest::addColumn<QString>("kind");
    // An empty error means FindFirst finds no member at all.
    QTest::addColumn<QString>("error"); // "" when the member is simply not found

    QTest::newRow("not a zip") << "notZip" << "";
    QTest::newRow("cut inside the first header") << "cutHeader" << "";
    QTest::newRow("cut inside the data") << "cutData" << "Stream read error";
    QTest::newRow("flipped byte, deflated") << "flipDeflated" << "member.bin has been corrupted";
    QTest::newRow("flipped byte, stored") << "flipStored" << "member.bin has been corrupted";
    QTest::newRow("compressed size too small") << "shortSize" << "member.bin has been corrupted";
    QTest::newRow("other method") << "method12" << "member.bin has been compressed using an unsupported method (12)";
    QTest::newRow("encrypted") << "encrypted" << "member.bin has been encrypted using an unsupported method";
    QTest::newRow("data descriptors of zip to a pipe") << "descriptor"
        << "The member member.bin of this archive keeps its sizes after its data (a data descriptor), a kind of zip archive "
           "that this program does not support. Make the archive again from files on disk, for example with "
           "\"zip archive.zip collection.mdb\", or with this program's Backup command.";
    // The member from stdin is named "-", which is why that name opens the message.
    QTest::newRow("zip64 of zip from stdin") << "zip64" << "- is stored in the Zip64 format, which is not supported";
}

// Each broken archive fails with its message, and a failed extraction leaves
// the target file as it was, with no partial output beside it.
void TestZipHelper::brokenArchives()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);

    // Noise deflates to stored blocks, so a flipped byte keeps the deflate
    // stream valid and only the CRC can tell.
    const QByteArray data = Noise(150000, 21);
    WriteFile(path("member.bin"), data);
    // Builds a one-member archive of member.bin and returns its bytes.
    auto ourArchive = [&](bool compress) {
        TZipWriter writer(path("a.zip"));
        writer.SetStorePaths(false);
        writer.AddFile(path("member.bin"), compress);
        writer.Finish();
        return ReadFile(path("a.zip"));
    };
    // The data starts after the 30-byte local header and the 10-byte name "member.bin", so at
    // offset 40.
    const qint64 dataOffset = 30 + 10;

    QByteArray archive;
    if (kind == "notZip") {
        // Text has no local header signature, so nothing is found.
        archive = Rows(5000);
    } else if (kind == "cutHeader") {
        // Twenty bytes end before the header does, so no member is found.
        archive = ourArchive(true).left(20);
    } else if (kind == "cutData") {
        // The header survives with only 1000 bytes of data, so reading runs out during extraction.
        archive = ourArchive(true).left(dataOffset + 1000);
    } else if (kind == "flipDeflated" || kind == "flipStored") {
        archive = ourArchive(kind == "flipDeflated");
        // Flips bit 0x20 of one byte 70000 bytes into the data.
        archive[dataOffset + 70000] = char(archive[dataOffset + 70000] ^ 0x20);
    } else if (kind == "shortSize") {
        archive = ourArchive(true);
        // Overwrites the local compressed size (offset 18) with 1000, far less than the deflated
        // data.
        qToLittleEndian<quint32>(1000, archive.data() + 18);
    } else if (kind == "method12") {
        archive = ourArchive(false);
        // The method field at offset 8 becomes 12.
        qToLittleEndian<quint16>(12, archive.data() + 8);
    } else if (kind == "encrypted") {
        // (zip -P also appends data descriptors, which are refused first.)
        archive = ourArchive(true);
        // Bit 0 of the flags at offset 6 marks the member as encrypted.
        archive[6] = char(archive[6] | 1);
    } else if (kind == "descriptor") {
        // zip writing to a pipe cannot go back, so it appends descriptors.
        QCOMPARE(Run(m_dir->path(), "zip", {"-q", "-", "member.bin"}, &archive), 0);
        // Bit 3 of the flags says that the sizes follow the data.
        QVERIFY(U16(archive, 6) & 8);
    } else if (kind == "zip64") {
        QProcess process;
        process.setWorkingDirectory(m_dir->path());
        // zip reading from stdin and writing to stdout cannot know the size beforehand. It writes
        // a Zip64 member, whose 32-bit compressed size is 0xFFFFFFFF.
        process.setStandardInputFile(path("member.bin"));
        process.setStandardOutputFile(path("a.zip"));
        process.start("zip", {"-q", "-", "-"});
        QVERIFY(process.waitForFinished(60000));
        archive = ReadFile(path("a.zip"));
        QCOMPARE(U32(archive, 18), 0xFFFFFFFFu);
    }
    WriteFile(path("broken.zip"), archive);
    // Existing content that extraction must not touch.
    const QString target = WriteFile(path("restore/collection.mdb"), "previous database");

    TZipReader reader(path("broken.zip"));
    TZipEntry entry;
    QString message;
    try {
        // Both the search and the extraction are inside the try, since either may be the step that
        // throws.
        if (reader.FindFirst("*", entry))
            reader.ExtractToFile(entry, target);
        else
            message = "<not found>";
    } catch (const Exception& e) {
        message = e.message();
    }
    QCOMPARE(message, error.isEmpty() ? QString("<not found>") : error);
    QCOMPARE(ReadFile(target), QByteArray("previous database"));
    // Hidden files are listed too, so a leftover hidden temporary file would show up.
    QCOMPARE(QDir(path("restore")).entryList(QDir::Files | QDir::Hidden), QStringList{"collection.mdb"});
}

// Finish writes once; adding afterwards fails; the destructor finishes; a
// stream that held more than the archive is cut at its end.
void TestZipHelper::finishing()
{
    // The buffer already holds 1 MiB of other bytes, so the writer must cut the buffer at the
    // archive's end.
    QByteArray archive(1 << 20, 'j'); // older, longer content
    QBuffer target(&archive);
    QVERIFY(target.open(QIODevice::ReadWrite));
    TZipWriter writer(&target);
    writer.AddStrings("a.txt", {"one"}, true);
    QVERIFY(!writer.IsClosed());
    writer.Finish();
    QVERIFY(writer.IsClosed());
    const QByteArray finished = archive;
    // The end record sits in the last 22 bytes only if the old tail was cut off.
    QCOMPARE(U32(finished, finished.size() - 22), 0x06054B50u);

    // A second Finish writes nothing.
    writer.Finish();
    QCOMPARE(archive, finished);
    try {
        writer.AddStrings("b.txt", {"two"}, true);
        QFAIL("added to a finished archive");
    } catch (const Exception& e) {
        QCOMPARE(e.message(), QString("Zip file is closed. Cannot add more files."));
    }
    try {
        writer.AddFile(path("missing.txt"), true);
        QFAIL("added to a finished archive");
    } catch (const Exception& e) {
        QCOMPARE(e.message(), QString("Zip file is closed. Cannot add more files."));
    }
    QCOMPARE(archive, finished);

    {
        // No Finish here: leaving the scope has to produce a complete archive.
        TZipWriter unfinished(path("destroyed.zip"));
        unfinished.AddStrings("log.txt", {"x"}, false);
    }
    QCOMPARE(Run(m_dir->path(), "unzip", {"-tq", "destroyed.zip"}), 0);
}

// A copy that fails half-way leaves the earlier members readable and the
// archive still gets its directory.
void TestZipHelper::failedAddStillFinishes()
{
    QByteArray archive;
    QBuffer target(&archive);
    QVERIFY(target.open(QIODevice::ReadWrite));
    {
        TZipWriter writer(&target);
        writer.AddStrings("first.txt", {"kept"}, true);
        QByteArray bytes = Rows(100000);
        QBuffer source(&bytes);
        source.open(QIODevice::ReadOnly);
        // Starting 10 bytes in, the source delivers 10 bytes fewer than its size() promises.
        source.seek(10); // not at its start: the read comes up short
        try {
            writer.AddStream("second.txt", &source, true);
            QFAIL("a short read went unnoticed");
        } catch (const Exception& e) {
            QCOMPARE(e.message(), QString("Stream read error"));
        }
        // The failed member still counts, and the end record below agrees.
        QCOMPARE(writer.Count(), 2);
    }
    // The total entry count lies at offset 10 of the 22-byte end record, so 12 bytes before the
    // archive's end.
    QCOMPARE(U16(archive, archive.size() - 12), quint16(2)); // end record counts both

    TZipReader reader(&target);
    TZipEntry entry;
    QVERIFY(reader.FindFirst("first.txt", entry));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    reader.ExtractToStream(entry, &out);
    // AddStrings appended CRLF after the line.
    QCOMPARE(out.data(), QByteArray("kept\r\n"));
}

// Members and archives that could pass 2 GiB, too many members and names the
// format cannot hold are refused before anything is written.
void TestZipHelper::limits()
{
    const QString tooLarge =
        "collection.mdb is too large for a zip archive: an archive and each of its members must stay below 2 GB.";
    // Returns the thrown message, or an empty string when the step succeeds.
    auto errorOf = [](const std::function<void()>& step) {
        try {
            step();
        } catch (const Exception& e) {
            return e.message();
        }
        return QString();
    };
    const qint64 limit = TZipWriter::MaxArchiveSize;
    // 30-byte local header, 46-byte central record, the 14-byte "collection.mdb" twice, and 22 for
    // the end record: 126 bytes in all.
    const qint64 overhead = 30 + 46 + 2 * 14 + 22; // headers, name twice, end record
    QCOMPARE(errorOf([] { TZipWriter::CheckFits("collection.mdb", 250 << 20, true); }), QString());
    QCOMPARE(errorOf([&] { TZipWriter::CheckFits("collection.mdb", limit - overhead, false); }), QString());
    // One byte more than the limit allows is refused.
    QCOMPARE(errorOf([&] { TZipWriter::CheckFits("collection.mdb", limit - overhead + 1, false); }), tooLarge);
    // The same size that fits stored is refused when deflate is asked, so a deflated member gets
    // less room than a stored one.
    QCOMPARE(errorOf([&] { TZipWriter::CheckFits("collection.mdb", limit - overhead, true); }), tooLarge);
    QCOMPARE(errorOf([] { TZipWriter::CheckFits("collection.mdb", 3LL << 30, true); }), tooLarge);

    QByteArray archive;
    QBuffer target(&archive);
    QVERIFY(target.open(QIODevice::ReadWrite));
    TZipWriter writer(&target);
    // A readable 3 GiB device; the refusal must come from its size before any read.
    HugeDevice huge(3LL << 30);
    QCOMPARE(errorOf([&] { writer.AddStream("collection.mdb", &huge, true); }), tooLarge);
    QCOMPARE(archive.size(), 0);
    QCOMPARE(writer.Count(), 0);

    // The directory records of earlier members count with their names: after
    // three members with 1000-byte names, a member one byte over what is left
    // is refused before any of it is written.
    QBuffer empty;
    // An empty source; each stored member of it adds only its headers and name.
    empty.open(QIODevice::ReadOnly);
    {
        QByteArray named;
        QBuffer namedTarget(&named);
        QVERIFY(namedTarget.open(QIODevice::ReadWrite));
        TZipWriter namedWriter(&namedTarget);
        for (char c : {'a', 'b', 'c'})
            namedWriter.AddStream(QString(1000, QLatin1Char(c)), &empty, false);
        const qint64 written = named.size(); // three local headers with their names
        // 3 × (30 + 1000) = 3090 bytes of local headers and names.
        QCOMPARE(written, 3 * (30 + 1000));
        const qint64 directory = 3 * (46 + 1000);
        // Room left: the limit minus 3090 written, 3 × (46 + 1000) = 3138 of directory to come, 22
        // for the end record, and this member's own 106 bytes of headers and name.
        const qint64 room = limit - written - directory - 22 - (30 + 46 + 2 * 14);
        // Unreadable, so a size check that let it through would fail on the first read instead of
        // copying gigabytes.
        HugeDevice over(room + 1, false);
        QCOMPARE(errorOf([&] { namedWriter.AddStream("collection.mdb", &over, false); }), tooLarge);
        // The refusal wrote nothing and added no member.
        QCOMPARE(named.size(), written);
        QCOMPARE(namedWriter.Count(), 3);
    }
    // Names "0" to "65534" fill the archive to the member limit.
    for (int i = 0; i < TZipWriter::MaxMembers; ++i)
        writer.AddStream(QString::number(i), &empty, false);
    QCOMPARE(errorOf([&] { writer.AddStream("one.more", &empty, false); }),
             QString("one.more cannot be added: a zip archive holds at most 65535 members."));
    writer.Finish();
    // The total entry count in the end record is 65535.
    QCOMPARE(U16(archive, archive.size() - 12), quint16(65535));

    TZipReader reader(&target);
    TZipEntry entry;
    // An exact mask matches one name only, even among 65535.
    QVERIFY(reader.FindFirst("65534", entry));
    QCOMPARE(entry.MatchCount, 1);
    // An unclosed "[" makes the mask invalid, and the message gives its position.
    QCOMPARE(errorOf([&] { reader.FindFirst("[abc", entry); }), QString("'[abc' is an invalid mask at (1)"));
}

// Runs all slots with a QCoreApplication, which needs no display.
QTEST_GUILESS_MAIN(TestZipHelper)
#include "tst_uZipHelper.moc"
