// Order keys made block by block as a column is read, against the keys
// TTextKeys::Build makes of the whole column: the same keys, the same
// distinct texts, and the rows in key order; and whether the blocks were
// keyed as they came or the keys made at the end.
#include "uReadingKeys.h"

#include "uColumnStore.h"

#include <QLocale>
#include <QTest>

#include <algorithm>
#include <numeric>
#include <random>

using Blocks = QList<QStringList>;

namespace {

// A text column as a store holds it; a null QString is a null row.
struct Column {
    std::vector<char> null;
    std::vector<std::pair<quint32, quint32>> text;
    QByteArray arena;

    void Add(const QString& value)
    {
        null.push_back(value.isNull() ? 1 : 0);
        const QByteArray bytes = value.toUtf8();
        text.emplace_back(quint32(arena.size()), quint32(bytes.size()));
        arena.append(bytes);
    }
    TTextSource Source() const { return {int(null.size()), null.data(), text.data(), arena.constData(), {}}; }
};

struct Made {
    Column whole;
    std::vector<std::shared_ptr<Column>> blocks;
};

Made columnOf(const Blocks& blocks)
{
    Made made;
    for (const QStringList& texts : blocks) {
        auto block = std::make_shared<Column>();
        for (const QString& t : texts) {
            block->Add(t);
            made.whole.Add(t);
        }
        made.blocks.push_back(block);
    }
    return made;
}

std::unique_ptr<TTextKeys> keysBlockByBlock(const Made& made, bool* working)
{
    TReadingKeys reading;
    for (const auto& block : made.blocks)
        reading.Add(block->Source(), block);
    auto keys = reading.Finish(made.whole.Source());
    if (working)
        *working = reading.Working();
    return keys;
}

// Every row by key, then by row: what rowsInOrder must hold.
std::vector<int> rowsByKey(const std::vector<qint64>& keys)
{
    std::vector<int> rows(keys.size());
    std::iota(rows.begin(), rows.end(), 0);
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    return rows;
}

void compareKeys(const TTextKeys& got, const TTextKeys& expected)
{
    QCOMPARE(got.keys, expected.keys);
    QCOMPARE(got.distinct.size(), expected.distinct.size());
    for (size_t i = 0; i < got.distinct.size(); ++i) {
        QCOMPARE(got.distinct[i].key, expected.distinct[i].key);
        QCOMPARE(got.distinct[i].text.offset, expected.distinct[i].text.offset);
        QCOMPARE(got.distinct[i].text.length, expected.distinct[i].text.length);
    }
    QVERIFY(got.side.isEmpty());
    if (!got.rowsInOrder.empty())
        QCOMPARE(got.rowsInOrder, rowsByKey(got.keys));
}

QStringList numbered(const char* pattern, int from, int count)
{
    QStringList texts;
    for (int i = from; i < from + count; ++i)
        texts << QString::fromLatin1(pattern).arg(i);
    return texts;
}

} // namespace

