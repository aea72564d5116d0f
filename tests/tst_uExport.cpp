// The export files byte for byte on a real collection database: a small type
// with every exported field type, nulls, the XML specials and an apostrophe,
// a descending sort and a hidden column; an empty type; the value texts per
// locale; characters outside windows-1252; the report stylesheet and the HTML
// page made from it; the stored grid layout; and files that cannot be written.
#include "TestSupport.h"
#include "fData.h"
#include "uExport.h"
#include "uExportQuery.h"
#include "uGridColumns.h"

#include <QtTest>

namespace {

// The three fixed inputs make every file exact: US English and German decide decimal marks and
// date forms, and KnownTime becomes the Created attribute, written as "2008-03-05 14:07" with no
// seconds in either locale.
const QLocale UsEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale German(QLocale::German, QLocale::Germany);
const QDateTime KnownTime(QDate(2008, 3, 5), QTime(14, 7, 30));

// An unreadable or absent file yields the text "<missing>" instead of empty bytes, so a comparison
// against an expected empty file still fails visibly.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The lines of a file: CR LF between them, none at the end.
QByteArray lines(const QList<QByteArray>& pieces) { return pieces.join("\r\n"); }

} // namespace

// Each slot runs after init, which rebuilds the data and output folders and a fresh database
// holding the Gear type, so no test sees another's rows, schema edits or files.
class TestExport : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TDataMod> m_data;

    // Every export target lies in the "out" folder, which outputFiles lists to prove that no extra
    // or temporary file stays behind.
    QString out(const QString& name) const { return m_dir.filePath("out/" + name); }

    // Schema rows: field, type, ctl_pos, visible, grid_pos, group, sort.
    void addField(const QString& module, const QString& field, const QString& type, int ctlPos, const char* visible,
                  const char* gridPos, const char* group = "NULL", const char* sort = "NULL", const char* caption = "NULL")
    {
        // The first arg call fills %1 to %4, ctlPos fills %5 and the last call fills %6 to %9.
        // Module, field and type are wrapped in double quotes, while caption, visible, grid place,
        // group and sort go in as raw SQL, so callers pass NULL, Yes, numbers or a single-quoted
        // literal.
        m_data->Conn.Execute(QStringLiteral("INSERT INTO [schema] (s_module, s_field, s_type, s_caption, s_ctl_pos, s_grid_visible, s_grid_pos, "
                                            "s_grid_group, s_grid_sort) VALUES (\"%1\", \"%2\", \"%3\", %4, %5, %6, %7, %8, %9)")
                                 .arg(module, field, type, QLatin1String(caption))
                                 .arg(ctlPos)
                                 .arg(QLatin1String(visible), QLatin1String(gridPos), QLatin1String(group), QLatin1String(sort)));
    }

    void addModule(const QString& id, const QString& caption)
    {
        // The new type starts with a count of 0 and is marked enabled and custom.
        m_data->Conn.Execute(QStringLiteral("INSERT INTO [module] (m_id, m_caption, m_count, m_enabled, m_custom) VALUES (\"%1\", \"%2\", 0, Yes, Yes)")
                                 .arg(id, caption));
    }

    // The type Gear: shown in the order Name, Weight, Count, Price, Bought,
    // Packed; Secret hidden; Notes and Photo without a column; sorted by
    // Bought descending, then Name.
    void makeGear()
    {
        // The caption holds "&" and "<" so the XML Title attribute and the HTML title must escape
        // them.
        addModule("Gear", "Gear & <Tools>");
        // Group -1 keeps Name in the grid, and sort 2 makes it the second sort key, ascending. The
        // caption is a quoted SQL literal, so the layout's caption becomes "Item & <Name>".
        addField("Gear", "Name", "ShortText", 0, "Yes", "0", "-1", "2", "'Item & <Name>'");
        addField("Gear", "Count", "Number", 1, "Yes", "2");
        // Grid place 1 puts Weight before Count, although Count comes first in the editor order.
        addField("Gear", "Weight", "NumberF", 2, "Yes", "1");
        addField("Gear", "Price", "Number$", 3, "Yes", "3");
        // Sort -1 means place 1, descending; the sign gives the direction and the size gives the
        // place.
        addField("Gear", "Bought", "DateTime", 4, "Yes", "4", "NULL", "-1");
        addField("Gear", "Packed", "Bool", 5, "Yes", "5");
        addField("Gear", "Secret", "ShortText", 6, "No", "6");
        // Notes and Photo are visible with grid places, yet neither appears in the stored layout,
        // as storedLayoutGivesColumnsOrderAndSort checks.
        addField("Gear", "Notes", "LongText", 7, "Yes", "7");
        addField("Gear", "Photo", "Image", 8, "Yes", "8");
        // This comes after all the schema rows and before the recordset opens personal_Gear below.
        m_data->EnsureRecordTable("Gear");
        TDbRecordset rs(m_data->Conn);
        rs.Open("SELECT * FROM [personal_Gear]");
        // Fields missing from the map are never set, so record 3 holds only its rec_id and every
        // exported column is null.
        auto add = [&rs](int id, const QVariantMap& values) {
            rs.Append();
            rs.SetFieldValue("rec_id", id);
            for (auto it = values.begin(); it != values.end(); ++it)
                rs.SetFieldValue(it.key(), it.value());
            rs.Post();
        };
        // Each value probes one format: a negative count, a weight above a million (no thousands
        // separator), a price with four decimals, and a purchase at midnight, which prints as the
        // date alone.
        add(1, {{"Name", "Plain"}, {"Count", -7}, {"Weight", 1234567.25}, {"Price", 1234.5678},
                {"Bought", QDateTime(QDate(2001, 12, 24), QTime(0, 0))}, {"Packed", false}, {"Secret", "s1"}, {"Notes", "long"}});
        // The name carries all four XML specials plus an apostrophe, which XML attributes leave as
        // it is. The time 14:07:09 gives "3/5/2008 2:07:09 PM" in US English. Secret holds a value
        // that the hidden column must keep out of every file.
        add(2, {{"Name", "Tom & Jerry's \"best\" <box>"}, {"Count", 3}, {"Weight", 1.5}, {"Price", 12.5},
                {"Bought", QDateTime(QDate(2008, 3, 5), QTime(14, 7, 9))}, {"Packed", true}, {"Secret", "s2"}});
        add(3, {});
    }

    // Builds the SELECT over the visible columns in grid order, with the stored ORDER BY added on
    // a second line.
    QString gearStatement() const { return ReadStoredGridLayout(m_data->Conn, "Gear").Statement("Gear"); }

    TExportDocument gearDocument(const QString& stylesheet = QString()) const
    {
        // Title, type name, creation time and an optional stylesheet path. The title goes into the
        // XML Title attribute and the HTML title.
        return {QStringLiteral("Gear & <Tools>"), QStringLiteral("Gear"), KnownTime, stylesheet};
    }

    // Export of one Name value (the other columns null) in the given form.
    TExportResult exportName(const QString& name, TExportFormat format, const QString& path)
    {
        // Leaves exactly one row, so the file holds the header plus a single record holding just
        // this name.
        m_data->Conn.Execute("DELETE FROM personal_gear");
        m_data->Conn.Execute(QStringLiteral("INSERT INTO personal_gear (rec_id, Name) VALUES (1, '%1')").arg(name));
        return ExportFile(format, m_data->Conn, "SELECT [Name] FROM personal_Gear", path, gearDocument(), TExportValueFormat(UsEnglish));
    }

    // Files left in the output folder (a half-written file would show here).
    QStringList outputFiles() const { return QDir(m_dir.filePath("out")).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }

