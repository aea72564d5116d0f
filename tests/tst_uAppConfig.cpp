// The settings store: value kinds, defaults, kind checks, sections, the
// settings file on disk, object sections and properties.
#include "TestSupport.h"
#include "uAppConfig.h"
#include "uError.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// The root uses backslash separators, as a registry key would. The settings file's folder is named
// after its last part, as defaultFileFollowsRootPath shows.
const QString kRoot = QStringLiteral("\\SOFTWARE\\TOVRA Collection Manager");

// A missing or unreadable file gives an empty array, which tests then compare against.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// Text that does not parse yields an empty object, so lookups into it read as absent rather than
// throwing.
const QJsonObject FileObject(const QString& path)
{
    return QJsonDocument::fromJson(ReadAll(path)).object();
}

// Runs action and returns the message of the Exception it throws, or the fixed text <no error> if
// nothing is thrown, so a test can compare either outcome as a string.
template <typename F>
QString ErrorOf(F&& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// Compares bit patterns, so NaN matches NaN and -0.0 differs from 0.0; == can show neither.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

// An object with one property of each kind the store handles, and some it skips.
class TSample : public QObject {
    Q_OBJECT
public:
    enum Mode { ModeA, ModeB, ModeC };
    Q_ENUM(Mode)
    enum Option { OptionX = 1, OptionY = 2 };
    Q_DECLARE_FLAGS(Options, Option)
    Q_FLAG(Options)

    Q_PROPERTY(int Count MEMBER Count)
    Q_PROPERTY(uint Big MEMBER Big)
    Q_PROPERTY(bool Active MEMBER Active)
    Q_PROPERTY(Mode Kind MEMBER Kind)
    Q_PROPERTY(double Ratio MEMBER Ratio)
    Q_PROPERTY(QString Caption MEMBER Caption)
    Q_PROPERTY(Options Choices READ GetChoices WRITE SetChoices)
    Q_PROPERTY(QSize Extent MEMBER Extent)
    Q_PROPERTY(int ReadOnly READ ReadOnly)

    using QObject::QObject;
    // ReadOnly has only a READ accessor, so there is nothing to restore into it, and the store
    // leaves it out.
    int ReadOnly() const { return 7; }
    Options GetChoices() const { return Choices; }
    void SetChoices(Options value) { Choices = value; }

    int Count = 0;
    uint Big = 0;
    bool Active = false;
    Mode Kind = ModeA;
    double Ratio = 0;
    QString Caption;
    // Choices is reached through READ and WRITE functions rather than MEMBER; as a flags type, it
    // is skipped when saving.
    Options Choices;
    QSize Extent;
};

// A QWindow with no owner: SetSection names its section after its class under Controls, while
// other objects need an owner.
class TSampleForm : public QWindow {
    Q_OBJECT
};

class TestAppConfig : public QObject {
    Q_OBJECT

private slots:
    void init();

    void roundTripsEveryKind();
    void dateTimeText_data();
    void dateTimeText();
    void yesNoReadsAnyNonZeroAsYes_data();
    void yesNoReadsAnyNonZeroAsYes();
    void readingAbsentValuesWritesNothing();
    void kindMismatchFails_data();
    void kindMismatchFails();
    void floatOfAnotherKindGivesDefault();
    void rejectsInvalidDateTimes();

    void sectionsAreNestedAndSeparate();
    void namesIgnoreCase();
    void persistsAcrossStores();
    void fileIsAlwaysCompleteJsonOwnedByUser();
    void unknownEntriesAreKept();
    void damagedFileFailsAndStaysUntouched_data();
    void damagedFileFailsAndStaysUntouched();
    void damagedFileCanBeSetAside();
    void oversizedFileIsDamaged_data();
    void oversizedFileIsDamaged();
    void wrongShapedPartsAreKeptAsBadAndDropped();
    void unwritableFolderFails();
    void defaultFileFollowsRootPath();

    void objectSections();
    void controlWithoutOwnerFails();
    void propertiesRoundTrip();
    void propertiesLoadOnlyStoredValues();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
};

// QtTest runs init before every test function, so each test starts in a fresh temporary folder
// with no settings file. Replacing m_dir deletes the previous folder.
void TestAppConfig::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_file = m_dir->filePath("settings.json");
}

