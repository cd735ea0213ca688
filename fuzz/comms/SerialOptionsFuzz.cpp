// The outside texts that choose and reach the serial line: PARLOMEX_COMn values and the
// command line searched for "-cvec".

#include "comms/Mserial.h"
#include "platform/serial/LineFactory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);

    platform::LineChoice choice;
    std::string error;
    if (platform::parseLineChoice(text, choice, error)) {
        if (choice.kind == platform::LineChoice::Kind::Tcp &&
            (choice.host.empty() || choice.port.empty()))
            std::abort();
        if (choice.kind == platform::LineChoice::Kind::Tty &&
            (choice.path.empty() || choice.path[0] != '/'))
            std::abort();
    } else if (error.empty()) {
        std::abort();
    }

    // The same bytes as an argument vector, split at NULs.
    std::vector<std::string> words(1);
    for (char c : text) {
        if (c == '\0')
            words.emplace_back();
        else
            words.back().push_back(c);
    }
    std::vector<const char*> argv;
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    (void)ms_cvec(static_cast<int>(argv.size()), argv.data());
    return 0;
}
