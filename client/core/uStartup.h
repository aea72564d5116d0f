#pragma once
// Start-up of the program: the command line and the single-instance guard.
//
// Instances are counted per program file: two processes started from the same
// executable (its absolute, cleaned path, case kept) are instances of one
// program, and the second one hands over to the first and ends. A process
// started with --data-dir works on another folder and is counted apart.
//
// The guard is a local socket named after a hash of that key and of the user,
// so copies run by other users never see each other. Everything runs on the
// user-interface thread.
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

// What the command line asks for.
struct TStartupOptions {
    QString dataDir;      // --data-dir DIR: the program folder to use; empty = the usual one
    QString backupFile;   // --backup FILE: back up without a window, then exit
    QString restoreFile;  // --restore FILE: restore without a window, then exit
    // --export, --import, --scan, --upload: a job without a window. job is the
    // option without its dashes; jobArguments holds every argument after it
    // but --data-dir, for the job's own unit to read (uJobCommands.h).
    QString job;
    QStringList jobArguments;
    bool showHelp = false;
    // --bench-exit-when-ready: print when the window showed and the grid was
    // painted with every record, then close and end (uBenchProbe.h).
    bool benchExitWhenReady = false;
    QString error;        // not empty when the command line could not be read
};

// Reads the arguments (the program name first, as QCoreApplication::arguments()
// gives them). Never raises: problems are reported in TStartupOptions::error.
TStartupOptions ParseStartupOptions(const QStringList& arguments);

// The jobs that run without a window besides backup and restore, as options
// ("--export" ...).
QStringList JobOptions();

// True when the arguments ask for a backup, a restore or another job without a
// window; the program then starts without a display.
bool IsCommandLineRun(const QStringList& arguments);

// The usage text printed for --help and for a command line that cannot be read.
QString StartupUsage();

// The name of the local socket shared by the instances of one program file.
// executablePath is made absolute and cleaned (its case kept) before it is
// hashed; dataDir joins the key only when it is given.
QString InstanceKey(const QString& executablePath, const QString& dataDir = QString());

// The single-instance guard of one process.
//   TSingleInstance guard(InstanceKey(exe, dir));
//   if (guard.HandOverToRunning()) return 0;  // the first instance comes forward
//   guard.Listen();                           // we are the first: wait for others
// The guard owns its socket server; it stops listening when destroyed.
class TSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit TSingleInstance(const QString& key, QObject* parent = nullptr);
    ~TSingleInstance() override;

    QString Key() const { return m_key; }

    // Asks a running instance to bring its window forward. True when one
    // answered the request (this process should then end); false when none runs.
    bool HandOverToRunning(int timeoutMs = 2000);

    // Starts listening for later instances. A socket left behind by a crashed
    // instance is removed first. Returns false when the socket cannot be made;
    // the program then simply runs without the guard.
    bool Listen();
    bool Listening() const;

signals:
    // A later instance asked this one to come forward.
    void activationRequested();

private:
    void acceptConnections();

    QString m_key;
    QLocalServer* m_server = nullptr;
};

// Turns SIGTERM and SIGINT into a Qt signal on the user-interface thread, so
// that the program closes exactly as when the user closes its window (the
// pending edit stored, the layout and placement written) and ends with exit
// code 0. One instance per process; it restores the default handlers when
// destroyed.
class TQuitSignals : public QObject {
    Q_OBJECT
public:
    explicit TQuitSignals(QObject* parent = nullptr);
    ~TQuitSignals() override;

signals:
    void quitRequested(int signalNumber);

private:
    void readSignal();
    int m_fds[2] = {-1, -1};
};