// --- value kinds --------------------------------------------------------------

void TestAppConfig::roundTripsEveryKind()
{
    const QDateTime when(QDate(2008, 3, 9), QTime(14, 5, 7));
    const double nan = std::nan("");
    {
        // The writes happen in a store that is destroyed before the reads, so the values come back
        // from the file and not from memory. The values are the extremes: both int limits, the
        // smallest subnormal double, NaN and negative zero, plus text with quotes and a backslash
        // that JSON must escape.
        TRegConfig config(kRoot, m_file);
        config.WriteString("Text", QString::fromUtf8("caf\u00E9 \u0151 \"x\"\\y"));
        config.WriteString("Empty", QString());
        config.WriteInteger("Max", std::numeric_limits<int>::max());
        config.WriteInteger("Min", std::numeric_limits<int>::min());
        config.WriteBool("Yes", true);
        config.WriteBool("No", false);
        config.WriteDateTime("When", when);
        config.WriteFloat("Pi", 3.141592653589793);
        config.WriteFloat("Tiny", std::numeric_limits<double>::denorm_min());
        config.WriteFloat("NaN", nan);
        config.WriteFloat("MinusZero", -0.0);
    }
    TRegConfig config(kRoot, m_file);
    QCOMPARE(config.ReadString("Text", "d"), QString::fromUtf8("caf\u00E9 \u0151 \"x\"\\y"));
    QCOMPARE(config.ReadString("Empty", "d"), QString());
    QCOMPARE(config.ReadInteger("Max", 0), std::numeric_limits<int>::max());
    QCOMPARE(config.ReadInteger("Min", 0), std::numeric_limits<int>::min());
    QCOMPARE(config.ReadBool("Yes", false), true);
    QCOMPARE(config.ReadBool("No", true), false);
    QCOMPARE(config.ReadInteger("Yes", 5), 1);  // yes/no is an integer 1 or 0
    QCOMPARE(config.ReadInteger("No", 5), 0);
    QCOMPARE(config.ReadDateTime("When", QDateTime()), when);
    QVERIFY(SameBits(config.ReadFloat("Pi", 0), 3.141592653589793));
    QVERIFY(SameBits(config.ReadFloat("Tiny", 0), std::numeric_limits<double>::denorm_min()));
    QVERIFY(SameBits(config.ReadFloat("NaN", 0), nan));
    QVERIFY(SameBits(config.ReadFloat("MinusZero", 0), -0.0));

    // As stored: kinds, the date-time text and the 8 raw bytes of the double.
    const QJsonObject values = FileObject(m_file)["values"].toObject();
    // Yes/no values share the int kind, dates are stored as text, and doubles as binary so that
    // every bit survives.
    QCOMPARE(values["Max"].toObject()["kind"].toString(), QString("int"));
    QCOMPARE(values["Yes"].toObject()["kind"].toString(), QString("int"));
    QCOMPARE(values["When"].toObject()["kind"].toString(), QString("string"));
    QCOMPARE(values["When"].toObject()["value"].toString(), QString("2008-03-09 14:05:07"));
    QCOMPARE(values["Pi"].toObject()["kind"].toString(), QString("binary"));
    QCOMPARE(QByteArray::fromBase64(values["Pi"].toObject()["value"].toString().toLatin1()).toHex(),
             QByteArray("182d4454fb210940"));
}

void TestAppConfig::dateTimeText_data()
{
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("midnight is the date alone") << QDateTime(QDate(2008, 1, 1), QTime(0, 0)) << "2008-01-01";
    QTest::newRow("one second past midnight") << QDateTime(QDate(2008, 1, 1), QTime(0, 0, 1)) << "2008-01-01 00:00:01";
    QTest::newRow("24-hour clock") << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)) << "1999-12-31 23:59:59";
}

