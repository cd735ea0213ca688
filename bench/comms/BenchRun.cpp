/*
 * Forks a child for each job and carries its result back as the raw bytes of a RunResult through a
 * pipe. The parent fills the free slots, waits for a child to end, then reads that child's pipe.
 * Results land at their job's index, whatever order the children finish in.
 */
#include "BenchRun.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Child {
    std::size_t index;
    int fd;
};

RunResult crashed() {
    RunResult r;
    std::snprintf(r.note, sizeof r.note, "crashed");
    return r;
}

// A pipe may deliver fewer bytes than asked, so this loops until n have come; end of file before
// that counts as failure.
bool readAll(int fd, void* to, std::size_t n) {
    auto* p = static_cast<char*>(to);
    while (n > 0) {
        ssize_t k = read(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

} // namespace

std::vector<RunResult> runAll(const std::vector<std::function<RunResult()>>& work,
                              std::size_t jobs) {
    std::vector<RunResult> results(work.size());
    std::map<pid_t, Child> running;
    std::size_t next = 0;
    // Buffered output left here would be copied into each child by fork.
    std::fflush(nullptr);
    while (next < work.size() || !running.empty()) {
        // A jobs value of 0 still runs one at a time.
        while (next < work.size() && running.size() < std::max<std::size_t>(1, jobs)) {
            int fds[2];
            if (pipe(fds) != 0) {
                results[next++] = crashed();
                continue;
            }
            pid_t pid = fork();
            if (pid == 0) {
                close(fds[0]);
                RunResult r = work[next]();
                ssize_t ignored = write(fds[1], &r, sizeof r);
                (void)ignored;
                // Skips the exit handlers and stdio buffers inherited from the parent.
                _exit(0);
            }
            // With the parent's copy closed, a child that dies silently gives end of file instead
            // of a read that blocks.
            close(fds[1]);
            if (pid < 0) {
                close(fds[0]);
                results[next++] = crashed();
                continue;
            }
            running[pid] = {next++, fds[0]};
        }
        int status = 0;
        pid_t pid = wait(&status);
        if (pid < 0) break;
        auto it = running.find(pid);
        if (it == running.end()) continue;
        RunResult r;
        // Read only after the child has ended, so a RunResult must fit in the pipe's buffer, or
        // the child would block in write and never exit.
        results[it->second.index] = readAll(it->second.fd, &r, sizeof r) ? r : crashed();
        close(it->second.fd);
        running.erase(it);
    }
    return results;
}

double lineFraction(std::int64_t bytes, double seconds, std::uint32_t bps) {
    if (seconds <= 0) return 0;
    // Ten line bits a byte: 1200 bytes in 10 s at 2400 bit/s is 120 of 240 bytes a second, 0.5.
    return static_cast<double>(bytes) / seconds / (bps / 10.0);
}
