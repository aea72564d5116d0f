// The grid views against the template's Movie type and a record table made by
// the data module: columns built from schema rows and their layout written
// back, positions clamped, the export statement, header sorting, grouping by
// dragging and Ungroup, the filter row and box, the mouse wheel, the focused
// record kept with the recordset, and the card view loading only the
// pictures in sight.
#include "TestSupport.h"
#include "fData.h"
#include "uCardView.h"
#include "uGridView.h"
#include "uGroupModel.h"
#include "uLayout.h"
#include "uRecordModel.h"

#include <QBuffer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QPainter>
#include <QScrollBar>
#include <QTreeView>
#include <QtTest>

namespace {

// Encodes a solid image of one colour as JPEG bytes at quality 80, 300 by 420 unless a size is
// given, so a record's picture field holds real image data whose colour the card test can later
// find on screen.
QByteArray jpeg(const QColor& color, const QSize& size = QSize(300, 420))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG is lossy, so the colour read back from a drawn card is only near the one filled here;
    // the card test compares hues within a tolerance for that reason.
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// One sample film; init posts each entry of kMovies as a Movie record, giving rec_id 100 upward in
// list order.
struct Movie {
    QString title;
    int year;
    QString genre;
    QString format;
};

// Seven films chosen for the assertions: by year Casablanca (1942) comes first and Drive (2011)
// last; Crime has three films, Drama two, Comedy and Horror one each, so grouping by Genre gives
// four groups; only Fargo is on VHS.
const QList<Movie> kMovies = {
    {"Casablanca", 1942, "Drama", "DVD"},  {"Alien", 1979, "Horror", "Blu-ray"}, {"Brazil", 1985, "Comedy", "DVD"},
    {"Heat", 1995, "Crime", "DVD"},        {"Fargo", 1996, "Crime", "VHS"},      {"Gattaca", 1997, "Drama", "DVD"},
    {"Drive", 2011, "Crime", "Blu-ray"},
};

// What of a widget is painted while it watches.
struct TPaintWatch : QObject {
    // Installs itself as an event filter on the widget; tests create it on the stack only after
    // the events they do not want counted have been processed.
    explicit TPaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Only paint events are looked at; every other event passes by untouched.
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        // Returning false lets each paint event go on to the widget, so watching changes nothing
        // about what is drawn.
        return false;
    }
    // The union of every region painted since the watch began; tests ask whether it contains the
    // rectangle they expect to be repainted.
    QRegion region;
};

} // namespace

// Each test slot runs against a fresh database in a temporary folder that init fills with the
// seven films; cleanup destroys the objects again in dependency order.
class TestGridView : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Owns the connection that every reader, transaction and recordset here uses, so it is reset
    // last.
    std::unique_ptr<TDataMod> m_dm;
    // The recordset that the grid and card views show and follow; it is replaced by openRecords.
    std::unique_ptr<TDbRecordset> m_records;
    // Built over *m_records, so it must go before the recordset it refers to is replaced or
    // destroyed.
    std::unique_ptr<TRecordModel> m_model;

    // The grid part of BuildEditor as the collection view runs it.
    void build(TGridView& grid, const QString& module = "Movie", bool applyPositions = true)
    {
        // Columns are added between BeginColumns and EndColumns, with stored positions applied
        // before the closing call.
        grid.BeginColumns();
        // Schema rows come in editor order (s_ctl_pos, then field name); this is the order in
        // which columns are added, and stored positions then rearrange it, with rows stored at 999
        // keeping this order among themselves.
        TDbReader schema(m_dm->Conn, QStringLiteral("SELECT * FROM [schema] WHERE s_module = \"%1\" ORDER BY s_ctl_pos, s_field").arg(module));
        while (schema.Next()) {
            // Every column of the schema row is copied into a map keyed by its name, so
            // AddSchemaColumn sees the stored visibility, position, width, group and sort
            // together.
            QVariantMap row;
            for (int i = 0; i < schema.FieldCount(); ++i)
                row.insert(schema.Column(i).name, schema.Value(i));
            const QString field = row.value("s_field").toString();
            const QString group = row.value("s_group").toString();
            // The caption is built from the field, its group and the stored s_caption; the group
            // is passed on its own as well.
            grid.AddSchemaColumn(field, FieldCaption(field, group, row.value("s_caption").toString()), group, row);
        }
        // Passing false stands for Shift held while the view opens: the columns stay in editor
        // order.
        if (applyPositions)
            grid.ApplyStoredPositions(m_dm->Conn, module);
        grid.EndColumns();
    }

    // Replaces the records with a fresh read of personal_<module>; the model is reset first
    // because it refers to the old recordset, and is rebuilt over the new one afterwards.
    void openRecords(const QString& module)
    {
        m_model.reset();
        m_records = std::make_unique<TDbRecordset>(m_dm->Conn);
        m_records->Open(QStringLiteral("SELECT * FROM [personal_%1]").arg(module));
        m_model = std::make_unique<TRecordModel>(*m_records);
    }

    // count films more in the Movie table, by rec_id from 1000 on.
    void addFilms(int count)
    {
        // One transaction around all the inserts, committed at the end, so a few hundred rows are
        // written together.
        TDbTransaction t(m_dm->Conn);
        for (int i = 0; i < count; ++i)
            m_dm->Conn.Execute(QStringLiteral("INSERT INTO [personal_Movie] (rec_id, Title, [Year]) VALUES (%1, \"Film %1\", %2)")
                                   .arg(1000 + i).arg(1900 + i % 120));
        t.Commit();
    }

    // Builds the Movie grid over the records, following them, and shows it.
    bool showMovies(TGridView& grid)
    {
        // The grid needs its source before the columns are built, and follows the recordset only
        // once they exist, so the current record can be mapped to a row.
        grid.SetSource(m_model.get(), m_records.get());
        build(grid);
        grid.FollowRecordset(m_records.get());
        grid.resize(900, 400);
        grid.show();
        // The tests check this with QVERIFY, since clicks and paints need the window on screen.
        return QTest::qWaitForWindowExposed(&grid);
    }

    // Reads one schema column for a module's field; a null QVariant means that there is no such
    // row or that the stored value is NULL.
    QVariant schemaValue(const QString& module, const QString& field, const QString& column)
    {
        TDbReader r(m_dm->Conn, QStringLiteral("SELECT %1 FROM [schema] WHERE s_module = \"%2\" AND s_field = \"%3\"").arg(column, module, field));
        // Only the first matching row is read.
        return r.Next() ? r.Value(0) : QVariant();
    }

    // Lists the Title cell of each top-level row of the view's model in display order, so it shows
    // both sorting and filtering.
    QStringList shownTitles(TGridView& grid)
    {
        // The recordset's field index is mapped to the column of the view's model, which differs
        // from it.
        const int titleColumn = TGroupModel::ViewColumn(m_records->FieldIndex("Title"));
        QStringList out;
        QAbstractItemModel* m = grid.View()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, titleColumn).data().toString();
        return out;
    }

    // Lists the shown field names in the order the header displays them, skipping hidden sections.
    QStringList headerOrder(TGridView& grid)
    {
        QStringList out;
        QHeaderView* h = grid.Header();
        // Starts at visual position 1, so the section shown first is never part of the list.
        for (int visual = 1; visual < h->count(); ++visual) {
            const int logical = h->logicalIndex(visual);
            // FlatColumn maps the header's logical section back to the recordset column whose name
            // is reported.
            if (!h->isSectionHidden(logical))
                out << m_records->Column(TGroupModel::FlatColumn(logical)).name;
        }
        return out;
    }

    // The point a test clicks or presses on a field's section, in header viewport coordinates: the
    // middle of the section horizontally, a quarter of the header's height from its top.
    QPoint sectionCenter(TGridView& grid, const QString& field)
    {
        const int logical = TGroupModel::ViewColumn(m_records->FieldIndex(field));
        QHeaderView* h = grid.Header();
        // sectionViewportPosition already accounts for horizontal scrolling, so the point stays on
        // the section wherever the header is scrolled.
        return QPoint(h->sectionViewportPosition(logical) + h->sectionSize(logical) / 2, h->height() / 4);
    }

    // Sends one wheel event straight to the viewport, a point 20 pixels in from its corner; delta
    // is the vertical angle delta, where 120 is one notch, positive up and negative down.
    void wheel(QWidget* viewport, int delta, Qt::KeyboardModifiers mods, bool* accepted = nullptr)
    {
        const QPointF pos(20, 20);
        // No pixel delta is given, so only the angle delta carries the movement.
        QWheelEvent e(pos, viewport->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &e);
        // The caller can learn whether the view accepted the event, that is, whether it used the
        // event.
        if (accepted)
            *accepted = e.isAccepted();
    }

    // Adds a module row and one schema row per field, then creates its record table, so tests can
    // give stored grid values that the Movie schema does not have.
    void addModule(const QString& id, const QList<QStringList>& rows)
    {
        // rows: field, type, ctl_pos, visible, pos, width, group, sort ("null" for null)
        m_dm->Conn.Execute(QStringLiteral("INSERT INTO [module] (m_id, m_caption, m_count, m_enabled, m_custom, m_name_field) VALUES (\"%1\", \"%1\", 0, Yes, Yes, \"A\")").arg(id));
        for (const QStringList& r : rows) {
            // Module, field and type are written as quoted strings; the remaining values go in
            // unquoted, as numbers or Yes, with "null" turned into SQL NULL.
            QStringList values{"\"" + id + "\"", "\"" + r[0] + "\"", "\"" + r[1] + "\""};
            for (int i = 2; i < r.size(); ++i)
                values << (r[i] == "null" ? QString("NULL") : r[i]);
            m_dm->Conn.Execute(QStringLiteral("INSERT INTO [schema] (s_module, s_field, s_type, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, "
                                              "s_grid_group, s_grid_sort) VALUES (%1)")
                                   .arg(values.join(", ")));
        }
        // The record table is made from the schema rows just inserted, so they must all be in
        // place first.
        m_dm->EnsureRecordTable(id);
    }

