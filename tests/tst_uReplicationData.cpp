// The replication engine on real databases: which members the archive holds
// and in which order, the log, the rows and deletions sent, what MarkSent
// marks, and loading an archive into another database.
#include "UploadTestSupport.h"
#include "uReplicationData.h"

#include <QBuffer>
#include <QtTest>

using namespace TestSupport;

namespace {

// Holds the member names in the order the archive lists them, together with each member's bytes
// keyed by name.
struct Archive {
    QStringList names;
    QHash<QString, QByteArray> data;
};

// The bytes are copied because QBuffer needs a writable array. The "*" pattern visits every entry
// and extracts each one into memory. Names keep their archive order, so tests can check the order
// of the members.
Archive readArchive(const QByteArray& bytes)
{
    Archive a;
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    TZipReader reader(&buffer);
    TZipEntry entry;
    for (bool found = reader.FindFirst("*", entry); found; found = reader.FindNext(entry)) {
        QByteArray out;
        QBuffer target(&out);
        target.open(QIODevice::WriteOnly);
        reader.ExtractToStream(entry, &target);
        a.names << entry.Name;
        a.data.insert(entry.Name, out);
    }
    return a;
}

// Collects the first column of each row; in the tables sent this is rec_id.
QList<qint64> idsIn(const QByteArray& adtg)
{
    QList<qint64> result;
    const TAdtgRecordset rs = ReadAdtg(adtg);
    for (const auto& row : rs.Rows)
        result << row[0].toLongLong();
    return result;
}

} // namespace

class TestReplicationData : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void nothingChangedSendsOnlyTheLog();
    void membersFollowTheTablesInOrder();
    void deletionReportedOnceThenNoMore();
    void recordAddedAndDeletedBetweenUploadsNeverReported();
    void failedUploadRepeatsEverything();
    void fullUploadSendsEveryRow();
    void recordStoredDuringUploadGoesWithTheNext();
    void markSentWithoutAnArchiveMarksEverything();
    void loadingMergesRowsAndAppliesDeletions();
    void loadingWithoutMatchingFieldsChangesNothing();
    void namesOutsideWindows1252TravelIntact();

private:
    QByteArray save(TClientReplicator& r);
    // Two databases can live side by side in the temporary folder, as "a" and "b".
    QString folder(const QString& name) const { return m_dir.path() + "/" + name; }

    QTemporaryDir m_dir;
    std::unique_ptr<TDataMod> m_dm;
};

// Every test starts from database "a" with books 1, 2 and 3. After init they are all still to be
// sent, as the first upload in deletionReportedOnceThenNoMore shows.
void TestReplicationData::init()
{
    m_dm = openCollection(folder("a"));
    addBook(*m_dm, 1, "One");
    addBook(*m_dm, 2, "Two");
    addBook(*m_dm, 3, "Three");
}

void TestReplicationData::cleanup() { m_dm.reset(); }

// The buffer is opened for reading and writing, and SaveToStream must leave the position at 0 so
// the archive can be read from the start. The QCOMPARE sits in a lambda because on failure it
// returns from the enclosing function, and save must return a value.
QByteArray TestReplicationData::save(TClientReplicator& r)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    r.SaveToStream(&buffer);
    [&] { QCOMPARE(buffer.pos(), qint64(0)); }();
    return bytes;
}

void TestReplicationData::nothingChangedSendsOnlyTheLog()
{
    // With no row left dirty, only the log is sent.
    m_dm->Conn.Execute("UPDATE personal_book SET rec_dirty = No");
    TClientReplicator r(&m_dm->Conn);
    r.Tables = QStringList{"personal_book", "personal_movie"};
    const Archive a = readArchive(save(r));
    // Each table gets a rows line and a deletes line, each followed by its count, with CRLF line
    // ends.
    QCOMPARE(a.names, QStringList{"TClientReplicator.log"});
    QCOMPARE(QString::fromLatin1(a.data.value("TClientReplicator.log")),
             QString("Saving personal_book\r\n>0 records\r\nSaving personal_book deletes\r\n>0 records\r\n"
                     "Saving personal_movie\r\n>0 records\r\nSaving personal_movie deletes\r\n>0 records\r\n"));
}

