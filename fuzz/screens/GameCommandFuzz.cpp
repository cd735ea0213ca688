// Arbitrary bytes as a game's command template (game.dat, parlomex.ini) and the
// agreed parameter values (from the service): the argument vector built from
// them must lie in its fixed area, every entry ended by its NUL.

#include "screens/lobby/GameCommand.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const char* split = static_cast<const char*>(std::memchr(bytes, '\n', size));
    std::size_t first = split ? static_cast<std::size_t>(split - bytes) : size;
    std::string commandTemplate(bytes, first);
    std::string parameters = split ? std::string(split + 1, size - first - 1) : std::string();
    GameArguments out;
    if (!buildGameArguments(commandTemplate.c_str(), parameters.c_str(), out)) return 0;
    if (out.count < 1 || out.count > kMaxGameArguments || out.argv[out.count] != nullptr ||
        out.used > kGameArgumentArea)
        std::abort();
    for (int i = 0; i < out.count; ++i) {
        const char* a = out.argv[i];
        if (a < out.area || a >= out.area + out.used ||
            std::memchr(a, '\0', static_cast<std::size_t>(out.area + out.used - a)) == nullptr)
            std::abort();
    }
    int usedA = 0;
    expandGameArgument(commandTemplate.c_str(), parameters.c_str(), usedA);
    return 0;
}
