// Arbitrary bytes as an input script (PARLOMEX_SCRIPT). Only the reading is
// fuzzed: running a script writes screenshots where it says.

#include "platform/input/InputScript.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    bool loaded = platform::loadInputScriptText(
        std::string(reinterpret_cast<const char*>(data), size), &error);
    // A refused script names the line at fault.
    if (!loaded && error.rfind("line ", 0) != 0) std::abort();
    return 0;
}
