// Arbitrary bytes as one seed file of the matchmaker, beside the shipped games
// and players: the first byte chooses the table it is read as ('@' rgame,
// 'A' gameparameter, ... 'O' offer, in the order of kTables). A fault must
// leave the store empty; a load that succeeds must name no error.

#include "matchmaker/Seed.h"
#include "matchmaker/Store.h"
#include "service/Records.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace matchmaker;

namespace {

const char* const kTables[] = {"rgame",  "gameparameter", "player",   "gameplayer",
                               "club",   "clubmember",    "ladder",   "laentrant",
                               "league", "leentrant",     "knockout", "knentrant",
                               "kndraw", "proposal",      "callback", "offer"};

// A folder of this process's own, with the games and players every row may name.
const fs::path& folder() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("seed_fuzz_" + std::to_string(getpid()));
        fs::remove_all(d);
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

void write(const std::string& name, const std::string& text) {
    std::ofstream(folder() / name, std::ios::binary | std::ios::trunc) << text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    for (const auto& entry : fs::directory_iterator(folder()))
        fs::remove(entry.path());
    write("rgame.txt", "name|shortname|parlomexcompliant\nChess|CHESS|N\n");
    write("player.txt", "nickname|password\nANN|SECRET\n");
    std::string table = kTables[data[0] % std::size(kTables)];
    write(table + ".txt", std::string(reinterpret_cast<const char*>(data) + 1, size - 1));

    Store store;
    std::string error;
    if (!store.open(":memory:", error)) std::abort();
    bool loaded = loadSeed(store, folder().string(), error, HashCost::Minimal);
    if (!loaded && (error.empty() || store.count(*tableByCode(TablePlayer), {}) != 0)) std::abort();
    std::vector<std::string> cells;
    splitSeedLine(std::string(reinterpret_cast<const char*>(data), size), cells);
    return 0;
}
