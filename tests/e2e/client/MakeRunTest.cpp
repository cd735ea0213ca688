// `make run`'s script, from the outside, with the client of a copy of the built
// disks (or the probe client standing in for it) and the matchmaker on a free port.

#include "ClientRun.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Tells whether something accepts TCP connections on the loopback port by making one; a refused
// connection gives false. The first test uses it to show that no matchmaker outlives the script.
bool listening(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

class MakeRunTest : public ::testing::Test {
protected:
    // Lays out a throwaway build tree inside the client folder, so that a test can delete from it
    // without touching the real disks; the matchmaker is only linked in.
    void SetUp() override {
        build_ = fs::path(folder_.path()) / "build";
        run_ = fs::path(folder_.path()) / "run";
        fs::create_directories(build_);
        fs::copy(DISKS_FOLDER, build_ / "disks", fs::copy_options::recursive);
        // The built client is on the disks once it exists; until then the
        // probe client stands in for it.
        if (!fs::exists(build_ / "disks/disk1/client")) {
            fs::copy_file(PROBE_CLIENT, build_ / "disks/disk1/client");
            // Appending keeps the entries the copied PXFILES already has.
            std::ofstream(build_ / "disks/disk1/PXFILES", std::ios::app) << "client client 1 0\n";
        }
        fs::create_directories(build_ / "matchmaker");
        fs::create_symlink(MATCHMAKER_PROGRAM, build_ / "matchmaker/matchmaker");
        folder_.write("demo.script", "wait 10\nshot shots/first.png\nquit\n");
    }

    // Runs the script to its end and returns its exit status, handing over its error output if
    // asked. Listening on port 0 lets the system pick a free port, which the test reads back from
    // matchmaker.port. The empty display variables make the run headless even when the tests are
    // started from a desktop.
    int makeRun(std::string* err = nullptr) {
        RunningClient script(RUN_SCRIPT, folder_, {},
                             {{"PARLOMEX_BUILD_DIR", build_.string()},
                              {"PARLOMEX_RUN_DIR", run_.string()},
                              {"PARLOMEX_RUN_LISTEN", "127.0.0.1:0"},
                              {"PARLOMEX_RUN_SCRIPT", folder_.path() + "/demo.script"},
                              {"DISPLAY", ""},
                              {"WAYLAND_DISPLAY", ""}});
        int status = script.wait();
        if (err != nullptr) *err = script.err();
        return status;
    }

    // A file that can't be opened reads as an empty string, so a missing matchmaker.port makes
    // std::stoi throw in the test.
    static std::string read(const fs::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    ClientFolder folder_;
    fs::path build_;
    fs::path run_;
};

TEST_F(MakeRunTest, InstallsOnceRunsHeadlessAndStopsTheMatchmaker) {
    std::string err;
    ASSERT_EQ(makeRun(&err), 0) << err;
    EXPECT_NE(err.find("no display"), std::string::npos) << err;
    for (const char* name : {"client", "parlomex.ini", "users.ini", "game.dat", "parlomex.res",
                             "matchmaker.db", "shots/first.png"})
        EXPECT_TRUE(fs::exists(run_ / name)) << name;
    int port = std::stoi(read(run_ / "matchmaker.port"));
    EXPECT_FALSE(listening(port));

    // The user's settings and database stay; the programs are laid out again.
    std::ofstream(run_ / "users.ini") << "[default]\n  nickname=ANN\n[users]\n  ANN=\n";
    // With these two gone, finding them after the second run proves that it laid out the programs
    // and took the shot anew.
    fs::remove(run_ / "game.dat");
    fs::remove(run_ / "shots/first.png");
    ASSERT_EQ(makeRun(&err), 0) << err;
    EXPECT_EQ(read(run_ / "users.ini"), "[default]\n  nickname=ANN\n[users]\n  ANN=\n");
    EXPECT_TRUE(fs::exists(run_ / "game.dat"));
    EXPECT_TRUE(fs::exists(run_ / "shots/first.png"));
}

// Exit status 1 with no parlomex.ini in the run folder shows that the script gives up before it
// installs the settings.
TEST_F(MakeRunTest, SaysSoWithoutAClientProgram) {
    fs::remove(build_ / "disks/disk1/client");
    std::string err;
    EXPECT_EQ(makeRun(&err), 1);
    EXPECT_NE(err.find("no client program"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(run_ / "parlomex.ini"));
}

} // namespace
