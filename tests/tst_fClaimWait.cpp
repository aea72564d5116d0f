// The start-up wait while a backup or restore from the command line holds the
// database: the window says so, opens the database once it is free, and lets
// the user give up. The other process is stood in for by a lock on the claim
// in this process, and by the real program in the last case.
#include "TestSupport.h"
#include "fClaimWait.h"
#include "fData.h"
#include "uStartup.h"

#include <QApplication>
#include <QLabel>
#include <QLocalServer>
#include <QLockFile>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>

namespace {

QProgressDialog* waitingWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "ClaimWaitDlg" && w->isVisible())
            return qobject_cast<QProgressDialog*>(w);
    return nullptr;
}

// Runs action once the waiting window shows, from the event loop that the
// wait itself runs.
void whenWaitingWindowShows(const std::function<void(QProgressDialog*)>& action)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        if (QProgressDialog* window = waitingWindow()) {
            timer->deleteLater();
            timer->stop();
            action(window);
        }
    });
    timer->start(10);
}

// Whether process pid has the file at path open (Linux: /proc/<pid>/fd).
bool hasOpen(qint64 pid, const QString& path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == target)
            return true;
    return false;
}

} // namespace

class TestClaimWait : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TDataMod> m_dm;

private slots:
    void init()
    {
        QVERIFY(TestSupport::emptyFolder(m_dir.path()));
        m_dm = std::make_unique<TDataMod>(TestSupport::dataModOptions(m_dir.filePath("data"), m_dir.path()));
    }
    void cleanup() { m_dm.reset(); }

    void freeClaimIsTakenAtOnce()
    {
        QVERIFY(WaitForDatabaseClaim(*m_dm));
        QVERIFY(waitingWindow() == nullptr);
        QLockFile other(m_dm->DatabasePath() + ".lock");
        QVERIFY(!other.tryLock(0)); // the window holds it now
    }

    // Held elsewhere: the window says why it waits, and opens the database
    // (takes the claim) as soon as the other side lets go.
    void waitsUntilTheClaimIsFree()
    {
        auto other = std::make_unique<QLockFile>(m_dm->DatabasePath() + ".lock");
        QVERIFY(other->tryLock(0));
        QString shown;
        bool claimedWhileShown = true;
        whenWaitingWindowShows([&](QProgressDialog* window) {
            shown = window->findChild<QLabel*>()->text();
            claimedWhileShown = !m_dm->DatabaseClaimedElsewhere();
            other.reset(); // the backup has finished
        });
        QVERIFY(WaitForDatabaseClaim(*m_dm, nullptr, 20));
        QCOMPARE(shown, "The database " + m_dm->DatabasePath()
                            + " is being backed up or restored from the command line.\n\n"
                              "The program opens it as soon as that work has finished.");
        QVERIFY(!claimedWhileShown);
        QLockFile probe(m_dm->DatabasePath() + ".lock");
        QVERIFY(!probe.tryLock(0));
    }

    void userGivesUp()
    {
        QLockFile other(m_dm->DatabasePath() + ".lock");
        QVERIFY(other.tryLock(0));
        QString button;
        whenWaitingWindowShows([&](QProgressDialog* window) {
            auto* quit = window->findChild<QPushButton*>();
            button = quit->text();
            QTest::mouseClick(quit, Qt::LeftButton);
        });
        QVERIFY(!WaitForDatabaseClaim(*m_dm, nullptr, 20));
        QCOMPARE(button, QString("Quit"));
        QVERIFY(m_dm->DatabaseClaimedElsewhere()); // still the other side's
    }

    // The program itself, started while the database is claimed, does not
    // take it; once the claim is let go it does, and it runs on.
    void programWaitsForTheClaim()
    {
        const QString program = TestSupport::buildPath("tovra");
        if (!QFileInfo::exists(program))
            QSKIP("the program is not built");
        m_dm.reset();
        const QString data = m_dir.filePath("data");
        auto other = std::make_unique<QLockFile>(data + "/collection.mdb.lock");
        QVERIFY(other->tryLock(0));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_dir.filePath("home"));
        env.insert("XDG_CONFIG_HOME", m_dir.filePath("home/config"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess window;
        window.setProcessEnvironment(env);
        window.start(program, {"--data-dir", data});
        QVERIFY(window.waitForStarted());
        // Its data module has made the database from the template; the next
        // step would open it. A window that ignored the claim has it open
        // within moments; this one must not within a second.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(data + "/collection.mdb"), 20000);
        QVERIFY(!window.waitForFinished(1000));
        QVERIFY(!hasOpen(window.processId(), data + "/collection.mdb"));

        other.reset();
        QLockFile probe(data + "/collection.mdb.lock");
        qint64 pid = 0;
        QString host, app;
        QTRY_VERIFY_WITH_TIMEOUT(probe.getLockInfo(&pid, &host, &app) && pid == window.processId(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(hasOpen(window.processId(), data + "/collection.mdb"), 20000);
        QCOMPARE(window.state(), QProcess::Running);
        window.kill();
        window.waitForFinished();
        QLocalServer::removeServer(InstanceKey(program, data));
    }
};

QTEST_MAIN(TestClaimWait)
#include "tst_fClaimWait.moc"
