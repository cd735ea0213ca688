#pragma once
// Runs a program and waits for it, as the DOS run time's spawn in wait mode did: an argument
// vector, never a shell, and the program named relative to the current directory with no search
// path. While it runs the client's window stays alive: its events are taken and the keys typed
// into it dropped, since mouse, keyboard and break belong to the program (the client ignores
// SIGINT meanwhile, and the window's Ctrl-C or close is dropped); the caller may do more on each
// turn of the wait (pass a lent serial line on).

#include <functional>
#include <poll.h>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct SpawnResult {
    enum class Outcome { Exited, Killed, NotStarted };
    Outcome outcome = Outcome::NotStarted;
    int status = 0; // the exit status, or the signal that ended the program
    int error = 0;  // errno of a program that could not be started (or waited for)
};

struct SpawnOptions {
    // NAME=VALUE entries added to the program's environment, replacing the same names.
    std::vector<std::string> environment;
    // Called on every turn of the wait, after the window's events.
    std::function<void()> eachTurn;
    // Descriptors whose readiness should end a turn early (each turn lasts at most 10 ms).
    std::function<void(std::vector<pollfd>&)> wakeOn;
};

// argv[0] is the program (a DOS path, see programHostPath); the vector is its argument vector.
SpawnResult spawnAndWait(const std::vector<std::string>& argv, const SpawnOptions& options = {});

// The host path under which argv[0] is run: the DOS path mapped as every other (drive letters,
// backslashes, names matched regardless of case), with "./" before a bare name.
std::string programHostPath(std::string_view program);

// One turn of the window while someone else owns the input: present and take its events, drop
// the keys they typed. Mouse changes wait for the next mouse reset, which a caller of a game
// makes afterwards.
void keepWindowAlive();

} // namespace platform
