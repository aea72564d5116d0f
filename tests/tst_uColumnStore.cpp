// The column store's read access for sorting, grouping and filtering, through
// a real recordset: order keys per kind with nulls and foreign values, month
// keys, case-folded "contains", where a text falls among the keys, and the
// keys kept right as rows are stored, appended and deleted.
#include "TestSupport.h"
#include "uCollation.h"
#include "uDbEngine.h"
#include "uTextKeys.h"

#include <QtTest>
#include <numeric>
#include <sqlite3.h>

namespace {
const char* const kJet = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=";
}

class TestColumnStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TDbConnection> m_conn;
    std::unique_ptr<TDbRecordset> m_rs;

    int col(const char* name) const { return m_rs->FieldIndex(name); }
    const TColumnStore* store(const char* name) const { return m_rs->Store(col(name)); }

private slots:
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString path = TestSupport::copyTemplate(m_dir.path());
        m_conn = std::make_unique<TDbConnection>();
        m_conn->SetConnectionString(kJet + path);
        m_conn->Open();
        m_conn->Execute("CREATE TABLE [t] ([Name] TEXT(50) WITH COMP NULL, [N] INTEGER, [D] DOUBLE, [Day] DATETIME, [Yes] YESNO, [Pic] LONGBINARY)");
        // Row 4 holds values of foreign forms: text in a number column, a number in a text column.
        const char* rows[] = {
            "INSERT INTO [t] VALUES ('beta', 3, -1.5, '2005-03-14', 1, x'00')",
            "INSERT INTO [t] VALUES ('Alpha', -7, 2.25, '2005-03-01 10:00:00', 0, x'0000')",
            "INSERT INTO [t] VALUES (NULL, NULL, NULL, NULL, NULL, NULL)",
            "INSERT INTO [t] VALUES ('ÉCOLE', 3, 0, '1999-12-31', 1, x'000000')",
            "INSERT INTO [t] VALUES (42, 'many', -0.0, 'not a date', 1, NULL)",
            "INSERT INTO [t] VALUES ('alpha', 100, 1e300, '2005-04-01', 0, x'00')",
        };
        for (const char* sql : rows)
            sqlite3_exec(m_conn->Handle(), sql, nullptr, nullptr, nullptr);
        m_rs = std::make_unique<TDbRecordset>(*m_conn);
        m_rs->Open("SELECT * FROM [t]");
        QCOMPARE(m_rs->RecordCount(), 6);
    }

    void cleanup()
    {
        m_rs.reset();
        m_conn.reset();
    }

    void orderKeysByKind()
    {
        auto order = [this](const char* name) {
            QVector<int> rows{0, 1, 2, 3, 4, 5};
            std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return m_rs->Compare(a, b, col(name)) < 0; });
            return rows;
        };
        // Text ignores case, accents sort by their letter; "42" is text too.
        QCOMPARE(order("Name"), QVector<int>({2, 4, 1, 5, 0, 3}));
        QCOMPARE(store("Name")->orderKey(1), store("Name")->orderKey(5)); // Alpha = alpha
        // Numbers: null, then the foreign value, then by value.
        QCOMPARE(order("N"), QVector<int>({2, 4, 1, 0, 3, 5}));
        QCOMPARE(store("N")->orderKey(2), TColumnStore::NullKey);
        QCOMPARE(store("N")->orderKey(4), TColumnStore::OddKey);
        QCOMPARE(order("D"), QVector<int>({2, 0, 3, 4, 1, 5})); // -0 equals 0
        QCOMPARE(store("D")->orderKey(3), store("D")->orderKey(4));
        QCOMPARE(order("Day"), QVector<int>({2, 4, 3, 1, 0, 5}));
        QCOMPARE(order("Yes"), QVector<int>({2, 1, 5, 0, 3, 4}));
        QCOMPARE(order("Pic"), QVector<int>({2, 4, 0, 5, 1, 3})); // pictures by size
    }

    void monthKeys()
    {
        const TColumnStore* day = store("Day");
        QCOMPARE(day->monthKey(0), qint64(2005 * 12 + 2));
        QCOMPARE(day->monthKey(1), day->monthKey(0));
        QCOMPARE(day->monthKey(3), qint64(1999 * 12 + 11));
        QCOMPARE(day->monthKey(2), TColumnStore::NullKey);
        QCOMPARE(day->monthKey(4), TColumnStore::OddKey);
        QCOMPARE(m_rs->MonthKey(5, col("Day")), qint64(2005 * 12 + 3));
        QCOMPARE(TColumnStore::MonthOfPacked(TColumnStore::PackDateTime(QDateTime(QDate(-44, 3, 15), QTime(12, 0)))), qint64(-44 * 12 + 2));
        QCOMPARE(TColumnStore::UnpackDateTime(TColumnStore::PackDateTime(QDateTime(QDate(2005, 3, 14), QTime(8, 30)))),
                 QDateTime(QDate(2005, 3, 14), QTime(8, 30)));
    }

    void containsIgnoresCase_data()
    {
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QVector<int>>("rows");
        QTest::newRow("ascii") << "ALP" << QVector<int>{1, 5};
        QTest::newRow("accented upper in text") << "école" << QVector<int>{3};
        QTest::newRow("foreign value as text") << "42" << QVector<int>{4};
        QTest::newRow("empty is in every text") << "" << QVector<int>{0, 1, 3, 4, 5};
        QTest::newRow("nothing") << "zeta" << QVector<int>{};
        // Texts lie side by side: "beta", "alpha", ..., "école", "42".
        QTest::newRow("not across two texts") << "taal" << QVector<int>{};
        QTest::newRow("not across two texts, again") << "le42" << QVector<int>{};
    }

    // Every row at once finds what row by row finds.
    static QVector<int> foundAtOnce(const TColumnStore* store, const QByteArray& folded)
    {
        const std::vector<char> hits = store->RowsContainingFolded(folded);
        QVector<int> found;
        for (size_t r = 0; r < hits.size(); ++r)
            if (hits[r])
                found << int(r);
        return found;
    }

    void containsIgnoresCase()
    {
        QFETCH(QString, needle);
        QFETCH(QVector<int>, rows);
        const QByteArray folded = TColumnStore::FoldText(needle);
        QVector<int> found;
        for (int r = 0; r < m_rs->RecordCount(); ++r)
            if (m_rs->Contains(r, col("Name"), folded))
                found << r;
        QCOMPARE(found, rows);
        QCOMPARE(foundAtOnce(store("Name"), folded), rows);
        QVERIFY(!store("N")->containsFolded(0, folded)); // not a text column
        QCOMPARE(foundAtOnce(store("N"), folded), QVector<int>());
    }

    // A column of plain ASCII texts just read is folded eight bytes at a
    // time: every byte at every place in a word, letters folded and the
    // bytes beside A-Z kept as they are.
    void foldsEveryAsciiByte()
    {
        // Bytes 0x20 to 0x5f: upper case letters, and nothing that folding
        // a byte wrongly could turn them into.
        QByteArray base;
        for (char c = 0x20; c < 0x60; ++c)
            base += c;
        m_conn->Execute("CREATE TABLE [a] ([Name] MEMO)");
        QList<QByteArray> texts;
        for (int k = 0; k < 16; ++k) {
            texts << base.mid(k) + base.left(k) + base.mid(33, k % 7); // ends in 0 to 6 letters
            sqlite3_exec(m_conn->Handle(), ("INSERT INTO [a] VALUES (CAST(x'" + texts.last().toHex() + "' AS TEXT))").constData(), nullptr,
                         nullptr, nullptr);
        }
        TDbRecordset rs(*m_conn);
        rs.Open("SELECT * FROM [a]");
        QCOMPARE(rs.RecordCount(), 16);
        const TColumnStore* name = rs.Store(0);
        const QVector<int> all{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        for (int k = 0; k < 16; ++k)
            QVERIFY2(foundAtOnce(name, TColumnStore::FoldText(QString::fromLatin1(texts[k]))).contains(k), qPrintable(QString::number(k)));
        for (int c = 0x20; c < 0x7f; ++c) {
            const bool in = c < 0x60 || (c >= 'a' && c <= 'z');
            const QByteArray needle = TColumnStore::FoldText(QString(QChar(c)));
            if (foundAtOnce(name, needle) != (in ? all : QVector<int>()))
                QFAIL(qPrintable(QStringLiteral("byte 0x%1").arg(c, 0, 16)));
        }
        // The end of the range, then its beginning again, from the third text on.
        QCOMPARE(foundAtOnce(name, TColumnStore::FoldText("pqrstuvwxyz[\\]^_ !")), all.mid(2));

        // One text not ASCII: the column is folded text by text.
        sqlite3_exec(m_conn->Handle(), "INSERT INTO [a] VALUES ('ÉCOLE')", nullptr, nullptr, nullptr);
        rs.Requery();
        QCOMPARE(foundAtOnce(rs.Store(0), TColumnStore::FoldText("école")), QVector<int>({16}));
    }

    // A column whose texts repeat (a genre, a format) has each text looked
    // up rather than keyed row by row: equal texts, in any case, share a key
    // and the keys follow the texts' order, among hundreds of distinct texts
    // of many lengths.
    void repeatedTextsShareKeys()
    {
        m_conn->Execute("CREATE TABLE [g] ([Kind] TEXT(50) WITH COMP NULL)");
        // Text i % 500: "k" and the number in 3 to 19 digits; every seventh in
        // capitals, every eleventh row null.
        sqlite3_exec(m_conn->Handle(),
                     "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < 4999) "
                     "INSERT INTO [g] SELECT CASE WHEN i % 11 = 0 THEN NULL "
                     "WHEN i % 7 = 0 THEN upper(printf('k%0*d', 3 + i % 500 % 17, i % 500)) "
                     "ELSE printf('k%0*d', 3 + i % 500 % 17, i % 500) END FROM c",
                     nullptr, nullptr, nullptr);
        TDbRecordset rs(*m_conn);
        rs.Open("SELECT * FROM [g]");
        QCOMPARE(rs.RecordCount(), 5000);
        const TColumnStore* kind = rs.Store(0);
        std::vector<qint64> keyOf(500, TColumnStore::NullKey);
        for (int r = 0; r < 5000; ++r) {
            if (r % 11 == 0) {
                QCOMPARE(kind->orderKey(r), TColumnStore::NullKey);
                continue;
            }
            qint64& key = keyOf[size_t(r % 500)];
            if (key == TColumnStore::NullKey)
                key = kind->orderKey(r);
            QCOMPARE(kind->orderKey(r), key);
        }
        // "k" and zeros before the number: the texts order as their numbers do
        // only among those of one length; order them as the collation does.
        std::vector<int> byText(500);
        std::iota(byText.begin(), byText.end(), 0);
        const TCollation collation;
        auto text = [](int i) { return QStringLiteral("k%1").arg(i, 3 + i % 17, 10, QLatin1Char('0')); };
        std::sort(byText.begin(), byText.end(), [&](int a, int b) { return collation.Compare(text(a), text(b)) < 0; });
        for (size_t k = 1; k < byText.size(); ++k)
            QVERIFY2(keyOf[size_t(byText[k - 1])] < keyOf[size_t(byText[k])], qPrintable(text(byText[k])));
    }

    void textBounds()
    {
        const TColumnStore* name = store("Name");
        const TColumnStore::TextBound alpha = name->textBound("ALPHA");
        QVERIFY(alpha.exact);
        QCOMPARE(alpha.key, name->orderKey(1));
        const TColumnStore::TextBound between = name->textBound("b");
        QVERIFY(!between.exact);
        QCOMPARE(between.key, name->orderKey(0)); // beta is the first not before "b"
        QVERIFY(name->orderKey(5) < between.key);
        QCOMPARE(name->textBound("zzz").key, std::numeric_limits<qint64>::max());
    }

    // A column of plain texts in row order, as just read, and the same after
    // a row was stored before anything was looked for, or with a text that
    // is not ASCII: each finds the same rows.
    void foldedTextsOfPlainColumns_data()
    {
        QTest::addColumn<QString>("last"); // a sixth row ("" for none)
        QTest::addColumn<QString>("edit"); // the new value of row 1, stored first ("" for none)
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QVector<int>>("rows");
        QTest::newRow("as read") << "" << "" << "A" << QVector<int>{0, 1, 2, 4};
        QTest::newRow("as read, two letters") << "" << "" << "ta" << QVector<int>{1, 4};
        QTest::newRow("as read, not across two texts") << "" << "" << "hab" << QVector<int>{};
        QTest::newRow("stored first") << "" << "Omega" << "OME" << QVector<int>{1};
        QTest::newRow("stored first, old text gone") << "" << "Omega" << "bet" << QVector<int>{};
        QTest::newRow("not ASCII") << "Écho" << "" << "éch" << QVector<int>{5};
    }

    void foldedTextsOfPlainColumns()
    {
        QFETCH(QString, last);
        QFETCH(QString, edit);
        QFETCH(QString, needle);
        QFETCH(QVector<int>, rows);
        m_conn->Execute("CREATE TABLE [p] ([Name] TEXT(50) WITH COMP NULL)");
        for (const char* name : {"'Alpha'", "'beta'", "'GAMMA'", "NULL", "'delta'"})
            m_conn->Execute(QStringLiteral("INSERT INTO [p] VALUES (%1)").arg(name));
        if (!last.isEmpty())
            m_conn->Execute(QStringLiteral("INSERT INTO [p] VALUES ('%1')").arg(last));
        TDbRecordset plain(*m_conn);
        plain.Open("SELECT * FROM [p]");
        if (!edit.isEmpty()) {
            plain.SetRecNo(1);
            plain.SetFieldValue("Name", edit);
            plain.Post();
        }
        const TColumnStore* name = plain.Store(plain.FieldIndex("Name"));
        const QByteArray folded = TColumnStore::FoldText(needle);
        QCOMPARE(foundAtOnce(name, folded), rows);
        QVector<int> oneByOne;
        for (int r = 0; r < plain.RecordCount(); ++r)
            if (name->containsFolded(r, folded))
                oneByOne << r;
        QCOMPARE(oneByOne, rows);
    }

    // A column of ASCII texts as read is searched in its own bytes, folded a
    // piece of 64 KB at a time: a find that runs into the next piece counts,
    // one across two texts does not, and the rows found are those the folded
    // texts give.
    void searchedPieceByPiece_data()
    {
        QTest::addColumn<int>("at"); // where the needle starts, from the second piece's first byte
        QTest::addColumn<bool>("acrossTexts");
        for (int at = -6; at <= 1; ++at)
            QTest::addRow("%d from the second piece", at) << at << false;
        QTest::newRow("across two texts") << -3 << true;
    }
    void searchedPieceByPiece()
    {
        QFETCH(int, at);
        QFETCH(bool, acrossTexts);
        constexpr int Piece = 1 << 16, Length = 100, Rows = 1000;
        const QByteArray needle = TColumnStore::FoldText("NeedLe");
        QByteArray arena(Length * Rows, 'x');
        arena.replace(3 * Length + 10, 6, "NEEDLE"); // another find, in row 3
        const int start = Piece + at;
        const int row = (acrossTexts ? Piece - Piece % Length : start) / Length;
        if (acrossTexts)
            arena.replace(row * Length - 3, 6, "neEDLE"); // two rows' texts
        else
            arena.replace(start, 6, "neeDle");
        std::vector<char> null(Rows, 0);
        std::vector<std::pair<quint32, quint32>> text;
        for (int r = 0; r < Rows; ++r)
            text.emplace_back(quint32(r * Length), quint32(Length));
        const TTextSource source{Rows, null.data(), text.data(), arena.constData(), {}};
        std::vector<char> hits;
        QVERIFY(TFoldedTexts::RowsContainingAscii(source, needle, hits));
        QVector<int> found;
        for (int r = 0; r < Rows; ++r)
            if (hits[size_t(r)])
                found << r;
        QCOMPARE(found, acrossTexts ? QVector<int>{3} : QVector<int>({3, row}));
        QCOMPARE(hits, TFoldedTexts::Build(source)->RowsContaining(needle, null.data()));
    }

    // Stored edits, appends and deletes keep keys and folded texts right.
    void keysFollowChanges()
    {
        const int name = col("Name");
        const TColumnStore* s = store("Name");
        const QByteArray needle = TColumnStore::FoldText("gam");
        QVERIFY(!m_rs->Contains(0, name, needle)); // folded texts made now
        m_rs->SetRecNo(0);
        m_rs->SetFieldValue("Name", "Gamma");
        QVERIFY(!m_rs->Contains(0, name, needle)); // pending: not stored yet
        m_rs->Post();
        QVERIFY(m_rs->Contains(0, name, needle));
        QVERIFY(s->orderKey(3) < s->orderKey(0)); // École before Gamma
        m_rs->Append();
        m_rs->SetFieldValue("Name", "delta");
        m_rs->Post();
        const int delta = m_rs->RecNo();
        QVERIFY(s->orderKey(5) < s->orderKey(delta) && s->orderKey(delta) < s->orderKey(3)); // alpha < delta < École
        QVERIFY(m_rs->Contains(delta, name, TColumnStore::FoldText("ELT")));
        m_rs->SetRecNo(1);
        m_rs->Delete(); // Alpha
        QCOMPARE(m_rs->RecordCount(), 6);
        QVERIFY(m_rs->Contains(4, name, TColumnStore::FoldText("alpha"))); // the other alpha moved up to 4
        QVERIFY(m_rs->Contains(delta - 1, name, TColumnStore::FoldText("delta")));
        QCOMPARE(s->orderKey(1), TColumnStore::NullKey);
        // The texts replaced and removed leave their old bytes behind.
        QCOMPARE(foundAtOnce(s, TColumnStore::FoldText("gam")), QVector<int>({0}));
        QCOMPARE(foundAtOnce(s, TColumnStore::FoldText("beta")), QVector<int>());
        QCOMPARE(foundAtOnce(s, TColumnStore::FoldText("alpha")), QVector<int>({4}));
        QCOMPARE(foundAtOnce(s, TColumnStore::FoldText("a")), QVector<int>({0, 4, delta - 1}));
    }
};

QTEST_GUILESS_MAIN(TestColumnStore)
#include "tst_uColumnStore.moc"
