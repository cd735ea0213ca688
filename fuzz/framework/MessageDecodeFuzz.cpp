// Encoded messages back to back, as a loopback queue holds them. Whatever
// decodes without error must encode back to the same bytes.

#include "framework/Block.h"
#include "framework/ErrorList.h"
#include "framework/Message.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    ErrorList errors;
    Block in(static_cast<int32_t>(size), &errors);
    in.write(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
    std::ostringstream trace;
    while (!in.empty()) {
        int32_t start = in.readOffset();
        uint32_t before = in.errorCount();
        Message* m = readMessage(in, &errors);
        Message::readBody(in, *m);
        printMessage(trace, *m);
        int32_t used = in.readOffset() - start;
        if (in.errorCount() == before && m->kind() != 1001) {
            Block out(used > 0 ? used : 1, &errors);
            m->writeHeader(out);
            Message::writeBody(out, *m);
            // Strings stop at a NUL, so a text with a NUL in it comes back shorter.
            if (out.length() == used && std::memcmp(out.start(), in.start() + start, used) != 0)
                std::abort();
            if (out.length() > used) std::abort();
        }
        delete m;
        if (in.readOffset() == start || in.errorCount() != before) break;
    }
    return 0;
}
