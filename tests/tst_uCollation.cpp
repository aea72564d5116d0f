// The text order of the grid: sort keys against the compare they stand for,
// and that compare against QCollator's, in the C locale and in locales whose
// orders differ (accents, letters after z, ß).
#include "uCollation.h"

#include <QCollator>
#include <QRandomGenerator>
#include <QTest>

namespace {

// Twenty-nine texts, a null string among them, giving 841 ordered pairs: case variants, accents, ß
// against SS, Greek case, a character outside the BMP, the replacement character, punctuation
// inside words, and numbers where "10" against "9" and "12" against "120" test digit order.
const QStringList kTexts = {
    QString(), QStringLiteral("apple"), QStringLiteral("Apple"), QStringLiteral("APPLE"), QStringLiteral("Äpfel"),
    QStringLiteral("apfel"), QStringLiteral("zebra"), QStringLiteral("Zürich"), QStringLiteral("zurich"),
    QStringLiteral("ångström"), QStringLiteral("Angstrom"), QStringLiteral("a b"), QStringLiteral("a-b"),
    QStringLiteral("ab"), QStringLiteral("10"), QStringLiteral("9"), QStringLiteral("é"), QStringLiteral("e"),
    QStringLiteral("E"), QStringLiteral("straße"), QStringLiteral("STRASSE"), QStringLiteral("Ωmega"),
    QStringLiteral("ωmega"), QStringLiteral("x\U0001F600"), QStringLiteral("x\uFFFD"), QStringLiteral("The Last Road 12"),
    QStringLiteral("the last road 12"), QStringLiteral("The Last Road 120"), QStringLiteral("The Last Road 2")};

// Reduces any compare result to -1, 0 or 1, so that results of different sizes can be matched, for
// example -5 from one compare and -1 from another.
int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Starts from an empty string, so the result is the key alone; keysAppend compares what it appends
// with this.
std::string keyOf(TCollation& collation, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::string key;
    collation.AppendKey(key, utf8.constData(), utf8.size());
    return key;
}

} // namespace

class TestCollation : public QObject {
    Q_OBJECT
private slots:
    void keysOrderAsTheCompare_data();
    void keysOrderAsTheCompare();
    void keysAppend();
    void asciiKeysOrderAsTheCompare_data();
    void asciiKeysOrderAsTheCompare();
};

// Only the C locale is expected to report a plain collation.
void TestCollation::keysOrderAsTheCompare_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("plain");
    QTest::newRow("C") << QStringLiteral("C") << true;
    QTest::newRow("English") << QStringLiteral("en_US") << false;
    QTest::newRow("German") << QStringLiteral("de_DE") << false;
    QTest::newRow("Swedish") << QStringLiteral("sv_SE") << false;
}

// Key order is compare order, equal keys are equal texts, and outside the C
// locale the compare is QCollator's case-insensitive one.
void TestCollation::keysOrderAsTheCompare()
{
    QFETCH(QString, locale);
    QFETCH(bool, plain);
    TCollation collation{QLocale(locale)};
    QCOMPARE(collation.IsPlain(), plain);
    QCollator qt{QLocale(locale)};
    // Case-insensitive, because the collation treats "APPLE" and "apple" as equal, as the last
    // check of the test requires.
    qt.setCaseSensitivity(Qt::CaseInsensitive);
    // Every ordered pair, each text against itself included, so equal keys must come out for equal
    // texts and the order is checked in both directions.
    for (const QString& a : kTexts) {
        const std::string keyA = keyOf(collation, a);
        for (const QString& b : kTexts) {
            const std::string keyB = keyOf(collation, b);
            const int byKeys = sign(CompareKeys(keyA.data(), keyA.size(), keyB.data(), keyB.size()));
            const int compared = sign(collation.Compare(a, b));
            // In the C locale only keys and Compare have to agree; QCollator is consulted only for
            // the other locales.
            if (byKeys != compared || (!plain && compared != sign(qt.compare(a, b))))
                QFAIL(qPrintable(QStringLiteral("%1 against %2: keys %3, compare %4, QCollator %5")
                                     .arg(a, b)
                                     .arg(byKeys)
                                     .arg(compared)
                                     .arg(qt.compare(a, b))));
        }
    }
    // What the locales are known for.
    if (locale == QLatin1String("sv_SE"))
        QVERIFY(collation.Compare(QStringLiteral("zebra"), QStringLiteral("ångström")) < 0);
    if (locale == QLatin1String("de_DE"))
        QVERIFY(collation.Compare(QStringLiteral("ångström"), QStringLiteral("zebra")) < 0);
    QCOMPARE(collation.Compare(QStringLiteral("APPLE"), QStringLiteral("apple")), 0);
}