class TestReadingKeys : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void sameKeysAsMadeWhole_data()
    {
        QTest::addColumn<Blocks>("blocks");
        QTest::addColumn<bool>("byBlock");
        const QString null;
        QTest::newRow("one block") << Blocks{{"pear", "Apple", "fig", "apple"}} << true;
        QTest::newRow("equal texts across blocks, case aside")
            << Blocks{{"Night", "alpha", "Zulu", "beta"}, {"ALPHA", "night", "gamma"}, {"Alpha", "zulu", "Beta", "alpha"}} << true;
        QTest::newRow("nulls and empty texts")
            << Blocks{{null, "b", "", "a"}, {"", null, "B"}, {null, null}, {"a", ""}} << true;
        QTest::newRow("a block of nulls first") << Blocks{{null, null, null}, {"b", "a"}} << true;
        QTest::newRow("blocks of one row") << Blocks{{"c"}, {"a"}, {"C"}, {"b"}, {"a"}, {"B"}} << true;
        QTest::newRow("a key that is the start of another")
            << Blocks{{"Star", "Star Wars", "Sta"}, {"star wars", "St", "STAR"}} << true;
        QTest::newRow("outside ASCII from the first block")
            << Blocks{{"Émile", "zebra", "Eagle", "Ölbaum"}, {"émile", "Emile", "oelbaum"}, {"Zebra", "eagle"}} << true;
        QTest::newRow("outside ASCII after texts of ASCII")
            << Blocks{{"Emile", "zebra", "Eagle"}, {"Émile", "emile"}, {"Zebra"}} << false;
        QTest::newRow("texts that repeat") << Blocks{{"Drama", "Comedy", "Drama", "Comedy", "Drama", "Drama"}, {"drama", "War"}} << false;
        QTest::newRow("titles in growing blocks")
            << Blocks{numbered("Title %1", 0, 40), numbered("title %1", 20, 160), numbered("Title %1", 100, 640)} << true;
    }
    void sameKeysAsMadeWhole()
    {
        QFETCH(Blocks, blocks);
        QFETCH(bool, byBlock);
        const Made made = columnOf(blocks);
        bool working = false;
        const auto got = keysBlockByBlock(made, &working);
        QCOMPARE(working, byBlock);
        compareKeys(*got, *TTextKeys::Build(made.whole.Source()));
        if (byBlock)
            QCOMPARE(got->rowsInOrder, rowsByKey(got->keys));
    }

    // Many equal keys spread over blocks of every size, in a seeded order:
    // whether a key equals the one before survives every merge.
    void equalKeysThroughManyMerges()
    {
        std::mt19937 noise(20261213);
        const QStringList words{"Ant", "ant", "ANT", "Bee", "bee", "Cat", "", "cat", "Dog", "dOg"};
        Blocks blocks{numbered("First %1", 0, 50)};
        for (int b = 0; b < 40; ++b) {
            QStringList block;
            const int rows = int(noise() % 300);
            for (int r = 0; r < rows; ++r)
                block << (noise() % 17 == 0 ? QString() : words[int(noise() % quint32(words.size()))]);
            blocks << block;
        }
        const Made made = columnOf(blocks);
        bool working = false;
        const auto got = keysBlockByBlock(made, &working);
        QVERIFY(working);
        compareKeys(*got, *TTextKeys::Build(made.whole.Source()));
    }

    // The column changed since its blocks came: the keys are made of it as
    // it stands.
    void wholeUnlikeTheBlocks_data()
    {
        QTest::addColumn<QStringList>("whole");
        QTest::newRow("a row more") << QStringList{"b", "a", "c", "d"};
        QTest::newRow("a row less") << QStringList{"b", "a"};
        QTest::newRow("a text changed") << QStringList{"b", "a", "longer"};
        QTest::newRow("a text now null") << QStringList{"b", QString(), "c"};
    }
    void wholeUnlikeTheBlocks()
    {
        QFETCH(QStringList, whole);
        const Made made = columnOf(Blocks{{"b", "a"}, {"c"}});
        Column changed;
        for (const QString& t : whole)
            changed.Add(t);
        TReadingKeys reading;
        for (const auto& block : made.blocks)
            reading.Add(block->Source(), block);
        compareKeys(*reading.Finish(changed.Source()), *TTextKeys::Build(changed.Source()));
    }

    // Dropped before Finish, blocks still waiting: it stops and lets go of
    // them (the sanitizer build would see a block read after it went).
    void droppedWhileWorking()
    {
        std::weak_ptr<Column> last;
        {
            TReadingKeys reading;
            for (int b = 0; b < 20; ++b) {
                auto block = std::make_shared<Column>();
                for (const QString& t : numbered("Row %1", b * 5000, 5000))
                    block->Add(t);
                reading.Add(block->Source(), block);
                last = block;
            }
        }
        QVERIFY(last.expired());
    }
};

QTEST_GUILESS_MAIN(TestReadingKeys)
#include "tst_uReadingKeys.moc"