void TestAppConfig::dateTimeText()
{
    QFETCH(QDateTime, value);
    QFETCH(QString, text);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));  // the fixed form ignores the locale
    TRegConfig config(kRoot, m_file);
    config.WriteDateTime("When", value);
    // The locale goes back to C before reading, so the read cannot pass by parsing with the same
    // locale the write used.
    QLocale::setDefault(QLocale::c());
    // Reading the value as a string shows the stored text: midnight drops the time part, and any
    // other time is written in full on a 24-hour clock.
    QCOMPARE(config.ReadString("When", QString()), text);
    QCOMPARE(config.ReadDateTime("When", QDateTime()), value);
}

void TestAppConfig::yesNoReadsAnyNonZeroAsYes_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("expected");
    QTest::newRow("0") << 0 << false;
    QTest::newRow("1") << 1 << true;
    QTest::newRow("2") << 2 << true;
    QTest::newRow("-1") << -1 << true;
}

void TestAppConfig::yesNoReadsAnyNonZeroAsYes()
{
    QFETCH(int, stored);
    QFETCH(bool, expected);
    TRegConfig config(kRoot, m_file);
    config.WriteInteger("Flag", stored);
    // The default passed is the opposite of the expected result, so falling back to it cannot pass
    // the test.
    QCOMPARE(config.ReadBool("Flag", !expected), expected);
}

void TestAppConfig::readingAbsentValuesWritesNothing()
{
    TRegConfig config(kRoot, m_file);
    config.SetSection("Controls\\TMainForm");
    // SetSection itself writes the new section to the file, so the snapshot is taken after it; the
    // reads below must leave the bytes as they are.
    const QByteArray before = ReadAll(m_file);
    const QDateTime someDay(QDate(2001, 2, 3), QTime(4, 5, 6));

    QVERIFY(!config.ValueExists("Left"));
    QCOMPARE(config.ReadString("LastModule", "Movie"), QString("Movie"));
    QCOMPARE(config.ReadInteger("Left", 120), 120);
    QCOMPARE(config.ReadBool("Maximized", true), true);
    QCOMPARE(config.ReadDateTime("When", someDay), someDay);
    QCOMPARE(config.ReadFloat("Zoom", 1.5), 1.5);

    QVERIFY(!config.ValueExists("Left"));
    QCOMPARE(ReadAll(m_file), before);
}

void TestAppConfig::kindMismatchFails_data()
{
    QTest::addColumn<QString>("storedKind");
    QTest::addColumn<QString>("readAs");
    QTest::newRow("integer from text") << "text" << "integer";
    QTest::newRow("yes/no from text") << "text" << "yesno";
    QTest::newRow("text from integer") << "integer" << "text";
    QTest::newRow("date-time from integer") << "integer" << "datetime";
    QTest::newRow("text from float") << "float" << "text";
    QTest::newRow("integer from float") << "float" << "integer";
    QTest::newRow("date-time from bad text") << "text" << "datetime";
}

void TestAppConfig::kindMismatchFails()
{
    QFETCH(QString, storedKind);
    QFETCH(QString, readAs);
    TRegConfig config(kRoot, m_file);
    // The value is written in the kind named by storedKind. WriteFloat stores binary, so reading
    // that value as text or as an integer is a mismatch as well.
    if (storedKind == "text")
        config.WriteString("Value", "Movie");
    else if (storedKind == "integer")
        config.WriteInteger("Value", 5);
    else
        config.WriteFloat("Value", 2.5);

    const QString message = ErrorOf([&] {
        if (readAs == "integer")
            config.ReadInteger("Value", 0);
        else if (readAs == "yesno")
            config.ReadBool("Value", false);
        else if (readAs == "text")
            config.ReadString("Value", QString());
        else
            config.ReadDateTime("Value", QDateTime());
    });
    // Text that is not a date and time gets its own message naming the text; every other case gets
    // the data type message naming the value.
    if (storedKind == "text" && readAs == "datetime")
        QCOMPARE(message, QString("'Movie' is not a valid date and time"));
    else
        QCOMPARE(message, QString("Invalid data type for 'Value'"));
}

