// The game launcher with small fixture programs: the game's folder, drive and arguments, its
// status, the failures and their texts, the starting folder restored on every path, and the
// communication stack suspended and resumed around a game of play mode 'N' only.

#include "shell/GameLauncher.h"
#include "comms/StackProvider.h"
#include "platform/dos/DosPath.h"
#include "service/ApiState.h"
#include "service/CommStack.h"
#include "tests/shell/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Writes "suspend" and "resume" into the log that the fixture games write into as well, so the
// order of the three shows.
class LoggingProvider final : public StackProvider {
public:
    explicit LoggingProvider(std::string log) : log_(std::move(log)) {}
    const char* start(StreamHandle*, SerialModule**) override { return "not for starting"; }
    void stop(StreamHandle*) override {}
    int online() override { return 0; }
    int suspend() override { return note("suspend"), 0; }
    int resume() override { return note("resume"), 0; }
    int drain() override { return 0; }

private:
    void note(const char* what) { std::ofstream(log_, std::ios::app) << what << "\n"; }
    std::string log_;
};

class Launcher : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        log = (folder_ / "log.txt").string();
        traceLog.open(folder_ / "trace.txt");
        apiErrorText = nullptr;
        CommStack::bind(nullptr);
    }
    void TearDown() override {
        CommStack::bind(nullptr);
        traceLog.close();
        TempFolderTest::TearDown();
    }
    // A fixture program: a shell script (the launcher itself never runs a shell).
    void script(const std::string& path, const std::string& body) {
        fs::create_directories(fs::path(path).parent_path());
        writeFile(path, "#!/bin/sh\n" + body + "\n");
        ::chmod(path.c_str(), 0755);
    }
    // A game that notes its folder and arguments in the log and ends with `status`.
    void game(const std::string& path, int status) {
        script(path, "echo game >> '" + log + "'\npwd > '" + (folder_ / "where.txt").string() +
                         "'\nfor a in \"$@\"; do echo \"[$a]\"; done > '" +
                         (folder_ / "args.txt").string() + "'\nexit " + std::to_string(status));
    }
    // `tried` is what the launcher says of whether it got as far as the game.
    int spawn(const char* dir, std::vector<const char*> argv, char mode = 'A') {
        argv.push_back(nullptr);
        return spawnGame(dir, argv.data(), mode, tried);
    }
    bool tried = false;
    std::string where() { return readFile((folder_ / "where.txt").string()); }

    std::string log;
};

TEST(DriveNumber, LetterBeforeAColon) {
    struct Case {
        const char* path;
        int number;
    };
    for (Case c : {Case{"c:\\x", 3}, Case{"A:", 1}, Case{"z:games", 26}, Case{"x", -1},
                   Case{"\\x", -1}, Case{"", -1}, Case{"ab:", -1}, Case{"1:", '1' - 64}})
        EXPECT_EQ(driveNumber(c.path), c.number) << c.path;
    EXPECT_EQ(driveNumber(nullptr), -1);
}

TEST_F(Launcher, RunsTheGameInItsFolderWithItsArgumentsAndReturnsItsStatus) {
    game("games/x/run", 3);
    EXPECT_EQ(spawn("games\\x", {"run", "-c2", "3 FAST ", ""}), 3);
    EXPECT_EQ(where(), (folder_ / "games/x").string() + "\n");
    EXPECT_EQ(readFile((folder_ / "args.txt").string()), "[-c2]\n[3 FAST ]\n[]\n");
    EXPECT_EQ(fs::current_path(), folder_);
    EXPECT_NE(readFile((folder_ / "trace.txt").string()).find("Spawning - run in games\\x\n"),
              std::string::npos);
}

