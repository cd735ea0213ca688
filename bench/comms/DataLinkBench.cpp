// Goodput of the data link on a paced serial line, next to ZMODEM on the same line.
//
// The client's whole stack (data link, dialler, serial module, UART driver and the emulated UART)
// sends a stream of full-size envelopes over a line held to its bit rate, with a round-trip
// delay and optionally flipped bits, to a server end of the link; it runs on virtual time, so a
// slow line costs no waiting. The same bytes then go over the same line model on the real clock
// as a ZMODEM transfer between lrzsz's sz and rz. Goodput is given as a fraction of the line's
// limit (bit rate / 10 bytes a second); "framing" is the best the link's framing allows.
//
//   datalink_bench [--rates 2400,28800,115200] [--rtt-ms 100] [--ber 1e-4] [--seconds 6]
//                  [--envelopes N] [--no-zmodem]
//
// --seconds sets how many envelopes make the stream (about that long on a clean line, at least
// two); ZMODEM on a noisy line is cut off at three times the clean time and shows, marked "~",
// what it had moved by then. The whole run takes about two minutes with ZMODEM.

#include "PacedWire.h"
#include "comms/BufferedDataLink.h"
#include "comms/ErrorOutput.h"
#include "comms/Kq417dl.h"
#include "comms/Pserial.h"
#include "comms/SerialStackProvider.h"
#include "comms/StreamHandle.h"
#include "platform/core/Clock.h"
#include "platform/pc/Machine.h"
#include "platform/serial/SerialLine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t envelopeSize = 2098;

struct Options {
    std::vector<std::uint32_t> rates{2400, 28800, 115200};
    std::int64_t rttMs = 100;
    double ber = 1e-4;
    double seconds = 6;
    std::size_t envelopes = 0; // 0: from --seconds
    bool zmodem = true;
};

struct Outcome {
    bool complete = false;
    double seconds = 0;
    std::int64_t bytes = 0;
    std::string note;
};

std::vector<std::string> makeEnvelopes(std::size_t n, std::uint64_t seed) {
    std::vector<std::string> out;
    std::uint64_t s = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < n; ++i) {
        std::string e(envelopeSize, '\0');
        for (char& c : e) {
            s ^= s << 13;
            s ^= s >> 7;
            s ^= s << 17;
            c = static_cast<char>(s >> 24);
        }
        e[0] = '\x7E'; // the envelope's magic
        e[1] = '\xAF';
        out.push_back(std::move(e));
    }
    return out;
}

// --- the data link, on virtual time ---------------------------------------------------------

std::int64_t virtualUs = 0;
std::int64_t virtualStepUs = 20;

// The client's line: the paced wire both ways, with the server's end of the link at the far
// side, run whenever the UART services the line.
class BenchLine : public platform::SerialLine {
public:
    BenchLine(std::uint32_t bps, std::int64_t rttMs, double ber)
        : up_(bps, rttMs * 500, ber, 11), down_(bps, rttMs * 500, ber, 12) {}

    bool open(std::string&) override {
        open_ = true;
        return true;
    }
    bool isOpen() const override { return open_; }
    std::size_t write(const std::uint8_t* bytes, std::size_t n) override {
        run();
        std::size_t k = std::min(n, up_.room(virtualUs));
        up_.send(bytes, k, virtualUs);
        return k;
    }
    std::size_t read(std::uint8_t* buffer, std::size_t n) override {
        run();
        return down_.receive(buffer, n, virtualUs);
    }
    void setControl(bool, bool) override {}
    platform::ModemStatus status() override { return {true, true, false, true}; }

    BufferedDataLink server;
    std::vector<std::string> got;
    std::int64_t lastArrivalUs = 0;
    std::int64_t flipped() const { return up_.flipped() + down_.flipped(); }

private:
    void run() {
        std::int32_t now = static_cast<std::int32_t>(1000 + virtualUs / 1000000);
        std::uint8_t buf[512];
        std::size_t k;
        while ((k = up_.receive(buf, sizeof buf, virtualUs)) > 0)
            server.feed(buf, k, now);
        server.poll(now);
        std::string payload;
        while (server.receive(payload)) {
            got.push_back(std::move(payload));
            lastArrivalUs = virtualUs;
        }
        std::size_t n = std::min(server.output().size(), down_.room(virtualUs));
        down_.send(reinterpret_cast<const std::uint8_t*>(server.output().data()), n, virtualUs);
        server.consumeOutput(n);
    }