// Unlike the other readers, ReadFloat does not fail on a value of another kind but returns the
// default.
void TestAppConfig::floatOfAnotherKindGivesDefault()
{
    TRegConfig config(kRoot, m_file);
    config.WriteString("Text", "3.5");
    config.WriteInteger("Number", 3);
    QCOMPARE(config.ReadFloat("Text", 9.25), 9.25);
    QCOMPARE(config.ReadFloat("Number", 9.25), 9.25);
}

void TestAppConfig::rejectsInvalidDateTimes()
{
    TRegConfig config(kRoot, m_file);
    QCOMPARE(ErrorOf([&] { config.WriteDateTime("When", QDateTime()); }), QString("Invalid date and time for 'When'"));
    // The failed write leaves no value behind.
    QVERIFY(!config.ValueExists("When"));
}

// --- sections -----------------------------------------------------------------

void TestAppConfig::sectionsAreNestedAndSeparate()
{
    TRegConfig config(kRoot, m_file);
    config.WriteString("LastModule", "Book");
    config.SetSection("Controls\\TMainForm");
    QCOMPARE(config.Section(), QString("Controls\\TMainForm"));
    QVERIFY(!config.ValueExists("LastModule"));
    config.WriteInteger("Left", 10);
    // SetSection paths start at the root each time, not at the current section. Controls here is
    // the parent of Controls\TMainForm, and its Left is a separate value.
    config.SetSection("Controls");
    QVERIFY(!config.ValueExists("Left"));
    config.WriteInteger("Left", 20);
    config.BackToRoot();
    QCOMPARE(config.Section(), QString());
    QCOMPARE(config.ReadString("LastModule", QString()), QString("Book"));
    QVERIFY(!config.ValueExists("Left"));
    config.SetSection("Controls\\TMainForm\\");  // stray separators do not matter
    QCOMPARE(config.ReadInteger("Left", 0), 10);

    // A section exists in the file as soon as it is current.
    config.SetSection("Empty\\Inner");
    // In the file, each section is an object with its own values and sections members, nested by
    // path part.
    const QJsonObject file = FileObject(m_file);
    QVERIFY(file["sections"]["Empty"]["sections"]["Inner"].isObject());
    QCOMPARE(file["sections"]["Controls"]["sections"]["TMainForm"]["values"]["Left"]["value"].toInt(), 10);
    QCOMPARE(file["sections"]["Controls"]["values"]["Left"]["value"].toInt(), 20);
}

void TestAppConfig::namesIgnoreCase()
{
    TRegConfig config(kRoot, m_file);
    config.SetSection("Controls\\TMainForm");
    config.WriteInteger("Left", 10);
    // Section names match without regard to case, and so do value names.
    config.SetSection("controls\\tmainform");
    QCOMPARE(config.ReadInteger("LEFT", 0), 10);
    config.WriteInteger("left", 11);  // replaces the value, keeps the stored name

    const QJsonObject values = FileObject(m_file)["sections"]["Controls"]["sections"]["TMainForm"]["values"].toObject();
    // Only one key remains, spelled as it was first written.
    QCOMPARE(values.keys(), QStringList{"Left"});
    QCOMPARE(values["Left"]["value"].toInt(), 11);
}

// --- the file -----------------------------------------------------------------

void TestAppConfig::persistsAcrossStores()
{
    {
        TRegConfig first(kRoot, m_file);
        QVERIFY(QFile::exists(m_file));  // made at creation, like the registry key
        first.WriteString("LastModule", "Game");
        first.SetSection("Controls\\TMainForm");
        first.WriteBool("Maximized", true);
        first.WriteString("LastModule", "Replaced kind");
        first.WriteInteger("LastModule", 3);  // a write of another kind replaces the value
        // No flush, no destructor needed: a second store sees every write at once.
        TRegConfig second(kRoot, m_file);
        QCOMPARE(second.ReadString("LastModule", QString()), QString("Game"));
        second.SetSection("Controls\\TMainForm");
        QCOMPARE(second.ReadBool("Maximized", false), true);
        // In the section, the later integer write replaced the string; the root LastModule is a
        // separate value and still reads Game.
        QCOMPARE(second.ReadInteger("LastModule", 0), 3);
    }
    // Opened after both stores are gone, a new store starts at the root section with the given
    // paths.
    TRegConfig third(kRoot, m_file);
    QCOMPARE(third.RootPath(), kRoot);
    QCOMPARE(third.FilePath(), m_file);
    QCOMPARE(third.Section(), QString());
    QCOMPARE(third.ReadString("LastModule", QString()), QString("Game"));
}

