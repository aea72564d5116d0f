// The grid's columns without a window: the rules by which clicks and drags
// change the sort sequence and the grouping, and the stored values read in.
#include "uGridColumns.h"

#include <QtTest>

namespace {

// Title, Year, Genre and Format, all visible, nothing sorted or grouped.
TGridColumns fourColumns()
{
    // Every column goes in visible, with an empty caption and a null group, width and sort, so
    // each case starts with no keys, no levels and nothing hidden.
    TGridColumns cols;
    for (const char* field : {"Title", "Year", "Genre", "Format"})
        cols.Add({field, QString(), QString(), true, QVariant(), QVariant(), QVariant()});
    return cols;
}

// "Title+,Year-": the sort sequence as text.
QString sequenceText(const TGridColumns& cols)
{
    // Keys come out in the order cols.sort holds them, which is the sort sequence. No keys give an
    // empty string, as the cases that only group expect.
    QStringList keys;
    for (const auto& [field, order] : cols.sort)
        keys << field + (order == Qt::AscendingOrder ? "+" : "-");
    return keys.join(',');
}

// Lists the fields of columns whose visible flag is off, in column order rather than grouping
// order: grouping Genre, Format and then Year reads Year,Genre,Format.
QString hiddenText(const TGridColumns& cols)
{
    QStringList hidden;
    for (const auto& c : cols.columns)
        if (!c.visible)
            hidden << c.field;
    return hidden.join(',');
}

// One step as a user takes it: "click Title" (a header click), "shift Year"
// (a click with Shift), "sort Year -" (alone, descending), "group Genre",
// "ungroup Genre", "remove Year", "ungroupall".
void apply(TGridColumns& cols, const QString& step)
{
    // w.value(1) gives an empty string for a one-word step such as "ungroupall". A group step
    // without a place passes -1, and the cases show that this puts the level at the end.
    const QStringList w = step.split(' ');
    const QString verb = w[0], field = w.value(1);
    // Both kinds of click ask ToggledOrder which order the field should get, then pass the same
    // Shift flag to SortBy. The cases below pin down that a plain click sorts by the field alone
    // and a Shift click adds the field or flips it in place.
    if (verb == "click" || verb == "shift")
        cols.SortBy(field, cols.ToggledOrder(field, verb == "shift"), verb == "shift");
    else if (verb == "sort")
        cols.SortBy(field, w.value(2) == "-" ? Qt::DescendingOrder : Qt::AscendingOrder, false);
    else if (verb == "group")
        cols.GroupBy(field, w.size() > 2 ? w[2].toInt() : -1);
    else if (verb == "ungroup")
        cols.Ungroup(field);
    else if (verb == "remove")
        cols.RemoveSort(field);
    else if (verb == "ungroupall")
        cols.UngroupAll();
    else
        QFAIL(qPrintable("unknown step " + step));
}

} // namespace

