// The seed files: the shipped ones agree with the client's game list, and a
// fault in any file is reported with its place and leaves nothing behind.

#include "matchmaker/Seed.h"
#include "matchmaker/Catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace mmtest {
namespace {

using namespace matchmaker;
namespace fs = std::filesystem;

// Both lists are gathered into sets, so order and repeats do not matter, while a game missing on
// either side fails the final comparison.
TEST(Seed, TheShippedGamesAreTheGamesOfTheClient) {
    Store store;
    std::string error;
    ASSERT_TRUE(store.open(":memory:", error));
    ASSERT_TRUE(loadSeed(store, MATCHMAKER_ASSETS, error, HashCost::Minimal)) << error;
    std::set<std::string> client;
    std::ifstream dat(GAME_DAT);
    std::string line;
    // The short name is the text before the first comma; a line without a comma is taken whole,
    // since find then gives npos.
    while (std::getline(dat, line))
        if (!line.empty()) client.insert(line.substr(0, line.find(',')));
    // If the game list cannot be opened, the loop above runs zero times and the test stops here
    // rather than at a confusing set mismatch.
    ASSERT_FALSE(client.empty());
    Catalogue catalogue;
    catalogue.load(store);
    std::set<std::string> service;
    for (const rgame& g : catalogue.games()) {
        service.insert(g.shortname);
        EXPECT_NE(std::string("AMIN").find(g.parlomexcompliant), std::string::npos) << g.shortname;
        std::vector<const GameParameter*> params = catalogue.parameters(g.shortname);
        EXPECT_FALSE(params.empty()) << g.shortname;
        for (const GameParameter* p : params)
            EXPECT_TRUE(catalogue.allows(g.shortname, p->name, p->defaultValue));
    }
    EXPECT_EQ(service, client);
    // Every seed proposal has its parameters and its game's play mode.
    for (const proposal& p : store.all<proposal>(TableProposal)) {
        EXPECT_EQ(p.parlomexcompliant, catalogue.game(p.game)->parlomexcompliant);
        // Counts the parameter rows that point at this proposal: one is needed for each parameter
        // the catalogue lists for its game.
        EXPECT_EQ(store.count(*tableByCode(TableParameter), {Match("proposal", p.id)}),
                  std::int32_t(catalogue.parameters(p.game).size()));
    }
    // This number is tied to the shipped player file and has to change with it.
    EXPECT_EQ(store.count(*tableByCode(TablePlayer), {}), 8);
    EXPECT_FALSE(store.passwordHash("ANN").empty());
}

// Builds a tiny valid seed folder, in which a test replaces or adds one file to provoke a fault.
class SeedFaults : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) / "mm_seed_faults";
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The files depend on each other: the parameter row names CHESS from rgame.txt and the
        // club row names ANN from player.txt.
        write("rgame.txt", "name|shortname|parlomexcompliant\nChess|CHESS|N\n");
        write("gameparameter.txt", "game|name|default|values\nCHESS|TIME|10|5,10\n");
        write("player.txt", "nickname|password\nANN|SECRET\n");
        write("club.txt", "name|creator\nLIONS|ANN\n");
    }
    void TearDown() override { fs::remove_all(dir); }
    // Opening the stream truncates, so a second write of the same name replaces the file. The
    // temporary stream closes at the end of the statement, before load() reads.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
    }
    // Gives an empty string on success and the error text otherwise. Each call opens a new
    // in-memory store, so rows from one case cannot reach the next.
    std::string load() {
        Store store;
        std::string error;
        EXPECT_TRUE(store.open(":memory:", error));
        bool ok = loadSeed(store, dir.string(), error, HashCost::Minimal);
        if (ok) return "";
        // The player file is valid in most cases, yet its row must be gone too when the fault lies
        // in, say, club.txt.
        EXPECT_EQ(store.count(*tableByCode(TablePlayer), {}), 0) << "nothing is kept";
        return error;
    }
    fs::path dir;
};

TEST_F(SeedFaults, EachFaultNamesItsFileAndLine) {
    // The untouched folder has to load first, so that a later error can be put down to the
    // replaced file.
    EXPECT_EQ(load(), "");
    struct Case {
        const char* file;
        const char* text;
        const char* error; // after the folder
    } cases[] = {
        {"club.txt", "name|colour\nX|red\n", "club.txt:1: no column \"colour\" in club"},
        {"club.txt", "id|name\n1|X\n", "club.txt:1: ids are given out by the store"},
        {"club.txt", "# comment\n\nname|managed\nX|NO\n",
         "club.txt:4: managed takes one character"},
        {"club.txt", "name\nAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n",
         "club.txt:2: name is longer than 40 characters"},
        {"club.txt", "name|creator\nX\n", "club.txt:2: 1 values for 2 columns"},
        {"club.txt", "name|creator\nX\\q|ANN\n", "club.txt:2: bad escape"},
        {"ladder.txt", "name|maxentry\nL|70000\n",
         "ladder.txt:2: maxentry is not a number in range: \"70000\""},
        {"clubmember.txt", "club|player\nEAGLES|ANN\n",
         "clubmember.txt:2: unknown club \"EAGLES\""},
        {"clubmember.txt", "club|player\nLIONS|BOB\n", "clubmember.txt:2: unknown player \"BOB\""},
        {"proposal.txt", "player|game\nANN|PONG\n", "proposal.txt:2: unknown game"},
        {"player.txt", "nickname\nBOB\n", "player.txt:2: a player needs a password"},
        {"gameparameter.txt", "game|name|default|values\nCHESS|TIME|7|5,10\n",
         "gameparameter.txt:2: the default is not one of the values"},
        {"gameparameter.txt", "game|name|default|values\nPONG|TIME|5|5\n",
         "gameparameter.txt:2: unknown game \"PONG\""},
        {"gameparameter.txt", "game|name|values\nCHESS|TIME|5\n",
         "gameparameter.txt:1: the columns must be game|name|default|values"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.error);
        // The framework runs SetUp once per test, so it is called again here to wipe the folder;
        // otherwise a faulty ladder.txt would still be there for the clubmember.txt cases.
        SetUp();
        write(k.file, k.text);
        // Joining an empty name adds the trailing separator, giving the folder, a slash and then
        // "club.txt:1: ...".
        EXPECT_EQ(load(), (dir / "").string() + k.error);
    }
}

TEST(SeedLine, BarsAndEscapes) {
    std::vector<std::string> cells;
    // Blanks around a cell are trimmed, an escaped bar stays in its cell, a doubled backslash
    // becomes one, and the bar at the end opens a fifth, empty cell.
    ASSERT_TRUE(splitSeedLine(" a | b\\|c |\\\\|x\\ny|", cells));
    EXPECT_EQ(cells, (std::vector<std::string>{"a", "b|c", "\\", "x\ny", ""}));
    // A backslash with nothing after it is refused, and so is one before a letter that is no known
    // escape, such as t.
    EXPECT_FALSE(splitSeedLine("a\\", cells));
    EXPECT_FALSE(splitSeedLine("a\\t", cells));
}

} // namespace
} // namespace mmtest
