#pragma once
// Small file systems of their own for tests of full disks and read-only
// folders: a tmpfs mounted by root. Elsewhere (not root, or mounting is not
// allowed) the tests that need one are skipped with the reason.
#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <unistd.h>

namespace TestSupport {

// Mounts a tmpfs of sizeKiB at folder (created when missing) for its life.
class TTmpfsMount {
public:
    TTmpfsMount(const QString& folder, int sizeKiB) : m_folder(folder)
    {
        QDir().mkpath(folder);
        if (::geteuid() != 0) {
            m_problem = QStringLiteral("mounting a small file system needs root");
            return;
        }
        m_mounted = run({"-t", "tmpfs", "-o", QStringLiteral("size=%1k").arg(sizeKiB), "tmpfs", folder});
        if (!m_mounted)
            m_problem = QStringLiteral("mount -t tmpfs was refused here");
    }
    ~TTmpfsMount()
    {
        if (m_mounted)
            QProcess::execute("umount", {"-l", m_folder});
    }
    TTmpfsMount(const TTmpfsMount&) = delete;
    TTmpfsMount& operator=(const TTmpfsMount&) = delete;

    bool Mounted() const { return m_mounted; }
    QString Problem() const { return m_problem; }
    // Makes the file system read-only, as a DVD or another user's folder is.
    bool MakeReadOnly() { return m_mounted && run({"-o", "remount,ro", m_folder}); }

private:
    static bool run(const QStringList& args) { return QProcess::execute("mount", args) == 0; }

    QString m_folder;
    bool m_mounted = false;
    QString m_problem;
};

// Fills the file system holding folder with a file until about keepKiB are
// left free; returns the filler's path.
inline QString FillDisk(const QString& folder, qint64 keepKiB)
{
    const QString filler = folder + "/filler";
    QFile f(filler);
    if (!f.open(QIODevice::WriteOnly))
        return filler;
    const QByteArray block(64 * 1024, 'x');
    for (;;) {
        QStorageInfo storage(folder);
        storage.refresh();
        if (storage.bytesAvailable() <= keepKiB * 1024 + block.size())
            break;
        if (f.write(block) != block.size() || !f.flush())
            break;
    }
    return filler;
}

} // namespace TestSupport
