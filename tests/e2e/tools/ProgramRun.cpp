/*
 * Starts a program in a child process and talks to it through three pipes, one for each standard
 * stream. The parent polls both output pipes until each reaches its end, and whenever the
 * collected standard output holds the next step's prompt it runs that step's action and writes its
 * answer. Closing the right pipe ends at the right time is what lets both sides see end of input.
 */
#include "ProgramRun.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A write may take only part of the text, so it goes on from `done`. Any error but EINTR ends it
// quietly, as when the program has exited without reading its input.
void writeAll(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

} // namespace

RunResult runProgram(const ProgramRun& run, const std::vector<Interaction>& steps) {
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) return {};
    // With the signal ignored, writing to a program that has gone returns an error to writeAll
    // instead of ending the test process.
    std::signal(SIGPIPE, SIG_IGN);

    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "PARLOMEX_DRIVE_", 15) != 0) envText.push_back(*e);
    for (const auto& [k, v] : run.env)
        envText.push_back(k + "=" + v);
    // These point into the strings of envText, which must not change from here until execve.
    std::vector<char*> envp;
    for (std::string& s : envText)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string argv0 = run.argv0.empty() ? run.program : run.argv0;
    char* argv[] = {argv0.data(), nullptr};

    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The child must drop its copy of in[1] too, or its standard input would never reach an
        // end.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        if (!run.folder.empty() && chdir(run.folder.c_str()) != 0) _exit(126);
        if (run.fileSizeLimit >= 0) {
            // An ignored signal stays ignored across execve, so a write past the limit fails with
            // an error the program can handle instead of killing it.
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit;
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = static_cast<rlim_t>(run.fileSizeLimit);
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execve(run.program.c_str(), argv, envp.data());
        _exit(127);
    }
    // While the parent held these write ends, the reads below would never report the end of the
    // output.
    close(in[0]);
    close(out[1]);
    close(err[1]);

    RunResult result;
    writeAll(in[1], run.input);
    size_t step = 0;
    size_t searchFrom = 0;
    if (steps.empty()) close(in[1]);

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            break;
        }
        pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        if (poll(fds, 2, 100) < 0 && errno != EINTR) break;
        char buf[4096];
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                (i == 0 ? outOpen : errOpen) = false;
                continue;
            }
            (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
        }
        // One read can bring several prompts, hence the loop. The search goes on behind the last
        // match, so two steps with the same prompt need it to appear twice.
        while (step < steps.size()) {
            size_t at = result.out.find(steps[step].prompt, searchFrom);
            if (at == std::string::npos) break;
            searchFrom = at + steps[step].prompt.size();
            if (steps[step].action) steps[step].action();
            writeAll(in[1], steps[step].answer);
            if (++step == steps.size()) close(in[1]);
        }
    }
    // Still open when the program ended, or was killed, before every prompt had appeared.
    if (step < steps.size()) close(in[1]);
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
