// client_start_bench: the client started headless in fresh installations.
//
//   client_start_bench [--runs N] [--idle-seconds S]
//
// Start to the first frame: from the spawn to the moment the first
// screenshot of the input script is complete (the screenshot is taken a few
// polls after the first screen was drawn), over N runs (default 20).
// Idle CPU: the client sits on its first screen with nothing to do; its CPU
// time over S seconds (default 10) as a share of one core.

#include "ClientRun.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Waits until a file of that name in the watched folder was closed after writing.
bool waitForFile(int watch, const std::string& name, std::chrono::milliseconds within) {
    auto deadline = Clock::now() + within;
    alignas(inotify_event) char buffer[4096];
    while (Clock::now() < deadline) {
        pollfd p{watch, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        ssize_t n = read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            auto* e = reinterpret_cast<inotify_event*>(buffer + at);
            if (e->len > 0 && name == e->name) return true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    return false;
}

// Nanoseconds the process has run on a processor.
long long cpuNanoseconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    long long ns = -1;
    in >> ns;
    return ns;
}

// The milliseconds from the spawn to the first screenshot; negative on failure.
double firstFrame() {
    ClientFolder folder;
    folder.write("first.script", "shot first.png\nquit\n");
    int watch = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(watch, folder.path().c_str(), IN_CLOSE_WRITE);
    auto start = Clock::now();
    RunningClient client(CLIENT_PROGRAM, folder, {"-cvec", "96"},
                         {{"PARLOMEX_SCRIPT", "first.script"}});
    bool seen = client.started() && waitForFile(watch, "first.png", std::chrono::seconds(30));
    auto end = Clock::now();
    close(watch);
    int status = client.wait();
    if (!seen || status != 0) {
        std::fprintf(stderr, "run failed (status %d): %s\n", status, client.err().c_str());
        return -1;
    }
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Percent of one core over the seconds, on the first screen; negative on failure.
double idleCpu(int seconds) {
    ClientFolder folder;
    folder.write("idle.script", "shot ready.png\n");
    int watch = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(watch, folder.path().c_str(), IN_CLOSE_WRITE);
    RunningClient client(CLIENT_PROGRAM, folder, {"-cvec", "96"},
                         {{"PARLOMEX_SCRIPT", "idle.script"}});
    bool ready = client.started() && waitForFile(watch, "ready.png", std::chrono::seconds(30));
    close(watch);
    if (!ready) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    long long before = cpuNanoseconds(client.pid());
    auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    long long after = cpuNanoseconds(client.pid());
    double wall = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    client.signal(SIGINT);
    int status = client.wait();
    if (before < 0 || after < 0 || status != 2) {
        std::fprintf(stderr, "idle run failed (status %d): %s\n", status, client.err().c_str());
        return -1;
    }
    return 100.0 * static_cast<double>(after - before) / wall;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 20, idleSeconds = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--idle-seconds") == 0)
            idleSeconds = std::max(1, std::atoi(argv[i + 1]));
    }
    std::printf("client: %s\n", CLIENT_PROGRAM);

    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        double ms = firstFrame();
        if (ms < 0) return 1;
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("headless start to first frame: median %.1f ms, fastest %.1f ms, slowest %.1f ms "
                "over %d runs (target < 150 ms)\n",
                times[times.size() / 2], times.front(), times.back(), runs);

    double cpu = idleCpu(idleSeconds);
    if (cpu < 0) return 1;
    std::printf("idle client: %.2f %% of one core over %d s (target < 2 %%)\n", cpu, idleSeconds);
    return 0;
}