private slots:
    // Each test starts from an empty folder and a new database, then posts the seven films and
    // makes the first record current.
    void init()
    {
        // A folder left over from the previous test would carry its database and change the
        // results.
        QVERIFY(TestSupport::emptyFolder(m_dir.path()));
        const TDataModOptions o = TestSupport::dataModOptions(m_dir.filePath("prog"), m_dir.path());
        m_dm = std::make_unique<TDataMod>(o);
        m_dm->OpenDatabase();
        m_dm->EnsureRecordTable("Movie");
        openRecords("Movie");
        int id = 100;
        for (const Movie& m : kMovies) {
            m_records->Append();
            // Ids run 100 to 106 in kMovies order.
            m_records->SetFieldValue("rec_id", id++);
            m_records->SetFieldValue("Title", m.title);
            m_records->SetFieldValue("Year", m.year);
            m_records->SetFieldValue("Genre", m.genre);
            m_records->SetFieldValue("Format", m.format);
            m_records->Post();
        }
        // Leaves the first posted record, Casablanca, current, which is where the grids start.
        m_records->First();
    }

    // Model before recordset before data module: each of them refers to the one that follows.
    void cleanup()
    {
        m_model.reset();
        m_records.reset();
        m_dm.reset();
    }

    // Checks the Movie schema as stored: which fields become columns, in which order, which are
    // shown, their captions and widths, the stored sort, and the header corner's column chooser.
    void buildsColumnsFromSchemaRows()
    {
        TGridView grid;
        grid.SetSource(m_model.get(), m_records.get());
        build(grid);
        // Every field but pictures and long texts, in the stored positions
        // (fields stored at 999 after the others, in editor order).
        QCOMPARE(grid.ColumnFields(), QStringList({"Title", "Year", "Format", "Genre", "MPAARating", "Director", "MyRating", "Studio", "UPC",
                                                   "Edition", "Runtime", "AspectRatio", "Region", "Discs", "Language", "Subtitles", "Owned",
                                                   "Watched", "Condition", "Location", "LoanedTo", "Value", "PurchaseDate", "PurchasePrice",
                                                   "PurchaseStore"}));
        // Only seven of the twenty-five columns are stored as visible.
        QCOMPARE(headerOrder(grid), QStringList({"Title", "Year", "Format", "Genre", "MPAARating", "Director", "MyRating"}));
        QCOMPARE(grid.ColumnCaption("MPAARating"), QString("Rated")); // its s_caption
        QCOMPARE(grid.ColumnAltCaption("Director"), QString("Credits: Director"));
        QCOMPARE(grid.ColumnAltCaption("Title"), QString());
        // The stored width of Title is taken as the section size.
        QCOMPARE(grid.Header()->sectionSize(TGroupModel::ViewColumn(m_records->FieldIndex("Title"))), 200);
        // If the last section stretched, the last column would not keep its stored width.
        QVERIFY(!grid.Header()->stretchLastSection());
        // Title is stored as the first sort key, ascending.
        QCOMPARE(shownTitles(grid), QStringList({"Alien", "Brazil", "Casablanca", "Drive", "Fargo", "Gattaca", "Heat"}));
        // The header's text for MyRating is the caption built from the field name, because there
        // is no s_caption.
        QCOMPARE(grid.Header()->model()->headerData(TGroupModel::ViewColumn(m_records->FieldIndex("MyRating")), Qt::Horizontal).toString(),
                 QString("My Rating"));

        // The header corner's button lists the columns by their alternate
        // captions and shows and hides them.
        QMenu* chooser = grid.ColumnButton()->menu();
        // The chooser fills its actions when about to show, so the signal is emitted here to do
        // that without opening the menu.
        emit chooser->aboutToShow();
        QAction* director = nullptr;
        for (QAction* a : chooser->actions())
            if (a->text() == "Credits: Director")
                director = a;
        QVERIFY(director && director->isChecked());
        // Hidden columns get an action too: one per column.
        QCOMPARE(chooser->actions().size(), grid.ColumnFields().size());
        // Triggering the checked action hides Director both in the grid's own state and in the
        // header.
        director->trigger();
        QVERIFY(!grid.IsColumnVisible("Director"));
        QVERIFY(grid.Header()->isSectionHidden(TGroupModel::ViewColumn(m_records->FieldIndex("Director"))));
    }

    // Reading the records again keeps the columns as the user left them.
    void layoutSurvivesReadingTheRecordsAgain()
    {
        TGridView grid;
        grid.SetSource(m_model.get(), m_records.get());
        build(grid);
        // Three changes a user makes: a column hidden, one resized and one moved to the front.
        grid.SetColumnVisible("Director", false);
        grid.SetColumnWidth("Year", 123);
        grid.MoveColumn("Genre", 0);
        const QStringList order = headerOrder(grid);
        QCOMPARE(order.first(), QString("Genre"));

        // Requery reads the records again; the header must come back in the same order, with the
        // same hidden section and width.
        m_records->Requery();
        QCOMPARE(headerOrder(grid), order);
        QVERIFY(grid.Header()->isSectionHidden(TGroupModel::ViewColumn(m_records->FieldIndex("Director"))));
        QCOMPARE(grid.Header()->sectionSize(TGroupModel::ViewColumn(m_records->FieldIndex("Year"))), 123);
    }

    // Visible, hidden, grouped, sorted second descending and resized
    // columns are stored and come back the same.
    void layoutRoundTrip()
    {
        // The layout as the grid had it before closing, for comparison with the layout read back
        // later.
        QVector<TGridColumnLayout> saved;
        {
            TGridView grid;
            grid.SetSource(m_model.get(), m_records.get());
            build(grid);
            // Year is hidden and Studio, stored as hidden, is shown.
            grid.SetColumnVisible("Year", false);
            grid.SetColumnVisible("Studio", true);
            grid.GroupBy("Genre");
            // With false the sort replaces the stored one by Title alone; with true Format is
            // appended as the second key.
            grid.SortBy("Title", Qt::AscendingOrder, false);
            grid.SortBy("Format", Qt::DescendingOrder, true);
            grid.SetColumnWidth("Format", 123);
            // Director is moved to visual place 1, right after Title.
            grid.MoveColumn("Director", 1);
            saved = grid.Layout();
            // As CloseView runs it: the records are closed first.
            m_records->Close();
            QCoreApplication::processEvents();
            grid.SaveLayout(m_dm->Conn, "Movie");
            // Closing the records left the grid with as many columns as before.
            QCOMPARE(grid.Layout().size(), saved.size());
        }
        m_records->Open("SELECT * FROM [personal_Movie]");
        QCOMPARE(schemaValue("Movie", "Year", "s_grid_visible").toBool(), false);
        QCOMPARE(schemaValue("Movie", "Studio", "s_grid_visible").toBool(), true);
        // A group place counts from 0, and -1 means not grouped.
        QCOMPARE(schemaValue("Movie", "Genre", "s_grid_group").toInt(), 0);
        QCOMPARE(schemaValue("Movie", "Genre", "s_grid_visible").toBool(), false); // grouped: out of the header
        QCOMPARE(schemaValue("Movie", "Title", "s_grid_group").toInt(), -1);
        // The sort is stored as a place counted from 1, with the sign giving the direction: Title
        // is first ascending (1), Format second descending (-2).
        QCOMPARE(schemaValue("Movie", "Title", "s_grid_sort").toInt(), 1);
        QCOMPARE(schemaValue("Movie", "Format", "s_grid_sort").toInt(), -2);
        // A column that is not sorted stores NULL and not 0.
        QVERIFY(schemaValue("Movie", "Year", "s_grid_sort").isNull());
        QCOMPARE(schemaValue("Movie", "Format", "s_grid_width").toInt(), 123);
        QCOMPARE(schemaValue("Movie", "Director", "s_grid_pos").toInt(), 1);
        // Hidden columns keep their place: Title 0, Director 1, Year 2.
        QCOMPARE(schemaValue("Movie", "Year", "s_grid_pos").toInt(), 2);
        // Rows without a column are stored unchanged.
        QCOMPARE(schemaValue("Movie", "Cover", "s_grid_pos").toInt(), 999);
        QVERIFY(schemaValue("Movie", "Cover", "s_grid_width").isNull());

        // A second grid built from what was just stored must give the same layout, field by field.
        TGridView again;
        again.SetSource(m_model.get(), m_records.get());
        build(again);
        const QVector<TGridColumnLayout> loaded = again.Layout();
        QCOMPARE(loaded.size(), saved.size());
        for (int i = 0; i < saved.size(); ++i) {
            QCOMPARE(loaded[i].field, saved[i].field);
            QCOMPARE(loaded[i].visible, saved[i].visible);
            QCOMPARE(loaded[i].position, saved[i].position);
            QCOMPARE(loaded[i].group, saved[i].group);
            QCOMPARE(loaded[i].width, saved[i].width);
            QCOMPARE(loaded[i].sort, saved[i].sort);
        }
        QCOMPARE(again.GroupFields(), QStringList({"Genre"}));
        QCOMPARE(again.SortSequence().at(1), qMakePair(QString("Format"), Qt::DescendingOrder));
        // Year is hidden and Genre grouped, so neither is in the header.
        QCOMPARE(headerOrder(again), QStringList({"Title", "Director", "Format", "MPAARating", "MyRating", "Studio"}));
    }

    // Each row gives schema rows for an "Odd" module and the results expected from them: the
    // column order, the visible columns, the sort sequence and the group fields.
    void storedValuesOutOfRange_data()
    {
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("sorted"); // sort sequence, "-" marks descending
        QTest::addColumn<QStringList>("groups");
        // field, type, ctl_pos, visible, pos, width, group, sort
        QTest::newRow("999 comes last, editor order among them")
            << QList<QStringList>{{"A", "ShortText", "0", "Yes", "999", "80", "-1", "null"},
                                  {"B", "ShortText", "1", "Yes", "0", "80", "-1", "null"},
                                  {"C", "Number", "2", "Yes", "999", "80", "-1", "null"},
                                  {"D", "ShortText", "3", "Yes", "1", "80", "-1", "null"}}
            << QStringList{"B", "D", "A", "C"} << QStringList{"B", "D", "A", "C"} << QStringList{} << QStringList{};
        // -3 is brought to the front and 5, past the last place, to the back; C at 1 stays between
        // them.
        QTest::newRow("negative to the front, past the end to the back")
            << QList<QStringList>{{"A", "ShortText", "0", "Yes", "5", "80", "-1", "null"},
                                  {"B", "ShortText", "1", "Yes", "-3", "80", "-1", "null"},
                                  {"C", "ShortText", "2", "Yes", "1", "80", "-1", "null"}}
            << QStringList{"B", "C", "A"} << QStringList{"B", "C", "A"} << QStringList{} << QStringList{};
        // A NULL visibility hides the column, but A is still a column; NULL width, group and sort
        // leave the column unsized, ungrouped and unsorted.
        QTest::newRow("nulls: hidden, no width, not grouped, not sorted")
            << QList<QStringList>{{"A", "ShortText", "0", "null", "0", "null", "null", "null"},
                                  {"B", "ShortText", "1", "Yes", "1", "null", "null", "null"}}
            << QStringList{"A", "B"} << QStringList{"B"} << QStringList{} << QStringList{};
        // Widths of 0 and -40 are raised to TGridView::MinimumWidth (checked below), a group of -7
        // counts as not grouped, and a sort of 0 as not sorted; B at -1 sorts first, descending,
        // and C at 2 second.
        QTest::newRow("widths 0 and negative, sort 0, group below -1")
            << QList<QStringList>{{"A", "ShortText", "0", "Yes", "0", "0", "-7", "0"},
                                  {"B", "ShortText", "1", "Yes", "1", "-40", "-1", "-1"},
                                  {"C", "ShortText", "2", "Yes", "2", "3", "-1", "2"}}
            << QStringList{"A", "B", "C"} << QStringList{"A", "B", "C"} << QStringList{"-B", "C"} << QStringList{};
        // D (Image) and E (longtext) get no column, so D's group 0 and the sort place 1 of both
        // drop out; sort places then rank by their size: B and C share 3, with B first, then A at
        // 7. A and B share group 4, in column order.
        QTest::newRow("sort and group places with gaps and repeats")
            << QList<QStringList>{{"A", "ShortText", "0", "Yes", "0", "80", "4", "7"},
                                  {"B", "ShortText", "1", "Yes", "1", "80", "4", "-3"},
                                  {"C", "ShortText", "2", "Yes", "2", "80", "-1", "3"},
                                  {"D", "Image", "3", "Yes", "3", "80", "0", "1"},
                                  {"E", "longtext", "4", "Yes", "4", "80", "-1", "1"}}
            << QStringList{"A", "B", "C"} << QStringList{"A", "B", "C"} << QStringList{"-B", "C", "A"} << QStringList{"A", "B"};
    }

    // Builds the grid from the data row's schema rows over one record and checks the result, then
    // that it can be saved cleanly.
    void storedValuesOutOfRange()
    {
        QFETCH(QList<QStringList>, rows);
        QFETCH(QStringList, order);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, sorted);
        QFETCH(QStringList, groups);
        // The module and its table are made before the records are opened, since openRecords reads
        // personal_Odd.
        addModule("Odd", rows);
        openRecords("Odd");
        m_records->Append();
        // One record with A filled in, so a row exists to show.
        m_records->SetFieldValue("rec_id", 1);
        m_records->SetFieldValue("A", "one");
        m_records->Post();
        TGridView grid;
        grid.SetSource(m_model.get(), m_records.get());
        build(grid, "Odd");
        grid.resize(600, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCOMPARE(grid.ColumnFields(), order);
        QStringList visible;
        for (const QString& f : grid.ColumnFields())
            if (grid.IsColumnVisible(f))
                visible << f;
        QCOMPARE(visible, shown);
        QStringList sequence;
        // Each key is written as its field name, with "-" in front when descending, to compare
        // with the "sorted" column.
        for (const auto& [field, direction] : grid.SortSequence())
            sequence << (direction == Qt::DescendingOrder ? "-" : "") + field;
        QCOMPARE(sequence, sorted);
        QCOMPARE(grid.GroupFields(), groups);
        // A usable grid: every column shown has a width, the record is there.
        for (const QString& f : grid.ColumnFields()) {
            // Hidden columns too must have at least the minimum width, so they open usable when
            // shown.
            QVERIFY(grid.ColumnWidth(f) >= TGridView::MinimumWidth);
            // Grouped columns are out of the header, so their section size does not apply.
            if (grid.IsColumnVisible(f) && !grid.GroupFields().contains(f))
                QVERIFY(grid.Header()->sectionSize(TGroupModel::ViewColumn(m_records->FieldIndex(f))) >= TGridView::MinimumWidth);
        }
        QVERIFY(grid.View()->model()->rowCount() >= 1);
        // What is written back is clean: positions 0..n-1, null sort for 0.
        grid.SaveLayout(m_dm->Conn, "Odd");
        // Every column is written at its current index, whatever odd value it had when read.
        for (int i = 0; i < order.size(); ++i)
            QCOMPARE(schemaValue("Odd", order[i], "s_grid_pos").toInt(), i);
    }

    // With stored positions not applied, columns stay in editor order, and saving then writes that
    // order as the positions.
    void shiftKeepsEditorOrder()
    {
        TGridView grid;
        grid.SetSource(m_model.get(), m_records.get());
        build(grid, "Movie", false); // Shift held: stored positions not applied
        QCOMPARE(grid.ColumnFields().mid(0, 8), QStringList({"Title", "Year", "Format", "Genre", "MPAARating", "Director", "Studio", "UPC"}));
        grid.SaveLayout(m_dm->Conn, "Movie");
        // Studio is the seventh column in editor order, so it is written at 6; MyRating, stored
        // earlier in the header, now lands at 18.
        QCOMPARE(schemaValue("Movie", "Studio", "s_grid_pos").toInt(), 6);
        QCOMPARE(schemaValue("Movie", "MyRating", "s_grid_pos").toInt(), 18);
    }

    // Checks the statement that exports what the grid shows: the select list follows the visible
    // columns and ORDER BY follows the sort sequence.
    void exportStatement()
    {
        TGridView grid;
        grid.SetSource(m_model.get(), m_records.get());
        build(grid);
        // Only Title and Year stay visible.
        for (const QString& f : grid.ColumnFields())
            grid.SetColumnVisible(f, f == "Title" || f == "Year");
        grid.SortBy("Year", Qt::DescendingOrder, false);
        grid.SortBy("Title", Qt::AscendingOrder, true);
        // The statement comes as a list of lines: the select line, and an ORDER BY line only while
        // something is sorted; ascending keys carry no keyword.
        QCOMPARE(grid.BuildExportQuery("Movie"), QStringList({"SELECT [Title], [Year] FROM personal_Movie", "ORDER BY [Year] DESC, [Title]"}));
        // The statement runs, in the grid's order.
        TDbReader r(m_dm->Conn, grid.BuildExportQuery("Movie").join('\n'));
        QVERIFY(r.Next());
        QCOMPARE(r.Text("Title"), QString("Drive"));
        // A grouped column leaves the select list but keeps its place in ORDER BY.
        grid.GroupBy("Year");
        QCOMPARE(grid.BuildExportQuery("Movie"), QStringList({"SELECT [Title] FROM personal_Movie", "ORDER BY [Year] DESC, [Title]"}));
        grid.RemoveSort("Year");
        grid.RemoveSort("Title");
        grid.UngroupAll();
        // With no sort, no ORDER BY line is returned.
        QCOMPARE(grid.BuildExportQuery("Movie"), QStringList({"SELECT [Title], [Year] FROM personal_Movie"}));
        grid.SetColumnVisible("Title", false);
        grid.SetColumnVisible("Year", false);
        // With no visible column the select list is empty and the statement is still built as
        // text.
        QCOMPARE(grid.BuildExportQuery("Movie"), QStringList({"SELECT  FROM personal_Movie"}));
    }

    // Header clicks set the sort: a plain click sorts by that column alone and reverses it on a
    // second click, Shift adds or reverses a further key, and Ctrl takes a key out; each sort
    // focuses the first row and makes its record current.
    void headerClicksSortAndFocusTheFirstRow()
    {
        TGridView grid;
        QVERIFY(showMovies(grid));
        // The focus starts on a record other than the first, so moving it to row 0 can be seen.
        m_records->SetRecNo(3);
        QWidget* header = grid.Header()->viewport();
        QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, sectionCenter(grid, "Year"));
        QCOMPARE(grid.SortSequence(), (QVector<QPair<QString, Qt::SortOrder>>{{"Year", Qt::AscendingOrder}}));
        // Casablanca (1942) is the earliest film.
        QCOMPARE(shownTitles(grid).first(), QString("Casablanca"));
        QCOMPARE(grid.View()->currentIndex().row(), 0);
        QCOMPARE(m_records->FieldText("Title"), QString("Casablanca")); // the focused record is current
        // A second plain click on the same section reverses it: Drive (2011) comes first.
        QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, sectionCenter(grid, "Year"));
        QCOMPARE(shownTitles(grid).first(), QString("Drive"));
        // Shift adds a further key; clicking it again with Shift reverses it.
        QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, sectionCenter(grid, "Genre"));
        QTest::mouseClick(header, Qt::LeftButton, Qt::ShiftModifier, sectionCenter(grid, "Title"));
        QTest::mouseClick(header, Qt::LeftButton, Qt::ShiftModifier, sectionCenter(grid, "Title"));
        QCOMPARE(grid.SortSequence(), (QVector<QPair<QString, Qt::SortOrder>>{{"Genre", Qt::AscendingOrder}, {"Title", Qt::DescendingOrder}}));
        // Genres ascending, and titles descending inside each: Comedy (Brazil), Crime (Heat,
        // Fargo, Drive), Drama (Gattaca, Casablanca), Horror (Alien).
        QCOMPARE(shownTitles(grid), QStringList({"Brazil", "Heat", "Fargo", "Drive", "Gattaca", "Casablanca", "Alien"}));
        // Ctrl+click on Genre takes it out of the sequence and leaves Title as the only key.
        QTest::mouseClick(header, Qt::LeftButton, Qt::ControlModifier, sectionCenter(grid, "Genre"));
        QCOMPARE(grid.SortSequence().size(), 1);
    }

    // A sort of rows not grouped moves them in place: the tree is not reset
    // (it would lay out every row again), the selection goes as with a reset.
    void sortingMovesRowsInPlace()
    {
        // Checks that sorting flat rows does not reset the model, that the rows in sight are
        // repainted, and that the selection is left as it would be after a reset: only the focused
        // row.
        TGridView grid;
        QVERIFY(showMovies(grid));
        QTreeView* view = grid.View();
        // The spy counts resets of the view's model, here and after grouping.
        QSignalSpy resets(view->model(), &QAbstractItemModel::modelAboutToBeReset);
        // Row 2 is selected in addition to the focused row 0, so a selection left over would show.
        view->selectionModel()->select(view->model()->index(2, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Earlier paints are handled before the watch starts, so only paints after the sort are
        // counted.
        QCoreApplication::processEvents();
        TPaintWatch painted(view->viewport());
        grid.SetSortSequence({{"Title", Qt::DescendingOrder}});
        QCOMPARE(resets.count(), 0);
        // Every row in sight is drawn anew, not only the rows focus left and took.
        const QRect middleRow = view->visualRect(view->model()->index(3, TGroupModel::ViewColumn(m_records->FieldIndex("Title"))));
        // Repaints arrive by events, so QTRY waits for them.
        QTRY_VERIFY(painted.region.contains(middleRow));
        QCOMPARE(shownTitles(grid), QStringList({"Heat", "Gattaca", "Fargo", "Drive", "Casablanca", "Brazil", "Alien"}));
        QCOMPARE(view->currentIndex().row(), 0);
        QCOMPARE(m_records->FieldText("Title"), QString("Heat"));
        QCOMPARE(view->selectionModel()->selectedRows(1).size(), 1); // the focused row only
        QCOMPARE(view->selectionModel()->selectedRows(1).first().row(), 0);

        // Grouped, the rows are reset: the groups are new.
        grid.GroupBy("Genre");
        QCOMPARE(resets.count(), 1);
    }

    // The indicator of a record that starts being edited is painted anew,
    // on the first row and below it, with nothing else about the row changed.
    void indicatorRepaintedWhenEditingStarts()
    {
        // The current record is put on row 0 and then on row 3; each time Edit must repaint that
        // row's indicator cell.
        TGridView grid;
        QVERIFY(showMovies(grid));
        QTreeView* view = grid.View();
        for (const int row : {0, 3}) {
            // SourceRow turns the view row into the record number, so the recordset, which the
            // grid follows, moves the focus there.
            m_records->SetRecNo(grid.Groups()->SourceRow(view->model()->index(row, 1)));
            // The focus change is processed before the watch starts, so its own repaint is not
            // counted.
            QCoreApplication::processEvents();
            QCOMPARE(view->currentIndex().row(), row);
            TPaintWatch painted(view->viewport());
            m_records->Edit();
            const QRect indicator = view->visualRect(view->model()->index(row, TGroupModel::IndicatorColumn));
            QVERIFY(!indicator.isEmpty());
            QTRY_VERIFY2(painted.region.contains(indicator), qPrintable(QStringLiteral("row %1").arg(row)));
            // Cancel ends the edit, so the next pass starts from a record that is not being
            // edited.
            m_records->Cancel();
        }
    }

    // A record's rectangle, worked out from its row in a grid that is not
    // grouped, is the one the tree view finds by walking its items: for every
    // column, shown or hidden, rows in sight and far from it, scrolled by
    // item and by pixel, with and without the indentation of a tree.
    void recordRectanglesAsTheTreeViewHasThem()
    {
        // 300 more films give 307 rows, enough for rows far out of sight.
        addFilms(300);
        openRecords("Movie");
        TGridView grid;
        QVERIFY(showMovies(grid));
        QTreeView* view = grid.View();
        QAbstractItemModel* rows = view->model();
        QCOMPARE(rows->rowCount(), 307);
        // A hidden column and a moved one, so hidden and reordered sections are covered as well.
        grid.SetColumnVisible("Genre", false);
        view->header()->moveSection(view->header()->visualIndex(TGroupModel::ViewColumn(m_records->FieldIndex("Year"))), 1);
        // Compares, for a spread of rows and every column, the view's visualRect with QTreeView's
        // own, which the qualified call reaches directly; rows are the first two, the top row in
        // sight, three below it, the middle and the last two.
        const auto compareAll = [&](const char* when) {
            const int top = view->indexAt(QPoint(0, 0)).row();
            for (int row : {0, 1, top, top + 3, 150, 299, 306})
                for (int column = 0; column < rows->columnCount(); ++column) {
                    const QModelIndex index = rows->index(row, column);
                    if (view->visualRect(index) != view->QTreeView::visualRect(index))
                        QFAIL(qPrintable(QStringLiteral("%1: row %2, column %3").arg(when).arg(row).arg(column)));
                }
        };
        // Both scroll modes, with and without root decoration, at three vertical positions, one of
        // them also scrolled 40 pixels across.
        for (const auto mode : {QAbstractItemView::ScrollPerItem, QAbstractItemView::ScrollPerPixel})
            for (const bool decorated : {false, true}) {
                view->setVerticalScrollMode(mode);
                view->setRootIsDecorated(decorated);
                for (const int at : {0, 137, 306}) {
                    view->scrollTo(rows->index(at, 1), QAbstractItemView::PositionAtTop);
                    view->horizontalScrollBar()->setValue(at == 137 ? 40 : 0);
                    compareAll(qPrintable(QStringLiteral("mode %1, decorated %2, at %3").arg(int(mode)).arg(decorated).arg(at)));
                }
            }
        // Grouped: the tree view's own.
        grid.GroupBy("Year");
        const int title = TGroupModel::ViewColumn(m_records->FieldIndex("Title"));
        // Every group is expanded so its records have rectangles on screen.
        view->expandAll();
        // The first record of the second group.
        const QModelIndex record = rows->index(0, title, rows->index(1, 0));
        QVERIFY(view->visualRect(record).isValid());
        QCOMPARE(view->visualRect(record), view->QTreeView::visualRect(record));
        const QModelIndex thirdGroup = rows->index(2, 0);
        QCOMPARE(view->visualRect(thirdGroup), view->QTreeView::visualRect(thirdGroup));
    }

    // Scrolling to a record, worked out from its row, lands where the tree
    // view's own walk over its items would: every hint, from above, below
    // and inside the rows shown, to columns in and out of view.
    void scrollingToARecordAsTheTreeViewDoes()
    {
        // Compares scrollTo on the view with QTreeView's own for every hint, from three start
        // positions, to rows above, inside and below the rows in sight, and to a column that is in
        // sight and one that may be off to the side.
        addFilms(300);
        openRecords("Movie");
        TGridView grid;
        QVERIFY(showMovies(grid));
        // A smaller window with three 260-pixel columns makes horizontal scrolling needed.
        grid.resize(420, 300);
        QTreeView* view = grid.View();
        QAbstractItemModel* rows = view->model();
        for (const char* field : {"Title", "Year", "Genre"})
            grid.SetColumnWidth(field, 260);
        // The new sizes are laid out before any scroll is measured.
        QCoreApplication::processEvents();
        const int title = TGroupModel::ViewColumn(m_records->FieldIndex("Title"));
        const int genre = TGroupModel::ViewColumn(m_records->FieldIndex("Genre"));
        // Sets the starting scroll position, runs one scroll, and returns where the bars ended as
        // (horizontal, vertical).
        const auto landing = [&](auto scroll, int top, int across) {
            view->verticalScrollBar()->setValue(top);
            view->horizontalScrollBar()->setValue(across);
            scroll();
            return QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
        };
        using Hint = QAbstractItemView::ScrollHint;
        // 4 hints by 3 starts by 6 rows by 2 columns by 2 horizontal starts: 288 cases.
        for (const Hint hint : {Hint::EnsureVisible, Hint::PositionAtTop, Hint::PositionAtBottom, Hint::PositionAtCenter})
            for (const int top : {0, 120, 290})
                for (const int row : {0, 2, 121, 130, 200, 306})
                    for (const int column : {title, genre})
                        for (const int across : {0, 500}) {
                            const QModelIndex index = rows->index(row, column);
                            // QTreeView's own scroll first and then the view's, each from the same
                            // starting position, so neither affects the other.
                            const QPoint own = landing([&] { view->QTreeView::scrollTo(index, hint); }, top, across);
                            const QPoint ours = landing([&] { view->scrollTo(index, hint); }, top, across);
                            if (ours != own)
                                QFAIL(qPrintable(QStringLiteral("hint %1, from %2/%3 to row %4, column %5: (%6, %7) instead of (%8, %9)")
                                                     .arg(int(hint)).arg(top).arg(across).arg(row).arg(column)
                                                     .arg(ours.x()).arg(ours.y()).arg(own.x()).arg(own.y())));
                        }
    }

    // Grouping by dragging a section into the group-by box, reversing and opening groups, keeping
    // them open across a re-read, ungrouping by dragging the chip out, and Ungroup from the grid
    // menu.
    void groupingByDraggingAndUngroup()
    {
        TGridView grid;
        QVERIFY(showMovies(grid));

        // Ungroup is offered only while grouped.
        emit grid.GridMenu()->aboutToShow();
        QVERIFY(!grid.UngroupAction()->isEnabled());

        // Drag the Genre section up into the group-by box.
        QWidget* header = grid.Header()->viewport();
        const QPoint start = sectionCenter(grid, "Genre");
        // The box's centre, taken from grid coordinates into the header viewport, where the drag
        // takes place.
        const QPoint box = header->mapFrom(&grid, grid.GroupByBox()->geometry().center());
        QTest::mousePress(header, Qt::LeftButton, Qt::NoModifier, start);
        // A short move first, so the press becomes a drag before the pointer jumps to the box.
        QTest::mouseMove(header, start + QPoint(0, -10));
        QTest::mouseMove(header, box);
        QTest::mouseRelease(header, Qt::LeftButton, Qt::NoModifier, box);
        QCOMPARE(grid.GroupFields(), QStringList({"Genre"}));
        QVERIFY(!headerOrder(grid).contains("Genre"));
        // The stored Title sort is the only key: the press and release did not count as a click on
        // Genre.
        QCOMPARE(grid.SortSequence().size(), 1); // the drag sorted nothing
        QAbstractItemModel* rows = grid.View()->model();
        // Four groups: Comedy, Crime, Drama, Horror; Crime, second, holds three films.
        QCOMPARE(rows->rowCount(), 4);
        QCOMPARE(rows->index(1, 0).data().toString(), QString("Genre: Crime (3)"));

        // A click on the chip reverses the groups; Horror comes first.
        QWidget* groupBox = grid.GroupByBox();
        // The first chip sits at the box's left edge; 20 pixels in and halfway down is on it.
        const QPoint chip(20, groupBox->height() / 2);
        QTest::mouseClick(groupBox, Qt::LeftButton, Qt::NoModifier, chip);
        // A first click reverses the genre order, so Horror comes first; a second click brings
        // Comedy back first.
        QCOMPARE(rows->index(0, 0).data().toString(), QString("Genre: Horror (1)"));
        QTest::mouseClick(groupBox, Qt::LeftButton, Qt::NoModifier, chip);
        QCOMPARE(rows->index(0, 0).data().toString(), QString("Genre: Comedy (1)"));

        // The focused record's group is open; a record moved to elsewhere opens its group.
        m_records->SetRecNo(m_records->RecordCount() - 1); // Drive, Crime
        QVERIFY(grid.View()->isExpanded(rows->index(1, 0)));
        QCOMPARE(grid.CurrentSourceRow(), m_records->RecordCount() - 1);

        // Groups stay open across a re-read.
        grid.View()->expand(rows->index(3, 0)); // Horror
        m_records->Requery();
        QVERIFY(grid.View()->isExpanded(rows->index(3, 0)));
        QVERIFY(!grid.View()->isExpanded(rows->index(0, 0)));

        // Dragging the chip out of the box ungroups and shows the column again.
        QTest::mousePress(groupBox, Qt::LeftButton, Qt::NoModifier, chip);
        QTest::mouseMove(groupBox, chip + QPoint(0, 20));
        QTest::mouseMove(groupBox, chip + QPoint(0, 200));
        QTest::mouseRelease(groupBox, Qt::LeftButton, Qt::NoModifier, chip + QPoint(0, 200));
        QVERIFY(!grid.IsGrouped());
        QVERIFY(headerOrder(grid).contains("Genre"));
        // Grouped by Genre again, then by Format at level 0, which goes before Genre.
        grid.GroupBy("Genre");

        grid.GroupBy("Format", 0);
        QCOMPARE(grid.GroupFields(), QStringList({"Format", "Genre"}));
        emit grid.GridMenu()->aboutToShow();
        QVERIFY(grid.UngroupAction()->isEnabled());
        // Ungroup removes both levels and shows both columns again.
        grid.UngroupAction()->trigger();
        QVERIFY(!grid.IsGrouped());
        QVERIFY(grid.IsColumnVisible("Genre"));
        QVERIFY(grid.IsColumnVisible("Format"));
        QVERIFY(headerOrder(grid).contains("Genre"));
        // Back to one flat row per film.
        QCOMPARE(rows->rowCount(), kMovies.size());
    }

    // The filter row and box appear only while the filter is active; typing in a column's editor
    // filters the rows at once, the box spells the filter out, and turning it off and on keeps the
    // typed filter.
    void filterRowFiltersWhileTyping()
    {
        TGridView grid;
        QVERIFY(showMovies(grid));
        QVERIFY(!grid.FilterRow()->isVisible());
        QVERIFY(!grid.FilterBox()->isVisible());

        grid.SetFilterActive(true);
        QVERIFY(grid.FilterRow()->isVisible());
        QVERIFY(grid.FilterBox()->isVisible());
        // The box's text when nothing has been typed.
        QCOMPARE(grid.FilterBoxText(), QString("(No filter)"));
        QLineEdit* title = grid.FilterEditor("Title");
        QVERIFY(title && title->isVisible());
        // The filter row lies in the header, under the sections.
        QVERIFY(grid.FilterRow()->y() > 0);
        // The filter row ends at the header's last pixel row, under the sections.
        QCOMPARE(grid.FilterRow()->geometry().bottom(), grid.Header()->height() - 1);
        // The editor lies under its column.
        const int logical = TGroupModel::ViewColumn(m_records->FieldIndex("Title"));
        // Each editor starts where its section starts in the viewport.
        QCOMPARE(title->geometry().left(), grid.Header()->sectionViewportPosition(logical));

        QTest::keyClicks(title, "A");
        // Every title containing an "a" in either case: all but Drive, so matching ignores case.
        QCOMPARE(shownTitles(grid), QStringList({"Alien", "Brazil", "Casablanca", "Fargo", "Gattaca", "Heat"}));
        QCOMPARE(grid.FilterBoxText(), QString("Title contains \"A\""));
        // Erasing the text removes the condition, and all seven rows come back.
        QTest::keyClick(title, Qt::Key_Backspace);
        QCOMPARE(shownTitles(grid).size(), kMovies.size());
        QTest::keyClicks(title, "ca");
        QCOMPARE(shownTitles(grid), QStringList({"Casablanca", "Gattaca"}));
        QCOMPARE(grid.FilterBoxText(), QString("Title contains \"ca\""));
        // A short wait lets queued work run, after which the current record is one of the films
        // shown.
        QTest::qWait(1);
        QVERIFY(m_records->FieldText("Title") == "Casablanca" || m_records->FieldText("Title") == "Gattaca");
        QTest::keyClicks(grid.FilterEditor("Year"), ">1950");
        // Year compares as a number: Casablanca (1942) drops out and Gattaca (1997) stays.
        QCOMPARE(shownTitles(grid), QStringList({"Gattaca"}));
        // Conditions on several columns are joined with "and".
        QCOMPARE(grid.FilterBoxText(), QString("Title contains \"ca\" and Year > 1950"));

        // Off: every record, the row and the box gone; on: the same filter again.
        grid.SetFilterActive(false);
        QVERIFY(!grid.FilterRow()->isVisible());
        QVERIFY(!grid.FilterBox()->isVisible());
        QCOMPARE(shownTitles(grid).size(), kMovies.size());
        grid.SetFilterActive(true);
        QCOMPARE(shownTitles(grid), QStringList({"Gattaca"}));
        // The editor keeps its text while the filter is off.
        QCOMPARE(title->text(), QString("ca"));

        // Nothing matches: the empty-grid text shows.
        grid.SetEmptyText("<No movies to display. Click the New button to add a new record>");
        QTest::keyClicks(title, "zz");
        QCOMPARE(grid.View()->model()->rowCount(), 0);
        QCOMPARE(grid.EmptyText(), QString("<No movies to display. Click the New button to add a new record>"));
    }

    // Each wheel notch moves the focus one row, selecting that row alone and making its record
    // current; it stops at the last row, leaves no row focused above the first, and starts again
    // at row 0.
    void wheelMovesTheFocusRowByRow()
    {
        TGridView grid;
        QVERIFY(showMovies(grid));
        QTreeView* view = grid.View();
        QWidget* viewport = view->viewport();
        const int n = kMovies.size();

        const int title = TGroupModel::ViewColumn(m_records->FieldIndex("Title"));
        view->setCurrentIndex(view->model()->index(2, title));
        bool accepted = false;
        wheel(viewport, -120, Qt::NoModifier, &accepted); // one notch down
        QVERIFY(accepted);
        // One notch down from row 2 moves to row 3 and the current record follows.
        QCOMPARE(view->currentIndex().row(), 3);
        QCOMPARE(grid.CurrentSourceRow(), m_records->RecNo());
        QVERIFY(view->selectionModel()->isRowSelected(3, QModelIndex()));
        QCOMPARE(view->selectionModel()->selectedRows().size(), 1);
        // Two notches up: row 3 to row 1.
        wheel(viewport, 240, Qt::NoModifier); // two notches up
        QCOMPARE(view->currentIndex().row(), 1);

        // No further down than the last row.
        view->setCurrentIndex(view->model()->index(n - 1, title));
        wheel(viewport, -120, Qt::NoModifier);
        QCOMPARE(view->currentIndex().row(), n - 1);
        QVERIFY(view->selectionModel()->isRowSelected(n - 1, QModelIndex()));

        // Up from the first row: no row focused, the selection cleared...
        view->setCurrentIndex(view->model()->index(0, title));
        wheel(viewport, 120, Qt::NoModifier);
        QVERIFY(!view->currentIndex().isValid());
        QVERIFY(view->selectionModel()->selectedRows().isEmpty());
        // ...unless Shift is held.
        view->setCurrentIndex(view->model()->index(0, title));
        wheel(viewport, 120, Qt::ShiftModifier);
        QVERIFY(!view->currentIndex().isValid());
        QVERIFY(view->selectionModel()->isRowSelected(0, QModelIndex()));
        // From no row, down goes to the first.
        wheel(viewport, -120, Qt::NoModifier);
        QCOMPARE(view->currentIndex().row(), 0);
    }

    // Keys typed into the view search the focused column: "vh" finds VHS in Format, and the record
    // that holds it, Fargo, becomes current.
    void incrementalSearchInTheFocusedColumn()
    {
        TGridView grid;
        QVERIFY(showMovies(grid));
        QTreeView* view = grid.View();
        const int format = TGroupModel::ViewColumn(m_records->FieldIndex("Format"));
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, format));
        QTest::keyClicks(view, "vh");
        QCOMPARE(view->currentIndex().data().toString(), QString("VHS"));
        QCOMPARE(m_records->FieldText("Title"), QString("Fargo"));
    }

    // The grid's focus follows the recordset without emitting currentSourceRowChanged; a click
    // moves the recordset and emits it once; appending, cancelling and deleting keep the two in
    // step.
    void focusFollowsTheRecordset()
    {
        TGridView grid;
        QVERIFY(showMovies(grid));
        // The signal counts only moves the user makes in the grid.
        QSignalSpy moved(&grid, &TGridView::currentSourceRowChanged);
        m_records->SetRecNo(4);
        QCOMPARE(grid.CurrentSourceRow(), 4);
        QCOMPARE(moved.count(), 0); // the recordset moved, not the user
        // A click on a row makes its record current.
        QTreeView* view = grid.View();
        // Row 5's Title cell, whose centre is clicked.
        const QRect rect = view->visualRect(view->model()->index(5, TGroupModel::ViewColumn(m_records->FieldIndex("Title"))));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        QCOMPARE(m_records->RecNo(), grid.CurrentSourceRow());
        QCOMPARE(moved.count(), 1);
        // A new record shows at the end and is focused; deleting moves on.
        m_records->Append();
        QCOMPARE(grid.CurrentSourceRow(), m_records->RecNo());
        QCOMPARE(view->currentIndex().row(), kMovies.size());
        // After Cancel and Delete the focus goes to whatever record the recordset makes current;
        // one row fewer remains after the delete.
        m_records->Cancel();
        QCOMPARE(grid.CurrentSourceRow(), m_records->RecNo());
        m_records->Delete();
        QCOMPARE(grid.CurrentSourceRow(), m_records->RecNo());
        QCOMPARE(view->model()->rowCount(), kMovies.size() - 1);
    }

    // A card without a picture shows its name large in the picture's place,
    // not a blank: the picture area above the caption line gets drawn on.
    void cardWithoutPictureShowsAPlaceholder()
    {
        // None of the seven films has a Cover, so every card has no picture.
        TCardView cards;
        cards.SetSource(m_model.get(), m_records.get());
        cards.SetFields("Title", "Cover");
        // The height fits two rows of cards plus the horizontal scroll bar and 4 pixels.
        cards.resize(700, 2 * cards.CardHeight() + cards.horizontalScrollBar()->sizeHint().height() + 4);
        cards.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cards));
        // Pictures are loaded directly, so the grab does not wait on loading.
        cards.LoadPicturesInSight();
        const QImage shot = cards.viewport()->grab().toImage();
        const QRect card = cards.CardRect(1); // not the current card: no highlight
        // The card's top-left pixel is taken as the background colour.
        const QColor background = shot.pixelColor(card.topLeft());
        // The area above the caption: the card's height less two text lines and 8 pixels.
        const QRect above(card.left(), card.top(), card.width(), card.height() - 2 * cards.fontMetrics().height() - 8);
        int drawn = 0;
        for (int y = above.top(); y <= above.bottom(); ++y)
            for (int x = above.left(); x <= above.right(); ++x)
                drawn += shot.pixelColor(x, y) != background;
        // More than a quarter of that area must differ from the background for the card to count
        // as drawn on.
        QVERIFY2(drawn > above.width() * above.height() / 4, qPrintable(QString("%1 of %2 pixels drawn").arg(drawn).arg(above.width() * above.height())));
    }

    // Cards are laid out down each column and then across; only the pictures of cards in sight are
    // read, once each, and a stored change makes one picture be read again.
    void cardViewLoadsOnlyPicturesInSight()
    {
        // 60 records with pictures.
        int id = 1000;
        // Sixty cards with ids 1000 to 1059, titles "Card 00" to "Card 59", and each a cover of
        // hue (i * 37) % 360.
        for (int i = 0; i < 60; ++i) {
            m_records->Append();
            m_records->SetFieldValue("rec_id", id++);
            m_records->SetFieldValue("Title", QString("Card %1").arg(i, 2, 10, QChar('0')));
            m_records->SetFieldValue("Cover", jpeg(QColor::fromHsv((i * 37) % 360, 200, 220)));
            m_records->Post();
        }
        // The records are read again, with a new model over them, before the view is made.
        openRecords("Movie");
        TCardView cards;
        cards.SetSource(m_model.get(), m_records.get());
        cards.SetFields("Title", "Cover");
        cards.FollowRecordset(m_records.get());
        // The height fits three rows of cards plus the scroll bar.
        cards.resize(700, 3 * cards.CardHeight() + cards.horizontalScrollBar()->sizeHint().height() + 4);
        cards.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cards));

        // Vertical order: down the column first, then the next column.
        const int perColumn = cards.RowsPerColumn();
        QCOMPARE(perColumn, 3);
        QCOMPARE(cards.CardRect(0).width(), TCardView::CardWidth);
        // Card 1 lies right under card 0, and card perColumn begins the next column to its right.
        QCOMPARE(cards.CardRect(1).top(), cards.CardRect(0).bottom() + 1);
        QCOMPARE(cards.CardRect(perColumn).left(), cards.CardRect(0).right() + 1);
        // CardAt maps a point back to the card under it.
        QCOMPARE(cards.CardAt(cards.CardRect(4).center()), 4);

        const QList<int> sight = cards.CardsInSight();
        QCOMPARE(sight.size(), 5 * perColumn); // 700 pixels: five columns of 160 in sight
        // Painting picks the pictures in sight up in slices, and no others.
        QTRY_COMPARE(cards.CachedPictureCount(), sight.size());
        QCOMPARE(cards.PicturesRead(), sight.size());
        // The return value counts pictures read by this call; every card in sight is already
        // cached.
        QCOMPARE(cards.LoadPicturesInSight(), 0); // cached

        // Scrolling reads only the cards coming into sight.
        cards.horizontalScrollBar()->setValue(cards.horizontalScrollBar()->maximum());
        const QList<int> end = cards.CardsInSight();
        QVERIFY(end.contains(m_records->RecordCount() - 1));
        // Only the cards newly in sight are read; those in sight at the start are not read twice.
        QTRY_COMPARE(cards.PicturesRead(), sight.size() + end.size());

        // The picture drawn is the record's (the card's middle has its colour).
        cards.horizontalScrollBar()->setValue(0);
        cards.LoadPicturesInSight();
        // Seven films come first, so "Card 02" is row 9.
        const int row = kMovies.size() + 2; // "Card 02"
        const QImage shot = cards.viewport()->grab().toImage();
        const QRect card = cards.CardRect(row);
        // A point in the card's middle, 4 pixels plus four text lines below its top, inside the
        // picture.
        const QColor middle = shot.pixelColor(card.center().x(), card.top() + 4 + 4 * cards.fontMetrics().height());
        // Card 02 has hue (2 * 37) % 360 = 74.
        const QColor expected = QColor::fromHsv((2 * 37) % 360, 200, 220);
        // The hue may be up to 6 off, since the picture went through JPEG and scaling.
        QVERIFY2(std::abs(middle.hue() - expected.hue()) <= 6, qPrintable(QString("hue %1 vs %2").arg(middle.hue()).arg(expected.hue())));

        // A click selects the card and makes its record current.
        QTest::mouseClick(cards.viewport(), Qt::LeftButton, Qt::NoModifier, cards.CardRect(row).center());
        QCOMPARE(cards.CurrentSourceRow(), row);
        QCOMPARE(m_records->RecNo(), row);
        // Right moves one column over, perColumn cards on in column order: from 9 to 12.
        QTest::keyClick(&cards, Qt::Key_Right);
        QCOMPARE(m_records->RecNo(), row + perColumn);

        // A stored change drops the record's picture; it is read again.
        const int before = cards.PicturesRead();
        // Posting a new cover for the current record drops its cached picture, and it is read once
        // more.
        m_records->SetFieldValue("Cover", jpeg(Qt::black));
        m_records->Post();
        QTRY_COMPARE(cards.PicturesRead(), before + 1);
    }
};

// Creates the application and runs the test slots, calling init before each and cleanup after
// each.
QTEST_MAIN(TestGridView)
#include "tst_uGridView.moc"
