// Times the collection view's grid on a large Movie collection: a sort, a
// grouping and a keystroke in the filter row, each until the rows are painted
// again, side by side with the sqlite3 shell running the ORDER BY, GROUP BY
// and LIKE statements that do the same work on the same table; and the card
// view scrolling over records with pictures. bench/grid_bench.sh builds the
// databases and runs it.
//
// Usage:
//   bench_grid prepare <folder>            collection.mdb from the template, with personal_movie
//   bench_grid pictures <database> <n>     JPEG covers into the first n records
//   bench_grid run <database> [runs] [parts]  the timings, as key=value lines;
//                                          parts: sort,group,filter,sqlite3 (default all)
//   bench_grid screenshots <database> <folder>  grid_grouped_filtered.png and cards.png
#include "fData.h"
#include "uCardView.h"
#include "uGridView.h"
#include "uLayout.h"
#include "uRecordModel.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QTreeView>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <cmath>
#include <cstdio>

namespace {

const char* const kJet = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=";

// The nearest-rank median, the 95th percentile and the maximum, in milliseconds. All three stay 0
// for an empty sample.
struct Stats {
    double p50 = 0, p95 = 0, max = 0;
};

// Takes the vector by value, so sorting leaves the caller's samples in their order.
Stats stats(std::vector<double> ms)
{
    Stats s;
    if (ms.empty())
        return s;
    std::sort(ms.begin(), ms.end());
    // Nearest rank: the smallest value with at least q of the runs at or below it.
    auto at = [&ms](double q) {
        // With 20 runs, q = 0.95 gives rank 19, read from ms[18], and q = 0.5 gives rank 10, read
        // from ms[9]. With one run both ranks become 1. The clamp keeps the index inside the
        // vector.
        const size_t rank = size_t(std::ceil(q * double(ms.size())));
        return ms[std::clamp<size_t>(rank, 1, ms.size()) - 1];
    };
    s.p50 = at(0.5);
    s.p95 = at(0.95);
    s.max = ms.back();
    return s;
}

// Prints four key=value lines for one measurement, for example sort_p50_ms, sort_p95_ms,
// sort_max_ms and sort_runs.
void print(const char* name, const std::vector<double>& ms)
{
    const Stats s = stats(ms);
    std::printf("%s_p50_ms=%.1f\n%s_p95_ms=%.1f\n%s_max_ms=%.1f\n%s_runs=%zu\n", name, s.p50, name, s.p95, name, s.max, name, ms.size());
    // Flushing after each block sends it to a pipe as soon as it is printed, rather than at exit.
    std::fflush(stdout);
}

// The most memory the process held, from the kernel's account.
void printPeakMemory()
{
    // Where /proc/self/status cannot be opened, nothing is printed.
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return;
    // The line reads like "VmHWM:   123456 kB". mid(6) drops the label, the first token is the kB
    // count, and dividing by 1024 gives MB, here 120.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            std::printf("peak_rss_mb=%lld\n", line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024);
}

// Converts nanoseconds, so timings below a millisecond keep their fraction.
double elapsedMs(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// The grid part of BuildEditor, as the collection view runs it.
void buildColumns(TGridView& grid, const TDbConnection& conn)
{
    // Every AddSchemaColumn call falls between BeginColumns and EndColumns.
    grid.BeginColumns();
    // Reads the Movie rows of the schema table, ordered by control position and then by field
    // name.
    TDbReader schema(conn, "SELECT * FROM [schema] WHERE s_module = \"Movie\" ORDER BY s_ctl_pos, s_field");
    while (schema.Next()) {
        // Each schema row becomes a map from column name to value. AddSchemaColumn receives the
        // whole row along with field, caption and group.
        QVariantMap row;
        for (int i = 0; i < schema.FieldCount(); ++i)
            row.insert(schema.Column(i).name, schema.Value(i));
        const QString field = row.value("s_field").toString();
        const QString group = row.value("s_group").toString();
        grid.AddSchemaColumn(field, FieldCaption(field, group, row.value("s_caption").toString()), group, row);
    }
    // Stored positions are applied after every column exists and before EndColumns.
    grid.ApplyStoredPositions(conn, "Movie");
    grid.EndColumns();
}

// A cover: a coloured card with a title, as JPEG.
QByteArray cover(int i)
{
    QImage image(300, 450, QImage::Format_RGB32);
    // Hue, saturation and value vary with i: i = 3 gives hue 141, saturation 159 and value 161.
    // Neighbouring covers differ in colour.
    image.fill(QColor::fromHsv((i * 47) % 360, 120 + (i * 13) % 120, 140 + (i * 7) % 100));
    QPainter p(&image);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(42);
    f.setBold(true);
    p.setFont(f);
    p.drawText(image.rect().adjusted(20, 40, -20, -40), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, QString("Movie %1").arg(i));
    p.fillRect(QRect(30, 300, 240, 8), QColor(255, 255, 255, 160));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// Deletes any collection.mdb in the folder before OpenDatabase runs, with the template from
// FindTemplate, and prints the resulting database path.
int prepare(const QString& folder)
{
    QDir().mkpath(folder);
    TDataModOptions o;
    o.programFolder = folder;
    o.templatePath = TDataMod::FindTemplate();
    o.settingsFile = folder + "/settings.json";
    QFile::remove(folder + "/collection.mdb");
    TDataMod dm(o);
    dm.OpenDatabase();
    dm.EnsureRecordTable("Movie");
    std::printf("database=%s\n", qPrintable(dm.DatabasePath()));
    return 0;
}

// Encodes 64 covers once, then gives the record with rowid i cover i % 64, for rowids 1 to count:
// rowid 65 gets cover 1. It returns 1 only when the database cannot be opened.
int pictures(const QString& database, int count)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(database.toUtf8().constData(), &db) != SQLITE_OK)
        return 1;
    std::vector<QByteArray> covers;
    for (int i = 0; i < 64; ++i)
        covers.push_back(cover(i));
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "UPDATE personal_movie SET Cover = ? WHERE _ROWID_ = ?", -1, &st, nullptr);
    for (int i = 1; i <= count; ++i) {
        const QByteArray& bytes = covers[size_t(i % 64)];
        // SQLITE_STATIC holds because `covers` lives until after sqlite3_finalize.
        sqlite3_bind_blob(st, 1, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
        sqlite3_bind_int64(st, 2, i);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // picture_bytes is the size of cover 1, the first cover written.
    std::printf("pictures=%d\npicture_bytes=%lld\n", count, static_cast<long long>(covers[1].size()));
    return 0;
}

// The sqlite3 shell running one statement over the table, rows to /dev/null.
double shellMs(const QString& database, const QString& sql)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start("sqlite3", {database, sql});
    // An argument of -1 waits with no timeout.
    p.waitForFinished(-1);
    return elapsedMs(t);
}

// The recordset is built on the connection and the model on the opened recordset. Members are
// destroyed in reverse order: model, then records, then connection.
struct Fixture {
    TDbConnection conn;
    std::unique_ptr<TDbRecordset> records;
    std::unique_ptr<TRecordModel> model;

