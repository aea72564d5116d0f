// Opening a large collection in the program, side by side with the sqlite3
// shell reading the same table, then moving through records and typing into
// the editor, with the process's peak memory.
//   bench_open DATADIR [REPEATS=3]
// DATADIR holds collection.mdb with a large personal_movie (see gen_movies).
// Run under a display (xvfb-run) or with QT_QPA_PLATFORM=offscreen.
#include "fData.h"
#include "fMain.h"
#include "frModule.h"
#include "uGroupModel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTreeView>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cstdio>

namespace {

// Sorts a copy. For an even count it takes the upper middle: 4 values give index 2, the third
// smallest. It returns 0 when empty.
double medianOf(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// "VmHWM" (peak) or "VmRSS" (now) of this process, in MB.
double memoryMb(const char* key)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

double sqliteShellMs(const QString& db)
{
    QProcess shell;
    shell.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    // Output goes to the null device and the time includes starting the process, as it would for a
    // user running the shell.
    shell.start("sqlite3", {db, "SELECT * FROM personal_movie"});
    shell.waitForFinished(-1);
    return t.nsecsElapsed() / 1e6;
}

// Lets the window paint everything that is pending.
void settle(QWidget* window)
{
    QCoreApplication::processEvents();
    window->repaint();
    QCoreApplication::processEvents();
}

void typeText(QWidget* target, const QString& text)
{
    for (const QChar c : text) {
        const int key = c.toUpper().unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
        QCoreApplication::processEvents();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fputs("usage: bench_open DATADIR [REPEATS=3]\n", stderr);
        return 2;
    }
    const QString dataDir = QDir(args[1]).absolutePath();
    const int repeats = args.size() > 2 ? std::max(1, args[2].toInt()) : 3;
    const QString db = dataDir + "/collection.mdb";
    if (!QFile::exists(db)) {
        std::fprintf(stderr, "bench_open: %s does not exist; run gen_movies first\n", qPrintable(db));
        return 2;
    }
    const double baseline = memoryMb("VmRSS:");

    // The sqlite3 shell reading the whole table; the first run warms the file cache.
    sqliteShellMs(db);
    QVector<double> shell;
    for (int i = 0; i < repeats; ++i)
        shell << sqliteShellMs(db);

    try {
        // Settings go to a temporary folder removed at exit. The program folder is DATADIR itself,
        // so its collection.mdb is the one opened.
        QTemporaryDir settingsDir;
        TDataModOptions options;
        options.programFolder = dataDir;
        options.settingsFile = settingsDir.filePath("settings.json");
        TDataMod data(options);
        // Written before TMainForm is built, which gives it a starting type other than Movie.
        data.Config().WriteString("LastModule", "Coin"); // start on a small type
        TMainForm form(data);
        form.show();
        QElapsedTimer wait;
        wait.start();
        // Waits up to 5000 ms for the native window to be exposed, processing events for up to 50
        // ms and sleeping 10 ms per pass.
        while (!(form.windowHandle() && form.windowHandle()->isExposed()) && wait.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(10);
        }
        settle(&form);
        const double beforeOpen = memoryMb("VmRSS:");

        // Opening: LoadModule through to the grid shown and painted.
        QElapsedTimer t;
        t.start();
        form.ShowCollection("Movie");
        settle(&form);
        const double openMs = t.nsecsElapsed() / 1e6;
        TModuleFrame* view = form.CurrentView();
        const int rows = view->RecData->RecordCount();
        const double afterOpen = memoryMb("VmRSS:");
        const double peakAfterOpen = memoryMb("VmHWM:");

        // The parts of opening: the data set alone, and a re-read (F5).
        QVector<double> recordsetMs, refreshMs;
        // Each repeat opens a fresh recordset on the same connection and leaves the view's own
        // data untouched.
        for (int i = 0; i < repeats; ++i) {
            TDbRecordset rs(data.Conn);
            t.restart();
            rs.Open("SELECT * FROM [personal_Movie]");
            recordsetMs << t.nsecsElapsed() / 1e6;
        }
        for (int i = 0; i < repeats; ++i) {
            t.restart();
            // Each sample includes the repaint that follows the re-read.
            view->RefreshRecords();
            settle(&form);
            refreshMs << t.nsecsElapsed() / 1e6;
        }

        // Switching types: away and back to the kept view.
        t.restart();
        form.ShowCollection("Book");
        settle(&form);
        const double toBookMs = t.nsecsElapsed() / 1e6;
        t.restart();
        form.ShowCollection("Movie");
        settle(&form);
        const double backMs = t.nsecsElapsed() / 1e6;

        // Moving through records by the grid, the editor following.
        const int moves = 500;
        QVector<double> moveMs;
        for (int i = 1; i <= moves; ++i) {
            // Steps through rows 7919 apart, modulo the row count. With 100000 rows, i = 13 gives
            // 102947 % 100000 = 2947.
            const int row = int((qint64(i) * 7919) % rows);
            t.restart();
            // Maps the recordset row through the group model to the view cell in Title's column,
            // which the grid makes current.
            view->RecTV->View()->setCurrentIndex(view->RecTV->Groups()->IndexOfSourceRow(row, TGroupModel::ViewColumn(view->RecModel->ColumnOf("Title"))));
            settle(&form);
            moveMs << t.nsecsElapsed() / 1e6;
        }

        // Typing into the editor, then moving on (which stores the record).
        auto* title = qobject_cast<QLineEdit*>(view->FieldPanel->EditorFor("Title"));
        QVector<double> keyMs, storeMs;
        // Only when the Title editor is a QLineEdit are the keystroke and store samples taken and
        // printed.
        if (title) {
            for (int r = 0; r < 30; ++r) {
                title->setFocus();
                title->end(false);
                // Nine characters per round over 30 rounds give 270 keystroke samples.
                for (const QChar c : QStringLiteral(" (edited)")) {
                    t.restart();
                    typeText(title, QString(c));
                    settle(&form);
                    keyMs << t.nsecsElapsed() / 1e6;
                }
                t.restart();
                // The target row is (r * 331 + 17) modulo the row count: r = 2 gives 679.
                view->RecTV->View()->setCurrentIndex(view->RecTV->Groups()->IndexOfSourceRow((r * 331 + 17) % rows, TGroupModel::ViewColumn(view->RecModel->ColumnOf("Title"))));
                settle(&form);
                storeMs << t.nsecsElapsed() / 1e6;
            }
        }

        const double peak = memoryMb("VmHWM:");
        const double shellMedian = medianOf(shell);
        std::printf("Opening a Movie collection of %d records (%s)\n", rows, qPrintable(QApplication::platformName()));
        std::printf("  sqlite3 shell, SELECT * FROM personal_movie > /dev/null : %8.0f ms (median of %d)\n", shellMedian, repeats);
        std::printf("  program, LoadModule to the grid painted (one sample)    : %8.0f ms  (%.2f x sqlite3)\n", openMs, openMs / shellMedian);
        std::printf("    (from process start, several runs: bench/start_bench.sh)\n");
        std::printf("    of which the record data set's Open                   : %8.0f ms (median)\n", medianOf(recordsetMs));
        std::printf("  re-read (F5), RefreshRecords to the grid painted        : %8.0f ms (median)\n", medianOf(refreshMs));
        std::printf("  switch to Book (new view) / back to Movie (kept view)   : %8.0f ms / %.0f ms\n", toBookMs, backMs);
        std::printf("  moving to another record, editor and grid painted      : %8.2f ms median, %.2f ms max (%d moves)\n",
                    medianOf(moveMs), *std::max_element(moveMs.begin(), moveMs.end()), moves);
        if (!keyMs.isEmpty()) {
            std::printf("  a keystroke in the editor, painted                      : %8.2f ms median, %.2f ms max\n", medianOf(keyMs),
                        *std::max_element(keyMs.begin(), keyMs.end()));
            std::printf("  moving on after typing (stores the record)              : %8.2f ms median, %.2f ms max\n", medianOf(storeMs),
                        *std::max_element(storeMs.begin(), storeMs.end()));
        }
        std::printf("  memory: %.0f MB at start, %.0f MB before opening, %.0f MB after opening\n", baseline, beforeOpen, afterOpen);
        std::printf("  peak memory (VmHWM): %.0f MB after opening, %.0f MB at the end (re-reads and extra data sets included)\n",
                    peakAfterOpen, peak);
        // Closes the main window before the objects built in the try block are destroyed.
        form.close();
    } catch (const Exception& e) {
        std::fprintf(stderr, "bench_open: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
