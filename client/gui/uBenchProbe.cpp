/*
 * Times the program's start and some grid operations for benchmarks, printing key=value lines on
 * stdout. The probe filters events for the whole application. Paint events of widgets in the main
 * window mark the first window paint and, once the current view's records are active and no longer
 * loading, the grid viewport's paint. Each reading is taken from a zero-delay timer, so the paint
 * has finished by then. gridPainted prints the counts, may idle and run the workload, then finish
 * closes the window, prints peak memory and exits the event loop.
 */
#include "uBenchProbe.h"

#include "fMain.h"
#include "frModule.h"
#include "uGridView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

// Wall-clock nanoseconds, the same clock the benchmark uses for TOVRA_BENCH_T0_NS, so the two can
// be subtracted.
qint64 realtimeNs()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Nanoseconds since boot, suspend included. The kernel counts the process start in ticks from
// boot, so the two can be subtracted.
qint64 boottimeNs()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Field 22 of /proc/self/stat: the start in clock ticks since boot.
double msSinceKernelStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Field 2, the command name, is in parentheses and may hold spaces. Splitting therefore starts
    // past the last ')' and the space after it, which makes index 0 field 3.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const qint64 ticks = fields.value(19).toLongLong(); // field 22, counted from field 3
    // Example: a start at tick 100 with 100 ticks per second is 1000 ms after boot; at boot time
    // 5000 ms the process has run 4000 ms.
    return double(boottimeNs()) / 1e6 - double(ticks) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

long peakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return long(line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024);
    return -1;
}

void printLine(const char* key, double ms)
{
    // Flushed at once, so a reading pipe gets each value even if the process ends abruptly.
    std::printf("%s=%.1f\n", key, ms);
    std::fflush(stdout);
}

} // namespace

TBenchProbe::TBenchProbe(TMainForm& form, QObject* parent) : QObject(parent), m_form(&form)
{
    // Filtering at the application sees the paints of every widget, the grid viewport included,
    // without attaching to each one.
    qApp->installEventFilter(this);
}

TBenchProbe::~TBenchProbe() { qApp->removeEventFilter(this); }

double TBenchProbe::MsSinceStart()
{
    bool ok = false;
    // Falls back to the kernel's start time when the variable is unset, not a number, or not
    // positive.
    const qint64 t0 = qEnvironmentVariable("TOVRA_BENCH_T0_NS").toLongLong(&ok);
    if (ok && t0 > 0)
        return double(realtimeNs() - t0) / 1e6;
    return msSinceKernelStart();
}

bool TBenchProbe::recordsReady() const
{
    const TModuleFrame* view = m_form ? m_form->CurrentView() : nullptr;
    // Loading covers the background read, so the grid counts as painted only once every record is
    // in.
    return view && view->RecData->Active() && !view->RecData->Loading();
}

bool TBenchProbe::eventFilter(QObject* watched, QEvent* event)
{
    // After the grid reading, every event passes untouched; returning false never suppresses a
    // paint.
    if (event->type() != QEvent::Paint || !m_form || m_gridDone)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Paints in other top-level windows, such as dialogs, are ignored.
    if (!widget || widget->window() != m_form)
        return false;
    if (!m_windowShown) {
        m_windowShown = true;
        // Measured once the paint is through, as for the grid below.
        QTimer::singleShot(0, this, [] { printLine("window_shown_ms", MsSinceStart()); });
    }
    const TModuleFrame* view = m_form->CurrentView();
    if (view && watched == view->RecTV->View()->viewport() && recordsReady()) {
        // Set before the timer fires, so later viewport paints cannot schedule a second reading.
        m_gridDone = true;
        QTimer::singleShot(0, this, &TBenchProbe::gridPainted);
    }
    return false;
}