    explicit Fixture(const QString& database)
    {
        conn.SetConnectionString(kJet + database);
        conn.Open();
        records = std::make_unique<TDbRecordset>(conn);
    }
    // Times the Open of the whole table together with building the model over it. The model must
    // be created after the Open.
    double open()
    {
        QElapsedTimer t;
        t.start();
        records->Open("SELECT * FROM [personal_Movie]");
        model = std::make_unique<TRecordModel>(*records);
        return elapsedMs(t);
    }
};

// sendEvent delivers press and release synchronously to the given widget, whichever widget has
// focus.
void typeKey(QWidget* editor, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(editor, &press);
    QCoreApplication::sendEvent(editor, &release);
}

int run(const QString& database, int runs, const QStringList& parts)
{
    // An empty parts list selects every part.
    auto wanted = [&parts](const char* part) { return parts.isEmpty() || parts.contains(part); };
    Fixture f(database);
    const double openMs = f.open();
    std::printf("records=%d\nopen_ms=%.0f\n", f.records->RecordCount(), openMs);

    TGridView grid;
    grid.resize(1400, 900);
    QElapsedTimer t;
    // build_and_first_paint_ms spans SetSource, the columns, show, event processing and one
    // synchronous viewport paint.
    t.start();
    grid.SetSource(f.model.get(), f.records.get());
    buildColumns(grid, f.conn);
    grid.FollowRecordset(f.records.get());
    grid.show();
    QCoreApplication::processEvents();
    grid.View()->viewport()->repaint();
    std::printf("build_and_first_paint_ms=%.0f\n", elapsedMs(t));
    QTreeView* view = grid.View();
    // Processes pending events, then paints the viewport synchronously, so a sample ends only when
    // the rows are drawn.
    auto repaint = [view] {
        QCoreApplication::processEvents();
        view->viewport()->repaint();
    };

    // Sorts: the first by a text column makes its keys (cold), the rest reuse them.
    using Seq = QVector<QPair<QString, Qt::SortOrder>>;
    const QVector<Seq> sorts = {
        {{"Title", Qt::AscendingOrder}},
        {{"Genre", Qt::AscendingOrder}, {"Year", Qt::DescendingOrder}},
        {{"Title", Qt::DescendingOrder}},
        {{"Year", Qt::AscendingOrder}, {"Title", Qt::AscendingOrder}},
        {{"Director", Qt::AscendingOrder}, {"PurchasePrice", Qt::DescendingOrder}},
        {{"Format", Qt::DescendingOrder}, {"PurchaseDate", Qt::AscendingOrder}},
    };
    std::vector<double> cold, sortMs, sortModelMs;
    // Runs runs + 6 sorts. The first six use each sequence once and fill sort_first_use. With runs
    // = 20 that gives 26 sort samples, 6 first-use samples and 20 before-paint samples.
    for (int i = 0; wanted("sort") && i < runs + int(sorts.size()); ++i) {
        t.restart();
        grid.SetSortSequence(sorts[i % sorts.size()]);
        // The before-paint time is kept only for sequences already used once.
        if (i >= int(sorts.size()))
            sortModelMs.push_back(elapsedMs(t));
        repaint();
        // Every sort counts, the first use of each order too: a user always pays it.
        sortMs.push_back(elapsedMs(t));
        if (i < int(sorts.size()))
            cold.push_back(elapsedMs(t));
    }
    print("sort_first_use", cold);
    print("sort", sortMs);
    print("sort_before_paint", sortModelMs);

    // Grouping by one column (date-time by month), the view repainted; the
    // ungrouping between is not counted.
    const QStringList groupFields{"Genre", "Format", "Year", "PurchaseDate", "MPAARating"};
    std::vector<double> groupMs, groupModelMs;
    std::map<QString, std::vector<double>> byField;
    for (int i = 0; wanted("group") && i < runs; ++i) {
        // Ungrouping and its repaint come before the timer restart, so they are not counted.
        grid.UngroupAll();
        repaint();
        const QString field = groupFields[i % groupFields.size()];
        t.restart();
        grid.GroupBy(field);
        groupModelMs.push_back(elapsedMs(t));
        repaint();
        groupMs.push_back(elapsedMs(t));
        // Per-field samples print in field-name order, since std::map keeps its keys sorted.
        byField[field].push_back(groupMs.back());
    }
    print("group", groupMs);
    print("group_before_paint", groupModelMs);
    for (const auto& [field, ms] : byField)
        std::printf("group_by_%s_p50_ms=%.1f\n", qPrintable(field), stats(ms).p50);
    // Leaves an ungrouped grid sorted by Title for the filter part.
    grid.UngroupAll();
    grid.SetSortSequence({{"Title", Qt::AscendingOrder}});
    repaint();

    // Typing into the filter row's Title cell, then deleting it again.
    grid.SetFilterActive(true);
    repaint();
    QLineEdit* editor = grid.FilterEditor("Title");
    editor->setFocus();
    const QString typed = "night star";
    std::vector<double> keyMs, firstKey, keyModelMs;
    // Runs runs / 20 rounds, at least one. With 20 runs that is one round of 10 letters typed and
    // 10 backspaces, 20 samples.
    for (int round = 0; wanted("filter") && round < std::max(1, runs / 20); ++round) {
        for (int i = 0; i < typed.size(); ++i) {
            t.restart();
            // A letter's Qt key is Qt::Key_A plus its upper-case offset from 'A', so 'n' sends
            // Qt::Key_N. The space sends Qt::Key_Space.
            typeKey(editor, typed[i].isSpace() ? Qt::Key_Space : Qt::Key_A + (typed[i].toUpper().unicode() - 'A'), QString(typed[i]));
            // The first keystroke gets no before-paint sample, but every backspace does.
            if (round > 0 || i > 0)
                keyModelMs.push_back(elapsedMs(t));
            repaint();
            keyMs.push_back(elapsedMs(t)); // the first keystroke included
            if (round == 0 && i == 0)
                firstKey.push_back(elapsedMs(t));
        }
        for (int i = 0; i < typed.size(); ++i) {
            t.restart();
            typeKey(editor, Qt::Key_Backspace, QString());
            keyModelMs.push_back(elapsedMs(t));
            repaint();
            keyMs.push_back(elapsedMs(t));
        }
    }
    print("filter_first_key", firstKey);
    print("filter_key", keyMs);
    print("filter_key_before_paint", keyModelMs);
    // Sets the whole typed text at once, then prints how many rows the grid then shows.
    grid.SetFilterText("Title", typed);
    std::printf("filter_rows_for_moon_night=%d\n", int(grid.Rows()->rowCount()));

    // The peak over opening, sorting, grouping and filtering, read at the end.
    printPeakMemory();

    // The same work in the sqlite3 shell on the same table.
    if (!wanted("sqlite3"))
        return 0;
    // The shell selects these columns rather than every column of the table.
    const QString columns = "Title, Year, Format, Genre, MPAARating, Director, MyRating";
    std::vector<double> shellStart, shellSort, shellGroup, shellLike;
    // Runs SELECT 1 to time the shell's start-up alone, at least 5 times: runs / 4 when that is
    // larger.
    for (int i = 0; i < std::max(5, runs / 4); ++i)
        shellStart.push_back(shellMs(database, "SELECT 1"));
    // Each ORDER BY matches the grid sort sequence at the same position.
    const QStringList orderBys{"Title", "Genre, Year DESC", "Title DESC", "Year, Title", "Director, PurchasePrice DESC", "Format DESC, PurchaseDate"};
    for (int i = 0; i < runs; ++i)
        shellSort.push_back(shellMs(database, QString("SELECT %1 FROM personal_movie ORDER BY %2").arg(columns, orderBys[i % orderBys.size()])));
    for (int i = 0; i < runs; ++i)
        shellGroup.push_back(shellMs(database, QString("SELECT %1, count(*) FROM personal_movie GROUP BY %1")
                                                   .arg(QStringList{"Genre", "Format", "Year", "strftime('%Y-%m', PurchaseDate)", "MPAARating"}[i % 5])));
    for (int i = 0; i < runs; ++i) {
        // The LIKE pattern grows from 1 to 10 characters of the typed text and then repeats: i = 3
        // searches '%nigh%', anywhere in the title.
        const QString prefix = typed.left(1 + i % typed.size());
        shellLike.push_back(shellMs(database, QString("SELECT %1 FROM personal_movie WHERE Title LIKE '%%2%' ORDER BY Title").arg(columns, prefix)));
    }
    print("sqlite3_start", shellStart);
    print("sqlite3_order_by", shellSort);
    print("sqlite3_group_by", shellGroup);
    print("sqlite3_like", shellLike);
    return 0;
}

// Opens the table under a card view showing Title and Cover. It reports how many records have a
// cover and how many cards fit, then times horizontal scrolling.
int cards(const QString& database, int runs)
{
    Fixture f(database);
    f.open();
    TCardView view;
    view.resize(1400, 900);
    view.SetSource(f.model.get(), f.records.get());
    view.SetFields("Title", "Cover");
    view.show();
    QCoreApplication::processEvents();
    int withPictures = 0;
    {
        TDbReader r(f.conn, "SELECT count(*) FROM personal_movie WHERE Cover IS NOT NULL");
        if (r.Next())
            withPictures = r.Value(0).toInt();
    }
    std::printf("card_records_with_pictures=%d\ncards_in_sight=%d\n", withPictures, int(view.CardsInSight().size()));
    QElapsedTimer t;
    // Scrolling a column of cards at a time: the paint itself (pictures not
    // yet read show a frame), then reading the new pictures in sight.
    std::vector<double> paintMs, loadMs, perPicture;
    QScrollBar* bar = view.horizontalScrollBar();
    // The step count is the smaller of runs * 3 and the number of whole card widths in the scroll
    // range. With 20 runs and a range of 50 card widths, that is 50 steps.
    const int steps = std::min(runs * 3, bar->maximum() / TCardView::CardWidth);
    for (int i = 1; i <= steps; ++i) {
        // The scroll position is set before the timer starts, so the sample covers only the paint.
        bar->setValue(i * TCardView::CardWidth);
        t.restart();
        view.viewport()->repaint();
        paintMs.push_back(elapsedMs(t));
        t.restart();
        // LoadPicturesInSight returns how many pictures it read. A per-picture time is taken only
        // when it read at least one.
        const int read = view.LoadPicturesInSight();
        const double ms = elapsedMs(t);
        loadMs.push_back(ms);
        if (read > 0)
            perPicture.push_back(ms / read);
    }
    print("card_scroll_paint", paintMs);
    print("card_load_new_column", loadMs);
    print("card_load_per_picture", perPicture);
    // Scrolling back over cached pictures.
    std::vector<double> cachedMs;
    // Revisits the same positions in reverse, after the forward pass has loaded their pictures.
    for (int i = steps; i >= 1; --i) {
        bar->setValue(i * TCardView::CardWidth);
        t.restart();
        view.viewport()->repaint();
        cachedMs.push_back(elapsedMs(t));
    }
    print("card_scroll_paint_cached", cachedMs);
    std::printf("card_cached_pictures=%d\n", view.CachedPictureCount());
    return 0;
}

// Each view lives in its own block, so the grid is destroyed before the card view is built. Both
// use the fixture's model and recordset.
int screenshots(const QString& database, const QString& folder)
{
    Fixture f(database);
    f.open();
    QDir().mkpath(folder);
    {
        TGridView grid;
        grid.resize(1100, 620);
        grid.SetSource(f.model.get(), f.records.get());
        buildColumns(grid, f.conn);
        grid.FollowRecordset(f.records.get());
        grid.SetEmptyText("<No movies to display. Click the New button to add a new record>");
        grid.show();
        grid.GroupBy("Genre");
        grid.SetSortSequence({{"Title", Qt::AscendingOrder}, {"Year", Qt::DescendingOrder}});
        grid.SetFilterActive(true);
        grid.SetFilterText("Title", "moon");
        grid.SetFilterText("Year", ">1990");
        QAbstractItemModel* m = grid.View()->model();
        // Expands the groups at top-level rows 1 and 2, then selects row 1, column 2 inside the
        // group at row 1.
        grid.View()->expand(m->index(1, 0));
        grid.View()->expand(m->index(2, 0));
        QCoreApplication::processEvents();
        grid.View()->setCurrentIndex(m->index(1, 2, m->index(1, 0)));
        QCoreApplication::processEvents();
        grid.grab().save(folder + "/grid_grouped_filtered.png");
        // Two levels, the inner one by month; then a filter that finds nothing.
        grid.SetFilterText("Title", "");
        grid.SetFilterText("Year", "");
        grid.GroupBy("PurchaseDate");
        // Expands the first outer group and its first inner group.
        grid.View()->expand(m->index(0, 0));
        grid.View()->expand(m->index(0, 0, m->index(0, 0)));
        QCoreApplication::processEvents();
        grid.grab().save(folder + "/grid_two_levels.png");
        grid.SetFilterText("Title", "no such title");
        QCoreApplication::processEvents();
        grid.grab().save(folder + "/grid_empty.png");
        grid.SetFilterActive(false);
        grid.UngroupAll();
        QCoreApplication::processEvents();
        grid.grab().save(folder + "/grid_plain.png");
    }
    {
        TCardView view;
        view.resize(1000, 600);
        view.SetSource(f.model.get(), f.records.get());
        view.SetFields("Title", "Cover");
        view.FollowRecordset(f.records.get());
        view.show();
        QCoreApplication::processEvents();
        // Moves the recordset to record 4, which the card view follows, before reading the
        // pictures in sight.
        f.records->SetRecNo(4);
        view.LoadPicturesInSight();
        QCoreApplication::processEvents();
        view.grab().save(folder + "/cards.png");
    }
    std::printf("screenshots=%s\n", qPrintable(folder));
    return 0;
}

} // namespace

