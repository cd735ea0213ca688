#include "platform/proc/Spawn.h"

#include "platform/dos/DosPath.h"
#include "platform/input/InputHooks.h"
#include "platform/input/Keyboard.h"
#include "platform/video/Graphics.h"
#include "platform/video/VideoBackend.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

constexpr int kTurnMs = 10;

std::string nameOf(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

std::vector<std::string> environmentWith(const std::vector<std::string>& added) {
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        bool replaced = false;
        for (const std::string& a : added)
            replaced = replaced || nameOf(a) == nameOf(entry);
        if (!replaced) out.push_back(std::move(entry));
    }
    out.insert(out.end(), added.begin(), added.end());
    return out;
}

std::vector<char*> pointers(const std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (const std::string& t : texts)
        out.push_back(const_cast<char*>(t.c_str()));
    out.push_back(nullptr);
    return out;
}

// The program starts with every signal at its default and none blocked, whatever the client
// did with its own (SIGINT is the client's break, SIGPIPE may be ignored).
struct CleanSignals {
    posix_spawnattr_t attr;
    CleanSignals() {
        posix_spawnattr_init(&attr);
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attr, &all);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~CleanSignals() { posix_spawnattr_destroy(&attr); }
};

// While the program runs, Ctrl-C and Ctrl-Break are its own: the terminal's SIGINT reaches it
// (it starts with the default action) and not the client, and a break from the window is
// dropped with the rest of the window's input.
struct BreakGoesToTheProgram {
    struct sigaction savedInterrupt {};
    InputHook savedBreak;
    BreakGoesToTheProgram() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &savedInterrupt);
        savedBreak = setBreakHook(nullptr);
    }
    ~BreakGoesToTheProgram() {
        sigaction(SIGINT, &savedInterrupt, nullptr);
        setBreakHook(savedBreak);
    }
};

} // namespace

std::string programHostPath(std::string_view program) {
    std::string path = hostPath(program);
    if (path.find('/') == std::string::npos) path = "./" + path;
    return path;
}

void keepWindowAlive() {
    if (currentMode() != kDefaultMode) videoBackend().pump();
    while (keysPending() > 0)
        getKey();
}

SpawnResult spawnAndWait(const std::vector<std::string>& argv, const SpawnOptions& options) {
    SpawnResult result;
    if (argv.empty() || argv[0].empty()) {
        result.error = EINVAL;
        return result;
    }
    std::string path = programHostPath(argv[0]);
    std::vector<std::string> environment = environmentWith(options.environment);
    std::vector<char*> args = pointers(argv);
    std::vector<char*> envp = pointers(environment);
    CleanSignals signals;
    pid_t pid = -1;
    int error = posix_spawn(&pid, path.c_str(), nullptr, &signals.attr, args.data(), envp.data());
    if (error != 0) {
        result.error = error;
        return result;
    }
    BreakGoesToTheProgram breaks;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status)) {
                result.outcome = SpawnResult::Outcome::Exited;
                result.status = WEXITSTATUS(status);
            } else {
                result.outcome = SpawnResult::Outcome::Killed;
                result.status = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            }
            return result;
        }
        if (done < 0 && errno != EINTR) {
            result.error = errno; // somebody else reaped it: nothing is known of its end
            return result;
        }
        keepWindowAlive();
        if (options.eachTurn) options.eachTurn();
        std::vector<pollfd> fds;
        if (options.wakeOn) options.wakeOn(fds);
        ::poll(fds.data(), static_cast<nfds_t>(fds.size()), kTurnMs);
    }
}

} // namespace platform
