// The grid's row models against a real record table: multi-key sorting that
// ignores case, the filter row's criteria by column kind, grouping levels with
// counts and months, expansion kept across a re-read, and both models staying
// right while records are appended, stored, cancelled, deleted and re-read
// (checked against a plain recomputation and by QAbstractItemModelTester).
#include "TestSupport.h"
#include "uGridModels.h"
#include "uGroupModel.h"
#include "uRecordModel.h"

#include <QAbstractItemModelTester>
#include <QCollator>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// initTestCase appends the copied database's path to this to form the connection string.
const char* const kJet = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=";

// One sample record. A null member is left unset by append, so that field stays null in the table.
struct Movie {
    QVariant title, genre, year, price, rating, bought, seen;
};

// Reads the EditRole value of each row as text, so a null title comes out as an empty string,
// which is how the expected lists write it.
QStringList columnTexts(const QAbstractItemModel& model, int column)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.index(r, column).data(Qt::EditRole).toString();
    return out;
}

} // namespace

class TestGridModels : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // m_source is made from *m_records. open, init and cleanup each reset m_source before
    // m_records is replaced or freed, so the model always goes first.
    std::unique_ptr<TDbConnection> m_conn;
    std::unique_ptr<TDbRecordset> m_records;
    std::unique_ptr<TRecordModel> m_source;
    QRandomGenerator m_ids{20261212}; // seeded: a failure replays with the same ids
    // Field indexes in the test table; they stay -1 until open looks them up after the record set
    // is opened.
    int cTitle = -1, cGenre = -1, cYear = -1, cPrice = -1, cRating = -1, cBought = -1, cSeen = -1;

    // A random rec_id from the seeded generator fills the key column, only the non-null values are
    // set, and Post stores the record.
    void append(const Movie& m)
    {
        m_records->Append();
        m_records->SetFieldValue("rec_id", int(m_ids.bounded(2147483647)));
        const QVariant values[] = {m.title, m.genre, m.year, m.price, m.rating, m.bought, m.seen};
        const char* names[] = {"Title", "Genre", "Year", "Price", "Rating", "Bought", "Seen"};
        for (int i = 0; i < 7; ++i)
            if (!values[i].isNull())
                m_records->SetFieldValue(names[i], values[i]);
        m_records->Post();
    }

    // The old model is dropped before make_unique replaces the record set. The sample is then
    // appended through the newly opened record set, so source rows 0 to 7 follow the sample's
    // order (Émile is row 3).
    void open(const QList<Movie>& movies)
    {
        m_source.reset();
        m_records = std::make_unique<TDbRecordset>(*m_conn);
        m_records->Open("SELECT * FROM [personal_test]");
        m_source = std::make_unique<TRecordModel>(*m_records);
        for (const Movie& m : movies)
            append(m);
        cTitle = m_records->FieldIndex("Title");
        cGenre = m_records->FieldIndex("Genre");
        cYear = m_records->FieldIndex("Year");
        cPrice = m_records->FieldIndex("Price");
        cRating = m_records->FieldIndex("Rating");
        cBought = m_records->FieldIndex("Bought");
        cSeen = m_records->FieldIndex("Seen");
    }

    // Eight records chosen for edge cases: genres that differ only in case, an accented title, a
    // null title, a null genre and year, and nulls in Price, Rating, Bought and Seen.
    static QList<Movie> sample()
    {
        // All dates are at midnight, so Bought compares and groups by day and month only.
        auto d = [](int y, int m, int day) { return QDateTime(QDate(y, m, day), QTime(0, 0)); };
        return {
            {"Alien", "Horror", 1979, 9.99, 8.5, d(2005, 3, 14), true},
            {"banana split", "comedy", 1990, 4.5, 6.1, d(2005, 3, 2), false},
            {"Casablanca", "Drama", 1942, 12.0, 8.5, d(2004, 12, 24), true},
            {"Émile", "drama", 1990, QVariant(), 7.0, d(2005, 4, 1), QVariant()},
            {"Eleanor", "Drama", 2001, 3.25, QVariant(), QVariant(), false},
            {"Fred", "Comedy", 2001, 7.75, 5.5, d(2006, 1, 9), true},
            {QVariant(), "Horror", 1979, 1.0, 2.0, d(2005, 3, 20), false},
            {"apple", QVariant(), QVariant(), 2.5, 9.0, d(2010, 7, 7), true},
        };
    }

    // rows over the sample: on the record set's typed stores (fast) or through data().
    void bindRows(TGridSortFilter& rows, bool fast)
    {
        // Without SetRecordset, the rows read values through the source model's data().
        rows.setSourceModel(m_source.get());
        if (fast)
            rows.SetRecordset(m_records.get());
    }

    // Each case runs on the record set's typed stores and through data().
    static void fastAndGeneralPaths()
    {
        // Data column shared by the cases that run once for each path.
        QTest::addColumn<bool>("fast");
        QTest::newRow("typed stores") << true;
        QTest::newRow("through data()") << false;
    }

