// The settings file on any bytes: opening the store and reading the values
// the program reads must end with the values, a clear Exception, or parts
// dropped and named; never a crash or a hang.
#include "uAppConfig.h"
#include "uError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace {
QString scratchFile()
{
    static const QString path = QDir::tempPath() + QStringLiteral("/tovra-fuzz-settings-%1.json").arg(::getpid());
    return path;
}

// Each read on its own: a value of the wrong kind fails that read only.
template <typename Read>
void attempt(Read&& read)
{
    try {
        read();
    } catch (const Exception&) {
    }
}

void readWhatTheProgramReads(TRegConfig& config)
{
    for (const char* name : {"LastModule", "UserName", "Password", "Upload", "ImportDataSource"})
        attempt([&] { config.ReadString(QString::fromLatin1(name), QString()); });
    attempt([&] { config.SetSection(QStringLiteral("Controls\\TMainForm")); });
    for (const char* name : {"Left", "Top", "Width", "Height"})
        attempt([&] { config.ReadInteger(QString::fromLatin1(name), 0); });
    attempt([&] { config.ReadBool(QStringLiteral("Maximized"), false); });
    attempt([&] { config.ReadFloat(QStringLiteral("Zoom"), 1.0); });
    attempt([&] { config.ReadDateTime(QStringLiteral("When"), QDateTime()); });
    attempt([&] { config.WriteString(QStringLiteral("LastModule"), QStringLiteral("Movie")); });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = scratchFile();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        TRegConfig config(QStringLiteral("\\SOFTWARE\\TOVRA Collection Manager"), path);
        readWhatTheProgramReads(config);
    } catch (const Exception&) {
    }
    // A file with wrong-shaped parts is kept beside it: clear those away.
    for (const QString& bad : QDir(QDir::tempPath()).entryList({QFileInfo(path).fileName() + ".bad*"}))
        QFile::remove(QDir::tempPath() + '/' + bad);
    return 0;
}
