#include "ZmodemRun.h"

#include "PacedWire.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// What a serial port holds between a program and the wire (a tty's transmit buffer, the
// client's transmit ring): its writes block beyond this.
constexpr int kPortBuffer = 4096;

constexpr int kZdata = 10;
constexpr int kZeof = 11;

std::int64_t realUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

pid_t spawn(const std::vector<std::string>& argv, const char* dir, int in, int out) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    dup2(in, 0);
    dup2(out, 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    for (int fd = 3; fd < 256; ++fd)
        close(fd);
    if (dir && chdir(dir) != 0) _exit(126);
    std::vector<char*> a;
    for (const std::string& s : argv)
        a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    execvp(a[0], a.data());
    _exit(127);
}

bool hasProgram(const char* name) {
    std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Frame headers in what the sender writes: binary ones (ZPAD ZDLE 'A' or 'C', then the type)
// and hex ones (ZPAD ZDLE 'B', then the type in two hex digits).
class HeaderScan {
public:
    // The header type that ends with this byte, or -1.
    int push(std::uint8_t b) {
        for (int i = 0; i < 4; ++i)
            last_[i] = last_[i + 1];
        last_[4] = b;
        const std::uint8_t* w = last_;
        if (w[1] == '*' && w[2] == 0x18 && (w[3] == 'A' || w[3] == 'C')) return w[4];
        if (w[0] == '*' && w[1] == 0x18 && w[2] == 'B' && w[3] == '0' && w[4] >= 'a' && w[4] <= 'f')
            return 10 + (w[4] - 'a');
        return -1;
    }

private:
    std::uint8_t last_[5] = {};
};

// Moves bytes from one process to the other through a wire. The pipe from the sender is its
// serial port's buffer: the relay takes from it only what the wire's FIFO can take now.
struct Relay {
    Relay(int from_, int to_, PacedWire wire_) : from(from_), to(to_), wire(std::move(wire_)) {}

    int from;
    int to;
    PacedWire wire;
    std::string arrived; // off the wire, not yet written to `to`
    bool eof = false;
    HeaderScan scan;
    double firstDataUs = -1; // the first ZDATA header leaves
    double lastEofUs = -1;   // the last ZEOF header arrives

    bool wantsInput(std::int64_t now) const { return !eof && wire.room(now) > 0; }

    void step(std::int64_t now) {
        std::uint8_t buf[4096];
        std::size_t room = std::min(wire.room(now), sizeof buf);
        if (!eof && room > 0) {
            ssize_t n = read(from, buf, room);
            if (n == 0) eof = true;
            if (n > 0) {
                double at = std::max(static_cast<double>(now), wire.freeUs());
                for (ssize_t j = 0; j < n; ++j) {
                    int type = scan.push(buf[j]);
                    double done = at + static_cast<double>(j + 1) * wire.byteUs();
                    if (type == kZdata && firstDataUs < 0) firstDataUs = done;
                    if (type == kZeof) lastEofUs = done + static_cast<double>(wire.delayUs());
                }
                wire.send(buf, static_cast<std::size_t>(n), now);
            }
        }
        std::size_t g;
        while ((g = wire.receive(buf, sizeof buf, now)) > 0)
            arrived.append(reinterpret_cast<const char*>(buf), g);
        if (!arrived.empty()) {
            ssize_t w = write(to, arrived.data(), arrived.size());
            if (w > 0) arrived.erase(0, static_cast<std::size_t>(w));
        }
    }
};

void note(RunResult& r, const char* text) {
    std::snprintf(r.note, sizeof r.note, "%s", text);
}

std::string readFile(const std::string& name) {
    std::string out;
    if (FILE* f = std::fopen(name.c_str(), "rb")) {
        char buf[65536];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

} // namespace

bool haveZmodem() {
    return hasProgram("sz") && hasProgram("rz");
}

RunResult runZmodem(const LineModel& line, const std::string& data, double cutoffSeconds) {
    RunResult out;
    char dirTemplate[] = "/tmp/datalink-bench-XXXXXX";
    char* dir = mkdtemp(dirTemplate);
    if (!dir) {
        note(out, "no temporary folder");
        return out;
    }
    std::string base(dir), file = base + "/envelopes.bin", inbox = base + "/in";
    mkdir(inbox.c_str(), 0700);
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    int szIn[2], szOut[2], rzIn[2], rzOut[2];
    if (pipe(szIn) || pipe(szOut) || pipe(rzIn) || pipe(rzOut)) {
        note(out, "no pipes");
        return out;
    }
    // A pipe holds 64 KiB by default, far more than a serial port lets a program write ahead:
    // sent in vain after an error, it would cost ZMODEM dearly on a noisy line.
    for (int* p : {szIn, szOut, rzIn, rzOut})
        fcntl(p[0], F_SETPIPE_SZ, kPortBuffer);
    // A program that gives up closes its end: writing to it then fails rather than ending us.
    signal(SIGPIPE, SIG_IGN);
    std::int64_t start = realUs();
    pid_t sz = spawn({"sz", "-q", "-b", file}, nullptr, szIn[0], szOut[1]);
    pid_t rz = spawn({"rz", "-q", "-b", "-y"}, inbox.c_str(), rzIn[0], rzOut[1]);
    for (int fd : {szIn[0], szOut[1], rzIn[0], rzOut[1]})
        close(fd);
    for (int fd : {szOut[0], rzOut[0], szIn[1], rzIn[1]})
        fcntl(fd, F_SETFL, O_NONBLOCK);
    const std::int64_t delay = line.rttMs * 500;
    // The relay runs about each millisecond: the wire's FIFO holds a few milliseconds so that
    // a late turn leaves no gap on the wire.
    const double fifo = std::max(16.0, 0.004 * line.bps / 10);
    Relay toRz(szOut[0], rzIn[1], PacedWire(line.bps, delay, line.ber, 2 * line.seed + 21, fifo));
    Relay toSz(rzOut[0], szIn[1], PacedWire(line.bps, delay, line.ber, 2 * line.seed + 22, fifo));
    bool rzDone = false, szDone = false;
    int rzStatus = -1;
    while (!(rzDone && szDone)) {
        std::int64_t now = realUs();
        if (static_cast<double>(now - start) / 1e6 > cutoffSeconds) {
            out.timedOut = true;
            break;
        }
        // Woken by output only where the wire has room for it, else each millisecond: often
        // enough to keep the wire's FIFO topped up.
        std::int64_t at = realUs();
        pollfd fds[2] = {{toRz.wantsInput(at) ? szOut[0] : -1, POLLIN, 0},
                         {toSz.wantsInput(at) ? rzOut[0] : -1, POLLIN, 0}};
        poll(fds, 2, 1);
        toRz.step(realUs());
        toSz.step(realUs());
        int status;
        if (!rzDone && waitpid(rz, &status, WNOHANG) == rz) {
            rzDone = true;
            rzStatus = status;
            out.seconds = static_cast<double>(realUs() - start) / 1e6;
        }
        if (!szDone && waitpid(sz, &status, WNOHANG) == sz) szDone = true;
    }
    for (auto [pid, done] : {std::pair{rz, rzDone}, std::pair{sz, szDone}}) {
        if (done) continue;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    for (int fd : {szOut[0], rzOut[0], szIn[1], rzIn[1]})
        close(fd);
    std::string received = readFile(inbox + "/envelopes.bin");
    out.complete = rzDone && WIFEXITED(rzStatus) && WEXITSTATUS(rzStatus) == 0 && received == data;
    if (out.complete) {
        out.bytes = static_cast<std::int64_t>(data.size());
        if (toRz.firstDataUs >= 0 && toRz.lastEofUs > toRz.firstDataUs)
            out.steadySeconds = (toRz.lastEofUs - toRz.firstDataUs) / 1e6;
    } else {
        note(out, out.timedOut ? "timed out" : "gave up");
    }
    out.wireBytes = toRz.wire.sent();
    out.flipped = toRz.wire.flipped() + toSz.wire.flipped();
    std::remove((inbox + "/envelopes.bin").c_str());
    std::remove(file.c_str());
    rmdir(inbox.c_str());
    rmdir(base.c_str());
    return out;
}