// A key goes after what out holds already, at any length.
void TestCollation::keysAppend()
{
    // Run with a plain and a locale collation, so both ways of building keys must keep the
    // existing "head".
    for (const char* locale : {"C", "en_US"}) {
        TCollation collation{QLocale(QLatin1String(locale))};
        // Three hundred é make 600 bytes of UTF-8, plus the x, so the key is built from far more
        // input than a short text.
        const QString longText = QString(300, QChar(u'é')) + QStringLiteral("x");
        std::string out = "head";
        const QByteArray utf8 = longText.toUtf8();
        collation.AppendKey(out, utf8.constData(), utf8.size());
        QCOMPARE(out.substr(0, 4), std::string("head"));
        QCOMPARE(out.substr(4), keyOf(collation, longText));
        QVERIFY(out.size() > 300);
    }
}

void TestCollation::asciiKeysOrderAsTheCompare_data()
{
    QTest::addColumn<QString>("locale");
    // Turkish and French Canadian have special rules and are still expected to have ASCII keys,
    // while the two locales whose letters are made of two characters are not.
    QTest::addColumn<bool>("plain"); // whether ASCII keys are to be had
    QTest::newRow("C") << QStringLiteral("C") << true;
    QTest::newRow("English") << QStringLiteral("en_US") << true;
    QTest::newRow("German") << QStringLiteral("de_DE") << true;
    QTest::newRow("Swedish") << QStringLiteral("sv_SE") << true;
    QTest::newRow("Turkish (dotless i)") << QStringLiteral("tr_TR") << true;
    QTest::newRow("French Canadian (accents backwards)") << QStringLiteral("fr_CA") << true;
    QTest::newRow("Danish (aa is a letter)") << QStringLiteral("da_DK") << false;
    QTest::newRow("Czech (ch is a letter)") << QStringLiteral("cs_CZ") << false;
}

// Texts of every ASCII character, control characters, case and the
// letters of contractions included: their ASCII keys order them as the
// compare does, equal exactly where it finds them equal.
void TestCollation::asciiKeysOrderAsTheCompare()
{
    QFETCH(QString, locale);
    QFETCH(bool, plain);
    const TCollation collation{QLocale(locale)};
    QCOMPARE(collation.HasAsciiKeys(), plain);
    if (!plain)
        return;
    // A fixed seed makes the same 600 texts appear on every run, so a failure can be repeated.
    QRandomGenerator random(7);
    const QByteArray letters = "aAbBcChHiIsSzZ -_.,'0123456789";
    // Hand-picked texts: the empty text, control characters before and after a letter, the pairs
    // that form letters in some locales, and both cases of i for Turkish.
    QList<QByteArray> texts{"", "a", "A", "\x01a", "a\x7f", "\t", "ch", "aa", "Aa", "I", "i"};
    // One text for each character from 1 to 127, each followed by x, so every ASCII character is
    // ordered against all the others.
    for (int c = 1; c < 128; ++c)
        texts << QByteArray(1, char(c)) + "x";
    while (texts.size() < 600) {
        QByteArray text;
        // Lengths from 0 to 7; about three characters in four come from the letters above, and the
        // rest are any character from 1 to 127, since bounded's upper bound is never reached.
        const int length = int(random.bounded(8));
        for (int k = 0; k < length; ++k)
            text += random.bounded(4) ? letters[int(random.bounded(letters.size()))] : char(random.bounded(1, 128));
        if (IsAsciiText(text.constData(), text.size()))
            texts << text;
    }
    std::vector<std::string> keys;
    for (const QByteArray& text : texts) {
        std::string key;
        collation.AppendAsciiKey(key, text.constData(), text.size());
        keys.push_back(key);
    }
    // All 360,000 ordered pairs of the 600 texts are checked; repeated random texts also test that
    // equal texts give equal keys.
    for (int a = 0; a < texts.size(); ++a)
        for (int b = 0; b < texts.size(); ++b) {
            const int byKeys = sign(CompareKeys(keys[size_t(a)].data(), keys[size_t(a)].size(), keys[size_t(b)].data(), keys[size_t(b)].size()));
            // fromLatin1 turns each byte below 128 into the same character, so Compare sees
            // exactly the text the ASCII key was built from.
            const int byCompare = sign(collation.Compare(QString::fromLatin1(texts[a]), QString::fromLatin1(texts[b])));
            if (byKeys != byCompare)
                QFAIL(qPrintable(QStringLiteral("\"%1\" against \"%2\": keys %3, compare %4")
                                     .arg(QString::fromLatin1(texts[a].toHex()), QString::fromLatin1(texts[b].toHex()))
                                     .arg(byKeys)
                                     .arg(byCompare)));
        }
}

QTEST_GUILESS_MAIN(TestCollation)
#include "tst_uCollation.moc"
