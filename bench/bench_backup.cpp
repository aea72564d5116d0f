// Times the whole backup as the program runs it: compaction of the database
// (VACUUM INTO) and the deflated archive. Usage:
//   bench_backup DATABASE ARCHIVE
// The database is copied into a scratch program folder first (not timed), so
// the original is never compacted in place. Prints backup_seconds= and
// archive_bytes=.
#include "fData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_backup DATABASE ARCHIVE\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString archive = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    QTemporaryDir folder(QFileInfo(archive).absolutePath() + "/backup-bench-XXXXXX");
    if (!QFile::copy(source, folder.filePath("collection.mdb"))) {
        std::fprintf(stderr, "cannot copy %s\n", argv[1]);
        return 1;
    }
    TDataModOptions options;
    options.programFolder = folder.path();
    options.settingsFile = folder.filePath("settings.json");
    try {
        TDataMod dataMod(options);
        dataMod.OpenDatabase();
        QElapsedTimer timer;
        timer.start();
        dataMod.BackupDatabase(archive);
        std::printf("backup_seconds=%.2f\narchive_bytes=%lld\n", timer.elapsed() / 1000.0, QFileInfo(archive).size());
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