void TestReplicationData::membersFollowTheTablesInOrder()
{
    {
        TClientReplicator first(&m_dm->Conn);
        first.Tables = QStringList{"personal_book"};
        save(first);
        first.MarkSent();
    }
    m_dm->Conn.Execute("DELETE FROM personal_book WHERE rec_id = 3");
    m_dm->Conn.Execute("UPDATE personal_book SET rec_dirty = Yes WHERE rec_id = 2");
    m_dm->Conn.Execute("INSERT INTO personal_movie (rec_id, rec_dirty, Title) VALUES (7, Yes, 'Film')");
    TClientReplicator r(&m_dm->Conn);
    r.Tables = QStringList{"personal_movie", "personal_book"};
    const Archive a = readArchive(save(r));
    // Members follow the order of Tables. A table's deletions, named "!" plus the table name, come
    // after its rows. Members with nothing to send are left out, such as "!personal_movie", and
    // the log comes last.
    QCOMPARE(a.names, (QStringList{"personal_movie", "personal_book", "!personal_book", "TClientReplicator.log"}));
    const TAdtgRecordset books = ReadAdtg(a.data.value("personal_book"));
    QStringList columns;
    for (const TDbColumn& c : m_dm->Conn.Columns("personal_book"))
        columns << c.name;
    QStringList sentColumns;
    for (const TAdtgColumn& c : books.Columns)
        sentColumns << c.Name;
    // Columns are sent with the same names and in the same order as in the table.
    QCOMPARE(sentColumns, columns);
    QCOMPARE(books.Rows.size(), 1);
    QCOMPARE(books.Rows[0][0].toInt(), 2);
    QCOMPARE(books.Rows[0][sentColumns.indexOf("Title")].toString(), QString("Two"));
    QVERIFY(!books.Columns[0].Nullable); // rec_id, the key
    QCOMPARE(idsIn(a.data.value("!personal_book")), QList<qint64>{3});
    // LogLines holds the same text as the log member, without line ends.
    QCOMPARE(r.LogLines, (QStringList{"Saving personal_movie", ">1 records", "Saving personal_movie deletes", ">0 records",
                                      "Saving personal_book", ">1 records", "Saving personal_book deletes", ">1 records"}));
}

void TestReplicationData::deletionReportedOnceThenNoMore()
{
    // Saves, then confirms with MarkSent, as an upload the website accepted.
    const auto upload = [&] {
        TClientReplicator r(&m_dm->Conn);
        r.Tables = QStringList{"personal_book"};
        const Archive a = readArchive(save(r));
        r.MarkSent();
        return a;
    };
    // The first upload sends the three dirty rows and no deletions.
    QCOMPARE(upload().names, (QStringList{"personal_book", "TClientReplicator.log"}));
    QCOMPARE(ids(*m_dm, "SELECT rec_id FROM personal_book WHERE rec_dirty = Yes"), QList<qint64>{});
    // After MarkSent, rec_log lists every id sent for the table. A later deletion is detected
    // against this list.
    QCOMPARE(ids(*m_dm, "SELECT rec_id FROM rec_log WHERE rec_table = 'personal_book' ORDER BY rec_id"),
             (QList<qint64>{1, 2, 3}));
    m_dm->Conn.Execute("DELETE FROM personal_book WHERE rec_id = 2");
    const Archive second = upload();
    // Only the deletion of record 2 is sent. The third upload sends nothing, so a deletion goes
    // out once.
    QCOMPARE(second.names, (QStringList{"!personal_book", "TClientReplicator.log"}));
    QCOMPARE(idsIn(second.data.value("!personal_book")), QList<qint64>{2});
    QCOMPARE(upload().names, QStringList{"TClientReplicator.log"});
}

// Shows that record 9 is never sent, so it is not in rec_log. Once deleted there is neither a row
// nor a deletion to report.
void TestReplicationData::recordAddedAndDeletedBetweenUploadsNeverReported()
{
    TClientReplicator first(&m_dm->Conn);
    first.Tables = QStringList{"personal_book"};
    save(first);
    first.MarkSent();
    addBook(*m_dm, 9, "Brief");
    m_dm->Conn.Execute("DELETE FROM personal_book WHERE rec_id = 9");
    TClientReplicator r(&m_dm->Conn);
    r.Tables = QStringList{"personal_book"};
    QCOMPARE(readArchive(save(r)).names, QStringList{"TClientReplicator.log"});
}

void TestReplicationData::failedUploadRepeatsEverything()
{
    TClientReplicator first(&m_dm->Conn);
    first.Tables = QStringList{"personal_book"};
    save(first);
    first.MarkSent();
    m_dm->Conn.Execute("DELETE FROM personal_book WHERE rec_id = 1");
    m_dm->Conn.Execute("UPDATE personal_book SET rec_dirty = Yes WHERE rec_id = 2");
    // Without MarkSent nothing is marked, so both attempts build the same archive.
    for (int attempt = 0; attempt < 2; ++attempt) { // no MarkSent: the website refused
        TClientReplicator r(&m_dm->Conn);
        r.Tables = QStringList{"personal_book"};
        const Archive a = readArchive(save(r));
        QCOMPARE(a.names, (QStringList{"personal_book", "!personal_book", "TClientReplicator.log"}));
        QCOMPARE(idsIn(a.data.value("personal_book")), QList<qint64>{2});
        QCOMPARE(idsIn(a.data.value("!personal_book")), QList<qint64>{1});
    }
}

