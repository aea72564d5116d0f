// Start-up: the command line, the instance key and the single-instance guard,
// in process and with the real program started twice.
#include "TestSupport.h"
#include "uStartup.h"

#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

// The real program's environment for a test: a home and settings folder of
// its own, and the offscreen platform unless display is false.
static QProcessEnvironment programEnvironment(const QTemporaryDir& home, bool display = true)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    if (display) {
        env.insert("QT_QPA_PLATFORM", "offscreen");
    } else {
        env.remove("DISPLAY");
        env.remove("QT_QPA_PLATFORM");
    }
    return env;
}


// Starts the program's window on folder dir and waits until it holds its
// database; false when it did not get that far.
static bool startWindow(QProcess& window, const QString& program, const QTemporaryDir& dir, const QProcessEnvironment& env)
{
    window.setProcessEnvironment(env);
    window.start(program, {"--data-dir", dir.path()});
    if (!window.waitForStarted())
        return false;
    QDeadlineTimer deadline(20000);
    while (!QFileInfo::exists(dir.filePath("collection.mdb.lock")) && !deadline.hasExpired())
        QTest::qWait(50);
    return QFileInfo::exists(dir.filePath("collection.mdb.lock"));
}

// Whether process pid has a handler for signalNumber (Linux: the SigCgt mask
// of /proc/<pid>/status).
static bool catchesSignal(qint64 pid, int signalNumber)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1;
    return false;
}

class TestStartup : public QObject {
    Q_OBJECT

