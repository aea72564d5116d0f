/*
 * Reads the command line into TStartupOptions and runs the single-instance guard and the bridge
 * from termination signals to Qt. A later process calls HandOverToRunning first and ends when it
 * connects; otherwise Listen starts a server that answers each request line and emits
 * activationRequested. SIGTERM and SIGINT reach the event loop through a socket pair: the handler
 * writes the signal number into one end, and a notifier on the other end emits quitRequested.
 */
#include "uStartup.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Both are whole lines: the server compares the line it read, newline included, with
// ActivateRequest.
const QByteArray ActivateRequest = "ACTIVATE\n";
const QByteArray ActivateAnswer = "OK\n";

// Makes the path absolute and drops ".", ".." and doubled separators, so different spellings of
// one file give one key.
QString normalisedPath(const QString& path)
{
    // File names are case-sensitive here: ~/Coins and ~/coins are two folders.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The user part of the key: the numeric user id on Unix, elsewhere USERNAME, empty when it is
// unset.
QString userTag()
{
#ifdef Q_OS_UNIX
    return QString::number(getuid());
#else
    return QString::fromLocal8Bit(qgetenv("USERNAME"));
#endif
}

} // namespace

namespace {
// Reads "--name VALUE" or "--name=VALUE" at arguments[i]; true when it is that
// option. A missing value sets error to missingText.
bool takeValue(const QStringList& arguments, int& i, const QString& name, QString* value, QString* error, const QString& missingText)
{
    // In the spaced form the value is the next argument and i moves past it; with no next argument
    // or an empty one, the error ends the caller's loop.
    const QString& arg = arguments[i];
    if (arg == name) {
        if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty())
            *error = missingText;
        else
            *value = arguments[++i];
        return true;
    }
    // "--backup=" alone still counts as the option, so the missing value is reported rather than
    // an unknown argument.
    if (arg.startsWith(name + '=')) {
        *value = arg.mid(name.size() + 1);
        if (value->isEmpty())
            *error = missingText;
        return true;
    }
    return false;
}
} // namespace

QStringList JobOptions()
{
    return {QStringLiteral("--export"), QStringLiteral("--import"), QStringLiteral("--scan"), QStringLiteral("--upload")};
}

TStartupOptions ParseStartupOptions(const QStringList& arguments)
{
    TStartupOptions options;
    for (int i = 1; i < arguments.size() && options.error.isEmpty(); ++i) {
        const QString& arg = arguments[i];
        // After a job option every argument goes to the job except --data-dir: "--export T F
        // --data-dir D" gives jobArguments T, F and dataDir D.
        if (!options.job.isEmpty()) {
            // The job reads its own arguments; only --data-dir is ours.
            if (!takeValue(arguments, i, QStringLiteral("--data-dir"), &options.dataDir, &options.error, QStringLiteral("--data-dir needs a folder.")))
                options.jobArguments << arg;
        } else if (JobOptions().contains(arg)) {
            options.job = arg.mid(2);
        } else if (arg == "--help" || arg == "-h") {
            options.showHelp = true;
        } else if (arg == QLatin1String("--bench-exit-when-ready")) {
            options.benchExitWhenReady = true;
        } else if (takeValue(arguments, i, QStringLiteral("--data-dir"), &options.dataDir, &options.error, QStringLiteral("--data-dir needs a folder."))
                   || takeValue(arguments, i, QStringLiteral("--backup"), &options.backupFile, &options.error, QStringLiteral("--backup needs a file name."))
                   || takeValue(arguments, i, QStringLiteral("--restore"), &options.restoreFile, &options.error, QStringLiteral("--restore needs a file name."))) {
            continue;
        } else {
            // Qt's own options (-platform, -style ...) are taken out by
            // QApplication before the list gets here; anything left is unknown.
            options.error = QStringLiteral("Unknown argument %1.").arg(arg);
        }
    }
    if (!options.error.isEmpty())
        return options;
    // Backup, restore and a job exclude each other: "--backup a --restore b" counts 2 and is
    // refused.
    const int jobs = int(!options.backupFile.isEmpty()) + int(!options.restoreFile.isEmpty()) + int(!options.job.isEmpty());
    if (jobs > 1) {
        options.error = QStringLiteral("Only one of --backup, --restore, %1 can be given.").arg(JobOptions().join(", "));
        return options;
    }
    // A folder that does not exist yet is accepted; only an existing path that is not a folder is
    // refused.
    if (!options.dataDir.isEmpty()) {
        const QFileInfo dir(options.dataDir);
        if (dir.exists() && !dir.isDir())
            options.error = QStringLiteral("%1 is not a folder.").arg(QDir::toNativeSeparators(options.dataDir));
    }
    return options;
}

// Unlike ParseStartupOptions it applies no parsing rules and looks at every argument, so a backup
// or restore option anywhere, with or without "=", or a job option in its exact form, makes it
// true.
bool IsCommandLineRun(const QStringList& arguments)
{
    for (const QString& arg : arguments)
        if (arg == "--backup" || arg == "--restore" || arg.startsWith("--backup=") || arg.startsWith("--restore=")
            || JobOptions().contains(arg))
            return true;
    return false;
}