    PacedWire up_;
    PacedWire down_;
    bool open_ = false;
};

char arg0[] = "bench";
char arg1[] = "-cvec";
char arg2[] = "96";
char* args[] = {arg0, arg1, arg2, nullptr};

Outcome runDataLink(std::uint32_t bps, std::int64_t rttMs, double ber,
                    const std::vector<std::string>& envelopes, std::string& detail) {
    platform::resetMachine();
    platform::setSerialDriverVector(96);
    pserial_reset();
    auto line = std::make_shared<BenchLine>(bps, rttMs, ber);
    platform::attachLine(0, line);
    virtualUs = 0;
    // A fraction of a byte's time a clock read: every busy wait moves time on.
    virtualStepUs = std::max<std::int64_t>(2, static_cast<std::int64_t>(2.5e6 / bps));
    platform::setClockSource([] {
        virtualUs += virtualStepUs;
        return static_cast<std::int32_t>(1000 + virtualUs / 1000000);
    });

    LinkConfig config;
    config.argc = 3;
    config.argv = args;
    config.speed = bps;
    config.timeout = 10;
    SerialStackProvider provider(config, nullptr, String(""));
    StreamHandle stream;
    Outcome out;
    if (provider.start(&stream, nullptr) || stream.open() != 0) {
        out.note = "the stack did not start";
        platform::setClockSource({});
        return out;
    }
    std::int64_t ideal = 0;
    for (const std::string& e : envelopes)
        ideal += static_cast<std::int64_t>(e.size() * 10);
    const std::int64_t limitUs = ideal * 1000000 / bps * 20 + 60000000;
    std::int64_t start = virtualUs;
    for (const std::string& e : envelopes) {
        if (stream.write(e.data(), static_cast<std::int32_t>(e.size())) < 0) {
            out.note = "a write failed";
            break;
        }
        if (virtualUs - start > limitUs) break;
    }
    while (line->got.size() < envelopes.size() && virtualUs - start < limitUs) {
        stream.poll();
        stream.wait(0);
    }
    out.complete = line->got.size() == envelopes.size() &&
                   std::equal(envelopes.begin(), envelopes.end(), line->got.begin());
    if (!out.complete && out.note.empty()) out.note = "incomplete";
    out.seconds = static_cast<double>(line->lastArrivalUs - start) / 1e6;
    out.bytes = 0;
    for (const std::string& e : line->got)
        out.bytes += static_cast<std::int64_t>(e.size());
    const DataLinkCore* core = dl_core(stream.head()->top);
    char buf[160];
    std::snprintf(buf, sizeof buf, "requeues %d, timer expiries %d, flipped bits %lld",
                  core->counters().requeues, core->counters().timerExpiries,
                  static_cast<long long>(line->flipped()));
    detail = buf;
    stream.close();
    provider.stop(&stream);
    platform::setClockSource({});
    platform::resetMachine();
    return out;
}

// --- ZMODEM with lrzsz, on the real clock ----------------------------------------------------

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

// Moves bytes from one process to the other through a wire, keeping what does not fit yet.
struct Relay {
    Relay(int from_, int to_, PacedWire wire_) : from(from_), to(to_), wire(std::move(wire_)) {}

    int from;
    int to;
    PacedWire wire;
    std::string waiting; // read from `from`, not yet on the wire
    std::string arrived; // off the wire, not yet written to `to`
    bool eof = false;

