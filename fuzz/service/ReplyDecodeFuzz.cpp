// Arbitrary P2A bodies through the NB decoder and every record decoder, the
// way the client takes them apart: a database reply's body by its table
// name, a read reply's data record after record, then every decoder on the
// raw bytes. Everything decoded is traced and encoded again.

#include "service/NbMessage.h"
#include "service/Records.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void walkRecords(const RecordTableRow& row, const std::uint8_t* data, std::int32_t n) {
    AnyRecord rec;
    char text[kRecordTextSize];
    std::uint8_t out[600];
    while (n > 0) {
        int used = decodeRecord(row, data, &rec, n);
        if (used <= 0) return;
        if (used > n) std::abort();
        formatRecord(row, &rec, text);
        if (encodeRecord(row, &rec, out) > row.slotSize) std::abort();
        data += used;
        n -= used;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    std::int32_t n = std::int32_t(size);
    NbMessage m;
    std::memset(&m, 0, sizeof m);
    char text[kNbTextSize];
    if (decodeMessage(data, m, n) == n && n > 0) {
        formatMessage(m, text);
        static std::uint8_t out[kNbEncodeBufferSize];
        if (encodeMessage(m, out) == 0) std::abort(); // whatever decodes, encodes
        if (m.type >= Rcreate && m.type <= Rdelete) {
            if (const RecordTableRow* row = tableByName(m.u.obj.object))
                walkRecords(*row, m.u.obj.body, std::int32_t(m.u.obj.size));
        } else if (m.type == Rread) {
            for (const RecordTableRow& row : recordTable)
                walkRecords(row, m.u.io.data, std::int32_t(m.u.io.count));
        }
    }
    for (const RecordTableRow& row : recordTable)
        walkRecords(row, data, n);
    return 0;
}