QString StartupUsage()
{
    return QStringLiteral("Usage: tovra [--data-dir DIR] [--backup FILE | --restore FILE | JOB ...]\n"
                          "  --data-dir DIR    keep collection.mdb and the Temp folder in DIR\n"
                          "                    instead of the program's folder\n"
                          "  --backup FILE     back the database up into the zip archive FILE\n"
                          "                    without opening a window, then exit\n"
                          "  --restore FILE    put the database of the backup FILE in place\n"
                          "                    (the previous one is kept as collection.mdb.bak), then exit\n"
                          "  --export TYPE FILE, --import TYPE FILE, --scan TYPE [FILE], --upload\n"
                          "                    jobs without a window (see the README)\n"
                          "  --help            show this text\n"
                          "Backup and restore print nothing but errors and exit with 0 on success,\n"
                          "1 when they failed and 2 while the program has the database open.\n");
}

// The hashed text is the cleaned executable path, plus a newline and the cleaned data folder when
// one is given; its SHA-1 in hex is cut to 24 of 40 characters and joined with the user part as
// tovra-<hash>-<user>.
QString InstanceKey(const QString& executablePath, const QString& dataDir)
{
    QByteArray source = normalisedPath(executablePath).toUtf8();
    if (!dataDir.isEmpty())
        source += '\n' + normalisedPath(dataDir).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(source, QCryptographicHash::Sha1).toHex().left(24);
    return QStringLiteral("tovra-%1-%2").arg(QString::fromLatin1(hash), userTag());
}

TSingleInstance::TSingleInstance(const QString& key, QObject* parent) : QObject(parent), m_key(key) {}

TSingleInstance::~TSingleInstance()
{
    if (m_server)
        m_server->close();
}

// Returns true as soon as the connection is made; the answer, when it comes, is only waited for,
// never read or checked.
bool TSingleInstance::HandOverToRunning(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_key);
    if (!socket.waitForConnected(timeoutMs))
        return false; // nobody listens: no instance runs (or it left a stale socket)
    socket.write(ActivateRequest);
    socket.waitForBytesWritten(timeoutMs);
    // An instance that accepted the connection runs even when it is too busy
    // to answer in time; it reads the request once it is free again.
    if (socket.bytesAvailable() < ActivateAnswer.size())
        socket.waitForReadyRead(timeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool TSingleInstance::Listen()
{
    // Calling it again once it is listening does nothing; the server is made and connected only
    // once, and its socket is limited to this user.
    if (m_server && m_server->isListening())
        return true;
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &TSingleInstance::acceptConnections);
    }
    if (m_server->listen(m_key))
        return true;
    // A crashed instance leaves its socket file behind; nobody answered on it.
    QLocalServer::removeServer(m_key);
    return m_server->listen(m_key);
}

bool TSingleInstance::Listening() const { return m_server && m_server->isListening(); }

void TSingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() {
            // A partial line waits for more bytes; a full line other than the request gets no
            // answer, and either way the connection then closes, so each connection carries one
            // request.
            if (!socket->canReadLine())
                return;
            const QByteArray request = socket->readLine();
            if (request == ActivateRequest) {
                socket->write(ActivateAnswer);
                socket->flush();
                emit activationRequested();
            }
            socket->disconnectFromServer();
        });
    }
}

// --- termination signals --------------------------------------------------------------

namespace {
// The write end of the pair, shared with the handler; it is -1 while no pair exists, so the
// handler then writes nothing.
int g_signalWriteFd = -1;

void onQuitSignal(int signalNumber)
{
    // Only async-signal-safe work here: the number goes through the pipe.
    const char byte = char(signalNumber);
    if (g_signalWriteFd >= 0)
        (void)!::write(g_signalWriteFd, &byte, 1);
}
} // namespace

TQuitSignals::TQuitSignals(QObject* parent) : QObject(parent)
{
    // Close-on-exec keeps the pair out of child processes; when the pair cannot be made, no
    // handler is installed.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_fds) != 0)
        return; // the program then ends as the signals' defaults say
    g_signalWriteFd = m_fds[0];
    auto* notifier = new QSocketNotifier(m_fds[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TQuitSignals::readSignal);
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls the signal interrupts instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

TQuitSignals::~TQuitSignals()
{
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    // Handlers are back to their defaults before the global is cleared and the ends are closed, so
    // no later signal writes to a closed descriptor.
    g_signalWriteFd = -1;
    for (int fd : m_fds)
        if (fd >= 0)
            ::close(fd);
}

void TQuitSignals::readSignal()
{
    char byte = 0;
    // One byte per activation: signals that arrived together leave bytes behind, which activate
    // the notifier again.
    if (::read(m_fds[1], &byte, 1) == 1)
        emit quitRequested(int(byte));
}