    void step(std::int64_t now) {
        char buf[4096];
        if (!eof && waiting.size() < 65536) {
            ssize_t n = read(from, buf, sizeof buf);
            if (n > 0) waiting.append(buf, static_cast<std::size_t>(n));
            if (n == 0) eof = true;
        }
        std::size_t k = std::min(waiting.size(), wire.room(now));
        wire.send(reinterpret_cast<const std::uint8_t*>(waiting.data()), k, now);
        waiting.erase(0, k);
        std::uint8_t got[4096];
        std::size_t g;
        while ((g = wire.receive(got, sizeof got, now)) > 0)
            arrived.append(reinterpret_cast<const char*>(got), g);
        if (!arrived.empty()) {
            ssize_t w = write(to, arrived.data(), arrived.size());
            if (w > 0) arrived.erase(0, static_cast<std::size_t>(w));
        }
    }
};

Outcome runZmodem(std::uint32_t bps, std::int64_t rttMs, double ber, const std::string& data,
                  double timeoutSeconds) {
    Outcome out;
    char dirTemplate[] = "/tmp/datalink-bench-XXXXXX";
    char* dir = mkdtemp(dirTemplate);
    if (!dir) {
        out.note = "no temporary folder";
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
        out.note = "no pipes";
        return out;
    }
    std::int64_t start = realUs();
    pid_t sz = spawn({"sz", "-q", "-b", file}, nullptr, szIn[0], szOut[1]);
    pid_t rz = spawn({"rz", "-q", "-b", "-y"}, inbox.c_str(), rzIn[0], rzOut[1]);
    for (int fd : {szIn[0], szOut[1], rzIn[0], rzOut[1]})
        close(fd);
    for (int fd : {szOut[0], rzOut[0], szIn[1], rzIn[1]})
        fcntl(fd, F_SETFL, O_NONBLOCK);
    Relay toRz(szOut[0], rzIn[1], PacedWire(bps, rttMs * 500, ber, 21));
    Relay toSz(rzOut[0], szIn[1], PacedWire(bps, rttMs * 500, ber, 22));
    bool rzDone = false, szDone = false;
    int rzStatus = -1;
    while (!(rzDone && szDone)) {
        std::int64_t now = realUs();
        if (static_cast<double>(now - start) / 1e6 > timeoutSeconds) {
            out.note = "timed out";
            out.seconds = static_cast<double>(now - start) / 1e6;
            break;
        }
        pollfd fds[2] = {{szOut[0], POLLIN, 0}, {rzOut[0], POLLIN, 0}};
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
    // After a time-out, what rz had written by then.
    std::string received;
    if (FILE* f = std::fopen((inbox + "/envelopes.bin").c_str(), "rb")) {
        char buf[65536];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            received.append(buf, n);
        std::fclose(f);
    }
    out.bytes = static_cast<std::int64_t>(received.size());
    out.complete = rzDone && WIFEXITED(rzStatus) && WEXITSTATUS(rzStatus) == 0 && received == data;
    if (!out.complete && out.note.empty()) out.note = "failed";
    std::remove((inbox + "/envelopes.bin").c_str());
    std::remove(file.c_str());
    rmdir(inbox.c_str());
    rmdir(base.c_str());
    return out;
}

// --- the table -------------------------------------------------------------------------------

// A run that ran out of time shows what it had moved by then, marked "~".
std::string percent(const Outcome& o, std::uint32_t bps) {
    bool partial = !o.complete && o.note == "timed out" && o.bytes > 0 && o.seconds > 0;
    if (!o.complete && !partial) return o.note.empty() ? "-" : o.note;
    double limit = bps / 10.0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%5.1f%%", partial ? "~" : "",
                  100.0 * static_cast<double>(o.bytes) / o.seconds / limit);
    return buf;
}

