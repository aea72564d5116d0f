// The zip reader on any bytes: finding members with several masks and
// extracting each to memory must end with a found member, nothing, or an
// Exception; never a crash, a hang or unbounded memory.
#include "uError.h"
#include "uZipHelper.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

namespace {
// A member may claim up to 4 GiB; memory beyond this is refused here, as the
// restore refuses a member larger than the disk's free space.
constexpr qint64 MaxExtracted = 64 * 1024 * 1024;

void extractAll(TZipReader& reader, const QString& mask)
{
    TZipEntry entry;
    for (bool found = reader.FindFirst(mask, entry); found; found = reader.FindNext(entry)) {
        if (entry.UncompressedSize > MaxExtracted)
            continue;
        QByteArray out;
        QBuffer target(&out);
        target.open(QIODevice::WriteOnly);
        try {
            reader.ExtractToStream(entry, &target);
        } catch (const Exception&) {
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    try {
        TZipReader reader(&source);
        for (const char* mask : {"collection.mdb", "*", "[a-c]*.?xt"})
            extractAll(reader, QString::fromLatin1(mask));
    } catch (const Exception&) {
    }
    return 0;
}
