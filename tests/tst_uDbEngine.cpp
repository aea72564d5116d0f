// The engine layer against real SQLite files: the program's statements as
// written, column kinds and values, transactions, cursors, catalogue, compaction.
#include "TestSupport.h"
#include "uDbEngine.h"
#include "uRecordReader.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QtTest>

#include <numeric>

namespace {
// Checks the database layer against real SQLite files, with the program's statements run as it
// writes them. Each slot starts from a copy of the template file and opens it through a connection
// string made of the provider prefix and that path. The slots then drive TDbConnection, TDbReader,
// TDbStatement, TDbTransaction and TDbRecordset directly: statement translation, column kinds,
// value round trips, editing states, catalogue, failed opens and compaction. The last slots open
// recordsets that read rows, columns or keys on a worker, so they wait with QTRY macros, which run
// the event loop that delivers the worker's results.
const char* const kJet = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=";

// Collects the column names in the order Columns returns them; catalogue compares the whole list,
// so a change of order shows up as a failure.
QStringList columnNames(const TDbConnection& conn, const QString& table)
{
    QStringList names;
    for (const TDbColumn& c : conn.Columns(table))
        names << c.name;
    return names;
}

// Returns the first column of the first row as an int, or -1 when the query yields no row; the
// same helper serves counts and single ids alike.
int count(const TDbConnection& conn, const QString& sql)
{
    TDbReader r(conn, sql);
    return r.Next() ? r.Value(0).toInt() : -1;
}
} // namespace

// Every slot gets its own open connection from init, so a slot may create tables freely; only the
// temporary directory lives as long as the object.
class TestDbEngine : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // This slot's copy of the template; compaction passes it back as the source file.
    QString m_path;
    std::unique_ptr<TDbConnection> m_conn;

    // Creates personal_<id in lower case> with the five record columns and a PrimaryKey index on
    // rec_id; the index statement names the table as given, so it relies on table names matching
    // regardless of case.
    void createRecordTable(const QString& id)
    {
        m_conn->Execute(QStringLiteral("CREATE TABLE [personal_%1] (rec_id INTEGER, rec_dirty YESNO, rec_private YESNO, rec_master INTEGER, rec_asin TEXT(30) WITH COMP NULL)").arg(id.toLower()));
        // WITH PRIMARY becomes a unique index with a per-table name (see translation), so
        // duplicate rec_ids are refused and two record tables can each have a PrimaryKey.
        m_conn->Execute(QStringLiteral("CREATE INDEX PrimaryKey ON [personal_%1] (rec_id) WITH PRIMARY").arg(id));
    }

    // Opened after this, rs reads rec_id and Title of the movie table on its
    // worker.
    static void readTitlesInBackground(TDbRecordset& rs)
    {
        // Only these two columns are read at Open; any other column, such as Notes, stays unloaded
        // until LoadColumn or ReadColumnAside asks for it.
        rs.SetReadColumns({"rec_id", "Title"});
        rs.SetReadInBackground(true);
    }

