// Times TZipWriter deflating one file into an archive, the way the backup
// stores the database, and TZipReader extracting it again, the way the
// restore does. bench/zip_bench.sh feeds it a database of realistic size and
// compares it with the zip tool.
//
// Usage: bench_zip <input file> <archive to write> [<file to extract to>]
// Prints key=value lines: write_seconds, input_bytes, archive_bytes and, with
// a third argument, extract_seconds and identical=yes|no.
#include "uError.h"
#include "uZipHelper.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace {

bool SameContent(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        if (fa.read(1 << 20) != fb.read(1 << 20))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <input file> <archive> [<extract to>]\n", argv[0]);
        return 2;
    }
    const QString input = QString::fromLocal8Bit(argv[1]);
    const QString archive = QString::fromLocal8Bit(argv[2]);
    QTextStream out(stdout);
    try {
        TZipWriter::CheckFits("collection.mdb", QFileInfo(input).size(), true);
        QElapsedTimer timer;
        timer.start();
        {
            TZipWriter writer(archive);
            writer.SetStorePaths(false);
            writer.AddFile(input, true);
            writer.Finish();
        }
        out << "write_seconds=" << QString::number(timer.nsecsElapsed() / 1e9, 'f', 2) << "\n"
            << "input_bytes=" << QFileInfo(input).size() << "\n"
            << "archive_bytes=" << QFileInfo(archive).size() << "\n";

        if (argc > 3) {
            const QString target = QString::fromLocal8Bit(argv[3]);
            timer.restart();
            TZipReader reader(archive);
            TZipEntry entry;
            if (!reader.FindFirst(QFileInfo(input).fileName(), entry))
                throw Exception("the archive lacks its member");
            reader.ExtractToFile(entry, target);
            out << "extract_seconds=" << QString::number(timer.nsecsElapsed() / 1e9, 'f', 2) << "\n"
                << "identical=" << (SameContent(input, target) ? "yes" : "no") << "\n";
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "bench_zip: %s\n", e.what());
        return 1;
    }
    return 0;
}