void TBenchProbe::gridPainted()
{
    printLine("grid_painted_ms", MsSinceStart());
    const TModuleFrame* view = m_form->CurrentView();
    std::printf("records=%d\nstatus=%s\n", view->RecData->RecordCount(), qPrintable(m_form->lblStatus->text()));
    std::fflush(stdout);
    if (qEnvironmentVariable("TOVRA_BENCH_WORKLOAD") == QLatin1String("1")) {
        QElapsedTimer idle;
        idle.start();
        const int idleMs = qEnvironmentVariableIntValue("TOVRA_BENCH_IDLE_MS");
        // Processing events while idling lets pending work and repaints run as they would for a
        // user. An unset TOVRA_BENCH_IDLE_MS reads as 0 and skips the loop.
        while (idle.elapsed() < idleMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        runWorkload();
    }
    finish();
}

// The first sort, grouping, filter keystrokes and re-read a user pays, each
// until the grid is painted again.
void TBenchProbe::runWorkload()
{
    TModuleFrame* view = m_form->CurrentView();
    TGridView* grid = view->RecTV;
    QWidget* viewport = grid->View()->viewport();
    QElapsedTimer t;
    // Pending events run first, then the viewport repaints synchronously, so each time covers the
    // operation and the paint it causes.
    auto painted = [&](const char* key) {
        QCoreApplication::processEvents();
        viewport->repaint();
        printLine(key, double(t.nsecsElapsed()) / 1e6);
    };
    const QStringList fields = grid->ColumnFields();
    auto has = [&fields](const char* field) { return fields.contains(QLatin1String(field)); };
    if (has("Title")) {
        t.start();
        grid->SortBy(QStringLiteral("Title"), Qt::AscendingOrder, false);
        painted("sort_title_ms");
    }
    if (has("Year")) {
        t.start();
        grid->SortBy(QStringLiteral("Year"), Qt::DescendingOrder, false);
        painted("sort_year_ms");
    }
    if (has("Genre")) {
        t.start();
        grid->GroupBy(QStringLiteral("Genre"));
        painted("group_genre_ms");
        grid->UngroupAll();
    }
    if (has("Studio")) {
        t.start();
        grid->SortBy(QStringLiteral("Studio"), Qt::AscendingOrder, false);
        painted("sort_studio_ms");
    }
    // A hidden column the user shows, then sorts by a moment later: read on
    // the side meanwhile.
    if (has("Edition") && !grid->IsColumnVisible(QStringLiteral("Edition"))) {
        t.start();
        grid->SetColumnVisible(QStringLiteral("Edition"), true);
        painted("show_edition_ms");
        QElapsedTimer pause;
        pause.start();
        // The pause lets the newly shown column's values be read on the side before the sort
        // starts.
        while (pause.elapsed() < ShowToSortMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        t.start();
        grid->SortBy(QStringLiteral("Edition"), Qt::AscendingOrder, false);
        painted("sort_edition_shown_ms");
        grid->SetColumnVisible(QStringLiteral("Edition"), false);
    }
    if (has("Title")) {
        grid->SetFilterActive(true);
        QString typed;
        // Each of the five keystrokes is timed separately, with the filter growing "n", "ni", and
        // so on as typed.
        for (const QChar c : QStringLiteral("night")) {
            typed += c;
            t.start();
            grid->SetFilterText(QStringLiteral("Title"), typed);
            painted("filter_key_ms");
        }
        grid->SetFilterText(QStringLiteral("Title"), QString());
        grid->SetFilterActive(false);
    }
    // Back to the layout the run started with: closing stores it.
    for (const auto& key : grid->SortSequence())
        grid->RemoveSort(key.first);
    t.start();
    view->RefreshRecords();
    // RefreshRecords may read in the background, so the loop waits until every record is read
    // before the final paint.
    while (!recordsReady()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    painted("reread_ms");
}

void TBenchProbe::finish()
{
    // Closed first, so the window's own close handling runs as it would for a user, and the peak
    // memory read afterwards includes it.
    m_form->close();
    std::printf("peak_rss_mb=%ld\n", peakRssMb());
    std::fflush(stdout);
    QCoreApplication::exit(0);
}