void TestAppConfig::fileIsAlwaysCompleteJsonOwnedByUser()
{
    TRegConfig config(kRoot, m_file);
    for (int i = 0; i < 30; ++i) {
        // Sections rotate among S0, S1 and S2 so that writes land in different parts of the tree,
        // and the file must parse after every single write.
        config.SetSection(QString("S%1").arg(i % 3));
        config.WriteInteger(QString("V%1").arg(i), i);
        QJsonParseError error;
        QJsonDocument::fromJson(ReadAll(m_file), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
    }
    // No temporary files of the atomic writes are left behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.json"});
    // The store holds the website password: nobody but its owner may read it.
    const QFileDevice::Permissions permissions = QFile::permissions(m_file);
    QVERIFY(permissions.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(!(permissions & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                             | QFileDevice::WriteOther)));
}

void TestAppConfig::unknownEntriesAreKept()
{
    // The file holds a top-level member the store does not use, a value with an unknown kind, and
    // a value that is a bare number rather than a kind/value object.
    WriteAll(m_file, R"({"comment": "kept", "values": {"Odd": {"kind": "multi", "value": [1]}, "Old": 5}})");
    {
        TRegConfig config(kRoot, m_file);
        // Such values count as existing. They fail when read as strings or integers and give the
        // default when read as floats.
        QVERIFY(config.ValueExists("Odd"));
        QCOMPARE(ErrorOf([&] { config.ReadString("Odd", QString()); }), QString("Invalid data type for 'Odd'"));
        QCOMPARE(ErrorOf([&] { config.ReadInteger("Old", 0); }), QString("Invalid data type for 'Old'"));
        QCOMPARE(config.ReadFloat("Odd", 1.0), 1.0);
        config.WriteString("New", "x");
    }
    // Writing New rewrote the file, yet the unknown parts must still be there.
    const QJsonObject file = FileObject(m_file);
    QCOMPARE(file["comment"].toString(), QString("kept"));
    QCOMPARE(file["values"]["Odd"]["kind"].toString(), QString("multi"));
    QCOMPARE(file["values"]["New"]["value"].toString(), QString("x"));
}

void TestAppConfig::damagedFileFailsAndStaysUntouched_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    // reason is a fragment the message must contain: parse errors give an offset, and valid JSON
    // that is not an object says there is no settings object.
    QTest::newRow("cut short") << QByteArray(R"({"values": {"LastModule": {"kind": "str)") << "at offset";
    QTest::newRow("empty") << QByteArray() << "at offset";
    QTest::newRow("not an object") << QByteArray("[1, 2]") << "no settings object";
}

void TestAppConfig::damagedFileFailsAndStaysUntouched()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    WriteAll(m_file, content);
    // The constructor itself throws, before any store exists to use.
    const QString message = ErrorOf([&] { TRegConfig config(kRoot, m_file); });
    QVERIFY2(message.startsWith("The settings file \"" + m_file + "\" is damaged"), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY2(message.endsWith("has been left as it is."), qPrintable(message));
    // The file must be byte for byte as it was.
    QCOMPARE(ReadAll(m_file), content);
}

