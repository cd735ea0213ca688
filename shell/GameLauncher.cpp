/*
 * Runs a game as a child process from its own folder and reports how it ended. spawnGame remembers
 * the current directory, enters the game's folder, runs the program and goes back. In mode 'N' it
 * also suspends the communication stack first, lends the serial line through a GameLine, and
 * afterwards resumes the stack, sends the filler and calls pxGameLeave. Failures come back as -1
 * with a text in apiErrorText.
 */
#include "shell/GameLauncher.h"

#include "comms/Mserial.h"
#include "comms/SerialModule.h"
#include "platform/proc/GameLine.h"
#include "platform/proc/Spawn.h"
#include "platform/proc/WorkingDirectory.h"
#include "service/ApiState.h"
#include "service/ClientApi.h"
#include "service/CommStack.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

const char launchDirectoryFailed[] = "directory or drive change failed";
const char launchNotFound[] = "file or program not found";
const char launchTooLong[] = "command line too long";
const char launchNoMemory[] = "not enough memory";
const char launchSpawnFailed[] = "program spawn failed";

namespace {

void trace(const std::string& text) {
    traceLog << text << std::endl;
}

// The COM index of the port the stack's serial line runs on; -1 when there is none to lend.
int heldCom() {
    SerialModule* holder = CommStack::lineHolder();
    if (!holder || !holder->stream()) return -1;
    MserialPriv* p = ms_priv(holder->module());
    return p && p->port >= 0 && p->port < 4 ? p->port : -1;
}

// A folder "X:..." must name a drive A to Z; another is a failed drive change, as under DOS.
bool enterGameFolder(const char* directory) {
    std::string why = "no folder named";
    // A path without a drive gives -1 and goes straight to enterDosFolder; "1:" gives 49 - 64 =
    // -15 and is refused here.
    int drive = directory ? driveNumber(directory) : -1;
    if (drive != -1 && (drive < 1 || drive > 26))
        why = "no such drive";
    else if (directory && platform::enterDosFolder(directory, why))
        return true;
    trace(std::string("spawnGame: ") + why);
    return false;
}

// Runs the game; in mode 'N' with the serial line lent to it while it runs.
platform::SpawnResult runGame(const char* const* argv, bool lendLine) {
    std::vector<std::string> args;
    for (const char* const* a = argv; a && *a; ++a)
        args.emplace_back(*a);
    platform::GameLine line;
    platform::SpawnOptions options;
    if (lendLine) {
        // By now spawnGame has suspended the stack, so the port is looked up in that state.
        // Without one the game still runs, just with no line.
        int com = heldCom();
        std::string why;
        if (com < 0) {
            trace("spawnGame: no serial line to hand to the game");
        } else if (!line.open(com, why)) {
            trace("spawnGame: " + why);
            platform::SpawnResult refused;
            refused.error = EINVAL;
            return refused;
        } else {
            options.environment.push_back(line.environmentEntry());
            // Both callbacks hold a reference to line, which must therefore outlive spawnAndWait.
            options.eachTurn = [&line] { line.pump(); };
            options.wakeOn = [&line](std::vector<pollfd>& fds) { line.wakeOn(fds); };
        }
    }
    platform::SpawnResult result = platform::spawnAndWait(args, options);
    line.close(); // before the stack resumes and opens the line again
    if (line.bytesToGame() || line.bytesFromGame())
        trace("spawnGame: game line " + std::to_string(line.bytesFromGame()) + " bytes out, " +
              std::to_string(line.bytesToGame()) + " in");
    return result;
}

// The result of a game that ran, or -1 with the reason of one that did not start.
int resultOf(const platform::SpawnResult& r) {
    switch (r.outcome) {
    case platform::SpawnResult::Outcome::Exited:
        return r.status;
    case platform::SpawnResult::Outcome::Killed:
        trace("spawnGame: the game was ended by signal " + std::to_string(r.status));
        // Follows the shell convention: signal 9 gives 137.
        return 128 + r.status;
    case platform::SpawnResult::Outcome::NotStarted:
        break;
    }
    switch (r.error) {
    case ENOENT:
        apiErrorText = launchNotFound;
        break;
    case E2BIG:
        apiErrorText = launchTooLong;
        break;
    case ENOMEM:
        apiErrorText = launchNoMemory;
        break;
    default:
        // Every other reason (not executable, not a program, ...) is a failed start too.
        apiErrorText = launchSpawnFailed;
        break;
    }
    trace(std::string("spawnGame: ") + std::strerror(r.error));
    return -1;
}

} // namespace

int driveNumber(const char* path) {
    if (!path || std::strlen(path) < 2 || path[1] != ':') return -1;
    // Letters of either case count from 1, so "c:" gives 67 - 64 = 3. The cast keeps characters
    // above 127 from reaching toupper as negative values.
    return std::toupper(static_cast<unsigned char>(path[0])) - 64;
}

int writeLinkFiller() {
    char filler[256];
    std::memset(filler, 'W', sizeof filler);
    if (SerialModule* line = CommStack::lineHolder())
        for (int i = 0; i < 4; ++i)
            line->write(filler, sizeof filler);
    return 0;
}

int spawnGame(const char* directory, const char* const* argv, char mode) {
    bool tried = false;
    return spawnGame(directory, argv, mode, tried);
}

int spawnGame(const char* directory, const char* const* argv, char mode, bool& tried) {
    tried = false;
    const char* program = argv && argv[0] ? argv[0] : "";
    trace(std::string("Spawning - ") + program + " in " + (directory ? directory : ""));
    std::string start, why;
    if (!platform::currentDirectory(start, why)) {
        trace("spawnGame: " + why);
        apiErrorText = launchDirectoryFailed;
        return -1;
    }
    int result;
    if (!enterGameFolder(directory)) {
        apiErrorText = launchDirectoryFailed;
        result = -1;
    } else {
        // Set before the run, so it stays true even if the program fails to start or the way back
        // fails.
        tried = true;
        bool lend = mode == 'N';
        if (lend) CommStack::suspend();
        platform::SpawnResult run = runGame(argv, lend);
        if (lend) {
            // Runs whether or not the game started, to match the suspend above. The filler needs
            // the line held again, so it follows the resume.
            CommStack::resume();
            writeLinkFiller();
            pxGameLeave();
        }
        // Evaluated after the stack is back, so a start failure's text is written to apiErrorText
        // after those calls.
        result = resultOf(run);
    }
    // Done even when the game's folder could not be entered. A failure here replaces the game's
    // own status with -1.
    if (!platform::enterHostFolder(start, why)) {
        trace("spawnGame: " + why);
        apiErrorText = launchDirectoryFailed;
        result = -1;
    }
    return result;
}