private slots:
    // Moves the per-user config location into the temporary folder, so any settings the code reads
    // or writes during the run stay there.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_dir.filePath("config").toLocal8Bit()); }

    void init()
    {
        // The old data module is released before its folder is emptied, so the database files are
        // no longer in use when they are removed.
        m_data.reset();
        QVERIFY(TestSupport::emptyFolder(m_dir.filePath("data")));
        QVERIFY(TestSupport::emptyFolder(m_dir.filePath("out")));
        m_data = std::make_unique<TDataMod>(TestSupport::dataModOptions(m_dir.filePath("data")));
        m_data->OpenDatabase();
        makeGear();
    }

    void storedLayoutGivesColumnsOrderAndSort()
    {
        const TStoredGridLayout layout = ReadStoredGridLayout(m_data->Conn, "Gear");
        QCOMPARE(layout.Fields(), QStringList({"Name", "Weight", "Count", "Price", "Bought", "Packed"}));
        QCOMPARE(layout.columns.first().caption, QString("Item & <Name>"));
        // Bought takes sort place 1 (descending) and Name place 2 (ascending), whatever their
        // column order.
        QCOMPARE(gearStatement(), QString("SELECT [Name], [Weight], [Count], [Price], [Bought], [Packed] FROM personal_Gear\n"
                                          "ORDER BY [Bought] DESC, [Name]"));
    }

    void storedLayoutEdges()
    {
        addModule("Odd", "Odd");
        addField("Odd", "A", "ShortText", 0, "Yes", "999");  // past the end: moves to the right
        addField("Odd", "B", "ShortText", 1, "Yes", "-5");   // before the front
        addField("Odd", "C", "ShortText", 2, "NULL", "1");   // null visible counts as hidden
        addField("Odd", "D", "Number", 3, "Yes", "2", "0");  // grouped: not shown
        addField("Odd", "E", "Number", 4, "Yes", "3", "-1", "5"); // sort place past the end
        addField("Odd", "F", "Number", 5, "Yes", "4", "NULL", "-1");
        // Column order follows grid place: B at -5, then E at 3, F at 4 and A at 999. C is hidden
        // and D is grouped. For sorting, F has place 1 descending and E place 5, so F comes first.
        const TStoredGridLayout layout = ReadStoredGridLayout(m_data->Conn, "Odd");
        QCOMPARE(layout.Fields(), QStringList({"B", "E", "F", "A"}));
        QCOMPARE(layout.Statement("Odd"), QString("SELECT [B], [E], [F], [A] FROM personal_Odd\nORDER BY [F] DESC, [E]"));
    }

    // Stored sort places with a gap and a repeat (a column removed, a value
    // edited by hand) keep their order, as the grid reads them: by place,
    // equal places in editor order.
    void storedSortPlacesWithGaps()
    {
        addModule("Gap", "Gap");
        addField("Gap", "A", "ShortText", 0, "Yes", "0", "NULL", "5");
        addField("Gap", "B", "ShortText", 1, "Yes", "1", "NULL", "-2");
        addField("Gap", "C", "ShortText", 2, "Yes", "2", "NULL", "5");
        // By place: B (2, descending), then A and C, both at 5, which keep their editor order: A
        // before C.
        QCOMPARE(ReadStoredGridLayout(m_data->Conn, "Gap").Statement("Gap"),
                 QString("SELECT [A], [B], [C] FROM personal_Gap\nORDER BY [B] DESC, [A], [C]"));
    }

    void textFile()
    {
        // Every character fits windows-1252, so the file stays in that encoding.
        const TExportResult result = ExportText(m_data->Conn, gearStatement(), out("gear.txt"), TExportValueFormat(UsEnglish));
        QCOMPARE(result.records, 3);
        QCOMPARE(int(result.encoding), int(TExportEncoding::Windows1252));
        // The header holds field names, not captions, and values are written raw with no escaping.
        // Each line, including the last, ends in CR LF. The all-null record 3 sorts last under
        // Bought descending and becomes five tabs.
        QCOMPARE(readFile(out("gear.txt")), lines({"Name\tWeight\tCount\tPrice\tBought\tPacked",
                                                   "Tom & Jerry's \"best\" <box>\t1.5\t3\t12.5\t3/5/2008 2:07:09 PM\tTrue",
                                                   "Plain\t1234567.25\t-7\t1234.5678\t12/24/2001\tFalse",
                                                   "\t\t\t\t\t",
                                                   ""}));
        QCOMPARE(outputFiles(), QStringList({"gear.txt"}));
    }

    void xmlFile_data()
    {
        QTest::addColumn<QString>("stylesheet");
        QTest::addColumn<QByteArray>("declarations");
        QTest::newRow("plain") << QString() << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?>");
        // The stylesheet is given as a full path, but the processing instruction holds only its
        // file name.
        QTest::newRow("with stylesheet") << m_dir.filePath("out/report.xsl")
                                         << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?>"
                                                       "<?xml-stylesheet type=\"text/xsl\" href=\"report.xsl\"?>");
    }

    void xmlFile()
    {
        QFETCH(QString, stylesheet);
        QFETCH(QByteArray, declarations);
        // German turns decimal points into commas and writes dates as day.month.year, yet the
        // Created attribute keeps its fixed form.
        ExportXml(m_data->Conn, gearStatement(), out("gear.xml"), gearDocument(stylesheet), TExportValueFormat(German));
        // Each Column element after the first, and each Record, starts a new CR LF line. Null
        // values are left out as attributes, so record 3 becomes "<Record />". Quotes, ampersands
        // and angle brackets are escaped; the apostrophe is not.
        QCOMPARE(readFile(out("gear.xml")),
                 lines({declarations + "<Collection Title=\"Gear &amp; &lt;Tools&gt;\" Type=\"Gear\" Created=\"2008-03-05 14:07\">"
                                       "<Columns><Column Name=\"Name\" Type=\"WideString\" />",
                        "<Column Name=\"Weight\" Type=\"Float\" />",
                        "<Column Name=\"Count\" Type=\"Integer\" />",
                        "<Column Name=\"Price\" Type=\"BCD\" />",
                        "<Column Name=\"Bought\" Type=\"DateTime\" />",
                        "<Column Name=\"Packed\" Type=\"Boolean\" />",
                        "</Columns><Records><Record Name=\"Tom &amp; Jerry's &quot;best&quot; &lt;box&gt;\" Weight=\"1,5\" Count=\"3\" "
                        "Price=\"12,5\" Bought=\"05.03.2008 14:07:09\" Packed=\"True\" />",
                        "<Record Name=\"Plain\" Weight=\"1234567,25\" Count=\"-7\" Price=\"1234,5678\" Bought=\"24.12.2001\" Packed=\"False\" />",
                        "<Record />",
                        "</Records></Collection>"}));
    }

    void emptyType()
    {
        m_data->Conn.Execute("DELETE FROM personal_gear");
        // With no rows the text file is still the header line with its CR LF, and the record count
        // is 0.
        QCOMPARE(ExportText(m_data->Conn, gearStatement(), out("empty.txt")).records, 0);
        QCOMPARE(readFile(out("empty.txt")), QByteArray("Name\tWeight\tCount\tPrice\tBought\tPacked\r\n"));
        ExportXml(m_data->Conn, "SELECT [Name] FROM personal_Gear", out("empty.xml"), gearDocument());
        // The XML keeps its column list and writes an empty Records element.
        QCOMPARE(readFile(out("empty.xml")),
                 lines({"<?xml version=\"1.0\" encoding=\"windows-1252\"?><Collection Title=\"Gear &amp; &lt;Tools&gt;\" Type=\"Gear\" "
                        "Created=\"2008-03-05 14:07\"><Columns><Column Name=\"Name\" Type=\"WideString\" />",
                        "</Columns><Records></Records></Collection>"}));
    }

    void valueTexts_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        const int f = int(ColumnKind::Double), c = int(ColumnKind::Currency), d = int(ColumnKind::DateTime);
        // 0.1 + 0.2 is slightly above 0.3; with at most 15 significant digits it rounds to
        // 0.300000000000000, and trailing zeros are dropped to leave "0.3".
        QTest::newRow("float shortest") << UsEnglish << f << QVariant(0.1 + 0.2) << "0.3";
        // 2/3 rounded to 15 significant digits ends in 7.
        QTest::newRow("float 15 digits") << UsEnglish << f << QVariant(2.0 / 3.0) << "0.666666666666667";
        QTest::newRow("float no thousands separator") << German << f << QVariant(-1234567.5) << "-1234567,5";
        // Values too large for plain digits switch to exponent form.
        QTest::newRow("float huge") << UsEnglish << f << QVariant(1e20) << "1e+20";
        // Currency rounds to four decimals: 1.23456 becomes 1.2346, shown with a German comma.
        QTest::newRow("currency four decimals") << German << c << QVariant(1.23456) << "1,2346";
        QTest::newRow("currency whole") << UsEnglish << c << QVariant(25.0) << "25";
        // -0.00001 rounds to zero at four decimals and loses its minus sign.
        QTest::newRow("currency tiny negative") << UsEnglish << c << QVariant(-0.00001) << "0";
        QTest::newRow("integer") << German << int(ColumnKind::Integer) << QVariant(-1234567) << "-1234567";
        // A midnight time gives the date alone, while one second later (next row) adds the time.
        QTest::newRow("date at midnight") << UsEnglish << d << QVariant(QDateTime(QDate(1999, 1, 2), QTime(0, 0))) << "1/2/1999";
        QTest::newRow("date and time") << German << d << QVariant(QDateTime(QDate(1999, 1, 2), QTime(0, 0, 1))) << "02.01.1999 00:00:01";
        QTest::newRow("bool") << UsEnglish << int(ColumnKind::YesNo) << QVariant(false) << "False";
        QTest::newRow("null") << UsEnglish << int(ColumnKind::YesNo) << QVariant() << "";
        // A value that is not a number passes through unchanged even in a number column.
        QTest::newRow("text as stored in a number column") << UsEnglish << f << QVariant("n/a") << "n/a";
    }

    void valueTexts()
    {
        QFETCH(QLocale, locale);
        QFETCH(int, kind);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(TExportValueFormat(locale).Text(value, ColumnKind(kind)), text);
    }

    void typeNames()
    {
        QStringList names;
        for (ColumnKind k : {ColumnKind::Text, ColumnKind::Integer, ColumnKind::Double, ColumnKind::Currency, ColumnKind::DateTime, ColumnKind::YesNo})
            names << ExportTypeName(k);
        // Each column kind maps to the type name written in the XML Column elements.
        QCOMPARE(names, QStringList({"WideString", "Integer", "Float", "BCD", "DateTime", "Boolean"}));
    }

    void characters_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<int>("encoding");
        const int text = int(TExportFormat::Text), xml = int(TExportFormat::Xml);
        const int ansi = int(TExportEncoding::Windows1252), utf8 = int(TExportEncoding::Utf8WithBom);
        // Both characters fit windows-1252, so the file uses that encoding without a byte order
        // mark.
        QTest::newRow("text, euro and e-acute fit") << text << QString::fromUtf8("5 € café") << QByteArray("Name\r\n5 \x80 caf\xE9\r\n") << ansi;
        // A single character outside windows-1252 switches the whole file, header included, to
        // UTF-8 with a byte order mark.
        QTest::newRow("text, omega does not fit")
            << text << QString::fromUtf8("Ω café") << QByteArray("\xEF\xBB\xBFName\r\n\xCE\xA9 caf\xC3\xA9\r\n") << utf8;
        QTest::newRow("xml, euro fits") << xml << QString::fromUtf8("5 €") << QByteArray("<Record Name=\"5 \x80\" />") << ansi;
        // XML stays in windows-1252 and writes characters outside it as decimal character
        // references. The emoji becomes one reference for its full code point.
        QTest::newRow("xml, omega and emoji as references")
            << xml << QString::fromUtf8("Ω & 😀") << QByteArray("<Record Name=\"&#937; &amp; &#128512;\" />") << ansi;
    }

    void characters()
    {
        QFETCH(int, format);
        QFETCH(QString, name);
        QFETCH(QByteArray, record);
        QFETCH(int, encoding);
        const TExportResult result = exportName(name, TExportFormat(format), out("chars"));
        QCOMPARE(int(result.encoding), encoding);
        const QByteArray written = readFile(out("chars"));
        // Text files are compared whole; for XML only the record line is checked.
        if (TExportFormat(format) == TExportFormat::Text)
            QCOMPARE(written, record);
        else
            QVERIFY2(written.contains(record), written.constData());
        // The saved message mentions UTF-8 exactly when the file was written in UTF-8.
        QCOMPARE(ExportSavedMessage("/tmp/x.txt", result).contains("UTF-8"), encoding == int(TExportEncoding::Utf8WithBom));
        QCOMPARE(outputFiles(), QStringList({"chars"}));
    }

    void stylesheetLines()
    {
        // Each pair is a field name and its caption. The caption goes, escaped, into a header
        // cell, and the field name into an @ select.
        WriteReportStylesheet(out("report.xsl"), {{"Name", "Item & <Name>"}, {"Year", "Year"}});
        // Every data cell ends in a non-breaking space, so an empty value still gives a filled
        // cell. The file ends with CR LF.
        QCOMPARE(readFile(out("report.xsl")),
                 lines({"<?xml version=\"1.0\" encoding=\"windows-1252\"?>",
                        "<!DOCTYPE stylesheet [ <!ENTITY nbsp \"&#x00A0;\"> ]>",
                        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" xmlns=\"http://www.w3.org/1999/xhtml\">",
                        "<xsl:output indent=\"yes\"/>",
                        "<xsl:template match=\"/Collection/Records\">",
                        "<head>",
                        "<title><xsl:value-of select=\"/Collection/@Title\"/></title>",
                        "<link href=\"report.css\" rel=\"stylesheet\" type=\"text/css\" />",
                        "</head>",
                        "<body>",
                        "<table cellspacing=\"0\">",
                        "<thead><tr>",
                        "<th>Item &amp; &lt;Name&gt;</th>",
                        "<th>Year</th>",
                        "</tr></thead>",
                        "<xsl:apply-templates select=\"Record\">",
                        "</xsl:apply-templates>",
                        "</table>",
                        "</body>",
                        "</xsl:template>",
                        "<xsl:template match=\"Record\">",
                        "<tr>",
                        "<td><xsl:value-of select=\"@Name\"/>&nbsp;</td>",
                        "<td><xsl:value-of select=\"@Year\"/>&nbsp;</td>",
                        "</tr>",
                        "</xsl:template>",
                        "</xsl:stylesheet>",
                        ""}));
    }

    void reportPage()
    {
        // Record 3 now has a name outside windows-1252 but still a null Bought, so it stays the
        // last row.
        m_data->Conn.Execute("UPDATE personal_gear SET Name = 'Ω-meter' WHERE rec_id = 3");
        const TStoredGridLayout layout = ReadStoredGridLayout(m_data->Conn, "Gear");
        // Writes report.xml, report.xsl and report.html into the folder and returns the path of
        // the HTML page.
        const QString html = WriteReport(m_data->Conn, gearStatement(), m_dir.filePath("out"), gearDocument(), layout.columns,
                                         TExportValueFormat(UsEnglish));
        QCOMPARE(html, out("report.html"));
        QCOMPARE(outputFiles(), QStringList({"report.html", "report.xml", "report.xsl"}));
        QVERIFY(readFile(out("report.xml")).contains("<?xml-stylesheet type=\"text/xsl\" href=\"report.xsl\"?><Collection "));
        const QString page = QString::fromUtf8(readFile(html));
        // The page is UTF-8 with a byte order mark and writes the non-breaking space as the
        // character itself, not as an entity.
        QVERIFY2(page.startsWith(QString::fromUtf8("\xEF\xBB\xBF<!DOCTYPE html>")), qPrintable(page.left(80)));
        QVERIFY2(page.contains("<title>Gear &amp; &lt;Tools&gt;</title>"), qPrintable(page));
        QVERIFY(page.contains("<link href=\"report.css\" rel=\"stylesheet\" type=\"text/css\""));
        QVERIFY(page.contains("<th>Item &amp; &lt;Name&gt;</th>"));
        // Six header cells, one for each visible Gear column.
        QCOMPARE(page.count("<th>"), 6);
        QCOMPARE(page.count("<tr>"), 4); // the header and three records
        const QString nbsp(QChar(0xA0));
        QVERIFY2(page.contains("<td>Tom &amp; Jerry's \"best\" &lt;box&gt;" + nbsp + "</td>"), qPrintable(page));
        QVERIFY(page.contains("<td>3/5/2008 2:07:09 PM" + nbsp + "</td>"));
        QVERIFY(page.contains(QString::fromUtf8("<td>Ω-meter") + nbsp + "</td>"));
        QVERIFY(page.indexOf("Tom &amp; Jerry") < page.indexOf("Plain")); // Bought descending
    }

    void failuresLeaveEarlierFile_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("message");
        // An empty column list, as from a layout with no visible column, makes the database reject
        // the statement.
        QTest::newRow("no visible column") << "SELECT  FROM personal_Gear" << "syntax error";
        QTest::newRow("missing record table") << "SELECT [Name] FROM personal_Nothing" << "no such table";
    }

    void failuresLeaveEarlierFile()
    {
        QFETCH(QString, statement);
        QFETCH(QString, message);
        for (TExportFormat format : {TExportFormat::Text, TExportFormat::Xml}) {
            // The earlier file is rewritten for each format, so each run starts from the same
            // bytes.
            writeFile(out("earlier"), "earlier export");
            try {
                ExportFile(format, m_data->Conn, statement, out("earlier"), gearDocument());
                QFAIL("no failure raised");
            } catch (const Exception& e) {
                QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            }
            // A failed export leaves the existing target unchanged and leaves no temporary file
            // beside it.
            QCOMPARE(readFile(out("earlier")), QByteArray("earlier export"));
            QCOMPARE(outputFiles(), QStringList({"earlier"}));
        }
    }

    void fileThatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        // In the first case the target is an existing folder; in the second its parent folder does
        // not exist.
        QTest::newRow("a folder in the way") << "folder" << "Cannot create file";
        QTest::newRow("missing folder") << "nowhere/gear.txt" << "Cannot create file";
    }

    void fileThatCannotBeWritten()
    {
        QFETCH(QString, target);
        QFETCH(QString, message);
        // The folder gets a subfolder so the test can confirm that a failed export neither removes
        // nor replaces it.
        QVERIFY(QDir().mkpath(out("folder/inside")));
        for (TExportFormat format : {TExportFormat::Text, TExportFormat::Xml}) {
            try {
                ExportFile(format, m_data->Conn, gearStatement(), out(target), gearDocument());
                QFAIL("no failure raised");
            } catch (const Exception& e) {
                // The message starts with the fixed text and names the target in native
                // separators.
                QVERIFY2(e.message().startsWith(message) && e.message().contains(QDir::toNativeSeparators(out(target))), qPrintable(e.message()));
            }
            QCOMPARE(outputFiles(), QStringList({"folder"}));
            QVERIFY(QFileInfo(out("folder/inside")).isDir());
        }
    }

    void formatOfName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        QTest::newRow("txt") << "a.txt" << int(TExportFormat::Text);
        // The extension is matched without regard to case, and the directory part is ignored.
        QTest::newRow("XML in capitals") << "/x/b.XML" << int(TExportFormat::Xml);
        QTest::newRow("csv") << "c.csv" << -1;
        QTest::newRow("none") << "d" << -1;
    }

    void formatOfName()
    {
        QFETCH(QString, name);
        QFETCH(int, format);
        const auto got = ExportFormatOfName(name);
        // An empty result, for an unknown or missing extension, counts as -1.
        QCOMPARE(got ? int(*got) : -1, format);
    }
};

// Runs the tests under a core application, with no GUI.
QTEST_GUILESS_MAIN(TestExport)
#include "tst_uExport.moc"
