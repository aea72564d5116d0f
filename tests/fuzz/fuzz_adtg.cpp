// Fuzz target: the ADTG reader on arbitrary bytes. It must either return a
// recordset or raise Exception, never read outside its input or crash. Seeds
// in tests/fuzz/corpus/adtg/ are recordsets that ADO and our writer wrote.
#include "uAdtg.h"
#include "uError.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const TAdtgRecordset recordset = ReadAdtg(bytes);
        // What was read can be written again.
        if (!recordset.Columns.isEmpty())
            (void)WriteAdtg(recordset);
    } catch (const Exception&) {
    }
    return 0;
}