TEST_F(Launcher, AFolderOnAnotherDriveIsEnteredAndLeftAgain) {
    fs::create_directories(folder_ / "start");
    fs::current_path(folder_ / "start");
    platform::setDriveRoot('D', (folder_ / "ddrive").string());
    game((folder_ / "ddrive/GAMES/X/RUN").string(), 0);
    EXPECT_EQ(spawn("d:\\games\\x", {"run"}), 0); // names matched as DOS does, regardless of case
    EXPECT_EQ(where(), (folder_ / "ddrive/GAMES/X").string() + "\n");
    EXPECT_EQ(fs::current_path(), folder_ / "start");
}

TEST_F(Launcher, FailuresGiveMinusOneWithTheirTextAndTheFolderBack) {
    fs::create_directories(folder_ / "g/folder");
    writeFile("g/data", "not a program\n");
    writeFile("g/junk", "\x01\x02 no interpreter line\n");
    ::chmod("g/junk", 0755);
    struct Case {
        const char* dir;
        const char* program;
        const char* text;
    };
    const Case cases[] = {
        {"g", "missing", launchNotFound},          {"g", "data", launchSpawnFailed},
        {"g", "junk", launchSpawnFailed},          {"g", "folder", launchSpawnFailed},
        {"nowhere", "run", launchDirectoryFailed}, {"1:\\g", "run", launchDirectoryFailed},
        {"g", nullptr, launchSpawnFailed},
    };
    for (const Case& c : cases) {
        apiErrorText = nullptr;
        std::vector<const char*> argv;
        if (c.program) argv.push_back(c.program);
        EXPECT_EQ(spawn(c.dir, argv), -1) << c.program;
        EXPECT_EQ(apiErrorText, c.text) << c.program;
        EXPECT_EQ(tried, c.text != launchDirectoryFailed) << c.program;
        EXPECT_EQ(fs::current_path(), folder_) << c.program;
    }
}

TEST_F(Launcher, AGameEndedByASignalRanAndGivesOneHundredTwentyEightPlusIt) {
    script("g/crash", "kill -9 $$");
    EXPECT_EQ(spawn("g", {"crash"}), 128 + 9);
}

TEST_F(Launcher, AStartingFolderThatIsGoneFailsTheReturn) {
    fs::create_directories(folder_ / "start");
    fs::current_path(folder_ / "start");
    // The game moves the folder it was started from away (its own folder with it).
    script("g/run", "echo game >> '" + log + "'\nmv '" + (folder_ / "start").string() + "' '" +
                        (folder_ / "moved").string() + "'");
    EXPECT_EQ(spawn("g", {"run"}), -1);
    EXPECT_EQ(apiErrorText, launchDirectoryFailed);
    EXPECT_EQ(readFile(log), "game\n");
    EXPECT_TRUE(tried);
}

TEST_F(Launcher, OnlyModeNSuspendsAndResumesTheStackAroundTheGame) {
    LoggingProvider logging(log);
    CommStack::bind(&logging);
    game("g/run", 0);
    for (char mode : {'A', 'I', 'M', 'x'}) {
        fs::remove(log);
        EXPECT_EQ(spawn("g", {"run"}, mode), 0);
        EXPECT_EQ(readFile(log), "game\n") << mode;
    }
    fs::remove(log);
    EXPECT_EQ(spawn("g", {"run"}, 'N'), 0);
    EXPECT_EQ(readFile(log), "suspend\ngame\nresume\n");

    // A game that does not start still gets the stack back.
    fs::remove(log);
    EXPECT_EQ(spawn("g", {"missing"}, 'N'), -1);
    EXPECT_EQ(apiErrorText, launchNotFound);
    EXPECT_EQ(readFile(log), "suspend\nresume\n");

    // A folder that cannot be entered leaves the stack alone.
    fs::remove(log);
    EXPECT_EQ(spawn("nowhere", {"run"}, 'N'), -1);
    EXPECT_EQ(apiErrorText, launchDirectoryFailed);
    EXPECT_FALSE(fs::exists(log));
}

TEST_F(Launcher, TheFillerNeedsAHeldLine) {
    EXPECT_EQ(CommStack::lineHolder(), nullptr);
    EXPECT_EQ(writeLinkFiller(), 0); // nothing to write on, nothing breaks
}

} // namespace