void TestAppConfig::damagedFileCanBeSetAside()
{
    WriteAll(m_file, "damaged one");
    WriteAll(m_file + ".bad", "damaged before");
    QVERIFY_THROWS_EXCEPTION(Exception, TRegConfig{kRoot, m_file});

    // An older .bad already exists, so the damaged file goes to .bad1 and the older copy is not
    // overwritten; the returned path is where the file went.
    QCOMPARE(TRegConfig::SetAsideDamagedFile(m_file), m_file + ".bad1");
    QCOMPARE(ReadAll(m_file + ".bad"), QByteArray("damaged before"));
    QCOMPARE(ReadAll(m_file + ".bad1"), QByteArray("damaged one"));

    TRegConfig fresh(kRoot, m_file);  // starts afresh in a new file
    QVERIFY(!fresh.ValueExists("LastModule"));
    QVERIFY(QFile::exists(m_file));
    // Setting aside a file that does not exist throws.
    QVERIFY_THROWS_EXCEPTION(Exception, TRegConfig::SetAsideDamagedFile(m_dir->filePath("missing.json")));
}

// A settings file is a few kilobytes; one past the limit is not read at all
// and counts as damaged, which the data module answers by keeping it as .bad.
void TestAppConfig::oversizedFileIsDamaged_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("at the limit") << TRegConfig::MaxFileSize << true;
    QTest::newRow("one byte over") << TRegConfig::MaxFileSize + 1 << false;
}

void TestAppConfig::oversizedFileIsDamaged()
{
    QFETCH(qint64, size);
    QFETCH(bool, accepted);
    QByteArray content = R"({"values": {"LastModule": {"kind": "string", "value": "Book"}}})";
    // Padding with spaces brings the file to exactly size bytes while keeping it valid, so only
    // the size decides the outcome. At MaxFileSize the value Book is read normally.
    content += QByteArray(int(size - content.size()), ' '); // blanks after the object are valid JSON
    WriteAll(m_file, content);
    // When the file is refused the constructor throws, so the comparison inside the lambda is
    // never reached.
    const QString message = ErrorOf([&] {
        TRegConfig config(kRoot, m_file);
        QCOMPARE(config.ReadString("LastModule", QString()), QString("Book"));
    });
    if (accepted) {
        QCOMPARE(message, QString("<no error>"));
        return;
    }
    QCOMPARE(message, "The settings file \"" + m_file + "\" is damaged (" + QString::number(size)
                          + " bytes, far more than settings ever take) and has been left as it is.");
    QCOMPARE(QFileInfo(m_file).size(), size);

    // The data module, built with options for the temporary folder, answers the oversized file in
    // three ways: it moves the file to .bad, starts empty, and lists both the refusal and the new
    // location among its startup problems.
    TDataMod dm(TestSupport::dataModOptions(m_dir->filePath("prog"), m_dir->path()));
    QVERIFY(!dm.Config().ValueExists("LastModule"));
    QCOMPARE(QFileInfo(m_file + ".bad").size(), size);
    QVERIFY(dm.StartupProblems().contains(message));
    QVERIFY(dm.StartupProblems().contains("The damaged settings were kept as " + m_file + ".bad; the program starts with fresh settings."));
}

// Valid JSON whose parts are not what the store keeps: the file as it was
// is copied to .bad before anything is written, those parts are dropped and
// named, and the good parts stay.
void TestAppConfig::wrongShapedPartsAreKeptAsBadAndDropped()
{
    const QByteArray original = R"({"values": {"LastModule": {"kind": "string", "value": "Book"}},
        "sections": {"Controls": {"values": [1, 2], "sections": {
            "Other": {"values": {"Width": {"kind": "int", "value": 800}}}, "TMainForm": 5}}}})";
    WriteAll(m_file, original);
    TRegConfig config(kRoot, m_file);
    // Problems names each dropped part by section path: the values of Controls were an array, and
    // TMainForm was the number 5. Controls\Other was well formed and is kept.
    QCOMPARE(config.Problems(), QStringList{
        "Parts of the settings file \"" + m_file + "\" were not as expected and have been dropped: the values of "
        "section Controls, section Controls\\TMainForm, which is not a section. The file as it was is kept as \""
        + m_file + ".bad\"."});
    QCOMPARE(ReadAll(m_file + ".bad"), original);
    QCOMPARE(ReadAll(m_file), original); // nothing written yet
    QCOMPARE(config.ReadString("LastModule", QString()), QString("Book"));
    config.SetSection("Controls\\Other");
    QCOMPARE(config.ReadInteger("Width", 0), 800);
    // Writing where the dropped TMainForm was creates a proper section there, and this first write
    // leaves the .bad copy untouched.
    config.SetSection("Controls\\TMainForm");
    config.WriteInteger("Left", 5);
    QCOMPARE(FileObject(m_file)["sections"]["Controls"]["sections"]["TMainForm"]["values"]["Left"]["value"].toInt(), 5);
    QCOMPARE(ReadAll(m_file + ".bad"), original);

    TDataMod dm(TestSupport::dataModOptions(m_dir->filePath("prog"), m_dir->path()));
    QVERIFY(dm.StartupProblems().isEmpty()); // mended now
}

