#pragma once
// The program timed as a user starts it (tovra --bench-exit-when-ready): the
// probe watches the main window and prints, on stdout, how long after the
// process started the window showed and the grid was painted with every
// record read, then closes the window as the user would and ends the
// program. The benchmarks under bench/ run it.
//
//   window_shown_ms=...    first paint of the main window
//   grid_painted_ms=...    first paint of the grid after the shown view's
//                          records are all read
//   records=N              the records of the shown view then
//   status=...             the status label then ("Movies: N")
//   peak_rss_mb=...        the process's peak memory, read last
//
// With TOVRA_BENCH_WORKLOAD=1 it also sorts, groups, types into the filter
// row and re-reads the records, each timed until painted (sort_title_ms= ...),
// before the peak memory is read. It sorts by a hidden column directly
// (sort_studio_ms) and by one it has shown ShowToSortMs before, as a user
// who shows a column and then clicks its header does (show_edition_ms,
// sort_edition_shown_ms). TOVRA_BENCH_IDLE_MS=N lets the program idle
// N ms after the grid is painted before it does so, as a user who looks at
// the grid first gives it time.
//
// "Process start" is TOVRA_BENCH_T0_NS when set (nanoseconds of the real-time
// clock, taken by the benchmark just before it starts the program), else the
// start time the kernel records for the process (10 ms steps).
//
// The probe is owned by its caller and must not outlive the window. It runs
// on the user-interface thread and never raises.
#include <QObject>
#include <QPointer>

class TMainForm;
class QTimer;

class TBenchProbe : public QObject {
    Q_OBJECT
public:
    explicit TBenchProbe(TMainForm& form, QObject* parent = nullptr);
    ~TBenchProbe() override;

    // Milliseconds since the process started, by the clock described above.
    static double MsSinceStart();
    static constexpr int ShowToSortMs = 1000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool recordsReady() const;
    void gridPainted();
    void runWorkload();
    void finish();

    QPointer<TMainForm> m_form;
    bool m_windowShown = false;
    bool m_gridDone = false;
};