// The first argument picks the mode. An unknown mode or too few arguments falls through to the
// usage line and exit code 2.
int main(int argc, char** argv)
{
    // The offscreen platform's note on every shown window says nothing here.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        // Drops only messages containing propagateSizeHints. Every other message goes to stderr,
        // with warnings prefixed.
        if (!message.contains("propagateSizeHints"))
            std::fprintf(stderr, "%s%s\n", type == QtWarningMsg ? "warning: " : "", qPrintable(message));
    });
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    try {
        if (mode == "prepare" && args.size() >= 3)
            return prepare(args[2]);
        if (mode == "pictures" && args.size() >= 4)
            return pictures(args[2], args[3].toInt());
        if (mode == "run" && args.size() >= 3)
            return run(args[2], args.value(3, "20").toInt(), args.value(4).split(',', Qt::SkipEmptyParts));
        if (mode == "cards" && args.size() >= 3)
            return cards(args[2], args.value(3, "20").toInt());
        if (mode == "screenshots" && args.size() >= 4)
            return screenshots(args[2], args[3]);
    } catch (const Exception& e) {
        // Any Exception from the program's code ends the run with its message and exit code 1.
        std::fprintf(stderr, "bench_grid: %s\n", qPrintable(e.message()));
        return 1;
    }
    std::fprintf(stderr, "usage: bench_grid prepare <folder> | pictures <db> <n> | run <db> [runs] | cards <db> [runs] | screenshots <db> <folder>\n");
    return 2;
}
