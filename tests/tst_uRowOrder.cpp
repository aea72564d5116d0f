// Ordering rows by keys: the radix order against a plain stable sort of the
// same keys, for the kinds of key columns the grid hands over; the order of
// byte keys against a stable sort by CompareKeys.
#include "uCollation.h"
#include "uColumnStore.h"
#include "uRowOrder.h"

#include <QTest>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <thread>

using Keys = std::vector<std::vector<qint64>>;
Q_DECLARE_METATYPE(Keys)
using Texts = std::vector<std::string>;
Q_DECLARE_METATYPE(Texts)

namespace {

std::vector<int> plainOrder(const Keys& keys, int rows, int skip)
{
    std::vector<int> order;
    for (int r = 0; r < rows; ++r)
        if (r != skip)
            order.push_back(r);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (const auto& level : keys)
            if (level[size_t(a)] != level[size_t(b)])
                return level[size_t(a)] < level[size_t(b)];
        return false;
    });
    return order;
}

// Values drawn from pick(random), with a share of empty and odd ones.
template <typename Pick>
std::vector<qint64> column(int rows, unsigned seed, int emptyPercent, Pick pick)
{
    std::mt19937_64 random(seed);
    std::vector<qint64> keys(static_cast<size_t>(rows));
    for (qint64& key : keys) {
        const int dice = int(random() % 100);
        key = dice < emptyPercent ? TColumnStore::NullKey : dice == 99 && emptyPercent ? TColumnStore::OddKey : pick(random);
    }
    return keys;
}

std::vector<qint64> reversed(std::vector<qint64> keys)
{
    for (qint64& key : keys)
        key = ~key;
    return keys;
}

// count texts of words from a small vocabulary and a number: long shared
// beginnings, as titles have them, and some repeats.
Texts titles(int count, unsigned seed)
{
    const char* words[] = {"summer", "empire", "night", "road", "iron", "paper", "the last", "storm"};
    std::mt19937_64 random(seed);
    Texts texts;
    for (int i = 0; i < count; ++i)
        texts.push_back(std::string(words[random() % 8]) + " " + words[random() % 8] + " " + std::to_string(random() % (count / 2 + 1)));
    return texts;
}

// texts, each times over, shuffled.
Texts repeated(const Texts& texts, int times, unsigned seed)
{
    Texts all;
    for (int i = 0; i < times; ++i)
        all.insert(all.end(), texts.begin(), texts.end());
    std::shuffle(all.begin(), all.end(), std::mt19937_64(seed));
    return all;
}

} // namespace

class TestRowOrder : public QObject {
    Q_OBJECT
private slots:
    void ordersAsAStableSortDoes_data();
    void ordersAsAStableSortDoes();
    void ordersByteKeys_data();
    void ordersByteKeys();
    void byteKeysStopWhenStepThrows();
};