private slots:
    void init()
    {
        // init copies the template again for every slot, so tables and rows written in one slot do
        // not reach the next.
        m_path = TestSupport::copyTemplate(m_dir.path());
        m_conn = std::make_unique<TDbConnection>();
        m_conn->SetConnectionString(kJet + m_path);
        m_conn->Open();
    }

    // Dropping the connection here ends the slot with no open handle; recordsets made inside a
    // slot are gone by then.
    void cleanup() { m_conn.reset(); }

    // Each row pairs a bracketed statement with the exact SQLite text TranslateJetSql must give,
    // blanks included, so one space too many or too few fails.
    void translation_data()
    {
        QTest::addColumn<QString>("jet");
        QTest::addColumn<QString>("sqlite");
        QTest::newRow("brackets and double-quoted value")
            << "SELECT * FROM [module] WHERE m_id = \"Movie\" "
            << "SELECT * FROM \"module\" WHERE m_id = 'Movie' ";
        // Yes and No become 1 and 0 only as bare words: 'No' inside quotes stays a string, and
        // [No] stays a column named No.
        QTest::newRow("yes/no words outside quotes only")
            << "SELECT m_id FROM [module] WHERE m_enabled = Yes AND m_caption <> \"No\" AND [No] = No"
            << "SELECT m_id FROM \"module\" WHERE m_enabled = 1 AND m_caption <> 'No' AND \"No\" = 0";
        // A double-quoted value becomes single-quoted and its doubled inner quotes become single
        // ones; an already single-quoted 'O''Hara' passes as it is.
        QTest::newRow("single quotes kept, embedded quote")
            << "SELECT 'O''Hara', \"say \"\"hi\"\"\""
            << "SELECT 'O''Hara', 'say \"hi\"'";
        // The star is removed but its space is kept, hence the two blanks after DELETE.
        QTest::newRow("delete star")
            << "DELETE * FROM [schema] WHERE s_module = \"Book\" "
            << "DELETE  FROM \"schema\" WHERE s_module = 'Book' ";
        // The index is named after the lower-cased table, then a dot and PrimaryKey; the table
        // itself keeps the spelling it was given.
        QTest::newRow("primary index is per table")
            << "CREATE INDEX PrimaryKey ON [personal_Movie] (rec_id) WITH PRIMARY"
            << "CREATE UNIQUE INDEX \"personal_movie.PrimaryKey\" ON \"personal_Movie\" (rec_id) ";
        // WITH COMP turns into COLLATE NOCASE, and the blanks left where words were taken out are
        // part of the expected text.
        QTest::newRow("add column text")
            << "ALTER TABLE [personal_Movie] ADD COLUMN [Title] TEXT(100) WITH COMP NULL"
            << "ALTER TABLE \"personal_Movie\" ADD COLUMN \"Title\" TEXT(100) COLLATE NOCASE   NULL";
        // MEMO keeps its word and gains TEXT COLLATE NOCASE, so memo text also compares ignoring
        // case.
        QTest::newRow("add column memo")
            << "ALTER TABLE [personal_Movie] ADD COLUMN [Plot] MEMO"
            << "ALTER TABLE \"personal_Movie\" ADD COLUMN \"Plot\" MEMO TEXT COLLATE NOCASE";
        // A statement with nothing to translate must come back unchanged.
        QTest::newRow("foreign statement passes")
            << "PRAGMA user_version"
            << "PRAGMA user_version";
    }

    void translation()
    {
        QFETCH(QString, jet);
        QFETCH(QString, sqlite);
        QCOMPARE(TranslateJetSql(jet), sqlite);
    }

    // Every statement form the program sends, run as written against a real file.
    void programStatementsRun()
    {
        TDbConnection& c = *m_conn;
        // Yes and No here are translated to 1 and 0 before SQLite sees them; the template must
        // already hold every module column named.
        c.Execute("INSERT INTO [module] (m_id, m_caption, m_count, m_enabled, m_custom, m_name_field) VALUES (\"Tst\", \"Tests\", 0, Yes, No, \"Name\")");
        c.Execute("INSERT INTO [schema] (s_module, s_field, s_type, s_ctl_pos, s_grid_visible, s_grid_pos) VALUES (\"Tst\", \"Name\", \"ShortText\", 0, Yes, 0)");
        {
            // Each statement keeps the exact spelling the program uses, trailing blank included.
            TDbReader r(c, "SELECT m_id, m_caption, m_count FROM [module] WHERE m_enabled = Yes ORDER BY m_id ");
            QStringList ids;
            while (r.Next())
                ids << r.Value("m_id").toString();
            QVERIFY(ids.contains("Tst"));
        }
        // Execute returns the number of rows changed, here the single Tst row.
        QCOMPARE(c.Execute("UPDATE [module] SET m_count = 7 WHERE m_id = \"Tst\" "), 1);
        QCOMPARE(count(c, "SELECT m_count FROM [module] WHERE m_id = \"Tst\" "), 7);
        // An ORDER BY on a one-row count is accepted and does not change the count.
        QCOMPARE(count(c, "SELECT count(*) FROM [module] WHERE (m_enabled = Yes) AND (m_custom = No) AND (m_count > 0) ORDER BY m_id"), 1);
        // The schema queries differ only in their ORDER BY and in a trailing blank; each must
        // still find the Name row.
        for (const char* sql : {"SELECT * FROM [schema] WHERE s_module = \"Tst\" ORDER BY s_ctl_pos",
                                "SELECT * FROM [schema] WHERE s_module = \"Tst\" ORDER BY s_ctl_pos ",
                                "SELECT * FROM [schema] WHERE s_module = \"Tst\" ORDER BY s_ctl_pos, s_field",
                                "SELECT * FROM [schema] WHERE s_module = \"Tst\" ORDER BY s_grid_pos, s_ctl_pos",
                                "SELECT * FROM [schema] WHERE s_module = \"Tst\" ",
                                "SELECT s_field FROM [schema] WHERE s_module = \"Tst\" ORDER BY s_ctl_pos "}) {
            TDbReader r(c, sql);
            QVERIFY2(r.Next(), sql);
            QCOMPARE(r.Value("s_field").toString(), QString("Name"));
        }
        createRecordTable("Tst");
        c.Execute("ALTER TABLE [personal_Tst] ADD COLUMN [Name] TEXT(100) WITH COMP NULL");
        // A bare, lower-case table name must reach the same table as [personal_Tst].
        c.Execute("INSERT INTO personal_tst (rec_id, rec_dirty, Name) VALUES (1, Yes, \"a\")");
        c.Execute("INSERT INTO personal_tst (rec_id, rec_dirty, Name) VALUES (2, No, \"b\")");
        QCOMPARE(count(c, "SELECT count(*) FROM [personal_Tst]"), 2);
        QCOMPARE(count(c, "SELECT count(*) FROM personal_Tst WHERE rec_dirty = Yes "), 1);
        // The UPDATE reports every row it matched, so both calls return 2 whatever the old values
        // were.
        QCOMPARE(c.Execute("UPDATE personal_tst SET rec_dirty = Yes "), 2);
        QCOMPARE(c.Execute("UPDATE personal_tst SET rec_dirty = No "), 2);
        // rec_log gets one row per record id; once rec_id 2 is deleted, the NOT IN query finds it
        // as the only orphan, and count returns that id.
        c.Execute("INSERT INTO rec_log (rec_table, rec_id) SELECT 'personal_tst', rec_id FROM personal_tst");
        c.Execute("DELETE FROM personal_tst WHERE rec_id = 2");
        QCOMPARE(count(c, "SELECT rec_id FROM rec_log WHERE (rec_table = 'personal_tst') AND (NOT rec_id IN (SELECT rec_id FROM personal_tst)) "), 2);
        // Deleting the two log rows returns 2.
        QCOMPARE(c.Execute("DELETE FROM rec_log WHERE rec_table = 'personal_tst'"), 2);
        // The DELETE * form, once translated, removes the single Tst schema row.
        QCOMPARE(c.Execute("DELETE * FROM [schema] WHERE s_module = \"Tst\" "), 1);
        {
            // Brackets inside a double-quoted value are text, not names: the value comes back with
            // its brackets and without the quotes.
            TDbReader r(c, "SELECT \"SELECT [x] FROM y\" AS t");
            QVERIFY(r.Next());
            QCOMPARE(r.Value(0).toString(), QString("SELECT [x] FROM y"));
        }
    }

    // The field editor's rebuild: rename to temp, a new table of the same name
    // with its own PrimaryKey, the rows copied across, temp dropped.
    void renameAndRebuildKeepsPerTableIndexNames()
    {
        createRecordTable("Movie");
        m_conn->Execute("ALTER TABLE [personal_Movie] ADD COLUMN [Title] TEXT(100) WITH COMP NULL");
        m_conn->Execute("INSERT INTO personal_movie (rec_id, Title) VALUES (5, 'Alien')");
        // Every step from the rename to the drop runs in one transaction, which Commit ends.
        TDbTransaction tx(*m_conn);
        // After the rename the index still reads as PrimaryKey under temp, so its per-table name
        // moved with the table.
        m_conn->RenameTable("personal_movie", "temp");
        QCOMPARE(m_conn->Indexes("temp"), QStringList{"PrimaryKey"});
        // A new PrimaryKey for the new personal_Movie does not clash with the one temp still
        // holds.
        createRecordTable("Movie");
        m_conn->Execute("ALTER TABLE [personal_Movie] ADD COLUMN [Title] TEXT(100) WITH COMP NULL");
        m_conn->Execute("INSERT INTO personal_Movie (rec_id, Title) SELECT rec_id, Title FROM temp");
        m_conn->Execute("DROP TABLE temp");
        tx.Commit();
        QCOMPARE(m_conn->Indexes("personal_movie"), QStringList{"PrimaryKey"});
        QVERIFY(!m_conn->TableExists("temp"));
        // Title was declared WITH COMP, so 'alien' matches 'Alien'.
        QCOMPARE(count(*m_conn, "SELECT rec_id FROM personal_movie WHERE Title = 'alien'"), 5); // text compares ignoring case
        // rec_id 5 was copied across, and the unique PrimaryKey makes a second 5 throw.
        QVERIFY_THROWS_EXCEPTION(Exception, m_conn->Execute("INSERT INTO personal_movie (rec_id) VALUES (5)"));
    }

    // A rename that fails half-way (an index name of the new table is taken)
    // is rolled back whole: the table keeps its name, index and rows, and no
    // transaction is left open.
    void failedRenameRollsBack()
    {
        createRecordTable("Movie");
        m_conn->Execute("INSERT INTO personal_movie (rec_id) VALUES (7)");
        m_conn->Execute("CREATE TABLE other (x INTEGER)");
        {
            // An index named "temp.PrimaryKey" on another table takes the name the renamed table's
            // index needs, so the rename fails part of the way through; the block ends the
            // statement before the rename runs.
            TDbStatement taken(*m_conn, "CREATE INDEX \"temp.PrimaryKey\" ON other (x)");
            taken.Step();
        }
        QVERIFY_THROWS_EXCEPTION(Exception, m_conn->RenameTable("personal_movie", "temp"));
        // A failed RenameTable leaves no transaction open: its own steps were undone as a whole.
        QVERIFY(!m_conn->InTransaction());
        QVERIFY(m_conn->TableExists("personal_movie"));
        QVERIFY(!m_conn->TableExists("temp"));
        QCOMPARE(m_conn->Indexes("personal_movie"), QStringList{"PrimaryKey"});
        QCOMPARE(count(*m_conn, "SELECT rec_id FROM personal_movie"), 7);
    }

    // Each declared type must map to a ColumnKind and a size. Only TEXT carries a size; the other
    // kinds report 0, and the COMP NULL suffix changes neither the kind nor the size.
    void columnKinds_data()
    {
        QTest::addColumn<QString>("jetType");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("size");
        QTest::newRow("TEXT(100) WITH COMP NULL") << "TEXT(100) WITH COMP NULL" << int(ColumnKind::Text) << 100;
        QTest::newRow("TEXT(30)") << "TEXT(30)" << int(ColumnKind::Text) << 30;
        QTest::newRow("MEMO") << "MEMO" << int(ColumnKind::Memo) << 0;
        QTest::newRow("INTEGER") << "INTEGER" << int(ColumnKind::Integer) << 0;
        QTest::newRow("DOUBLE") << "DOUBLE" << int(ColumnKind::Double) << 0;
        QTest::newRow("CURRENCY") << "CURRENCY" << int(ColumnKind::Currency) << 0;
        QTest::newRow("DATETIME") << "DATETIME" << int(ColumnKind::DateTime) << 0;
        QTest::newRow("YESNO") << "YESNO" << int(ColumnKind::YesNo) << 0;
        QTest::newRow("LONGBINARY") << "LONGBINARY" << int(ColumnKind::LongBinary) << 0;
    }

    void columnKinds()
    {
        QFETCH(QString, jetType);
        QFETCH(int, kind);
        QFETCH(int, size);
        m_conn->Execute("CREATE TABLE [k] (id INTEGER)");
        // The column is added by ALTER TABLE, so its kind and size must be read back from an added
        // column, not only from CREATE TABLE.
        m_conn->Execute("ALTER TABLE [k] ADD COLUMN [v] " + jetType);
        // last() is the added column, after id.
        const TDbColumn c = m_conn->Columns("k").last();
        QCOMPARE(c.name, QString("v"));
        QCOMPARE(int(c.type.kind), kind);
        QCOMPARE(c.type.size, size);
    }

    // Storage never alters a value: what is posted is what is read back.
    void valuesRoundTrip_data()
    {
        QTest::addColumn<QString>("jetType");
        QTest::addColumn<QVariant>("value");
        // sizeof minus one drops only the literal's closing zero; the zero bytes inside are kept,
        // which building from a plain char pointer would cut off.
        static const char jpegBytes[] = "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x00\x00\xFF\xD9";
        const QByteArray jpeg(jpegBytes, sizeof jpegBytes - 1);
        QTest::newRow("memo keeps leading zeros") << "MEMO" << QVariant(QString("0012"));
        QTest::newRow("text keeps blanks and quotes") << "TEXT(100)" << QVariant(QString(" O'Hara \"x\" "));
        QTest::newRow("text unicode") << "TEXT(100)" << QVariant(QString::fromUtf8("Amélie – 東京"));
        // Currency with cents, with many digits and with none must each come back as the same
        // double.
        QTest::newRow("currency") << "CURRENCY" << QVariant(12.5);
        QTest::newRow("currency cents") << "CURRENCY" << QVariant(1234567.89);
        QTest::newRow("currency whole") << "CURRENCY" << QVariant(12.0);
        QTest::newRow("double") << "DOUBLE" << QVariant(-0.1);
        QTest::newRow("integer max") << "INTEGER" << QVariant(2147483647);
        // int(-2147483647 - 1) writes the smallest int without a literal that would overflow int.
        QTest::newRow("integer min") << "INTEGER" << QVariant(int(-2147483647 - 1));
        QTest::newRow("yes") << "YESNO" << QVariant(true);
        QTest::newRow("no") << "YESNO" << QVariant(false);
        QTest::newRow("date at midnight") << "DATETIME" << QVariant(QDateTime(QDate(2008, 1, 1), QTime(0, 0)));
        // Milliseconds must survive being stored.
        QTest::newRow("date with time and ms") << "DATETIME" << QVariant(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 125)));
        QTest::newRow("jpeg bytes") << "LONGBINARY" << QVariant(jpeg);
        // An empty text must stay an empty, non-null text; the FieldIsNull check below covers it.
        QTest::newRow("empty text is not null") << "TEXT(100)" << QVariant(QString(""));
    }

    void valuesRoundTrip()
    {
        QFETCH(QString, jetType);
        QFETCH(QVariant, value);
        m_conn->Execute("CREATE TABLE [v] (id INTEGER)");
        m_conn->Execute("ALTER TABLE [v] ADD COLUMN [x] " + jetType);
        {
            // The first recordset is scoped, so the second check goes through a recordset opened
            // after it is gone.
            TDbRecordset rs(*m_conn);
            rs.Open("SELECT * FROM [v]");
            rs.Append();
            rs.SetFieldValue("id", 1);
            rs.SetFieldValue("x", value);
            rs.Post();
            // The row as it reads right after Post must already equal the value that was set.
            QCOMPARE(rs.FieldValue("x"), value); // the row as stored, read back
        }
        TDbRecordset again(*m_conn);
        again.Open("SELECT * FROM [v]");
        QCOMPARE(again.RecordCount(), 1);
        QCOMPARE(again.FieldValue("x"), value);
        // No value in the list reads back as null, the empty text included.
        QVERIFY(!again.FieldIsNull("x"));
    }

    void transactionRollsBackDdlAndData()
    {
        m_conn->Execute("INSERT INTO [module] (m_id, m_enabled) VALUES ('Keep', Yes)");
        {
            // tx is destroyed at the end of the block without Commit, which must undo both the new
            // table and the delete.
            TDbTransaction tx(*m_conn);
            createRecordTable("Gone");
            m_conn->Execute("DELETE * FROM [module]");
            QVERIFY(m_conn->InTransaction());
        } // not committed
        QVERIFY(!m_conn->InTransaction());
        // The table created inside the transaction is gone, so schema changes roll back together
        // with data.
        QVERIFY(!m_conn->TableExists("personal_gone"));
        QCOMPARE(count(*m_conn, "SELECT count(*) FROM [module] WHERE m_id = 'Keep'"), 1);
    }

    void recordsetEditing()
    {
        createRecordTable("Movie");
        m_conn->Execute("ALTER TABLE [personal_Movie] ADD COLUMN [Title] TEXT(100) WITH COMP NULL");
        m_conn->Execute("ALTER TABLE [personal_Movie] ADD COLUMN [Cover] LONGBINARY");
        TDbRecordset rs(*m_conn);
        rs.Open("SELECT * FROM [personal_Movie]");
        QVERIFY(rs.Updatable());
        QCOMPARE(rs.RecordCount(), 0);
        // An empty recordset has no current row, so RecNo is -1.
        QCOMPARE(rs.RecNo(), -1);

        for (int i = 1; i <= 3; ++i) {
            // Append enters dsInsert; Post stores the row and adds it to RecordCount.
            rs.Append();
            QCOMPARE(rs.state(), TDbRecordset::dsInsert);
            rs.SetFieldValue("rec_id", i);
            rs.SetFieldText("Title", QString("Film %1").arg(i));
            rs.Post();
        }
        QCOMPARE(rs.RecordCount(), 3);
        QCOMPARE(count(*m_conn, "SELECT count(*) FROM personal_movie"), 3);

        // Cancel drops an edit; an inserted row that is cancelled disappears.
        rs.SetRecNo(0);
        rs.SetFieldText("Title", "changed");
        QCOMPARE(rs.state(), TDbRecordset::dsEdit);
        // Cancel puts back the value read before the edit.
        rs.Cancel();
        QCOMPARE(rs.FieldText("Title"), QString("Film 1"));
        // An appended row cancelled before Post disappears, leaving the count at 3.
        rs.Append();
        rs.Cancel();
        QCOMPARE(rs.RecordCount(), 3);

        // Moving stores the pending edit.
        rs.SetRecNo(1);
        // Moving with SetRecNo posts the pending Cover edit, so the file already holds 50000 bytes
        // for rec_id 2 and the state is back to dsBrowse.
        rs.SetFieldValue("Cover", QByteArray(50000, 'j'));
        rs.SetRecNo(2);
        QCOMPARE(rs.state(), TDbRecordset::dsBrowse);
        QCOMPARE(count(*m_conn, "SELECT length(Cover) FROM personal_movie WHERE rec_id = 2"), 50000);
        // Row 1's Cover, read through Value after the move, still has its full size.
        QCOMPARE(rs.Value(1, rs.FieldIndex("Cover")).toByteArray().size(), 50000); // fetched on demand

        // A store the database refuses raises and keeps the edit pending.
        rs.SetFieldValue("rec_id", 1); // taken by the first row
        rs.SetFieldText("Title", "typed");
        // The refused Post throws, stays in dsEdit and keeps the typed text; moving away tries to
        // post again, throws as well and leaves RecNo at 2.
        QVERIFY_THROWS_EXCEPTION(Exception, rs.Post());
        QCOMPARE(rs.state(), TDbRecordset::dsEdit);
        QCOMPARE(rs.FieldText("Title"), QString("typed"));
        QVERIFY_THROWS_EXCEPTION(Exception, rs.SetRecNo(0));
        QCOMPARE(rs.RecNo(), 2);
        // A free id lets the same pending edit be stored.
        rs.SetFieldValue("rec_id", 30);
        rs.Post();

        // Delete moves to the row that followed.
        rs.SetRecNo(1);
        // rowsRemoved is emitted exactly once for the single deleted row.
        QSignalSpy removed(&rs, &TDbRecordset::rowsRemoved);
        rs.Delete();
        QCOMPARE(removed.count(), 1);
        QCOMPARE(rs.RecordCount(), 2);
        // After deleting row 1, the current row is the one that followed it, which holds rec_id
        // 30.
        QCOMPARE(rs.FieldValue("rec_id").toInt(), 30);
        QCOMPARE(count(*m_conn, "SELECT count(*) FROM personal_movie"), 2);

        // Requery keeps the current record.
        m_conn->Execute("INSERT INTO personal_movie (rec_id, Title) VALUES (0, 'First')");
        // Requery picks up the new rec_id 0 row, which shifts positions, yet stays on the record
        // with rec_id 30.
        rs.Requery();
        QCOMPARE(rs.RecordCount(), 3);
        QCOMPARE(rs.FieldValue("rec_id").toInt(), 30);
    }

    // Leaving a record stores a change that changed something and drops one
    // that changed nothing; a new row holding only its first values is dropped.
    void leavingARecordKeepsOnlyRealChanges()
    {
        createRecordTable("Movie");
        m_conn->Execute("ALTER TABLE [personal_Movie] ADD COLUMN [Title] TEXT(100) WITH COMP NULL");
        m_conn->Execute("INSERT INTO personal_movie (rec_id, Title) VALUES (1, 'One')");
        m_conn->Execute("INSERT INTO personal_movie (rec_id, Title) VALUES (2, 'Two')");
        TDbRecordset rs(*m_conn);
        // OnNewRecord puts 99 in every appended row, so a new row holds a value nobody typed.
        rs.OnNewRecord = [](TDbRecordset& r) { r.SetFieldValue("rec_id", 99); };
        int stores = 0;
        // BeforePost counts the stores that really happen.
        rs.BeforePost = [&](TDbRecordset&) { ++stores; };
        rs.Open("SELECT * FROM [personal_Movie]");

        // Edit with nothing changed, then a move: nothing is stored, but the move still happens.
        rs.Edit();
        rs.SetRecNo(1);
        QCOMPARE(stores, 0);
        QCOMPARE(rs.RecNo(), 1);

        // A new row holding only OnNewRecord's value counts as a third row until it is left;
        // leaving drops it unposted, so the count falls back to 2.
        rs.Append();
        QCOMPARE(rs.RecordCount(), 3);
        rs.SetRecNo(0);
        QCOMPARE(stores, 0);
        QCOMPARE(rs.RecordCount(), 2);
        QCOMPARE(rs.RecNo(), 0);

        // Typing a title makes the new row a real change: leaving it stores it once, with rec_id
        // 99.
        rs.Append();
        rs.SetFieldText("Title", "Three");
        rs.SetRecNo(0);
        QCOMPARE(stores, 1);
        QCOMPARE(count(*m_conn, "SELECT rec_id FROM personal_movie WHERE Title = 'Three'"), 99);

        rs.SetFieldText("Title", "One"); // typed, even if the same: stored
        // Next leaves the row and posts it, which is the second store.
        rs.Next();
        QCOMPARE(stores, 2);
    }

    // Each row gives a column type, the typed text, whether SetFieldText accepts it, and the text
    // SQLite holds afterwards. Refused text throws from SetFieldText itself, before any Post.
    void textConversionErrors_data()
    {
        QTest::addColumn<QString>("jetType");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored"); // as the file holds it, read back with a plain reader; "" for null
        QTest::newRow("integer") << "INTEGER" << "42" << true << "42";
        QTest::newRow("integer words") << "INTEGER" << "forty" << false << "";
        QTest::newRow("double") << "DOUBLE" << "3.25" << true << "3.25";
        // The currency sign is stripped and the trailing zero is not kept, so the file holds 12.5.
        QTest::newRow("currency symbol") << "CURRENCY" << "$12.50" << true << "12.5";
        // A date given alone is stored with a midnight time.
        QTest::newRow("date iso") << "DATETIME" << "2008-01-01" << true << "2008-01-01 00:00:00";
        QTest::newRow("date nonsense") << "DATETIME" << "yesterday-ish" << false << "";
        QTest::newRow("bool word") << "YESNO" << "True" << true << "1";
        QTest::newRow("bool other") << "YESNO" << "maybe" << false << "";
        // An empty text in a number column stores null instead of being refused.
        QTest::newRow("empty number is null") << "INTEGER" << "" << true << "";
    }

    void textConversionErrors()
    {
        QFETCH(QString, jetType);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        m_conn->Execute("CREATE TABLE [t] (x " + jetType + ")");
        TDbRecordset rs(*m_conn);
        rs.Open("SELECT * FROM [t]");
        rs.Append();
        if (accepted) {
            rs.SetFieldText("x", text);
            rs.Post();
            QCOMPARE(rs.FieldIsNull("x"), text.isEmpty());
            // A plain statement with CAST checks the stored value itself, not the recordset's
            // conversion of it back.
            TDbStatement plain(*m_conn, "SELECT CAST(x AS TEXT) FROM t");
            QVERIFY(plain.Step());
            // A null reads as a null QString, which compares equal to the empty expected text.
            QCOMPARE(plain.ColumnIsNull(0) ? QString() : plain.ColumnValue(0, ColumnKind::Text).toString(), stored);
        } else {
            QVERIFY_THROWS_EXCEPTION(Exception, rs.SetFieldText("x", text));
        }
    }

    // A grouped query cannot be written back: Updatable is false, and both Edit (when there is a
    // row) and Append throw.
    void readOnlyQueriesAreNotUpdatable()
    {
        TDbRecordset rs(*m_conn);
        rs.Open("SELECT m_id, count(*) AS n FROM [module] GROUP BY m_id");
        QVERIFY(!rs.Updatable());
        if (!rs.IsEmpty())
            QVERIFY_THROWS_EXCEPTION(Exception, rs.Edit());
        QVERIFY_THROWS_EXCEPTION(Exception, rs.Append());
    }

    // The exception must carry the engine's message, which names the missing table.
    void refusalsCarryTheEngineMessage()
    {
        try {
            m_conn->Execute("SELECT * FROM [no_such_table]");
            QFAIL("no exception");
        } catch (const Exception& e) {
            QVERIFY2(e.message().contains("no_such_table"), qPrintable(e.message()));
        }
    }

    // A bracketed name that is no column must fail, never be read as the text
    // of that name (which would write "Missing" into every row).
    void missingColumnsAreRefused_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("insert select") << "INSERT INTO [personal_book] (rec_id, rec_asin) SELECT rec_id + 1, [Missing] FROM [personal_book]";
        QTest::newRow("update") << "UPDATE [personal_book] SET rec_asin = [Missing]";
        QTest::newRow("where") << "SELECT rec_id FROM [personal_book] WHERE [Missing] = 'x'";
    }

    void missingColumnsAreRefused()
    {
        QFETCH(QString, sql);
        createRecordTable("Book");
        // One row with rec_asin null: after the refused statement there must still be one row and
        // no rec_asin, so nothing was written. SQLite can take a double-quoted name that matches
        // no column as a text value, and translated brackets are double-quoted.
        m_conn->Execute("INSERT INTO [personal_book] (rec_id) VALUES (7)");
        try {
            m_conn->Execute(sql);
            QFAIL("a missing column was taken for a text value");
        } catch (const Exception& e) {
            QVERIFY2(e.message().contains("Missing"), qPrintable(e.message()));
        }
        TDbReader r(*m_conn, "SELECT count(*), count(rec_asin) FROM [personal_book]");
        QVERIFY(r.Next());
        QCOMPARE(r.Value(0).toInt(), 1);
        QCOMPARE(r.Value(1).toInt(), 0);
    }

    void catalogue()
    {
        createRecordTable("Book");
        const QVector<TDbTableInfo> tables = m_conn->Tables();
        QStringList names;
        for (const TDbTableInfo& t : tables) {
            // Every entry Tables returns reports the kind TABLE.
            QCOMPARE(t.kind, QString("TABLE"));
            names << t.name;
        }
        for (const char* t : {"module", "schema", "rec_log", "personal_book"})
            QVERIFY2(names.contains(t), t);
        // TableExists matches table names regardless of case.
        QVERIFY(m_conn->TableExists("PERSONAL_Book"));
        QCOMPARE(columnNames(*m_conn, "personal_book"), (QStringList{"rec_id", "rec_dirty", "rec_private", "rec_master", "rec_asin"}));
        // Provider returns the Provider= value of the connection string.
        QCOMPARE(m_conn->Provider(), QString("Microsoft.Jet.OLEDB.4.0"));
    }

    // Three bad targets: no file at all, a text file, and a file that starts with the SQLite
    // header followed by filler. Empty content stands for the missing file.
    void openFailuresNameTheFileAndTouchNothing_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("text file") << QByteArray("this is not a database\n").repeated(200);
        QByteArray header("SQLite format 3\0", 16);
        QTest::newRow("damaged") << header + QByteArray(4000, '\x5a');
    }

    void openFailuresNameTheFileAndTouchNothing()
    {
        QFETCH(QByteArray, content);
        const QString path = m_dir.filePath("bad.mdb");
        // Clears any file left behind, so the missing case really has no file.
        QFile::remove(path);
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        TDbConnection conn;
        conn.SetConnectionString(kJet + path);
        try {
            conn.Open();
            QFAIL("opened a bad file");
        } catch (const Exception& e) {
            // The message must name the file.
            QVERIFY2(e.message().contains("bad.mdb"), qPrintable(e.message()));
        }
        QVERIFY(!conn.Connected());
        // Opening must never create a missing file, and a bad file's bytes must stay exactly as
        // written.
        QCOMPARE(QFileInfo::exists(path), !content.isEmpty()); // never created
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), content);
        }
    }

    void compaction()
    {
        createRecordTable("Coin");
        m_conn->Execute("INSERT INTO personal_coin (rec_id) VALUES (1)");
        const QString target = m_dir.filePath("compact.mdb");
        // Compact takes two connection strings, source first and target second.
        TDbConnection::Compact(kJet + m_path, kJet + target);
        TDbConnection copy;
        copy.SetConnectionString(kJet + target);
        copy.Open();
        QCOMPARE(count(copy, "SELECT count(*) FROM personal_coin"), 1);
        // The copy keeps the table's row and its PrimaryKey index.
        QCOMPARE(copy.Indexes("personal_coin"), QStringList{"PrimaryKey"});
        // Compacting to a target that already exists must throw rather than write over it.
        QVERIFY_THROWS_EXCEPTION(Exception, TDbConnection::Compact(kJet + m_path, kJet + target));
    }

    // A large table read on the worker arrives in blocks as the events run,
    // with every value and the count a plain read gives; columns read late
    // and loaded meanwhile cover the later blocks too; a change waits for
    // the rest, and closing stops the reading.
    void readInBackground()
    {
        createRecordTable("Movie");
        m_conn->Execute("ALTER TABLE [personal_Movie] ADD COLUMN [Title] TEXT(100) WITH COMP NULL");
        m_conn->Execute("ALTER TABLE [personal_Movie] ADD COLUMN [Notes] MEMO");
        const int rows = 30000; // several blocks
        {
            // All rows go in through one prepared statement inside one transaction; Reset after
            // each Step lets it run again with new bindings. Titles count down, so rec_id and
            // Title differ on every row, and every seventh note is null.
            TDbTransaction tx(*m_conn);
            TDbStatement st(*m_conn, "INSERT INTO personal_movie (rec_id, Title, Notes) VALUES (?, ?, ?)");
            for (int i = 0; i < rows; ++i) {
                st.Bind(1, i, ColumnKind::Integer);
                st.Bind(2, QStringLiteral("Title %1").arg(rows - i), ColumnKind::Text);
                st.Bind(3, i % 7 == 0 ? QVariant() : QVariant(QStringLiteral("note %1").arg(i)), ColumnKind::Memo);
                st.Step();
                st.Reset();
            }
            tx.Commit();
        }
        TDbRecordset rs(*m_conn);
        readTitlesInBackground(rs);
        QSignalSpy inserted(&rs, &TDbRecordset::rowsInserted);
        QSignalSpy finished(&rs, &TDbRecordset::loadingFinished);
        // Open returns at once with Loading true and no rows; the rows arrive as the event loop
        // runs.
        rs.Open("SELECT * FROM [personal_Movie]");
        QVERIFY(rs.Loading());
        QCOMPARE(rs.RecordCount(), 0);
        const int notes = rs.FieldIndex("Notes");
        int countWhenLoaded = -1;
        // On the first rowsInserted the count so far is kept and Notes is loaded while the worker
        // still reads; the checks below show that this first count was partial and that Notes
        // covers every later row.
        connect(&rs, &TDbRecordset::rowsInserted, this, [&] {
            if (countWhenLoaded < 0) {
                countWhenLoaded = rs.RecordCount();
                rs.LoadColumn(notes); // after the first block, while the rest still comes
            }
        });
        // Waiting runs the event loop that delivers the worker's blocks; once rows arrive, row 0
        // is current.
        QTRY_VERIFY(rs.RecordCount() > 0);
        QCOMPARE(rs.RecNo(), 0);
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(countWhenLoaded > 0 && countWhenLoaded < rows);
        QVERIFY(!rs.Loading());
        QVERIFY(rs.LoadError().isEmpty());
        QVERIFY(inserted.count() > 1);
        QCOMPARE(rs.RecordCount(), rows);
        // The first row, the last row, and the pairs 3999/4000 and 19999/20000 are checked in all
        // three columns.
        for (int r : {0, 3999, 4000, 19999, 20000, rows - 1}) {
            QCOMPARE(rs.Value(r, rs.FieldIndex("rec_id")).toInt(), r);
            QCOMPARE(rs.Value(r, rs.FieldIndex("Title")).toString(), QStringLiteral("Title %1").arg(rows - r));
            QCOMPARE(rs.Store(notes)->value(r), r % 7 == 0 ? QVariant() : QVariant(QStringLiteral("note %1").arg(r)));
        }

        // A change waits for every row; closing while reading stops it.
        rs.Open("SELECT * FROM [personal_Movie]");
        QVERIFY(rs.Loading());
        rs.Append();
        QVERIFY(!rs.Loading());
        QCOMPARE(rs.RecordCount(), rows + 1);
        QCOMPARE(rs.RecNo(), rows);
        rs.Cancel();
        // Close during loading stops the worker and leaves a recordset that is empty and no longer
        // loading.
        rs.Open("SELECT * FROM [personal_Movie]");
        rs.Close();
        QVERIFY(!rs.Loading());
        QCOMPARE(rs.RecordCount(), 0);
    }

    // The order keys of the first text column, made block by block while a
    // large table is read, are the keys a plain read makes of the column:
    // texts equal but for case in different blocks, nulls, and the last rows
    // read as a block of their own.
    void keysOfColumnReadInBackground()
    {
        createRecordTable("Movie");
        m_conn->Execute("ALTER TABLE [personal_Movie] ADD COLUMN [Title] TEXT(100) WITH COMP NULL");
        const int rows = TDbRecordset::KeysWhileReadingFrom + 10000; // also a block of the last rows
        {
            TDbTransaction tx(*m_conn);
            TDbStatement st(*m_conn, "INSERT INTO personal_movie (rec_id, Title) VALUES (?, ?)");
            for (int i = 0; i < rows; ++i) {
                // Multiplying by 7919 modulo 45000 scatters the titles, so repeats land in
                // different blocks; rows with i divisible by 3 are in capitals, and every eleventh
                // row is null.
                const QString title = QStringLiteral("Title %1").arg((i * 7919) % 45000);
                st.Bind(1, i, ColumnKind::Integer);
                st.Bind(2, i % 11 == 0 ? QVariant() : QVariant(i % 3 ? title : title.toUpper()), ColumnKind::Text);
                st.Step();
                st.Reset();
            }
            tx.Commit();
        }
        TDbRecordset plain(*m_conn);
        // A plain read with no worker gives the reference keys.
        plain.Open("SELECT * FROM [personal_Movie]");
        std::vector<qint64> expected;
        plain.Store(plain.FieldIndex("Title"))->OrderKeys(expected);

        TDbRecordset rs(*m_conn);
        readTitlesInBackground(rs);
        QSignalSpy inserted(&rs, &TDbRecordset::rowsInserted);
        QSignalSpy finished(&rs, &TDbRecordset::loadingFinished);
        rs.Open("SELECT * FROM [personal_Movie]");
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(rs.RecordCount(), rows);
        // rowsInserted carries a block's first and last row, so their difference plus one is the
        // block's size.
        auto blockRows = [](const QList<QVariant>& block) { return block.at(1).toInt() - block.at(0).toInt() + 1; };
        // The first and the last block must have the sizes TRecordReader names.
        QCOMPARE(blockRows(inserted.first()), TRecordReader::FirstBlockRows);
        QCOMPARE(blockRows(inserted.last()), TRecordReader::TailRows);
        const TColumnStore* titles = rs.Store(rs.FieldIndex("Title"));
        std::vector<qint64> keys;
        titles->OrderKeys(keys);
        QCOMPARE(keys, expected);
        // RowsInKeyOrder must exist after the background read and list every row by key, with ties
        // in row order; the loop checks each neighbouring pair.
        const std::vector<int>* inOrder = titles->RowsInKeyOrder();
        QVERIFY(inOrder);
        QCOMPARE(int(inOrder->size()), rows);
        for (size_t i = 1; i < inOrder->size(); ++i)
            QVERIFY(keys[size_t((*inOrder)[i - 1])] < keys[size_t((*inOrder)[i])]
                    || (keys[size_t((*inOrder)[i - 1])] == keys[size_t((*inOrder)[i])] && (*inOrder)[i - 1] < (*inOrder)[i]));
    }

    void columnReadAside_data()
    {
        // meanwhile names what happens between ReadColumnAside and the check; taken says whether
        // the column read on the worker is adopted as it stands.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("taken"); // the column read aside is the one used
        QTest::newRow("nothing") << "" << true;
        QTest::newRow("needed at once") << "load" << true;
        QTest::newRow("a row edited") << "edit" << false;
        QTest::newRow("a row deleted") << "delete" << false;
        QTest::newRow("a new row being typed") << "append" << false;
        QTest::newRow("in a transaction") << "transaction" << false;
        QTest::newRow("closed") << "close" << false;
    }

    // A late column read on a worker is taken when the reading is through,
    // or at once by whoever needs it; after a write in between it is read
    // again when needed, with what was written.
    void columnReadAside()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, taken);
        createRecordTable("Movie");
        m_conn->Execute("ALTER TABLE [personal_Movie] ADD COLUMN [Studio] TEXT(100) WITH COMP NULL");
        const int rows = 20000;
        {
            TDbTransaction tx(*m_conn);
            TDbStatement st(*m_conn, "INSERT INTO personal_movie (rec_id, Studio) VALUES (?, ?)");
            for (int i = 0; i < rows; ++i) {
                st.Bind(1, i, ColumnKind::Integer);
                st.Bind(2, QStringLiteral("Studio %1").arg(i % 7), ColumnKind::Text);
                st.Step();
                st.Reset();
            }
            tx.Commit();
        }
        TDbRecordset rs(*m_conn);
        // Only rec_id is read at Open, so Studio starts unloaded.
        rs.SetReadColumns({"rec_id"});
        rs.Open("SELECT * FROM [personal_Movie]");
        const int studio = rs.FieldIndex("Studio");
        QVERIFY(!rs.ColumnLoaded(studio));
        std::unique_ptr<TDbTransaction> tx;
        if (meanwhile == "transaction") {
            // An uncommitted update inside the open transaction: the column read on the worker
            // must not be adopted, and the later read, on the same connection, sees 'Uncommitted'
            // for rec_id 3.
            tx = std::make_unique<TDbTransaction>(*m_conn);
            m_conn->Execute("UPDATE personal_movie SET Studio = 'Uncommitted' WHERE rec_id = 3");
        }
        // Starts reading Studio on a worker.
        rs.ReadColumnAside(studio);
        if (meanwhile == "load") {
            rs.LoadColumn(studio); // waits for the worker
            QVERIFY(rs.ColumnLoaded(studio));
        } else if (meanwhile == "edit") {
            rs.SetRecNo(3);
            rs.SetFieldValue("Studio", "Edited");
            rs.Post();
        } else if (meanwhile == "delete") {
            rs.SetRecNo(3);
            rs.Delete();
        } else if (meanwhile == "append") {
            rs.Append();
        } else if (meanwhile == "close") {
            rs.Close();
            QCoreApplication::processEvents();
            return; // the worker was stopped: nothing is left to take
        }
        // In the taken cases the column must be loaded within 2 s. In the other cases the
        // comparison with false succeeds at once, so the extra wait checks that the column stays
        // unloaded.
        QTRY_COMPARE_WITH_TIMEOUT(rs.ColumnLoaded(studio), taken, 2000);
        if (!taken) {
            QTest::qWait(100);
            QVERIFY(!rs.ColumnLoaded(studio));
        }
        // The pending new row is dropped before the store is read.
        if (meanwhile == "append")
            rs.Cancel();
        const TColumnStore* store = rs.Store(studio); // read now where it was not taken
        QVERIFY(rs.ColumnLoaded(studio));
        // The store's size must match the current count, after a delete as well.
        QCOMPARE(store->size(), rs.RecordCount());
        for (int r = 0; r < rs.RecordCount(); ++r) {
            const qint64 id = rs.RowId(r);
            // Expected text per row: Edited for the row posted earlier, found by RowId;
            // Uncommitted for rec_id 3 in the transaction case; otherwise Studio and rec_id modulo
            // 7.
            const QString expected = meanwhile == "edit" && id == rs.RowId(3) ? QStringLiteral("Edited")
                                     : meanwhile == "transaction" && rs.Value(r, rs.FieldIndex("rec_id")).toInt() == 3
                                         ? QStringLiteral("Uncommitted")
                                         : QStringLiteral("Studio %1").arg(rs.Value(r, rs.FieldIndex("rec_id")).toInt() % 7);
            if (store->value(r).toString() != expected)
                QFAIL(qPrintable(QStringLiteral("row %1: %2, not %3").arg(r).arg(store->value(r).toString(), expected)));
        }
    }

    // After a background read the text columns' order keys are made on
    // another thread; an edit and a delete made at once wait for them, and
    // the keys then order the rows as keys made on demand do.
    void keysMadeAsideAfterBackgroundRead()
    {
        createRecordTable("Movie");
        m_conn->Execute("ALTER TABLE [personal_Movie] ADD COLUMN [Title] TEXT(100) WITH COMP NULL");
        const char* words[] = {"night", "Star", "alpha", "Zebra", "ÉCOLE", "ecole", "delta", "Moon"};
        const int rows = 60000;
        {
            TDbTransaction tx(*m_conn);
            TDbStatement st(*m_conn, "INSERT INTO personal_movie (rec_id, Title) VALUES (?, ?)");
            for (int i = 0; i < rows; ++i) {
                st.Bind(1, i, ColumnKind::Integer);
                // Titles join two of eight words with i modulo 1000, so most repeat, including
                // accented and case variants; every eleventh title is null.
                const QString title = QStringLiteral("%1 %2 %3").arg(words[i % 8], words[(i / 8) % 8]).arg(i % 1000);
                st.Bind(2, i % 11 == 0 ? QVariant() : QVariant(title), ColumnKind::Text);
                st.Step();
                st.Reset();
            }
            tx.Commit();
        }
        // orderOf sorts row numbers stably by order key and returns their RowIds, so the two
        // recordsets are compared by record rather than by position.
        auto orderOf = [](const TDbRecordset& rs) {
            const TColumnStore* title = rs.Store(rs.FieldIndex("Title"));
            std::vector<int> order(size_t(rs.RecordCount()));
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return title->orderKey(a) < title->orderKey(b); });
            std::vector<qint64> ids;
            for (int r : order)
                ids.push_back(rs.RowId(r));
            return ids;
        };

        TDbRecordset aside(*m_conn);
        aside.SetReadInBackground(true);
        aside.Open("SELECT * FROM [personal_Movie]");
        // WaitForLoad returns once the rows are in while the keys are still being made; the edit
        // and the delete right after must wait for them.
        aside.WaitForLoad(); // the keys are now being made
        aside.SetRecNo(5);
        aside.SetFieldValue("Title", "aardvark");
        aside.Post();
        aside.SetRecNo(9);
        aside.Delete();
        // The delete leaves one row fewer.
        QCOMPARE(aside.RecordCount(), rows - 1);

        TDbRecordset onDemand(*m_conn);
        onDemand.Open("SELECT * FROM [personal_Movie]");
        {
            const auto a = orderOf(aside), b = orderOf(onDemand);
            QCOMPARE(a.size(), b.size());
            const auto mismatch = std::mismatch(a.begin(), a.end(), b.begin());
            // The first position where the two id orders differ fails with both ids.
            if (mismatch.first != a.end()) {
                const int at = int(mismatch.first - a.begin());
                QFAIL(qPrintable(QStringLiteral("at %1: %2 / %3").arg(at).arg(*mismatch.first).arg(*mismatch.second)));
            }
        }
        const TColumnStore* title = aside.Store(aside.FieldIndex("Title"));
        // 'aardvark' must have a smaller key than every other non-null title; null rows are left
        // out of the check.
        for (int r = 0; r < aside.RecordCount(); ++r)
            if (r != 5 && !title->isNull(r) && title->orderKey(r) <= title->orderKey(5))
                QFAIL(qPrintable(QStringLiteral("row %1 is not after aardvark").arg(r)));

        // Closing while the keys are made stops them.
        aside.Open("SELECT * FROM [personal_Movie]");
        aside.WaitForLoad();
        aside.Close();
        // After Close the recordset holds no rows.
        QCOMPARE(aside.RecordCount(), 0);
    }

    void connectionReopens()
    {
        m_conn->Close();
        QVERIFY(!m_conn->Connected());
        // A closed connection refuses statements with an exception.
        QVERIFY_THROWS_EXCEPTION(Exception, m_conn->Execute("SELECT 1"));
        // The same object opens again with the connection string it kept.
        m_conn->Open();
        QCOMPARE(count(*m_conn, "SELECT 1"), 1);
    }
};

QTEST_GUILESS_MAIN(TestDbEngine)
#include "tst_uDbEngine.moc"
