// The data module on a real program folder: first start, report.css, the
// template copy, the record tables of collection types, record ids.
#include "TestSupport.h"
#include "fData.h"

#include <QCryptographicHash>
#include <QtTest>

#include <unistd.h>

namespace {
// An unreadable or missing file yields an empty array, so byte comparisons treat it like an empty
// file.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Parallel lists in column order; kinds are kept as numbers in text, so a failing QCOMPARE prints
// both lists readably.
struct ColumnSummary {
    QStringList names;
    QStringList kinds;
};

// Reads the columns in the order Columns returns them, which the tests take as the table's column
// order.
ColumnSummary columnsOf(const TDbConnection& conn, const QString& table)
{
    ColumnSummary s;
    for (const TDbColumn& c : conn.Columns(table)) {
        s.names << c.name;
        s.kinds << QString::number(int(c.type.kind));
    }
    return s;
}
} // namespace

// Every test starts from an emptied temporary folder, and each data module it makes lives only in
// that test, so no state carries over between tests.
class TestDataMod : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // The options are rooted in the temporary folder; tests change single fields such as
    // templatePath or programFolder on the copy they get.
    TDataModOptions options() const
    {
        TDataModOptions o = TestSupport::dataModOptions(m_dir.path());
        return o;
    }

    void addSchemaRow(TDbConnection& conn, const QString& module, const QString& field, const QString& type, int pos)
    {
        // The module, field and type go into double-quoted literals and pos in as a number; the
        // one name with a bracket in it is inserted directly with single quotes instead.
        conn.Execute(QStringLiteral("INSERT INTO [schema] (s_module, s_field, s_type, s_ctl_pos) VALUES (\"%1\", \"%2\", \"%3\", %4)").arg(module, field, type).arg(pos));
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(TestSupport::emptyFolder(m_dir.path()));
    }

    void firstStartCopiesTheTemplateAndWritesReportCss()
    {
        // A first start on an empty folder: the database file is a byte-for-byte copy of the
        // template, and no startup problems are reported.
        TDataMod dm(options());
        QVERIFY2(dm.StartupProblems().isEmpty(), qPrintable(dm.StartupProblems().join('\n')));
        QCOMPARE(fileBytes(dm.DatabasePath()), fileBytes(TestSupport::templatePath()));
        const QByteArray css = fileBytes(m_dir.filePath("Temp/report.css"));
        // The exact size of 429 bytes pins the whole stylesheet, CRLF line ends and trailing
        // blanks included, beyond the pieces checked below.
        QCOMPARE(css.size(), 429);
        QVERIFY(css.startsWith("body {\r\n    font-size: 11pt;\r\n}\r\n\r\ntable\r\n{\r\n"));
        QVERIFY(css.contains("page-break-after: always;    \r\n"));
        QVERIFY(css.endsWith("border-top: solid 1px silver;\r\n}"));
        // The constructor only builds the connection string from DatabasePath; it does not
        // connect, and it makes this module the one Instance returns.
        QCOMPARE(dm.ConnectionString(), "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dm.DatabasePath());
        QVERIFY(!dm.Conn.Connected());
        QCOMPARE(TDataMod::Instance(), &dm);
    }

    // The database is never overwritten, even when the template changed; report.css is.
    void laterStartsLeaveTheDatabaseAlone()
    {
        { TDataMod dm(options()); }
        // The first module, made and dropped in the block above, created the database; the
        // appended bytes mark it as holding user data.
        const QString db = m_dir.filePath("collection.mdb");
        {
            QFile f(db);
            QVERIFY(f.open(QIODevice::Append));
            f.write("user data");
        }
        const QByteArray before = fileBytes(db);
        QFile::remove(m_dir.filePath("Temp/report.css"));
        // A second template with a different path; the database must stay as it was, while the
        // deleted report.css is written again at its full 429 bytes.
        const QString otherTemplate = m_dir.filePath("other.mdb");
        QVERIFY(QFile::copy(TestSupport::templatePath(), otherTemplate));
        TDataModOptions o = options();
        o.templatePath = otherTemplate;
        TDataMod dm(o);
        QCOMPARE(fileBytes(db), before);
        QCOMPARE(fileBytes(m_dir.filePath("Temp/report.css")).size(), 429);
    }

    // What stands in the database's place but is no collection is refused
    // with a message saying so, and left exactly as it is.
    void openRefusesWhatIsNoCollection_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // %1 is filled with the database path when the message is compared.
        const QString notOurs = "%1 is not a collection of TOVRA Collection Manager: it has no collection types (it may "
                                "be empty, or another program's database). It has been left as it is. Restore a "
                                "backup, or move the file away; the next start then makes a new database from the "
                                "template.";
        QTest::newRow("empty file") << "empty" << notOurs;
        QTest::newRow("another program's database") << "sqlite" << notOurs;
        QTest::newRow("a folder") << "folder"
                                  << "%1 is a folder, not a database file. Move or rename that folder; the next start "
                                     "then makes a new database from the template.";
    }

    void openRefusesWhatIsNoCollection()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QString db = m_dir.filePath("collection.mdb");
        // Three things in the database's place: a zero-byte file, a real database holding only an
        // unrelated table, and a folder with a subfolder in it.
        if (kind == "empty") {
            QFile f(db);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (kind == "sqlite") {
            TDbConnection::CreateDatabase(db);
            TDbConnection other;
            other.SetConnectionString(TDataMod::ConnectionStringFor(db));
            other.Open();
            other.Execute("CREATE TABLE notes (id INTEGER)");
        } else {
            QVERIFY(QDir().mkpath(db + "/inside"));
        }
        // The bytes before the open are compared after the refusal, proving the open changed
        // nothing it refused.
        const QByteArray before = fileBytes(db);
        TDataMod dm(options());
        try {
            dm.OpenDatabase();
            // Reaching this line means OpenDatabase returned instead of throwing.
            QFAIL("opened what is no collection");
        } catch (const Exception& e) {
            QCOMPARE(e.message(), message.arg(db));
        }
        QVERIFY(!dm.Conn.Connected());
        QCOMPARE(fileBytes(db), before);
        QCOMPARE(QFileInfo(db).isDir(), kind == "folder");
    }

    // Without database and template the open names the template and where it
    // was looked for, not only the database it could not find.
    void missingTemplateIsReportedWhenTheDatabaseOpens()
    {
        TDataModOptions o = options();
        // The template path points at a folder that does not exist, so the database cannot be made
        // from it on the first start.
        o.templatePath = m_dir.filePath("nowhere/empty.mdb");
        TDataMod dm(o);
        QVERIFY(!QFileInfo::exists(dm.DatabasePath()));
        try {
            dm.OpenDatabase();
            QFAIL("opened a missing database");
        } catch (const Exception& e) {
            // The message starts with the template's file name and also holds the full path where
            // it was looked for.
            QVERIFY2(e.message().startsWith("The template empty.mdb is missing"), qPrintable(e.message()));
            QVERIFY2(e.message().contains(m_dir.filePath("nowhere/empty.mdb")), qPrintable(e.message()));
        }
    }

    // A program unpacked or built in a folder keeps its database there; an
    // installed one (template in share/tovra) keeps it in the user's folder,
    // even when the executable's folder can be written (root and /usr/bin).
    void programFolderFollowsTheTemplate_data()
    {
        QTest::addColumn<bool>("templateBeside");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("exeFolderChosen");
        QTest::newRow("portable copy") << true << true << true;
        QTest::newRow("installed, bin writable as for root") << false << true << false;
        QTest::newRow("installed, bin read-only") << false << false << false;
    }
    void programFolderFollowsTheTemplate()
    {
        QFETCH(bool, templateBeside);
        QFETCH(bool, writable);
        QFETCH(bool, exeFolderChosen);
        const QString bin = m_dir.filePath("prefix/bin");
        const QString user = m_dir.filePath("home/.local/share/TOVRA Collection Manager");
        QVERIFY(QDir().mkpath(bin) && QDir().mkpath(m_dir.filePath("prefix/share/tovra")));
        // The template goes beside the executable or under share/tovra, depending on the row.
        QVERIFY(QFile::copy(TestSupport::templatePath(), (templateBeside ? bin : m_dir.filePath("prefix/share/tovra")) + "/empty.mdb"));
        // Root can write a folder with no write bit set, so the read-only row only means something
        // for other users.
        if (!writable && getuid() == 0)
            QSKIP("root writes every folder");
        if (!writable)
            QVERIFY(QFile::setPermissions(bin, QFile::ReadOwner | QFile::ExeOwner));
        const QString chosen = TDataMod::ProgramFolderFor(bin, user);
        // The write bit is restored before the compare, so the temporary folder can still be
        // removed if the check fails.
        QFile::setPermissions(bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The chosen folder comes back with a trailing slash.
        QCOMPARE(chosen, (exeFolderChosen ? bin : user) + "/");
    }

    // Template and help: beside the executable, then ../share/tovra, then the
    // configured data folder; the first that exists is taken.
    void shippedFilesAreFoundFromAnyPrefix()
    {
        const QString bin = m_dir.filePath("prefix/bin");
        const QString share = m_dir.filePath("prefix/share/tovra");
        QVERIFY(QDir().mkpath(bin) && QDir().mkpath(share + "/help"));
        // The candidates are tried in this order: beside the executable, then ../share/tovra, then
        // the configured data folder.
        const QStringList candidates = TDataMod::ShippedFileCandidates("help/index.html", bin);
        QCOMPARE(candidates.value(0), bin + "/help/index.html");
        QCOMPARE(candidates.value(1), share + "/help/index.html");
        QVERIFY(candidates.size() == 3 && candidates.value(2).endsWith("/share/tovra/help/index.html"));

        // When no candidate exists, the first one is returned.
        QCOMPARE(TDataMod::FindShippedFile("help/index.html", bin), bin + "/help/index.html"); // none: the first
        QVERIFY(QFile::copy(TestSupport::templatePath(), share + "/help/index.html"));
        QCOMPARE(TDataMod::FindShippedFile("help/index.html", bin), share + "/help/index.html");
        // With both copies present, the one beside the executable wins over share/tovra.
        QVERIFY(QDir().mkpath(bin + "/help") && QFile::copy(TestSupport::templatePath(), bin + "/help/index.html"));
        QCOMPARE(TDataMod::FindShippedFile("help/index.html", bin), bin + "/help/index.html");
    }

    // A program folder that cannot be made (its parent is a file; this holds
    // even for root) is reported, naming the folder.
    void unusableFolderIsReported()
    {
        // A plain file where a folder is needed makes creating blocker/data/Temp fail even for
        // root, and the file must come through unchanged.
        const QString blocker = m_dir.filePath("blocker");
        {
            QFile f(blocker);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("a file, not a folder");
        }
        TDataModOptions o = options();
        o.programFolder = blocker + "/data";
        TDataMod dm(o);
        const QString problems = dm.StartupProblems().join('\n');
        QVERIFY2(problems.contains("blocker/data/Temp"), qPrintable(problems));
        QCOMPARE(fileBytes(blocker), QByteArray("a file, not a folder"));
        // After that problem, opening the database still throws instead of going on.
        QVERIFY_THROWS_EXCEPTION(Exception, dm.OpenDatabase());
    }

    void damagedSettingsAreKeptAside()
    {
        const QString settings = m_dir.filePath("settings.json");
        {
            QFile f(settings);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{ not json");
        }
        TDataMod dm(options());
        const QString problems = dm.StartupProblems().join('\n');
        QVERIFY2(problems.contains("settings.json"), qPrintable(problems));
        // The damaged file is kept under a name starting with settings.json.bad, and exactly one
        // such copy is made.
        QStringList kept = QDir(m_dir.path()).entryList({"settings.json.bad*"});
        QCOMPARE(kept.size(), 1);
        QCOMPARE(fileBytes(m_dir.filePath(kept.first())), QByteArray("{ not json"));
        dm.Config().WriteString("LastModule", "Book"); // the fresh store works
        QCOMPARE(dm.Config().ReadString("LastModule", ""), QString("Book"));
    }

    void ensureRecordTableCreatesAndExtends()
    {
        TDataMod dm(options());
        dm.OpenDatabase();
        TDbConnection& c = dm.Conn;
        // Zed gets a module row, and its fields come from schema rows added in a scrambled order
        // of s_ctl_pos.
        c.Execute("INSERT INTO [module] (m_id, m_enabled) VALUES ('Zed', Yes)");
        addSchemaRow(c, "Zed", "Second", "Number", 1);
        addSchemaRow(c, "Zed", "First", "ShortText", 0);
        addSchemaRow(c, "Zed", "Lower", "number", 2);   // not a type word: text
        addSchemaRow(c, "Zed", "Odd", "Whatever", 3);   // likewise
        addSchemaRow(c, "Zed", "Price", "Number$", 4);
        addSchemaRow(c, "Zed", "Weight", "NumberF", 5);
        addSchemaRow(c, "Zed", "Bought", "DateTime", 6);
        addSchemaRow(c, "Zed", "Owned", "Bool", 7);
        // Pictures, then long texts, go last whatever their place in the editor.
        addSchemaRow(c, "Zed", "Photo", "Image", -2);
        addSchemaRow(c, "Zed", "Notes", "LongText", -1);
        addSchemaRow(c, "Zed", "rec_dirty", "Bool", 10); // a system column is not added twice

        dm.EnsureRecordTable("Zed");
        const ColumnSummary s = columnsOf(c, "personal_zed");
        // The five system columns come first, rec_dirty only once; the rest follow in s_ctl_pos
        // order, with Notes before Photo at the end even though Photo has the lower position.
        QCOMPARE(s.names, (QStringList{"rec_id", "rec_dirty", "rec_private", "rec_master", "rec_asin", "First", "Second", "Lower", "Odd",
                                        "Price", "Weight", "Bought", "Owned", "Notes", "Photo"}));
        auto kind = [](ColumnKind k) { return QString::number(int(k)); };
        // From index 5 on: ShortText gives Text, Number gives Integer, Number$ Currency, NumberF
        // Double, DateTime DateTime, Bool YesNo, LongText Memo and Image LongBinary; the
        // lower-case word and the unknown one both give Text.
        QCOMPARE(s.kinds.mid(5), (QStringList{kind(ColumnKind::Text), kind(ColumnKind::Integer), kind(ColumnKind::Text), kind(ColumnKind::Text),
                                              kind(ColumnKind::Currency), kind(ColumnKind::Double), kind(ColumnKind::DateTime), kind(ColumnKind::YesNo),
                                              kind(ColumnKind::Memo), kind(ColumnKind::LongBinary)}));
        // Index 5 is First, a ShortText field, which is made 100 characters wide.
        QCOMPARE(c.Columns("personal_zed")[5].type.size, 100);
        // The only index on the table is its primary key.
        QCOMPARE(c.Indexes("personal_zed"), QStringList{"PrimaryKey"});

        // Twice in a row changes nothing.
        dm.EnsureRecordTable("Zed");
        QCOMPARE(columnsOf(c, "personal_zed").names, s.names);

        // A row added later adds exactly one column; existing records hold null.
        c.Execute("INSERT INTO personal_zed (rec_id, First) VALUES (1, 'one')");
        addSchemaRow(c, "Zed", "Later", "ShortText", 11);
        dm.EnsureRecordTable("Zed");
        QCOMPARE(columnsOf(c, "personal_zed").names, s.names + QStringList{"Later"});
        TDbReader r(c, "SELECT Later, First FROM personal_zed");
        QVERIFY(r.Next());
        QVERIFY(r.Value(0).isNull());
        QCOMPARE(r.Value(1).toString(), QString("one"));
    }

    void ensureRecordTableForTemplateTypes()
    {
        TDataMod dm(options());
        dm.OpenDatabase();
        // The template's own types: the table name is the id in lower case, while the lookups
        // below use the id as it stands.
        for (const char* id : {"Movie", "Book"}) {
            dm.EnsureRecordTable(id);
            QVERIFY(dm.Conn.TableExists(QStringLiteral("personal_%1").arg(QString(id).toLower())));
            int fields = 0;
            TDbReader r(dm.Conn, QStringLiteral("SELECT count(*) FROM [schema] WHERE s_module = \"%1\" ").arg(id));
            QVERIFY(r.Next());
            fields = r.Value(0).toInt();
            QVERIFY(fields > 10);
            // Five system columns plus one column for each schema row of the type.
            QCOMPARE(dm.Conn.Columns(QStringLiteral("personal_%1").arg(id)).size(), 5 + fields);
            QCOMPARE(dm.Conn.Indexes(QStringLiteral("personal_%1").arg(id)), QStringList{"PrimaryKey"});
        }
    }

    void ensureRecordTableStopsAtTheFirstRefusal()
    {
        TDataMod dm(options());
        dm.OpenDatabase();
        addSchemaRow(dm.Conn, "Bad", "Fine", "ShortText", 0);
        addSchemaRow(dm.Conn, "Bad", "Bro ken", "ShortText", 1); // bracketed: accepted by the engine
        // A name with a closing bracket in it cannot be bracketed; the engine refuses it, and the
        // call throws.
        dm.Conn.Execute("INSERT INTO [schema] (s_module, s_field, s_type, s_ctl_pos) VALUES ('Bad', 'x]y', 'ShortText', 2)");
        QVERIFY_THROWS_EXCEPTION(Exception, dm.EnsureRecordTable("Bad"));
        // The table and the column made before the refusal remain; nothing is undone.
        QVERIFY(dm.Conn.TableExists("personal_bad"));
        QVERIFY(columnsOf(dm.Conn, "personal_bad").names.contains("Fine"));
    }

    void newRecordIdStaysInRange()
    {
        TDataMod dm(options());
        QSet<int> seen;
        // Every id lies between 0 and 2147483646.
        for (int i = 0; i < 20000; ++i) {
            const int id = dm.NewRecordId();
            QVERIFY(id >= 0 && id <= 2147483646);
            seen.insert(id);
        }
        // Of 20000 draws, at least 19901 must differ, so only a few repeats are allowed.
        QVERIFY(seen.size() > 19900);
    }

    void versionTextHasThreeNumbers()
    {
        // The version must be exactly three dot-separated runs of digits, with nothing before or
        // after.
        QVERIFY(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(TDataMod::VersionText()).hasMatch());
    }
};

QTEST_MAIN(TestDataMod)
#include "tst_fData.moc"