    static QString uniqueKey(const char* tag)
    {
        return InstanceKey(QStringLiteral("/test/%1/%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(tag)));
    }

private slots:
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("dataDir");
        QTest::addColumn<bool>("help");
        QTest::addColumn<bool>("error");

        QTest::newRow("nothing") << QStringList() << "" << false << false;
        QTest::newRow("data dir") << QStringList{"--data-dir", "/tmp/x"} << "/tmp/x" << false << false;
        QTest::newRow("data dir with =") << QStringList{"--data-dir=/tmp/y z"} << "/tmp/y z" << false << false;
        QTest::newRow("data dir without folder") << QStringList{"--data-dir"} << "" << false << true;
        QTest::newRow("empty data dir") << QStringList{"--data-dir="} << "" << false << true;
        QTest::newRow("help") << QStringList{"--help"} << "" << true << false;
        QTest::newRow("unknown") << QStringList{"--frobnicate"} << "" << false << true;
        QTest::newRow("stray argument") << QStringList{"collection.mdb"} << "" << false << true;
        QTest::newRow("bench flag with data dir") << QStringList{"--bench-exit-when-ready", "--data-dir", "/d"} << "/d" << false << false;
    }

    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, dataDir);
        QFETCH(bool, help);
        QFETCH(bool, error);
        const TStartupOptions o = ParseStartupOptions(QStringList{"tovra"} + args);
        QCOMPARE(o.dataDir, dataDir);
        QCOMPARE(o.showHelp, help);
        QCOMPARE(!o.error.isEmpty(), error);
        QCOMPARE(o.benchExitWhenReady, args.contains("--bench-exit-when-ready"));
        QVERIFY(o.job.isEmpty());
    }

    // A job takes every argument after it but --data-dir, which may stand anywhere.
    void jobsTakeTheirOwnArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("job");
        QTest::addColumn<QStringList>("jobArguments");
        QTest::addColumn<QString>("dataDir");
        QTest::addColumn<bool>("error");

        QTest::newRow("export") << QStringList{"--export", "Movie", "out.txt"} << "export" << QStringList{"Movie", "out.txt"} << "" << false;
        QTest::newRow("data dir before") << QStringList{"--data-dir", "/d", "--scan", "Book"} << "scan" << QStringList{"Book"} << "/d" << false;
        QTest::newRow("data dir after") << QStringList{"--import", "Book", "--data-dir", "/d", "--first-row-names"} << "import"
                                        << QStringList{"Book", "--first-row-names"} << "/d" << false;
        QTest::newRow("job without arguments") << QStringList{"--upload"} << "upload" << QStringList() << "" << false;
        QTest::newRow("backup then job") << QStringList{"--backup", "a.zip", "--upload"} << "upload" << QStringList() << "" << true;
    }

    void jobsTakeTheirOwnArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, job);
        QFETCH(QStringList, jobArguments);
        QFETCH(QString, dataDir);
        QFETCH(bool, error);
        const TStartupOptions o = ParseStartupOptions(QStringList{"tovra"} + args);
        QCOMPARE(!o.error.isEmpty(), error);
        QCOMPARE(o.job, job);
        QCOMPARE(o.jobArguments, jobArguments);
        QCOMPARE(o.dataDir, dataDir);
        QVERIFY(IsCommandLineRun(QStringList{"tovra"} + args));
    }

    void dataDirThatIsAFileIsRefused()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath("plain"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(!ParseStartupOptions({"tovra", "--data-dir", f.fileName()}).error.isEmpty());
    }

    // One program file is one program, however its path is spelled; file
    // names are case-sensitive, so ~/Coins and ~/coins are two collections.
    void instanceKeys()
    {
        QVERIFY(InstanceKey("/opt/Tovra/bin/tovra") != InstanceKey("/opt/tovra/BIN/TOVRA"));
        QVERIFY(InstanceKey("/opt/tovra/bin/tovra", "/home/me/Coins") != InstanceKey("/opt/tovra/bin/tovra", "/home/me/coins"));
        QCOMPARE(InstanceKey("/opt/tovra/bin/tovra", "/home/me/coins/"), InstanceKey("/opt/tovra/bin/tovra", "/home/me/./coins"));
        QCOMPARE(InstanceKey("/opt/tovra/bin/../bin/tovra"), InstanceKey("/opt/tovra/bin/tovra"));
        QVERIFY(InstanceKey("/opt/tovra/bin/tovra") != InstanceKey("/home/me/tovra/tovra"));
        QVERIFY(InstanceKey("/opt/tovra/bin/tovra", "/data/a") != InstanceKey("/opt/tovra/bin/tovra"));
        QVERIFY(InstanceKey("/opt/tovra/bin/tovra", "/data/a") != InstanceKey("/opt/tovra/bin/tovra", "/data/b"));
        // A socket name must stay short and plain.
        QVERIFY(InstanceKey("/opt/tovra/bin/tovra").size() < 64);
        QVERIFY(!InstanceKey("/opt/tovra/bin/tovra").contains('/'));
    }

    void secondInstanceHandsOver()
    {
        const QString key = uniqueKey("handover");
        TSingleInstance first(key);
        TSingleInstance second(key);
        QVERIFY(!first.HandOverToRunning(500)); // nobody runs yet
        QVERIFY(first.Listen());
        QSignalSpy activated(&first, &TSingleInstance::activationRequested);
        // The first instance answers from its event loop; the second waits in
        // a blocking call, so it runs in another process in real life. Here the
        // answer is not waited for: accepting the connection is enough.
        QVERIFY(second.HandOverToRunning(300));
        QTRY_COMPARE(activated.count(), 1);
    }

    // A socket left behind by a crashed instance does not stop the next start.
    void staleSocketIsReplaced()
    {
        const QString key = uniqueKey("stale");
        QFile stale(QDir::tempPath() + "/" + key);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        TSingleInstance guard(key);
        QVERIFY(!guard.HandOverToRunning(300));
        QVERIFY(guard.Listen());
        QVERIFY(guard.Listening());
    }

    // The program itself: a second start from the same file brings the first
    // forward and ends with exit code 0; the first one keeps running.
    void programRunsOnce()
    {
        const QString program = TestSupport::buildPath("tovra");
        if (!QFileInfo::exists(program))
            QSKIP("the program is not built");
        QTemporaryDir dir;
        QTemporaryDir home;
        const QProcessEnvironment env = programEnvironment(home);

        QProcess first;
        first.setProcessEnvironment(env);
        first.start(program, {"--data-dir", dir.path()});
        QVERIFY(first.waitForStarted());
        // The first instance listens as soon as it has started.
        TSingleInstance probe(InstanceKey(program, dir.path()));
        QTRY_VERIFY_WITH_TIMEOUT(probe.HandOverToRunning(200), 20000);

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(program, {"--data-dir", dir.path()});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);

        // Another data folder is another program: it starts (and is ended here).
        QTemporaryDir other;
        QProcess third;
        third.setProcessEnvironment(env);
        third.start(program, {"--data-dir", other.path()});
        QVERIFY(third.waitForStarted());
        QVERIFY(!third.waitForFinished(3000));
        third.kill();
        third.waitForFinished();

        first.kill();
        first.waitForFinished();
        // A killed instance leaves its socket behind; the next start would
        // replace it, but the test leaves nothing behind.
        QLocalServer::removeServer(InstanceKey(program, dir.path()));
        QLocalServer::removeServer(InstanceKey(program, other.path()));
    }

    // Backup and restore from the command line, as scripts run them: no
    // window, nothing printed on success, and a refusal while the program's
    // window has the same database open.
    void commandLineBackupAndRestore()
    {
        const QString program = TestSupport::buildPath("tovra");
        if (!QFileInfo::exists(program))
            QSKIP("the program is not built");
        QTemporaryDir dir;
        QTemporaryDir home;
        const QProcessEnvironment env = programEnvironment(home, false); // no display is needed
        auto runCommand = [&](const QStringList& args, QByteArray* out) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(program, args);
            if (!p.waitForFinished(30000))
                return -1;
            *out = p.readAllStandardOutput() + p.readAllStandardError();
            return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        };
        const QString archive = dir.filePath("nightly.zip");
        QByteArray out;
        QCOMPARE(runCommand({"--data-dir", dir.path(), "--backup", archive}, &out), 0);
        QCOMPARE(out, QByteArray());
        QVERIFY(QFileInfo(archive).size() > 0);
        QCOMPARE(runCommand({"--data-dir", dir.path(), "--restore", archive}, &out), 0);
        QCOMPARE(out, QByteArray());
        QVERIFY(QFileInfo::exists(dir.filePath("collection.mdb.bak")));
        QCOMPARE(runCommand({"--data-dir", dir.path(), "--restore", dir.filePath("missing.zip")}, &out), 1);
        QVERIFY2(out.contains("missing.zip"), out.constData());
        QCOMPARE(runCommand({"--backup", archive, "--restore", archive}, &out), 2);

        // The window holds its database: the command line leaves it alone.
        QProcess window;
        QVERIFY(startWindow(window, program, dir, programEnvironment(home)));
        QCOMPARE(runCommand({"--data-dir", dir.path(), "--backup", dir.filePath("refused.zip")}, &out), 2);
        QVERIFY2(out.contains("Close the program first"), out.constData());
        QVERIFY(!QFileInfo::exists(dir.filePath("refused.zip")));
        window.kill();
        window.waitForFinished();
        QLocalServer::removeServer(InstanceKey(program, dir.path()));
        // A claim left by a killed window is stale: the backup goes ahead.
        QCOMPARE(runCommand({"--data-dir", dir.path(), "--backup", dir.filePath("after.zip")}, &out), 0);
    }

    // SIGTERM and SIGINT close the program as its window's close does: the
    // settings written on closing are there, and the exit code is 0.
    void terminationSignalsCloseAsTheWindowDoes_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void terminationSignalsCloseAsTheWindowDoes()
    {
        QFETCH(int, signalNumber);
        const QString program = TestSupport::buildPath("tovra");
        if (!QFileInfo::exists(program))
            QSKIP("the program is not built");
        QTemporaryDir dir;
        QTemporaryDir home;
        const QProcessEnvironment env = programEnvironment(home);
        QProcess window;
        QVERIFY(startWindow(window, program, dir, env));
        // The window is up once it catches the signal (it does from just
        // after the window is made).
        QTRY_VERIFY_WITH_TIMEOUT(catchesSignal(window.processId(), signalNumber), 20000);
        ::kill(pid_t(window.processId()), signalNumber);
        QVERIFY(window.waitForFinished(20000));
        QCOMPARE(window.exitStatus(), QProcess::NormalExit);
        QCOMPARE(window.exitCode(), 0);
        QFile settings(home.filePath("config/TOVRA Collection Manager/settings.json"));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        const QByteArray json = settings.readAll();
        QVERIFY2(json.contains("LastModule") && json.contains("Movie"), json.constData());
        QVERIFY2(json.contains("TMainForm") && json.contains("Width"), json.constData());
        QLocalServer::removeServer(InstanceKey(program, dir.path()));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_uStartup.moc"