void TestAppConfig::unwritableFolderFails()
{
    // A plain file where the folder belongs: no one, root included, can write there.
    const QString folder = m_dir->filePath("taken");
    WriteAll(folder, "a file, not a folder");
    const QString file = folder + "/settings.json";
    // The store creates its file on construction, so a path whose folder is a plain file already
    // fails there.
    QVERIFY(ErrorOf([&] { TRegConfig config(kRoot, file); }).startsWith("Cannot save the settings to \"" + file + "\"."));

    const QString lost = m_dir->filePath("lost");
    // This store is created while its folder exists; the folder is then swapped for a plain file
    // so that later writes fail.
    TRegConfig config(kRoot, lost + "/settings.json");
    QVERIFY(QDir(lost).removeRecursively());
    WriteAll(lost, "the folder went away");
    const QString message = ErrorOf([&] { config.WriteString("LastModule", "Game"); });
    QVERIFY2(message.startsWith("Cannot save the settings to \"" + lost + "/settings.json\"."), qPrintable(message));
    QVERIFY(!config.ValueExists("LastModule"));  // a failed write changes nothing
    // SetSection saves the new section, so it fails the same way, and the current section stays at
    // the root; 27 is the length of the expected prefix.
    QCOMPARE(ErrorOf([&] { config.SetSection("New"); }).left(27), QString("Cannot save the settings to"));
    QCOMPARE(config.Section(), QString());
}

void TestAppConfig::defaultFileFollowsRootPath()
{
    // The default file is placed under XDG_CONFIG_HOME, pointed at the temporary folder here and
    // restored at the end; its folder is named after the last part of the root path.
    const QByteArray oldHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", m_dir->path().toLocal8Bit());
    const QString expected = m_dir->path() + "/TOVRA Collection Manager/settings.json";
    QCOMPARE(TRegConfig::FileForRoot(kRoot), expected);
    // A trailing backslash on the root does not change the file, and RootPath returns the root
    // without it.
    QCOMPARE(TRegConfig::FileForRoot(kRoot + "\\"), expected);
    {
        TRegConfig config(kRoot + "\\");
        QCOMPARE(config.RootPath(), kRoot);
        QCOMPARE(config.FilePath(), expected);
        config.WriteString("LastModule", "Book");
    }
    QCOMPARE(FileObject(expected)["values"]["LastModule"]["value"].toString(), QString("Book"));
    // Each of these roots is refused, and the message quotes it.
    for (const QString& bad : {QString(), QString("\\SOFTWARE\\"), QString("\\SOFTWARE\\..")})
        QCOMPARE(ErrorOf([&] { TRegConfig::FileForRoot(bad); }), "Invalid settings root path '" + bad + "'.");
    qputenv("XDG_CONFIG_HOME", oldHome);
}

// --- objects ------------------------------------------------------------------

void TestAppConfig::objectSections()
{
    TRegConfig config(kRoot, m_file);
    TSampleForm form;
    // A window gets Controls followed by its class name. An owned object gets Controls, then its
    // owner's class name, then its own object name.
    config.SetSection(form);
    QCOMPARE(config.Section(), QString("Controls\\TSampleForm"));

    TSample owner;
    TSample control(&owner);
    control.setObjectName("grdRecords");
    config.SetSection(control);
    QCOMPARE(config.Section(), QString("Controls\\TSample\\grdRecords"));
}

