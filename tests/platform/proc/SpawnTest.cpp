// Spawn-and-wait: the exit status, the argument vector as given (never a shell), the program
// found in the current folder only, the environment, failures to start, the turns of the wait
// and the window's keys dropped meanwhile; and the current directory around it.

#include "platform/proc/Spawn.h"
#include "ProcTestSupport.h"
#include "platform/dos/DosPath.h"
#include "platform/input/InputHooks.h"
#include "platform/input/Keyboard.h"
#include "platform/proc/WorkingDirectory.h"

#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

using platform::SpawnResult;
using Outcome = SpawnResult::Outcome;

TEST(Spawn, ExitStatusAndTheArgumentsAsGiven) {
    ScratchFolder dir;
    dir.script("game", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > args.txt\nexit 3");
    SpawnResult r = platform::spawnAndWait({"game", "two words", "*", "$HOME", "", "a;b"});
    EXPECT_EQ(r.outcome, Outcome::Exited);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(dir.read("args.txt"), "[two words]\n[*]\n[$HOME]\n[]\n[a;b]\n");
}

TEST(Spawn, ProgramsAreFoundInTheCurrentFolderOnly) {
    ScratchFolder dir;
    // "true" is on the search path, but not here.
    SpawnResult r = platform::spawnAndWait({"true"});
    EXPECT_EQ(r.outcome, Outcome::NotStarted);
    EXPECT_EQ(r.error, ENOENT);
    // A DOS name: backslashes, and a case the file does not have.
    dir.script("bin/Run.sh", "exit 7");
    r = platform::spawnAndWait({"BIN\\RUN.SH"});
    EXPECT_EQ(r.outcome, Outcome::Exited);
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(platform::programHostPath("prog"), "./prog");
}

TEST(Spawn, FailuresToStartKeepTheirReason) {
    ScratchFolder dir;
    dir.write("data", "not a program\n", false);
    dir.write("junk", "\x01\x02\x03 no interpreter line\n", true);
    dir.write("folder/x", "");
    struct Case {
        const char* program;
        int error;
    };
    for (Case c : {Case{"missing", ENOENT}, Case{"data", EACCES}, Case{"junk", ENOEXEC},
                   Case{"folder", EACCES}}) {
        SpawnResult r = platform::spawnAndWait({c.program});
        EXPECT_EQ(r.outcome, Outcome::NotStarted) << c.program;
        EXPECT_EQ(r.error, c.error) << c.program;
    }
    EXPECT_EQ(platform::spawnAndWait({}).error, EINVAL);
}

TEST(Spawn, ASignalThatEndsTheProgramIsReported) {
    ScratchFolder dir;
    dir.script("crash", "kill -9 $$");
    SpawnResult r = platform::spawnAndWait({"crash"});
    EXPECT_EQ(r.outcome, Outcome::Killed);
    EXPECT_EQ(r.status, 9);
}

TEST(Spawn, TheEnvironmentGetsTheEntriesGiven) {
    ScratchFolder dir;
    ::setenv("PARLOMEX_SPAWN_KEPT", "kept", 1);
    ::setenv("PARLOMEX_SPAWN_SWAPPED", "old", 1);
    dir.script("env", "echo \"$PARLOMEX_SPAWN_KEPT $PARLOMEX_SPAWN_SWAPPED $PARLOMEX_SPAWN_NEW\" > "
                      "env.txt");
    platform::SpawnOptions options;
    options.environment = {"PARLOMEX_SPAWN_SWAPPED=new", "PARLOMEX_SPAWN_NEW=added"};
    EXPECT_EQ(platform::spawnAndWait({"env"}, options).status, 0);
    EXPECT_EQ(dir.read("env.txt"), "kept new added\n");
    ::unsetenv("PARLOMEX_SPAWN_KEPT");
    ::unsetenv("PARLOMEX_SPAWN_SWAPPED");
}

// The program waits for a file that the third turn of the wait creates; keys typed meanwhile
// are gone at the next turn.
TEST(Spawn, TurnsRunWhileTheProgramRunsAndKeysAreDropped) {
    ScratchFolder dir;
    dir.script("waiter", "while [ ! -e go ]; do sleep 0.01; done");
    int turns = 0;
    bool keyDropped = true;
    platform::SpawnOptions options;
    options.eachTurn = [&] {
        if (turns > 0 && platform::keysPending() != 0) keyDropped = false;
        platform::feedKeyByte('x');
        if (++turns == 3) dir.write("go", "");
    };
    SpawnResult r = platform::spawnAndWait({"waiter"}, options);
    EXPECT_EQ(r.outcome, Outcome::Exited);
    EXPECT_GE(turns, 3);
    EXPECT_TRUE(keyDropped);
    while (platform::keysPending())
        platform::getKey();
}

volatile sig_atomic_t interrupts = 0;
void countInterrupt(int) {
    interrupts = interrupts + 1;
}
int breaks = 0;
void countBreak() {
    ++breaks;
}

// Ctrl-C while the program runs is the program's: a SIGINT or a window's break does not reach the
// client, the program gets SIGINT at its default action, and the client's handlers come back.
TEST(Spawn, TheBreakBelongsToTheProgramWhileItRuns) {
    ScratchFolder dir;
    dir.script("victim", "while [ ! -e go ]; do sleep 0.01; done\nkill -INT $$\nexit 0");
    struct sigaction count {
    }, before{};
    count.sa_handler = countInterrupt;
    sigemptyset(&count.sa_mask);
    sigaction(SIGINT, &count, &before);
    platform::InputHook oldBreak = platform::setBreakHook(&countBreak);
    interrupts = 0;
    breaks = 0;
    platform::SpawnOptions options;
    options.eachTurn = [&] {
        ::raise(SIGINT);
        platform::raiseBreak();
        dir.write("go", "");
    };
    SpawnResult r = platform::spawnAndWait({"victim"}, options);
    EXPECT_EQ(r.outcome, Outcome::Killed);
    EXPECT_EQ(r.status, SIGINT);
    EXPECT_EQ(interrupts, 0);
    EXPECT_EQ(breaks, 0);
    ::raise(SIGINT);
    platform::raiseBreak();
    EXPECT_EQ(interrupts, 1);
    EXPECT_EQ(breaks, 1);
    platform::setBreakHook(oldBreak);
    sigaction(SIGINT, &before, nullptr);
}

TEST(WorkingDirectory, DosFoldersOnMappedDrivesAndBack) {
    ScratchFolder dir;
    dir.write("d/GAMES/X/marker", "");
    dir.write("here/sub/marker", "");
    platform::resetDriveRoots();
    platform::setDriveRoot('D', (dir.path() / "d").string());
    std::string start, error;
    ASSERT_TRUE(platform::currentDirectory(start, error));
    ASSERT_TRUE(platform::enterDosFolder("d:\\games\\x", error)) << error;
    EXPECT_EQ(std::filesystem::current_path(), dir.path() / "d/GAMES/X");
    ASSERT_TRUE(platform::enterHostFolder(start, error));
    ASSERT_TRUE(platform::enterDosFolder("here\\sub", error)) << error; // on the current drive
    EXPECT_EQ(std::filesystem::current_path(), dir.path() / "here/sub");
    ASSERT_TRUE(platform::enterHostFolder(start, error));
    EXPECT_FALSE(platform::enterDosFolder("nowhere", error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_FALSE(platform::enterDosFolder("", error));
    EXPECT_EQ(std::filesystem::current_path(), dir.path());
    platform::resetDriveRoots();
}

} // namespace