private slots:
    void initTestCase()
    {
        // Locale collation: accented letters sort with their base letter.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The database is a copy made inside the QTemporaryDir, which removes it when the test
        // object goes away.
        const QString path = TestSupport::copyTemplate(m_dir.path());
        m_conn = std::make_unique<TDbConnection>();
        m_conn->SetConnectionString(kJet + path);
        m_conn->Open();
        // Besides the rec_ bookkeeping columns, the table has one column for each kind the tests
        // cover: text, integer, currency, double, date, yes/no and memo.
        m_conn->Execute("CREATE TABLE [personal_test] (rec_id INTEGER, rec_dirty YESNO, rec_private YESNO, rec_master INTEGER, "
                        "rec_asin TEXT(30) WITH COMP NULL, [Title] TEXT(100) WITH COMP NULL, [Genre] TEXT(100) WITH COMP NULL, "
                        "[Year] INTEGER, [Price] CURRENCY, [Rating] DOUBLE, [Bought] DATETIME, [Seen] YESNO, [Notes] MEMO)");
        m_conn->Execute("CREATE INDEX PrimaryKey ON [personal_test] (rec_id) WITH PRIMARY");
    }

    // QtTest calls init before each test function. The model and record set go first, the table is
    // emptied and the sample is appended again, so every test starts from the same eight rows in
    // the same order.
    void init()
    {
        m_source.reset();
        m_records.reset();
        m_conn->Execute("DELETE * FROM [personal_test]");
        open(sample());
    }

    void cleanup()
    {
        m_source.reset();
        m_records.reset();
    }

    void sortsByKeysIgnoringCase_data()
    {
        fastAndGeneralPaths();
    }

    void sortsByKeysIgnoringCase()
    {
        QFETCH(bool, fast);
        TGridSortFilter rows;
        // The tester checks the proxy's model invariants after every change and reports any breach
        // as a QtTest failure.
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        bindRows(rows, fast);

        rows.SetSortKeys({{cTitle, Qt::AscendingOrder}});
        // Ascending by title and ignoring case: the null title comes first, Alien before apple,
        // and Émile between Eleanor and Fred because É sorts with E.
        QCOMPARE(columnTexts(rows, cTitle), QStringList({"", "Alien", "apple", "banana split", "Casablanca", "Eleanor", "Émile", "Fred"}));
        rows.SetSortKeys({{cTitle, Qt::DescendingOrder}});
        // Descending reverses the whole order, so the null title comes last.
        QCOMPARE(columnTexts(rows, cTitle), QStringList({"Fred", "Émile", "Eleanor", "Casablanca", "banana split", "apple", "Alien", ""}));

        // Genre ignoring case, then Year descending, then record order.
        rows.SetSortKeys({{cGenre, Qt::AscendingOrder}, {cYear, Qt::DescendingOrder}});
        // Traced: apple, with no genre, comes first. Comedy holds Fred 2001, then banana split
        // 1990. Drama holds Eleanor 2001, Émile 1990 and Casablanca 1942. In Horror, Alien and the
        // untitled record both have 1979, so record order puts Alien (row 0) before row 6.
        QCOMPARE(columnTexts(rows, cTitle), QStringList({"apple", "Fred", "banana split", "Eleanor", "Émile", "Casablanca", "Alien", ""}));

        // Currency, double, date and yes/no sort by value, empty first.
        rows.SetSortKeys({{cPrice, Qt::AscendingOrder}});
        // Émile's price is null and comes first, followed by 1.0, 2.5, 3.25, 4.5, 7.75, 9.99 and
        // 12.0.
        QCOMPARE(columnTexts(rows, cTitle), QStringList({"Émile", "", "apple", "Eleanor", "banana split", "Fred", "Alien", "Casablanca"}));
        rows.SetSortKeys({{cBought, Qt::DescendingOrder}, {cTitle, Qt::AscendingOrder}});
        // Descending by date puts Eleanor, who has no date, last; the four 2005 dates run from
        // April 1 down to March 2.
        QCOMPARE(columnTexts(rows, cTitle), QStringList({"apple", "Fred", "Émile", "", "Alien", "banana split", "Casablanca", "Eleanor"}));
        rows.SetSortKeys({{cSeen, Qt::AscendingOrder}, {cRating, Qt::DescendingOrder}});
        // Émile's null Seen comes first. The three false records follow by rating: 6.1, 2.0, then
        // the missing rating last. Among the true records, Alien and Casablanca tie at 8.5 and
        // keep record order.
        QCOMPARE(columnTexts(rows, cTitle), QStringList({"Émile", "banana split", "", "Eleanor", "apple", "Alien", "Casablanca", "Fred"}));

        rows.SetSortKeys({});
        // With no keys, the rows map one to one onto the source in record order.
        QCOMPARE(rows.rowCount(), m_records->RecordCount());
        for (int r = 0; r < rows.rowCount(); ++r)
            QCOMPARE(rows.SourceRow(r), r);
    }

    // Each row names a field, the text typed into the filter row, the titles expected in title
    // order, and the description that text produces.
    void filtersByColumnKind_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("criterion");
        QTest::addColumn<QStringList>("titles"); // in title order
        QTest::addColumn<QString>("description");

        QTest::newRow("text contains, ignoring case") << "Title" << "AN" << QStringList{"banana split", "Casablanca", "Eleanor"} << "Title contains \"AN\"";
        QTest::newRow("text contains accented") << "Title" << "émi" << QStringList{"Émile"} << "Title contains \"émi\"";
        QTest::newRow("text equals ignoring case") << "Genre" << "=DRAMA" << QStringList{"Casablanca", "Eleanor", "Émile"} << "Genre = \"DRAMA\"";
        // apple has no genre and stays in: <> keeps blank values, while = "DRAMA" matches drama
        // and Drama alike.
        QTest::newRow("text not equal keeps blanks") << "Genre" << "<> drama" << QStringList{"", "Alien", "apple", "banana split", "Fred"} << "Genre <> \"drama\"";
        QTest::newRow("text before in sort order") << "Genre" << "<D" << QStringList{"banana split", "Fred"} << "Genre < \"D\"";
        // The untitled record is Horror, so it matches. apple, with no genre, appears neither here
        // nor under "<D": a blank value matches no ordering comparison.
        QTest::newRow("text from in sort order") << "Genre" << ">=drama" << QStringList{"", "Alien", "Casablanca", "Eleanor", "Émile"} << "Genre >= \"drama\"";
        QTest::newRow("blank") << "Genre" << "=" << QStringList{"apple"} << "Genre is blank";
        QTest::newRow("not blank") << "Title" << "<>" << QStringList{"Alien", "apple", "banana split", "Casablanca", "Eleanor", "Émile", "Fred"} << "Title is not blank";
        // Numbers are matched as text for contains: 1990 holds "99" and 1979 does not.
        QTest::newRow("number contains") << "Year" << "99" << QStringList{"banana split", "Émile"} << "Year contains \"99\"";
        QTest::newRow("number greater") << "Year" << ">1979" << QStringList{"banana split", "Eleanor", "Émile", "Fred"} << "Year > 1979";
        QTest::newRow("number at most") << "Year" << "<= 1979" << QStringList{"", "Alien", "Casablanca"} << "Year <= 1979";
        // Text that is not a number matches no row, and the description quotes it.
        QTest::newRow("number unreadable") << "Year" << ">abc" << QStringList{} << "Year > \"abc\"";
        QTest::newRow("currency") << "Price" << ">=7.75" << QStringList{"Alien", "Casablanca", "Fred"} << "Price >= 7.75";
        QTest::newRow("double equal") << "Rating" << "=8.5" << QStringList{"Alien", "Casablanca"} << "Rating = 8.5";
        // A bare year matches every date within it: here four 2005 dates, including the untitled
        // record's March 20.
        QTest::newRow("date year") << "Bought" << "=2005" << QStringList{"", "Alien", "banana split", "Émile"} << "Bought = 2005";
        QTest::newRow("date month") << "Bought" << "=2005-03" << QStringList{"", "Alien", "banana split"} << "Bought = 2005-03";
        QTest::newRow("date after year") << "Bought" << ">2005" << QStringList{"apple", "Fred"} << "Bought > 2005";
        // The day bound is exclusive: Alien's March 14 is left out, while March 2 and the 2004
        // date are in.
        QTest::newRow("date before day") << "Bought" << "<2005-03-14" << QStringList{"banana split", "Casablanca"} << "Bought < 2005-03-14";
        QTest::newRow("date locale short form") << "Bought" << "=12/24/2004" << QStringList{"Casablanca"} << "Bought = 12/24/2004";
        QTest::newRow("date contains iso") << "Bought" << "-03-" << QStringList{"", "Alien", "banana split"} << "Bought contains \"-03-\"";
        QTest::newRow("yes") << "Seen" << "y" << QStringList{"Alien", "apple", "Casablanca", "Fred"} << "Seen = Yes";
        // Émile's Seen is null and counts as No, both for false and for <>1.
        QTest::newRow("no counts null") << "Seen" << "false" << QStringList{"", "banana split", "Eleanor", "Émile"} << "Seen = No";
        QTest::newRow("not yes") << "Seen" << "<>1" << QStringList{"", "banana split", "Eleanor", "Émile"} << "Seen <> Yes";
        // An operator with no value sets no criterion: all eight rows remain and the description
        // is empty.
        QTest::newRow("operator alone sets nothing") << "Year" << ">" << QStringList{"", "Alien", "apple", "banana split", "Casablanca", "Eleanor", "Émile", "Fred"} << "";
    }

    void filtersByColumnKind()
    {
        QFETCH(QString, field);
        QFETCH(QString, criterion);
        QFETCH(QStringList, titles);
        QFETCH(QString, description);
        // Each criterion runs on both paths in turn, each with a fresh proxy and its own model
        // tester.
        for (bool fast : {true, false}) {
            TGridSortFilter rows;
            QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
            bindRows(rows, fast);
            rows.SetSortKeys({{cTitle, Qt::AscendingOrder}});
            rows.SetFilterText(m_records->FieldIndex(field), criterion);
            QVERIFY2(columnTexts(rows, cTitle) == titles, qPrintable(columnTexts(rows, cTitle).join('|') + (fast ? " fast" : " generic")));
            QCOMPARE(rows.FilterDescription(), description);

            // Off keeps the criterion; on applies it again.
            rows.SetFilterActive(false);
            // While the filter is off, every record shows and the description is empty, yet the
            // kept text applies again once it is turned back on.
            QCOMPARE(rows.rowCount(), m_records->RecordCount());
            QCOMPARE(rows.FilterDescription(), QString());
            rows.SetFilterActive(true);
            QCOMPARE(columnTexts(rows, cTitle), titles);
        }
    }

    // Title contains a and Year above 1980 leave banana split (1990) and Eleanor (2001). Alien and
    // Casablanca are too old, apple has no year, and Fred, Émile and the untitled record have no
    // a.
    void filtersCombineAndDescribeInColumnOrder()
    {
        TGridSortFilter rows;
        rows.setSourceModel(m_source.get());
        rows.SetRecordset(m_records.get());
        m_source->setHeaderData(cYear, Qt::Horizontal, "Released");
        rows.SetSortKeys({{cTitle, Qt::AscendingOrder}});
        rows.SetFilterText(cTitle, "a");
        rows.SetFilterText(cYear, ">1980");
        QCOMPARE(columnTexts(rows, cTitle), QStringList({"banana split", "Eleanor"}));
        // The description lists the criteria in the column order passed, Year before Title, and
        // names Year by its header caption.
        QCOMPARE(rows.FilterDescription({cYear, cTitle}), QString("Released > 1980 and Title contains \"a\""));
        rows.SetFilterText(cYear, "");
        // Setting an empty text removes the column's entry instead of keeping a blank one.
        QCOMPARE(rows.FilterTexts().keys(), QList<int>({cTitle}));
        rows.ClearFilter();
        QVERIFY(!rows.Filtering());
        QCOMPARE(rows.rowCount(), m_records->RecordCount());
    }

    void groupsByLevelsWithCounts_data()
    {
        fastAndGeneralPaths();
    }

    void groupsByLevelsWithCounts()
    {
        QFETCH(bool, fast);
        TGridSortFilter rows;
        rows.setSourceModel(m_source.get());
        if (fast)
            rows.SetRecordset(m_records.get());
        // The group model wraps the proxy and shows its group levels as tree rows.
        TGroupModel groups(&rows);
        QAbstractItemModelTester tester(&groups, QAbstractItemModelTester::FailureReportingMode::QtTest);

        // SetOrder takes the group levels first and the sort within them second.
        rows.SetOrder({{cGenre, Qt::AscendingOrder}, {cYear, Qt::DescendingOrder}}, {{cTitle, Qt::AscendingOrder}});
        QCOMPARE(groups.rowCount(), 4); // blank, comedy, drama, horror
        QStringList top;
        for (int g = 0; g < groups.rowCount(); ++g)
            top << groups.index(g, 0).data().toString();
        // Each group row reads Field: value (count). The expected names take the spelling of the
        // group's first record in this order: Fred's Comedy and Eleanor's Drama.
        QCOMPARE(top, QStringList({"Genre: (blank) (1)", "Genre: Comedy (2)", "Genre: Drama (3)", "Genre: Horror (2)"}));

        const QModelIndex drama = groups.index(2, 0);
        QVERIFY(groups.IsGroup(drama));
        QCOMPARE(groups.GroupCount(drama), 3);
        // Drama's children are its three year groups, in descending Year order, each holding one
        // record.
        QCOMPARE(groups.rowCount(drama), 3); // years 2001, 1990, 1942
        QStringList years;
        for (int g = 0; g < groups.rowCount(drama); ++g)
            years << groups.index(g, 0, drama).data().toString();
        QCOMPARE(years, QStringList({"Year: 2001 (1)", "Year: 1990 (1)", "Year: 1942 (1)"}));
        const QModelIndex y1990 = groups.index(1, 0, drama);
        QCOMPARE(groups.GroupLevel(y1990), 1);
        // The group model has one column more than the record set (checked further down), so
        // source columns are addressed through ViewColumn.
        const QModelIndex emile = groups.index(0, TGroupModel::ViewColumn(cTitle), y1990);
        QCOMPARE(emile.data().toString(), QString("Émile"));
        // Émile is source row 3, and IndexOfSourceRow maps back to the same index under the 1990
        // group.
        QCOMPARE(groups.SourceRow(emile), 3);
        QCOMPARE(groups.IndexOfSourceRow(3, TGroupModel::ViewColumn(cTitle)), emile);
        QCOMPARE(groups.parent(emile), y1990);
        // Records shown under groups cannot be edited.
        QVERIFY(!(groups.flags(emile) & Qt::ItemIsEditable));

        // Yes/no groups read Yes and No; a single level by Seen descending.
        rows.SetGroupLevels({{cSeen, Qt::DescendingOrder}});
        // Descending by Seen puts Yes before No, and the one null Seen (Émile) comes last as
        // (blank).
        QCOMPARE(groups.index(0, 0).data().toString(), QString("Seen: Yes (4)"));
        QCOMPARE(groups.index(1, 0).data().toString(), QString("Seen: No (3)"));
        QCOMPARE(groups.index(2, 0).data().toString(), QString("Seen: (blank) (1)"));

        // Ungrouped: the records sit at the top, with the indicator column first.
        rows.SetGroupLevels({});
        QCOMPARE(groups.rowCount(), m_records->RecordCount());
        QCOMPARE(groups.columnCount(), m_records->FieldCount() + 1);
        // With no levels, the records sit at the top, still sorted by Title from SetOrder, so row
        // 1 is Alien after the untitled record.
        QCOMPARE(groups.index(1, TGroupModel::ViewColumn(cTitle)).data().toString(), QString("Alien"));
    }

    // Sorted by a column of distinct texts, the rows come in the order its
    // keys were made in; after a row is written, removed or added they must
    // come in the order of the values as they are now.
    void sortsAgainAfterRowsChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a title written") << "write";
        QTest::newRow("a row removed") << "remove";
        QTest::newRow("a row added") << "add";
        QTest::newRow("one removed, one added") << "remove add";
    }

    // The rows use the typed stores. Sorted by title, the untitled record comes first before
    // anything changes.
    void sortsAgainAfterRowsChange()
    {
        QFETCH(QString, change);
        TGridSortFilter rows;
        bindRows(rows, true);
        const QVector<TGridSortKey> byTitle{{cTitle, Qt::AscendingOrder}};
        rows.SetSortKeys(byTitle);
        QCOMPARE(columnTexts(rows, cTitle).first(), QString()); // the empty title first
        if (change == "write") {
            // Row 0, Alien, is renamed Zulu and stored.
            m_records->SetRecNo(0);
            m_records->Edit();
            m_records->SetFieldValue("Title", "Zulu");
            m_records->Post();
        }
        if (change.contains("remove")) {
            // Row 1, banana split, is deleted.
            m_records->SetRecNo(1);
            m_records->Delete();
        }
        if (change.contains("add"))
            append({QVariant(), "Drama", 2020, 1.0, 1.0, QVariant(), false}); // no title: none written
        // Switching to Year and back makes the title order be built again over the records as they
        // are now.
        rows.SetSortKeys({{cYear, Qt::AscendingOrder}});
        rows.SetSortKeys(byTitle);
        // The expected order is rebuilt from the stored titles: empty first, then the locale
        // collator ignoring case, with a stable sort so equal titles keep record order.
        QStringList expected;
        for (int r = 0; r < m_records->RecordCount(); ++r)
            expected << m_records->StoredValue(r, cTitle).toString();
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(expected.begin(), expected.end(), [&](const QString& a, const QString& b) {
            return a.isEmpty() != b.isEmpty() ? a.isEmpty() : collator.compare(a, b) < 0;
        });
        QCOMPARE(columnTexts(rows, cTitle), expected);
    }

    void dateTimeGroupsByMonth_data() { fastAndGeneralPaths(); }

    void dateTimeGroupsByMonth()
    {
        QFETCH(bool, fast);
        TGridSortFilter rows;
        bindRows(rows, fast);
        TGroupModel groups(&rows);
        // A single level on a date column groups by month, with the blank group first when
        // ascending.
        rows.SetGroupLevels({{cBought, Qt::AscendingOrder}});
        QStringList top;
        for (int g = 0; g < groups.rowCount(); ++g)
            top << groups.index(g, 0).data().toString();
        // Three sample dates fall in March 2005: banana split, Alien and the untitled record.
        QCOMPARE(top, QStringList({"Bought: (blank) (1)", "Bought: December 2004 (1)", "Bought: March 2005 (3)", "Bought: April 2005 (1)",
                                   "Bought: January 2006 (1)", "Bought: July 2010 (1)"}));
        // Within the month the records keep date order.
        const QModelIndex march = groups.index(2, 0);
        QStringList days;
        for (int r = 0; r < groups.rowCount(march); ++r)
            days << groups.index(r, TGroupModel::ViewColumn(cBought), march).data(Qt::EditRole).toDate().toString(Qt::ISODate);
        // In record order, Alien (row 0) would come before banana split (row 1); the expected list
        // shows that within the month the records follow the full date instead.
        QCOMPARE(days, QStringList({"2005-03-02", "2005-03-14", "2005-03-20"}));
    }

    void expansionSurvivesRequery()
    {
        TGridSortFilter rows;
        rows.setSourceModel(m_source.get());
        rows.SetRecordset(m_records.get());
        TGroupModel groups(&rows);
        QAbstractItemModelTester tester(&groups, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Groups by genre and then year; index 2 is Drama, after the blank and comedy groups.
        rows.SetGroupLevels({{cGenre, Qt::AscendingOrder}, {cYear, Qt::AscendingOrder}});
        const QModelIndex drama = groups.index(2, 0);
        QCOMPARE(drama.data().toString(), QString("Genre: Drama (3)"));
        groups.SetExpanded(drama, true);
        groups.SetExpanded(groups.index(1, 0, drama), true); // 1990
        // The first group is opened and then closed again, so it must not come back as expanded.
        groups.SetExpanded(groups.index(0, 0), true);
        groups.SetExpanded(groups.index(0, 0), false);

        // Another record in a new genre that sorts before Drama, then a re-read.
        m_conn->Execute("INSERT INTO [personal_test] (rec_id, Title, Genre, Year) VALUES (77, 'Zulu', 'Action', 1964)");
        // Requery re-reads the table and picks up the row inserted directly through the
        // connection.
        m_records->Requery();
        // Action sorts after the blank group and before the other genres, so Drama moves to row 3
        // and five groups show.
        QCOMPARE(groups.rowCount(), 5);
        const QModelIndexList open = groups.ExpandedGroups();
        // Only Drama and its 1990 child are open. They come parent first and are found again even
        // though Drama's row has changed.
        QCOMPARE(open.size(), 2);
        QCOMPARE(open[0].data().toString(), QString("Genre: Drama (3)"));
        QCOMPARE(open[1].data().toString(), QString("Year: 1990 (1)"));
        QCOMPARE(open[1].parent(), open[0]);
        QVERIFY(groups.IsExpanded(open[0]));
        // Row 1 is the new Action group, which was never opened.
        QVERIFY(!groups.IsExpanded(groups.index(1, 0)));

        // A group name ignores case: renaming "drama" to "DRAMA" keeps it open.
        m_records->SetRecNo(3);
        m_records->SetFieldValue("Genre", "DRAMA");
        m_records->Post();
        QCOMPARE(groups.ExpandedGroups().size(), 2);
    }

    // Text keys are dealt out with gaps; squeezing many texts between two
    // neighbours renumbers them, and the order stays right throughout.
    void textKeysStayOrderedWhenGapsRunOut()
    {
        TGridSortFilter rows;
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        rows.setSourceModel(m_source.get());
        rows.SetRecordset(m_records.get());
        rows.SetSortKeys({{cTitle, Qt::AscendingOrder}});
        const TColumnStore* store = m_records->Store(cTitle);
        // The key generation is read before the appends and must have grown afterwards, which
        // shows the keys were renumbered.
        const quint64 generation = store->keyGeneration();
        QString squeezed = "Casablanca";
        for (int i = 0; i < 40; ++i) {
            squeezed += 'a';
            append({squeezed, "Drama", 2000 + i, QVariant(), QVariant(), QVariant(), QVariant()});
        }
        QVERIFY(m_records->Store(cTitle)->keyGeneration() > generation);
        QStringList expected = columnTexts(rows, cTitle);
        QStringList sorted = expected;
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Expected order: empty titles first, then the collator ignoring case, with a stable sort.
        // The rows must already be in this order.
        std::stable_sort(sorted.begin(), sorted.end(), [&](const QString& a, const QString& b) {
            if (a.isEmpty() || b.isEmpty())
                return a.isEmpty() && !b.isEmpty();
            return collator.compare(a, b) < 0;
        });
        QCOMPARE(expected, sorted);
        // Adjacent rows must have strictly rising order keys, so no two rows share a key after the
        // renumbering.
        for (int r = 1; r < rows.rowCount(); ++r)
            QVERIFY(store->orderKey(rows.SourceRow(r - 1)) < store->orderKey(rows.SourceRow(r)) || columnTexts(rows, cTitle)[r].isEmpty());
    }

    void reordersInPlace_data()
    {
        fastAndGeneralPaths();
    }

    // A new sort that changes nothing but the order moves the rows without a
    // reset: the rows shown stay the same (a pinned new record last),
    // persistent indexes follow their records, and a grouped grid says no.
    void reordersInPlace()
    {
        // Filtering out drama and Drama leaves five records, sorted by title as the untitled one,
        // Alien, apple, banana split and Fred, so Fred sits at row 4.
        QFETCH(bool, fast);
        TGridSortFilter rows;
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        bindRows(rows, fast);
        rows.SetFilterText(cGenre, "<> drama");
        rows.SetSortKeys({{cTitle, Qt::AscendingOrder}});
        // On the typed stores, an appended but unstored record is pinned at the end of the rows.
        if (fast) {
            m_records->Append();
            m_records->SetFieldValue("Title", "Aardvark");
        }
        const QStringList before = columnTexts(rows, cTitle);
        const int fred = before.indexOf("Fred");
        // A persistent index on Fred's Year cell, used to see that it follows the record.
        const QPersistentModelIndex held = rows.index(fred, cYear);
        // The spies count the resets and reordered signals raised during the reorder.
        QSignalSpy resets(&rows, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy reordered(&rows, &TGridSortFilter::reordered);

        // Only the direction changes, so ReorderInPlace moves the rows without a model reset and
        // emits reordered once.
        QVERIFY(rows.ReorderInPlace({{cTitle, Qt::DescendingOrder}}));
        QStringList expected = QStringList({"Fred", "banana split", "apple", "Alien", ""});
        if (fast)
            expected << "Aardvark"; // not stored: stays last
        QCOMPARE(columnTexts(rows, cTitle), expected);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(reordered.count(), 1);
        QCOMPARE(held.row(), 0);
        QCOMPARE(held.column(), int(cYear));
        QCOMPARE(rows.SortKeys(), QVector<TGridSortKey>({{cTitle, Qt::DescendingOrder}}));
        // The reordered signal carries a vector from old row to new row: Fred's row 4 maps to 0.
        const auto movedTo = reordered.first().first().value<std::vector<int>>();
        QCOMPARE(movedTo[size_t(fred)], 0);
        if (fast)
            m_records->Cancel();

        rows.SetGroupLevels({{cGenre, Qt::AscendingOrder}});
        const QStringList grouped = columnTexts(rows, cTitle);
        // With a group level set, ReorderInPlace refuses: it returns false and leaves the rows and
        // the sort keys as they were.
        QVERIFY(!rows.ReorderInPlace({{cYear, Qt::AscendingOrder}}));
        QCOMPARE(columnTexts(rows, cTitle), grouped);
        QCOMPARE(rows.SortKeys(), QVector<TGridSortKey>({{cTitle, Qt::DescendingOrder}}));
    }

    // A new row stays at the end (and in the filter) until it is stored; then
    // it takes its place or leaves the filtered rows.
    void newRowWaitsAtTheEndUntilStored()
    {
        TGridSortFilter rows;
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        rows.setSourceModel(m_source.get());
        rows.SetRecordset(m_records.get());
        rows.SetSortKeys({{cTitle, Qt::AscendingOrder}});
        // Contains drama, ignoring case: Casablanca, Eleanor and Émile.
        rows.SetFilterText(cGenre, "drama");
        QCOMPARE(rows.rowCount(), 3);

        m_records->Append();
        m_records->SetFieldValue("rec_id", 4242);
        QCOMPARE(rows.rowCount(), 4);
        // The new record shows last while it is pending, even though its genre matches nothing
        // yet.
        QCOMPARE(rows.SourceRow(3), m_records->RecNo());
        // Filtering again with another criterion keeps the pending record in view.
        rows.SetFilterText(cGenre, "dram"); // filtered anew: the new record stays
        QCOMPARE(rows.rowCount(), 4);
        QCOMPARE(rows.SourceRow(3), m_records->RecNo());
        m_records->SetFieldValue("Title", "Brazil");
        m_records->SetFieldValue("Genre", "Drama");
        QCOMPARE(rows.SourceRow(3), m_records->RecNo()); // not stored yet: stays put
        // Once stored, Brazil (Drama) takes its sorted place first.
        m_records->Post();
        QCOMPARE(columnTexts(rows, cTitle), QStringList({"Brazil", "Casablanca", "Eleanor", "Émile"}));

        m_records->Append();
        m_records->SetFieldValue("rec_id", 4343);
        m_records->SetFieldValue("Title", "Aardvark");
        m_records->SetFieldValue("Genre", "Western");
        // While pending, the Western record shows as the fifth row.
        QCOMPARE(rows.rowCount(), 5);
        m_records->Post(); // stored outside the filter: gone from the rows
        QCOMPARE(columnTexts(rows, cTitle), QStringList({"Brazil", "Casablanca", "Eleanor", "Émile"}));

        m_records->Append();
        QCOMPARE(rows.rowCount(), 5);
        // Cancelling the append removes its pending row.
        m_records->Cancel();
        QCOMPARE(rows.rowCount(), 4);

        // Grouped, a new record is not pinned last but stays in sight too.
        rows.SetGroupLevels({{cGenre, Qt::AscendingOrder}});
        m_records->Append();
        QCOMPARE(rows.rowCount(), 5);
        rows.SetFilterText(cGenre, "drama");
        QCOMPARE(rows.rowCount(), 5);
        // ProxyRow of the pending record is not negative, so it is among the grouped rows.
        QCOMPARE(rows.ProxyRow(m_records->RecNo()) >= 0, true);
        m_records->Cancel();
    }

    // While a record is typed its group rows keep their own value and count:
    // a new record sits in the blank group, an edited one in its stored
    // group; when stored, each takes the group of what was typed. (Through
    // data() alone pending edits cannot be told from stored values.)
    void groupsKeepTheirNamesWhileARecordIsTyped()
    {
        TGridSortFilter rows;
        rows.setSourceModel(m_source.get());
        rows.SetRecordset(m_records.get());
        TGroupModel groups(&rows);
        QAbstractItemModelTester tester(&groups, QAbstractItemModelTester::FailureReportingMode::QtTest);
        rows.SetOrder({{cGenre, Qt::AscendingOrder}}, {{cTitle, Qt::AscendingOrder}}); // a new record, untitled, comes first
        const auto top = [&groups] {
            QStringList texts;
            for (int g = 0; g < groups.rowCount(); ++g)
                texts << groups.index(g, 0).data().toString();
            return texts;
        };
        const QStringList stored = {"Genre: (blank) (1)", "Genre: comedy (2)", "Genre: Drama (3)", "Genre: Horror (2)"};
        QCOMPARE(top(), stored);
        // The blank group's path is kept to check that a pending record joining the group leaves
        // the path unchanged.
        const QString blankPath = groups.GroupPath(groups.index(0, 0));

        m_records->Append();
        m_records->SetFieldValue("rec_id", 4242);
        m_records->SetFieldValue("Genre", "Horror");
        // The pending record's stored genre is null, so it counts in the blank group, and Horror
        // keeps 2 until Post.
        QCOMPARE(top(), QStringList({"Genre: (blank) (2)", "Genre: comedy (2)", "Genre: Drama (3)", "Genre: Horror (2)"}));
        QCOMPARE(groups.GroupPath(groups.index(0, 0)), blankPath); // its expansion is remembered under its own name
        m_records->Post();
        // Once stored, the record moves from the blank group to Horror: 1 and 3.
        QCOMPARE(top(), QStringList({"Genre: (blank) (1)", "Genre: comedy (2)", "Genre: Drama (3)", "Genre: Horror (3)"}));

        // Casablanca heads Drama; typing another genre leaves Drama's name.
        m_records->SetRecNo(2);
        m_records->SetFieldValue("Genre", "Western");
        // The typed Western is not stored, so Drama keeps its name and count and no Western group
        // appears.
        QCOMPARE(top(), QStringList({"Genre: (blank) (1)", "Genre: comedy (2)", "Genre: Drama (3)", "Genre: Horror (3)"}));
        m_records->Cancel();
        QCOMPARE(top(), QStringList({"Genre: (blank) (1)", "Genre: comedy (2)", "Genre: Drama (3)", "Genre: Horror (3)"}));
    }

    // Random appends, edits, cancels, deletes and re-reads: after each, the
    // sorted, filtered rows of both paths and the groups match a plain
    // recomputation from the records.
    void followsRecordsetChanges()
    {
        // fastRows reads the typed stores and slowRows reads data(); both get the same keys and
        // filter. groupedRows has a Genre level with Year descending inside it, and flatGroups
        // wraps fastRows with no levels, under its own tester.
        TGridSortFilter fastRows, slowRows;
        QAbstractItemModelTester fastTester(&fastRows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester slowTester(&slowRows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        fastRows.setSourceModel(m_source.get());
        fastRows.SetRecordset(m_records.get());
        slowRows.setSourceModel(m_source.get());
        TGridSortFilter groupedRows;
        groupedRows.setSourceModel(m_source.get());
        groupedRows.SetRecordset(m_records.get());
        TGroupModel groups(&groupedRows);
        QAbstractItemModelTester groupTester(&groups, QAbstractItemModelTester::FailureReportingMode::QtTest);
        TGroupModel flatGroups(&fastRows);
        QAbstractItemModelTester flatGroupTester(&flatGroups, QAbstractItemModelTester::FailureReportingMode::QtTest);

        const QVector<TGridSortKey> keys{{cGenre, Qt::AscendingOrder}, {cYear, Qt::DescendingOrder}};
        for (TGridSortFilter* rows : {&fastRows, &slowRows}) {
            rows->SetSortKeys(keys);
            rows->SetFilterText(cTitle, "a");
        }
        groupedRows.SetOrder({{cGenre, Qt::AscendingOrder}}, {{cYear, Qt::DescendingOrder}});

        // A fixed seed, so a failing step replays the same way.
        QRandomGenerator random(20260101);
        // Drama and drama test case-insensitive grouping; the empty entry is stored as null.
        const QStringList genres{"Drama", "drama", "Comedy", "Horror", "Western", ""};
        auto randomTitle = [&random]() {
            static const QStringList words{"Star", "alpha", "Brief", "Émigré", "zebra", "Moon", "night", "Égal"};
            return words[random.bounded(words.size())] + ' ' + words[random.bounded(words.size())];
        };
        auto setRandomValues = [&]() {
            // Two times in three a new random title is set; otherwise the title is left as it was.
            if (random.bounded(3))
                m_records->SetFieldValue("Title", randomTitle());
            const QString genre = genres[random.bounded(genres.size())];
            m_records->SetFieldValue("Genre", genre.isEmpty() ? QVariant() : QVariant(genre));
            m_records->SetFieldValue("Year", 1950 + int(random.bounded(8)));
        };

        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // A three-way comparison rather than a bool: nulls first, then the case-insensitive
        // collator, matching how the proxies order text.
        auto textLess = [&](const QVariant& a, const QVariant& b) -> int {
            if (a.isNull() || b.isNull())
                return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
            return collator.compare(a.toString(), b.toString());
        };
        auto expectedRows = [&](bool filtered, bool pinNew) {
            std::vector<int> all, pinned;
            for (int r = 0; r < m_records->RecordCount(); ++r) {
                // A negative RowId is what this check takes as a record not yet stored. Such a
                // record skips the title filter and, when pinNew is set, is held back and added
                // after the sorted rows in record order.
                const bool isNew = m_records->RowId(r) < 0;
                if (filtered && !isNew && !m_records->StoredValue(r, cTitle).toString().contains("a", Qt::CaseInsensitive))
                    continue;
                (isNew && pinNew ? pinned : all).push_back(r);
            }
            // Genre ascending, then Year descending with nulls last, then record index as the
            // final tie-break.
            std::sort(all.begin(), all.end(), [&](int a, int b) {
                const int g = textLess(m_records->StoredValue(a, cGenre), m_records->StoredValue(b, cGenre));
                if (g)
                    return g < 0;
                const QVariant ya = m_records->StoredValue(a, cYear), yb = m_records->StoredValue(b, cYear);
                if (ya.isNull() != yb.isNull())
                    return !ya.isNull(); // descending: empty last
                if (ya.toInt() != yb.toInt())
                    return ya.toInt() > yb.toInt();
                return a < b;
            });
            all.insert(all.end(), pinned.begin(), pinned.end());
            return all;
        };
        auto rowsOf = [](const TGridSortFilter& rows) {
            std::vector<int> out;
            for (int p = 0; p < rows.rowCount(); ++p)
                out.push_back(rows.SourceRow(p));
            return out;
        };
        auto check = [&](const QString& step) {
            const std::vector<int> expected = expectedRows(true, true);
            QVERIFY2(rowsOf(fastRows) == expected, qPrintable("fast path after " + step));
            // Through data() the rows follow pending values at once; compare them while browsing.
            if (m_records->state() == TDbRecordset::dsBrowse)
                QVERIFY2(rowsOf(slowRows) == expectedRows(true, false), qPrintable("data() path after " + step));
            // ProxyRow must invert SourceRow for every shown row.
            for (int p = 0; p < fastRows.rowCount(); ++p)
                QCOMPARE(fastRows.ProxyRow(fastRows.SourceRow(p)), p);
            // Groups: the records under the groups, in order, are the grouped
            // rows; each group holds one key, neighbours differ; counts add up.
            int flat = 0, total = 0;
            // previousKey starts at 0, but the first group is exempt from the neighbour check.
            qint64 previousKey = 0;
            for (int g = 0; g < groups.rowCount(); ++g) {
                const QModelIndex group = groups.index(g, 0);
                QCOMPARE(groups.rowCount(group), groups.GroupCount(group));
                total += groups.GroupCount(group);
                // flat walks groupedRows' rows in step with the groups. GroupKey(0, flat) is the
                // level-0 key of that row, and every record under the group must share it.
                const qint64 key = groupedRows.GroupKey(0, flat);
                QVERIFY(g == 0 || key != previousKey);
                previousKey = key;
                for (int r = 0; r < groups.rowCount(group); ++r) {
                    QCOMPARE(groupedRows.GroupKey(0, flat), key);
                    QCOMPARE(groups.SourceRow(groups.index(r, 1, group)), groupedRows.SourceRow(flat++));
                }
            }
            // groupedRows has no filter, so the counts must add up to every record.
            QCOMPARE(total, m_records->RecordCount());
        };

        // Sixty random records are appended and stored before the random steps begin.
        for (int step = 0; step < 60; ++step)
            append({randomTitle(), genres[random.bounded(genres.size())], 1950 + int(random.bounded(8)), QVariant(), QVariant(), QVariant(), QVariant()});
        check("filling");
        for (int step = 0; step < 250; ++step) {
            // op 0 to 3 edits, 4 and 5 append, 6 cancels an append, 7 and 8 delete, and 9
            // re-reads. An edit drawn with no records falls into the append branch because op < 6
            // also holds, and a delete with one record left does nothing.
            const int op = int(random.bounded(10));
            QString name;
            if (op < 4 && m_records->RecordCount() > 0) {
                name = "edit";
                m_records->SetRecNo(int(random.bounded(m_records->RecordCount())));
                setRandomValues();
                // Checked while the edit is pending, before it is stored.
                check("pending edit");
                m_records->Post();
            } else if (op < 6) {
                name = "append";
                m_records->Append();
                m_records->SetFieldValue("rec_id", int(random.bounded(2147483647)));
                setRandomValues();
                check("pending append");
                m_records->Post();
            } else if (op < 7) {
                name = "cancelled append";
                // The cancelled append sets no rec_id, since it is never stored.
                m_records->Append();
                setRandomValues();
                m_records->Cancel();
            } else if (op < 9 && m_records->RecordCount() > 1) {
                name = "delete";
                m_records->SetRecNo(int(random.bounded(m_records->RecordCount())));
                m_records->Delete();
            } else if (op == 9) {
                name = "requery";
                m_records->Requery();
            }
            check(QString("%1 at step %2").arg(name).arg(step));
            // QVERIFY and QCOMPARE inside check return only from the lambda, so the loop stops
            // here once a step has failed.
            if (QTest::currentTestFailed())
                return;
        }
        // Several rows at once.
        QVector<int> doomed{0, 2, 3, 7};
        // Four rows are deleted in one call rather than one at a time.
        m_records->DeleteRows(doomed);
        check("deleting several rows");
    }
};

// Runs the slots with a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestGridModels)
#include "tst_uGridModels.moc"