// The best fraction of the line the frames of these envelopes allow.
double framingLimit(const std::vector<std::string>& envelopes) {
    double payload = 0, lineBytes = 0;
    for (const std::string& e : envelopes) {
        payload += static_cast<double>(e.size());
        lineBytes += static_cast<double>(
            e.size() + 7 + static_cast<std::size_t>(std::count(e.begin(), e.end(), '\x10')));
    }
    return payload / lineBytes;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", name);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--rates") {
            const char* v = value("--rates");
            if (!v) return false;
            o.rates.clear();
            std::stringstream ss(v);
            std::string item;
            while (std::getline(ss, item, ',')) {
                long r = std::strtol(item.c_str(), nullptr, 10);
                if (r < 300 || r > 115200 || 115200 % r != 0) {
                    std::fprintf(stderr, "--rates: %s is not a rate the UART can take\n",
                                 item.c_str());
                    return false;
                }
                o.rates.push_back(static_cast<std::uint32_t>(r));
            }
        } else if (a == "--rtt-ms") {
            const char* v = value("--rtt-ms");
            if (!v) return false;
            o.rttMs = std::max(0L, std::strtol(v, nullptr, 10));
        } else if (a == "--ber") {
            const char* v = value("--ber");
            if (!v) return false;
            o.ber = std::max(0.0, std::strtod(v, nullptr));
        } else if (a == "--seconds") {
            const char* v = value("--seconds");
            if (!v) return false;
            o.seconds = std::max(1.0, std::strtod(v, nullptr));
        } else if (a == "--envelopes") {
            const char* v = value("--envelopes");
            if (!v) return false;
            o.envelopes = static_cast<std::size_t>(std::max(1L, std::strtol(v, nullptr, 10)));
        } else if (a == "--no-zmodem") {
            o.zmodem = false;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--rates 2400,28800,115200] [--rtt-ms 100] [--ber 1e-4] "
                         "[--seconds 6] [--envelopes N] [--no-zmodem]\n",
                         argv[0]);
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) return 2;
    FILE* quiet = std::fopen("/dev/null", "w");
    setErrorOutput(quiet);
    bool zmodem = o.zmodem && hasProgram("sz") && hasProgram("rz");
    if (o.zmodem && !zmodem)
        std::printf("sz/rz not found (Debian package lrzsz): no ZMODEM column\n");

    std::printf("Goodput of full-size envelopes (%zu bytes) as a fraction of the line's limit, "
                "round trip %lld ms\n\n",
                envelopeSize, static_cast<long long>(o.rttMs));
    std::printf("%8s %8s %9s %8s %10s %10s %10s   %s\n", "bit/s", "BER", "envelopes", "framing",
                "data link", "vs framing", "ZMODEM", "data link detail");
    for (std::uint32_t bps : o.rates) {
        std::size_t n = o.envelopes
                            ? o.envelopes
                            : std::max<std::size_t>(
                                  2, static_cast<std::size_t>(o.seconds * bps / 10 / envelopeSize));
        std::vector<std::string> envelopes = makeEnvelopes(n, bps);
        std::string data;
        for (const std::string& e : envelopes)
            data += e;
        double framing = framingLimit(envelopes);
        for (double ber : {0.0, o.ber}) {
            std::string detail;
            Outcome dl = runDataLink(bps, o.rttMs, ber, envelopes, detail);
            std::string vs = "-";
            if (dl.complete) {
                char buf[32];
                double frac = static_cast<double>(dl.bytes) / dl.seconds / (bps / 10.0);
                std::snprintf(buf, sizeof buf, "%5.1f%%", 100.0 * frac / framing);
                vs = buf;
            }
            std::string zm = "-";
            if (zmodem) {
                // A clean line needs a little more than the ideal time; a noisy one is cut off.
                double ideal = static_cast<double>(data.size()) * 10 / bps;
                double timeout = ber > 0 ? std::max(20.0, 3 * ideal) : 30 + 3 * ideal;
                zm = percent(runZmodem(bps, o.rttMs, ber, data, timeout), bps);
            }
            char berText[16];
            std::snprintf(berText, sizeof berText, "%g", ber);
            std::printf("%8u %8s %9zu %7.1f%% %10s %10s %10s   %s\n", bps, berText, n,
                        100.0 * framing, percent(dl, bps).c_str(), vs.c_str(), zm.c_str(),
                        detail.c_str());
            std::fflush(stdout);
        }
    }
    setErrorOutput(nullptr);
    std::fclose(quiet);
    return 0;
}