void TestAppConfig::controlWithoutOwnerFails()
{
    TRegConfig config(kRoot, m_file);
    // Without a parent the object has no owner, so SetSection fails and keeps the current section.
    TSample control;
    control.setObjectName("txtName");
    QCOMPARE(ErrorOf([&] { config.SetSection(control); }), QString("Control txtName must have an owner."));
    QCOMPARE(config.Section(), QString());
}

void TestAppConfig::propertiesRoundTrip()
{
    TRegConfig config(kRoot, m_file);
    TSample saved;
    saved.setObjectName("sample");
    saved.Count = -42;
    saved.Big = 4000000000u;
    saved.Active = true;
    saved.Kind = TSample::ModeC;
    saved.Ratio = 0.1;
    saved.Caption = QString::fromUtf8("T\u00EBxt");
    saved.Choices = TSample::OptionY;
    saved.Extent = QSize(3, 4);
    config.SetSection("Props");
    // Properties are saved into the current section under their names, with the prefix "p." in
    // front.
    config.SaveProperties(saved, "p.");

    // Stored with their kinds; objectName, flags, sizes and read-only ones are skipped.
    const QJsonObject values = FileObject(m_file)["sections"]["Props"]["values"].toObject();
    QStringList names = values.keys();
    names.sort();
    QCOMPARE(names, (QStringList{"p.Active", "p.Big", "p.Caption", "p.Count", "p.Kind", "p.Ratio"}));
    // The enum is stored as its integer: 2 for ModeC, the third enumerator counting from zero. The
    // bool is stored as 1.
    QCOMPARE(values["p.Kind"]["kind"].toString(), QString("int"));
    QCOMPARE(values["p.Kind"]["value"].toInt(), 2);
    QCOMPARE(values["p.Active"]["value"].toInt(), 1);
    QCOMPARE(values["p.Ratio"]["kind"].toString(), QString("binary"));

    TSample loaded;
    loaded.setObjectName("other");
    // Loading reads the same prefixed names into another object. The skipped properties keep their
    // defaults, and objectName is not touched.
    config.LoadProperties(loaded, "p.");
    QCOMPARE(loaded.objectName(), QString("other"));
    QCOMPARE(loaded.Count, -42);
    QCOMPARE(loaded.Big, 4000000000u);
    QCOMPARE(loaded.Active, true);
    QCOMPARE(loaded.Kind, TSample::ModeC);
    QCOMPARE(loaded.Ratio, 0.1);
    QCOMPARE(loaded.Caption, QString::fromUtf8("T\u00EBxt"));
    QCOMPARE(loaded.Choices, TSample::Options());
    QCOMPARE(loaded.Extent, QSize());
}

void TestAppConfig::propertiesLoadOnlyStoredValues()
{
    TRegConfig config(kRoot, m_file);
    // Only Count and Ratio match properties that get loaded, since objectName is stored but
    // skipped. Ratio holds text, and Caption has no value at all.
    config.WriteInteger("Count", 5);
    config.WriteString("Ratio", "text where a float belongs");
    config.WriteString("objectName", "not loaded");
    TSample object;
    object.Caption = "unchanged";
    object.Ratio = 2.5;
    // An empty prefix reads the plain property names.
    config.LoadProperties(object, QString());
    QCOMPARE(object.Count, 5);
    QCOMPARE(object.Caption, QString("unchanged"));
    QCOMPARE(object.Ratio, 2.5);  // a float of another kind keeps the value
    QCOMPARE(object.objectName(), QString());

    // Count stored as text does not fit the int property, and LoadProperties passes the read's
    // error on.
    config.WriteString("Count", "five");
    QCOMPARE(ErrorOf([&] { config.LoadProperties(object, QString()); }), QString("Invalid data type for 'Count'"));
}

QTEST_MAIN(TestAppConfig)
#include "tst_uAppConfig.moc"