void TestReplicationData::fullUploadSendsEveryRow()
{
    m_dm->Conn.Execute("UPDATE personal_book SET rec_dirty = No WHERE rec_id = 1");
    m_dm->Conn.Execute("UPDATE personal_book SET rec_dirty = NULL WHERE rec_id = 2");
    TClientReplicator r(&m_dm->Conn);
    r.Tables = QStringList{"personal_book"};
    // Marks every row dirty, including the one set to No and the one set to NULL. The order of the
    // rows sent is not fixed, hence the sort.
    r.SetDirty(true);
    const Archive a = readArchive(save(r));
    QList<qint64> sent = idsIn(a.data.value("personal_book"));
    std::sort(sent.begin(), sent.end());
    QCOMPARE(sent, (QList<qint64>{1, 2, 3}));
}

// Between writing the archive and the website's answer the user stores record
// 1 again with another title and deletes record 3.
void TestReplicationData::recordStoredDuringUploadGoesWithTheNext()
{
    TClientReplicator first(&m_dm->Conn);
    first.Tables = QStringList{"personal_book"};
    save(first);
    first.MarkSent();
    m_dm->Conn.Execute("UPDATE personal_book SET rec_dirty = Yes WHERE rec_id IN (1, 2)");

    TClientReplicator r(&m_dm->Conn);
    r.Tables = QStringList{"personal_book"};
    // This archive holds records 1 and 2. The changes below happen after it is written and before
    // MarkSent.
    save(r);
    m_dm->Conn.Execute("UPDATE personal_book SET Title = 'One, revised', rec_dirty = Yes WHERE rec_id = 1");
    m_dm->Conn.Execute("DELETE FROM personal_book WHERE rec_id = 3");
    // MarkSent clears only what the archive held: record 2 becomes clean, while record 1 stays
    // dirty because it was stored again after the save.
    r.MarkSent();
    QCOMPARE(ids(*m_dm, "SELECT rec_id FROM personal_book WHERE rec_dirty = Yes"), QList<qint64>{1});

    TClientReplicator next(&m_dm->Conn);
    next.Tables = QStringList{"personal_book"};
    const Archive a = readArchive(save(next));
    // The next upload carries the re-stored record 1 and the deletion of record 3, which was sent
    // by the first upload.
    QCOMPARE(idsIn(a.data.value("personal_book")), QList<qint64>{1});
    QCOMPARE(idsIn(a.data.value("!personal_book")), QList<qint64>{3});
}

// Shows that MarkSent without a prior save clears every dirty flag and leaves rec_log listing
// exactly the rows present, so the stray id 77 is dropped.
void TestReplicationData::markSentWithoutAnArchiveMarksEverything()
{
    m_dm->Conn.Execute("INSERT INTO rec_log (rec_table, rec_id) VALUES ('personal_book', 77)");
    TClientReplicator r(&m_dm->Conn);
    r.Tables = QStringList{"personal_book"};
    r.MarkSent();
    QCOMPARE(ids(*m_dm, "SELECT rec_id FROM personal_book WHERE rec_dirty = Yes"), QList<qint64>{});
    QCOMPARE(ids(*m_dm, "SELECT rec_id FROM rec_log ORDER BY rec_id"), (QList<qint64>{1, 2, 3}));
    // SetDirty(true) marks every row dirty again.
    r.SetDirty(true);
    QCOMPARE(ids(*m_dm, "SELECT rec_id FROM personal_book WHERE rec_dirty = Yes ORDER BY rec_id"), (QList<qint64>{1, 2, 3}));
}

