// The tests' own two-player game against a pseudo-terminal the test plays the other side on,
// and two of them against each other through a loopback of two terminals.

#include "ProcTestSupport.h"

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

// The parent's own environment, which start() copies entry by entry before it adds the line.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A pseudo-terminal pair, raw, whose master the test holds.
struct Terminal {
    int master = -1;
    std::string slave;
    // Granting and unlocking come before the slave can be opened by the game. Raw mode set through
    // the master holds for the pair: without it the terminal would echo replies back into what the
    // test reads and translate line ends. The master is non-blocking, so a test can look for bytes
    // at every turn.
    Terminal() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ::grantpt(master);
        ::unlockpt(master);
        slave = ::ptsname(master);
        termios t{};
        ::tcgetattr(master, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(master, TCSANOW, &t);
    }
    ~Terminal() { ::close(master); }
    // An empty string means nothing to read as well as an error, such as the one Linux gives while
    // no slave is open, so it can be called before the game has opened its side.
    std::string read() {
        char buf[4096];
        ssize_t n = ::read(master, buf, sizeof buf);
        return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
    }
    void write(const std::string& s) { (void)!::write(master, s.data(), s.size()); }
};

// Starts the game with its output in `outputFile` and, unless empty, the line in its environment.
pid_t start(const std::vector<std::string>& args, const std::string& line,
            const std::string& outputFile) {
    // An inherited entry is left out, so that an empty `line` really starts the game without one,
    // as the missing-line test needs.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("PARLOMEX_GAME_LINE=", 0) != 0) env.emplace_back(*e);
    if (!line.empty()) env.push_back("PARLOMEX_GAME_LINE=" + line);
    // Both arrays point into `args` and `env`, so neither may change from here until the spawn;
    // each array ends with a null pointer.
    std::vector<char*> argv{const_cast<char*>(testGamePath())}, envp;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output alone is redirected. Truncating gives each run a fresh file when a test
    // plays more than once.
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    posix_spawn(&pid, testGamePath(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits (at most 20 s) for the game, calling `turn` meanwhile; its exit status, -1 if it hung.
int finish(pid_t pid, const std::function<void()>& turn = {}) {
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        int status = 0;
        // WNOHANG returns at once while the game runs, so `turn` can go on moving its bytes. A
        // game ended by a signal also gives -1, not just one that hung.
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (turn) turn();
        ::poll(nullptr, 0, 2);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

class TestGame : public ::testing::Test {
protected:
    // Runs the game on the terminal; the far side answers `reply` once the game's line came.
    int play(const std::vector<std::string>& args, const std::string& reply) {
        pid_t pid = start(args, terminal.slave, (dir.path() / "out.txt").string());
        // One reply per run, however often the game repeats its line. `heard` is not cleared
        // between runs, so a second play() in one test already holds a line end and replies at its
        // first turn.
        bool answered = false;
        return finish(pid, [&] {
            heard += terminal.read();
            if (!answered && heard.find('\n') != std::string::npos && !reply.empty()) {
                terminal.write(reply);
                answered = true;
            }
        });
    }
    std::string output() const { return dir.read("out.txt"); }

    ScratchFolder dir;
    Terminal terminal;
    std::string heard;
};

TEST_F(TestGame, WritesItsLineAndPrintsTheOtherPlayers) {
    EXPECT_EQ(play({"-t20", "alice", "-c2", "-b19200", "3 FAST "}, "TESTGAME bob 3|FAST\n"), 0);
    // The comparison stops at the first line end because the game may have sent its line again.
    // The words after the nick are joined with '|', option-like ones included, and the trailing
    // space of "3 FAST " survives.
    EXPECT_EQ(heard.substr(0, heard.find('\n') + 1), "TESTGAME alice -c2|-b19200|3 FAST \n");
    EXPECT_EQ(output(), "sent: TESTGAME alice -c2|-b19200|3 FAST \ngot: TESTGAME bob 3|FAST\n");
}

TEST_F(TestGame, SkipsWhatComesBeforeTheOtherPlayersLine) {
    // The last 1024 bytes of junk have no line end before TESTGAME, so the game must find its
    // marker in the middle of a line. The CR before the LF is not printed.
    std::string junk = std::string(40, 'W') + "\x10\x02\xff" + "\n" + std::string(1024, 'W');
    EXPECT_EQ(play({"-t20", "alice"}, junk + "TESTGAME bob\r\n"), 0);
    EXPECT_NE(output().find("got: TESTGAME bob\n"), std::string::npos) << output();
}

TEST_F(TestGame, AMalformedLineIsStatusFive) {
    // Two separate faults in the far side's line: a character not accepted in a nick, then a
    // control byte in the text after it.
    EXPECT_EQ(play({"-t20", "alice"}, "TESTGAME b@d nick\n"), 5);
    EXPECT_EQ(play({"-t20", "alice"}, "TESTGAME bob \x01\n"), 5);
}

TEST_F(TestGame, SilenceIsStatusFourAndTheLineIsRepeatedMeanwhile) {
    // With an empty reply play() never writes, so the game has to give up by itself within the 20
    // s of finish().
    EXPECT_EQ(play({"-t1", "-i100", "alice"}, ""), 4);
    std::size_t lines = 0;
    // Stepping `at` past the start of a match keeps the next search from finding the same one. The
    // exact count depends on timing, hence a lower bound.
    for (std::size_t at = 0; (at = heard.find("TESTGAME alice\n", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_GE(lines, 2u);
}

TEST_F(TestGame, UsageAndAMissingLine) {
    std::string out = (dir.path() / "x.txt").string();
    // Status 2 is for a line not given or not openable, 1 for bad arguments. No turn is passed, so
    // these runs must end without anyone serving the terminal.
    EXPECT_EQ(finish(start({"alice"}, "", out)), 2);
    EXPECT_EQ(finish(start({"alice"}, "/dev/parlomex-no-such-line", out)), 2);
    EXPECT_EQ(finish(start({}, terminal.slave, out)), 1);
    EXPECT_EQ(finish(start({"-x", "alice"}, terminal.slave, out)), 1);
    EXPECT_EQ(finish(start({"bad nick"}, terminal.slave, out)), 1);
}

TEST(TestGames, TwoGamesTalkThroughALoopback) {
    ScratchFolder dir;
    Terminal a, b;
    pid_t second = start({"-t20", "bob", "B"}, b.slave, (dir.path() / "b.txt").string());
    pid_t first = start({"-t20", "alice", "A"}, a.slave, (dir.path() / "a.txt").string());
    // What one game writes comes out of its master and goes into the other's. Both waits use it,
    // since the second game may still need bytes after the first has ended; if it ends earlier,
    // its status is kept until its own wait.
    auto cross = [&] {
        b.write(a.read());
        a.write(b.read());
    };
    EXPECT_EQ(finish(first, cross), 0);
    EXPECT_EQ(finish(second, cross), 0);
    EXPECT_NE(dir.read("a.txt").find("got: TESTGAME bob B\n"), std::string::npos);
    EXPECT_NE(dir.read("b.txt").find("got: TESTGAME alice A\n"), std::string::npos);
}

} // namespace