void TestRowOrder::ordersAsAStableSortDoes_data()
{
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<int>("skip");
    const int n = 5000;
    auto years = [](std::mt19937_64& r) { return qint64(1920 + r() % 100); };
    // Text keys: ranks spread by wide gaps, some between them after inserts.
    auto texts = [](std::mt19937_64& r) { return qint64(1 + r() % 3000) * (qint64(1) << 24) + qint64(r() % 3); };
    auto anything = [](std::mt19937_64& r) { return qint64(r()); };
    auto negative = [](std::mt19937_64& r) { return -qint64(r() % 1000000); };
    QTest::newRow("no keys") << Keys{} << -1;
    QTest::newRow("one row") << Keys{{42}} << -1;
    QTest::newRow("all equal") << Keys{std::vector<qint64>(size_t(n), 7)} << -1;
    QTest::newRow("years") << Keys{column(n, 1, 0, years)} << -1;
    QTest::newRow("years with empty values") << Keys{column(n, 2, 10, years)} << -1;
    QTest::newRow("years descending, empty last") << Keys{reversed(column(n, 3, 10, years))} << -1;
    QTest::newRow("texts") << Keys{column(n, 4, 5, texts)} << 17;
    QTest::newRow("full 64-bit range") << Keys{column(n, 5, 5, anything)} << -1;
    QTest::newRow("negative numbers descending") << Keys{reversed(column(n, 6, 5, negative))} << 0;
    QTest::newRow("only empty and odd") << Keys{column(n, 7, 98, years)} << -1;
    QTest::newRow("group, then sort, then month")
        << Keys{column(n, 8, 5, [](std::mt19937_64& r) { return qint64(r() % 4); }), reversed(column(n, 9, 5, years)),
                column(n, 10, 0, texts)}
        << n - 1;
    // Codes of a few bits more than one digit take one wider pass; beyond
    // that, passes of one digit.
    QTest::newRow("genre, then year descending")
        << Keys{column(n, 15, 5, [](std::mt19937_64& r) { return qint64(1 + r() % 20) << 24; }), reversed(column(n, 16, 5, years))}
        << -1;
    QTest::newRow("fourteen bits") << Keys{column(n, 17, 5, [](std::mt19937_64& r) { return qint64(r() % 16000); })} << -1;
    QTest::newRow("fifteen bits") << Keys{column(n, 18, 5, [](std::mt19937_64& r) { return qint64(r() % 30000); })} << 9;
    // Codes of up to 32 bits are sorted in items of half the size.
    QTest::newRow("thirty-two bits")
        << Keys{column(n, 19, 5, [](std::mt19937_64& r) { return qint64(r() % ((quint64(1) << 32) - 8)); })} << -1;
    QTest::newRow("thirty-three bits") << Keys{column(n, 20, 5, [](std::mt19937_64& r) { return qint64(r() % (quint64(1) << 32)); })}
                                       << -1;
    // Reversed empty values take the code above every other, here the
    // first of one bit more.
    QTest::newRow("empty last needs a bit of its own")
        << Keys{column(n, 23, 5, [](std::mt19937_64& r) { return qint64(r() % 4); }),
                reversed(column(n, 24, 10, [](std::mt19937_64& r) { return qint64(r() % 125); }))}
        << -1;
    QTest::newRow("two levels of 16 and 17 bits")
        << Keys{column(n, 21, 5, [](std::mt19937_64& r) { return qint64(r() % 65000); }),
                column(n, 22, 5, [](std::mt19937_64& r) { return qint64(r() % 130000); })}
        << 4;
    // More than 64 bits of codes together: sorted level by level.
    QTest::newRow("full range, then years") << Keys{column(n, 11, 5, anything), column(n, 12, 5, years)} << 3;
    QTest::newRow("few values, then the full range")
        << Keys{column(n, 13, 5, [](std::mt19937_64& r) { return qint64(r() % 3); }), column(n, 14, 5, anything)} << -1;
    QTest::newRow("extreme values")
        << Keys{{std::numeric_limits<qint64>::max(), TColumnStore::NullKey, std::numeric_limits<qint64>::max() - 5,
                 TColumnStore::NullKey + 2, 0, ~TColumnStore::OddKey, TColumnStore::OddKey, -1}}
        << -1;
}

void TestRowOrder::ordersAsAStableSortDoes()
{
    QFETCH(Keys, keys);
    QFETCH(int, skip);
    const int rows = keys.empty() ? 10 : int(keys[0].size());
    std::vector<quint64> codes;
    const std::vector<int> order = OrderRowsByKeys(keys, rows, skip, &codes);
    QCOMPARE(order, plainOrder(keys, rows, skip));
    // The first level's codes: one per row, equal exactly where the keys are.
    QCOMPARE(codes.size(), order.size());
    for (size_t i = 1; i < order.size() && !keys.empty(); ++i) {
        const bool sameKey = keys[0][size_t(order[i])] == keys[0][size_t(order[i - 1])];
        if ((codes[i] == codes[i - 1]) != sameKey || codes[i] < codes[i - 1])
            QFAIL(qPrintable(QStringLiteral("codes of rows %1 and %2 do not follow their keys").arg(order[i - 1]).arg(order[i])));
    }
}