class TestGridColumns : public QObject {
    Q_OBJECT
private slots:
    void sortAndGroupSteps_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<QString>("groups");
        QTest::addColumn<QString>("hidden");
        QTest::newRow("a click sorts ascending") << QStringList{"click Year"} << "Year+" << "" << "";
        QTest::newRow("a second click flips the only key") << QStringList{"click Year", "click Year"} << "Year-" << "" << "";
        QTest::newRow("a click on another column sorts by it alone")
            << QStringList{"click Year", "click Title"} << "Title+" << "" << "";
        QTest::newRow("shift adds a key, shift again flips it")
            << QStringList{"click Year", "shift Title", "shift Title"} << "Year+,Title-" << "" << "";
        QTest::newRow("a click on one of two keys sorts by it alone, ascending")
            << QStringList{"click Year", "shift Title", "click Title"} << "Title+" << "" << "";
        // Rating is not among the four fields, so the click, the grouping and the removal each
        // leave Year+ as it was.
        QTest::newRow("unknown fields change nothing")
            << QStringList{"click Year", "click Rating", "group Rating", "remove Rating"} << "Year+" << "" << "";
        QTest::newRow("grouping hides the column and keeps the sort")
            << QStringList{"click Year", "group Genre"} << "Year+" << "Genre" << "Genre";
        // Shift adds Genre+; click Year keeps the grouped key, giving Genre+,Year+; click Title
        // then replaces only the ungrouped key, giving Genre+,Title+.
        QTest::newRow("a grouped column's key survives sorting alone")
            << QStringList{"group Genre", "shift Genre", "click Year", "click Title"} << "Genre+,Title+" << "Genre" << "Genre";
        QTest::newRow("a grouped key flips beside a key of its own")
            << QStringList{"group Genre", "shift Genre", "click Year", "shift Genre"} << "Genre-,Year+" << "Genre" << "Genre";
        // Year is the only ungrouped key, so a plain click on it flips it, just as a second click
        // on a single key does.
        QTest::newRow("the only ungrouped key flips beside a grouped one")
            << QStringList{"group Genre", "shift Genre", "click Year", "click Year"} << "Genre+,Year-" << "Genre" << "Genre";
        // Genre alone gives [Genre]; place 0 puts Format first; place 5 is past the end, so Year
        // goes last. The hidden list still follows column order.
        QTest::newRow("levels go in at their place")
            << QStringList{"group Genre", "group Format 0", "group Year 5"} << "" << "Format,Genre,Year" << "Year,Genre,Format";
        QTest::newRow("grouping again moves the level")
            << QStringList{"group Genre", "group Format", "group Genre"} << "" << "Format,Genre" << "Genre,Format";
        QTest::newRow("ungrouping shows the column again")
            << QStringList{"group Genre", "group Format", "ungroup Genre"} << "" << "Format" << "Format";
        QTest::newRow("ungroup all shows every grouped column")
            << QStringList{"group Genre", "group Format", "ungroupall"} << "" << "" << "";
        QTest::newRow("removing a key keeps the others in order")
            << QStringList{"click Year", "shift Title", "shift Format", "remove Title", "remove Genre"} << "Year+,Format+" << "" << "";
        // Shift on an empty sequence gives Year+, then the plain descending sort replaces it.
        QTest::newRow("descending alone") << QStringList{"shift Year", "sort Title -"} << "Title-" << "" << "";
    }

    // After the steps, the columns' Layout is fed back through Add with empty captions and must
    // give the same sequence and the same levels.
    void sortAndGroupSteps()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, sequence);
        QFETCH(QString, groups);
        QFETCH(QString, hidden);
        TGridColumns cols = fourColumns();
        for (const QString& step : steps)
            apply(cols, step);
        QCOMPARE(sequenceText(cols), sequence);
        QCOMPARE(cols.groups.join(','), groups);
        QCOMPARE(hiddenText(cols), hidden);
        // What is stored reads back as it was.
        TGridColumns again;
        for (const TGridColumnLayout& l : cols.Layout())
            again.Add({l.field, QString(), QString(), l.visible, l.group, l.width, l.sort});
        QCOMPARE(sequenceText(again), sequenceText(cols));
        QCOMPARE(again.groups, cols.groups);
    }

    // Sort keys and levels stored with gaps or clashes go in by their
    // places, equal places in the order the columns come; widths are kept
    // in bounds.
    void storedValuesReadIn()
    {
        // Sort places: Year's -1 and Genre's 1 share place 1, with Year first because it comes
        // first and descending because its value is negative. Title's 3 follows despite the gap,
        // and Format's null adds no key. Levels: Year and Genre tie at 0 and keep column order,
        // while -1 and null add none.
        TGridColumns cols;
        cols.Add({"Title", QString(), QString(), 1, QVariant(), 0, 3});
        cols.Add({"Year", "Released", QString(), "True", 0, 5, -1});
        cols.Add({"Genre", QString(), QString(), QVariant(), 0, 300, 1});
        cols.Add({"Format", QString(), QString(), false, -1, QVariant(), QVariant()});
        QCOMPARE(sequenceText(cols), "Year-,Genre+,Title+");
        QCOMPARE(cols.groups.join(','), "Year,Genre");
        // Visibility reads 1 and "True" as shown and null or false as hidden. Year is grouped here
        // yet stays shown: reading in keeps the stored flag.
        QCOMPARE(hiddenText(cols), "Genre,Format");
        // A width of 0 becomes DefaultWidth, 5 is raised to MinimumWidth, and 300 is kept.
        QCOMPARE(cols.columns[0].width, TGridColumns::DefaultWidth);
        QCOMPARE(cols.columns[1].width, TGridColumns::MinimumWidth);
        QCOMPARE(cols.columns[2].width, 300);
        QCOMPARE(cols.columns[1].caption, "Released");
        QCOMPARE(cols.columns[0].caption, "Title");
        // The export takes the shown columns (not hidden, not grouped).
        QStringList exported;
        for (const TExportColumn& c : cols.ExportColumns())
            exported << c.field;
        // Year is grouped and Genre and Format are hidden, so only Title is exported.
        QCOMPARE(exported.join(','), "Title");
    }
};

// Runs the slots with a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestGridColumns)
#include "tst_uGridColumns.moc"