void TestReplicationData::loadingMergesRowsAndAppliesDeletions()
{
    // Record 1 gets a value of each column kind, including an empty text and a picture, so each
    // can be checked after loading.
    m_dm->Conn.Execute("UPDATE personal_book SET Author = 'Ann', Value = 12.5, HasRead = Yes, Notes = '', "
                       "PurchaseDate = '2024-05-06 10:20:30', Cover = X'FFD8FF00', Pages = 321 WHERE rec_id = 1");
    // Database "b" has its own record 2 with another title, and record 5, which "a" lacks.
    std::unique_ptr<TDataMod> other = openCollection(folder("b"));
    addBook(*other, 2, "Old title");
    addBook(*other, 5, "Only here");
    const auto transfer = [&] {
        TClientReplicator out(&m_dm->Conn);
        out.Tables = QStringList{"personal_book"};
        QByteArray bytes = save(out);
        out.MarkSent();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        TClientReplicator in(&other->Conn);
        in.Tables = QStringList{"personal_book"};
        in.LoadFromStream(&buffer);
        return in.LogLines;
    };
    // Records 1 and 3 are inserted and record 2 is updated; record 5 is not touched.
    QCOMPARE(transfer(), (QStringList{"Loading personal_book", ">2 inserted, 1 updated"}));
    const QString rows = "SELECT * FROM personal_book ORDER BY rec_id";
    TDbReader b(other->Conn, rows);
    QVERIFY(b.Next());
    QCOMPARE(b.Value(0).toInt(), 1);
    QCOMPARE(b.Text("Author"), QString("Ann"));
    QCOMPARE(b.Value("Value").toDouble(), 12.5);
    QCOMPARE(b.Value("HasRead").toBool(), true);
    QCOMPARE(b.Value("Pages").toInt(), 321);
    QCOMPARE(b.Value("PurchaseDate").toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(10, 20, 30)));
    QCOMPARE(b.Value("Cover").toByteArray(), QByteArray::fromHex("FFD8FF00"));
    // ISBN was never set and stays null.
    QVERIFY(b.Value("ISBN").isNull());
    QVERIFY(b.Next());
    QCOMPARE(b.Text("Title"), QString("Two")); // updated
    // Loaded rows have rec_dirty null in "b", so loading does not mark them to be sent back.
    // Record 5, added locally, is excluded by rec_id < 5.
    QCOMPARE(ids(*other, "SELECT rec_id FROM personal_book WHERE NOT rec_dirty IS NULL AND rec_id < 5"), QList<qint64>{});

    m_dm->Conn.Execute("DELETE FROM personal_book WHERE rec_id = 2");
    transfer();
    // Deleting record 2 in "a" removes it from "b" on the next transfer, while record 5, known
    // only to "b", stays.
    QCOMPARE(ids(*other, "SELECT rec_id FROM personal_book ORDER BY rec_id"), (QList<qint64>{1, 3, 5}));
}

void TestReplicationData::loadingWithoutMatchingFieldsChangesNothing()
{
    // The only column besides rec_id is "Nothing", which personal_book does not have.
    TAdtgRecordset foreign;
    foreign.Columns = {TAdtgColumn("rec_id", TAdtgType::Integer, 0, false), TAdtgColumn("Nothing", TAdtgType::Text, 10)};
    foreign.Rows << QVector<QVariant>{QVariant(40), QVariant("x")};
    QByteArray bytes;
    {
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        TZipWriter writer(&out);
        QByteArray gram = WriteAdtg(foreign);
        QBuffer source(&gram);
        source.open(QIODevice::ReadOnly);
        // The member is named after the table, so LoadFromStream takes it as that table's rows.
        writer.AddStream("personal_book", &source, true);
        writer.Finish();
    }
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    TClientReplicator r(&m_dm->Conn);
    r.Tables = QStringList{"personal_book"};
    // Loading must throw; QFAIL is reached only if it does not.
    try {
        r.LoadFromStream(&in);
        QFAIL("no failure");
    } catch (const Exception& e) {
        QCOMPARE(e.message(), QString("No matching client/server field names."));
    }
    // After the failure the rows are unchanged and no transaction is left open.
    QCOMPARE(ids(*m_dm, "SELECT rec_id FROM personal_book ORDER BY rec_id"), (QList<qint64>{1, 2, 3}));
    QVERIFY(!m_dm->Conn.InTransaction());
}

void TestReplicationData::namesOutsideWindows1252TravelIntact()
{
    // ω is outside Windows-1252.
    const QString table = QString::fromUtf8("personal_ωmega");
    m_dm->Conn.Execute(QString("CREATE TABLE [%1] (rec_id INTEGER, rec_dirty YESNO, rec_asin TEXT(30))").arg(table));
    m_dm->Conn.Execute(QString("INSERT INTO [%1] (rec_id, rec_dirty, rec_asin) VALUES (4, Yes, 'Ω')").arg(table));
    TClientReplicator r(&m_dm->Conn);
    r.Tables = QStringList{table};
    const Archive a = readArchive(save(r));
    // In member names and the log, the character is written as a decimal character reference; 969
    // is the code point of ω.
    QCOMPARE(a.names, (QStringList{"personal_&#969;mega", "TClientReplicator.log"}));
    QVERIFY(a.data.value("TClientReplicator.log").startsWith("Saving personal_&#969;mega\r\n"));
    const TAdtgRecordset rows = ReadAdtg(a.data.value("personal_&#969;mega"));
    // The value "Ω" in rec_asin, the third column, comes back unchanged; only the names are
    // escaped.
    QCOMPARE(rows.Rows[0][2].toString(), QString::fromUtf8("Ω"));
}

// Runs without a GUI application object, since these tests use no GUI types.
QTEST_GUILESS_MAIN(TestReplicationData)
#include "tst_uReplicationData.moc"