void TestRowOrder::ordersByteKeys_data()
{
    using namespace std::string_literals;
    QTest::addColumn<Texts>("texts");
    QTest::newRow("none") << Texts{};
    QTest::newRow("empty and equal") << Texts{"b", "", "a", "b", "", "a"};
    const Texts zeros{"abcdefgh"s, "abcdefgh\0"s, "abcdefg"s, "abcdefgh\0\0\0\0\0\0\0\0\0"s, "abcdefgh\0\0\0\0\0\0\0\0"s,
                      "abcdefgh\0\0\0\0\0\0\0\0\1"s, "abcdefgh\xff"s, "abcdefgh\0"s, "\xff"s, "\0"s};
    QTest::newRow("prefixes and zero bytes") << zeros;
    // As many as the sort takes byte by byte, on the first eight bytes and on
    // the next: equal bytes where the keys differ in length.
    QTest::newRow("many prefixes and zero bytes") << repeated(zeros, 1000, 4);
    QTest::newRow("prefixes and zero bytes past sixteen")
        << Texts{"abcdefghijklmnop"s, "abcdefghijklmnop\0"s, "abcdefghijklmno"s, "abcdefghijklmnop\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"s,
                 "abcdefghijklmnop\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"s, "abcdefghijklmnop\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\1"s,
                 "abcdefghijklmnop\xff"s, "abcdefghijklmnop\0"s, "abcdefghijklmno\0"s, "abcdefghijklmnoq"s};
    QTest::newRow("long shared beginnings") << Texts{std::string(40, 'x') + "b", std::string(40, 'x') + "a", std::string(40, 'x'),
                                                     std::string(41, 'x'), std::string(40, 'x') + "a"};
    QTest::newRow("titles") << titles(5000, 1);
    // Enough keys for the two threads, split at a tie's edge.
    QTest::newRow("many titles") << titles(150000, 2);
}

void TestRowOrder::ordersByteKeys()
{
    QFETCH(Texts, texts);
    std::vector<TByteKey> keys;
    for (const std::string& text : texts)
        keys.push_back({text.data(), quint32(text.size())});
    std::vector<int> expected(texts.size());
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
        return CompareKeys(texts[size_t(a)].data(), texts[size_t(a)].size(), texts[size_t(b)].data(), texts[size_t(b)].size()) < 0;
    });
    std::vector<char> same;
    QCOMPARE(OrderByteKeys(keys, {}, &same), expected);
    // Marked equal exactly where a key equals the one before it.
    QCOMPARE(same.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const std::string& key = texts[size_t(expected[i])];
        const bool equal = i > 0 && key == texts[size_t(expected[i - 1])];
        if (bool(same[i]) != equal)
            QFAIL(qPrintable(QStringLiteral("place %1 (key %2) is marked %3").arg(i).arg(expected[i]).arg(int(same[i]))));
    }
}

void TestRowOrder::byteKeysStopWhenStepThrows()
{
    const Texts texts = titles(150000, 3);
    std::vector<TByteKey> keys;
    for (const std::string& text : texts)
        keys.push_back({text.data(), quint32(text.size())});
    struct Stop {};
    // Thrown on the thread aside only: what it throws must come out too.
    const auto here = std::this_thread::get_id();
    bool stopped = false;
    try {
        OrderByteKeys(keys, [&] {
            if (std::this_thread::get_id() != here)
                throw Stop();
        });
    } catch (const Stop&) {
        stopped = true;
    }
    QVERIFY(stopped);
}

QTEST_GUILESS_MAIN(TestRowOrder)
#include "tst_uRowOrder.moc"
