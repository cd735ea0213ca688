// Goodput of the data link on a paced serial line, next to ZMODEM on the same line.
//
// The client's whole stack sends a stream of full-size envelopes over a line held to its bit
// rate, with a round-trip delay and flipped bits, to a server end of the link, on virtual time;
// the same bytes then go over the same line model on the real clock as a ZMODEM transfer
// between lrzsz's sz and rz. Goodput is given as a fraction of the line's limit (bit rate / 10
// bytes a second): "framing" is the best the link's framing allows, "bound" the best a
// go-back-N sender of its protocol can do at that bit error rate (GoBackN.h).
//
// A noisy cell is several transfers with different error patterns, printed as median (min to
// max); each transfer is long enough that the spread stays small. Both sides are cut off at
// the same point, and only transfers that completed count. The data link's transfers take a
// few minutes of processor time, several at once; then all of ZMODEM's run at once, each
// sized for --zmodem-seconds of the real clock: about a quarter of an hour in all.

#include "BenchRun.h"
#include "GoBackN.h"
#include "LinkRun.h"
#include "ZmodemRun.h"
#include "comms/ErrorOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t envelopeSize = 2098;
constexpr double spreadTarget = 5; // points of the line, max - min

const char usage[] =
    "usage: datalink_bench [options]\n"
    "  --rates R,R,...     bit rates (default 2400,28800,115200)\n"
    "  --rtt-ms MS         round trip of the line (default 100)\n"
    "  --ber B,B,...       bit error rates of the noisy rows (default 1e-5,1e-4)\n"
    "  --seconds S         how long the stream takes on a clean line (default 6)\n"
    "  --runs N            transfers with different error patterns a noisy cell (default 5)\n"
    "  --envelopes N       envelopes a noisy data-link transfer (default: enough for a\n"
    "                      spread under 5 points)\n"
    "  --zmodem-seconds S  real time a noisy ZMODEM transfer is sized for (default 200)\n"
    "  --jobs N            transfers at once (default: half the processors, at most 8)\n"
    "  --no-zmodem         the data link only\n"
    "  --help              this text\n";

struct Options {
    std::vector<std::uint32_t> rates{2400, 28800, 115200};
    std::int64_t rttMs = 100;
    std::vector<double> bers{1e-5, 1e-4};
    double seconds = 6;
    std::size_t runs = 5;
    std::size_t envelopes = 0; // 0: sized for the spread
    double zmodemSeconds = 200;
    std::size_t jobs = 0;
    bool zmodem = true;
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

// The link's frames for envelopes like these: payload and line bytes of an average one.
GoBackN framesOf(const std::vector<std::string>& envelopes) {
    double payload = 0, line = 0;
    for (const std::string& e : envelopes) {
        payload += static_cast<double>(e.size());
        line += static_cast<double>(
            e.size() + 7 + static_cast<std::size_t>(std::count(e.begin(), e.end(), '\x10')));
    }
    GoBackN g;
    g.payload = payload / static_cast<double>(envelopes.size());
    g.lineBytes = line / static_cast<double>(envelopes.size());
    return g;
}

// Envelopes a data-link transfer needs for its goodput to vary by about 1.5 % from one error
// pattern to the next: n frames average out the spread of one. That keeps a cell's spread well
// under 5 points and its fraction of the bound steady to a couple of hundredths.
std::size_t envelopesForSpread(const GoBackN& g, std::uint32_t bps, double rtt, double ber) {
    double n = std::pow(g.relativeSpread(bps, rtt, ber) / 0.015, 2);
    return static_cast<std::size_t>(std::clamp(n, 4.0, 4000.0));
}

// The same cut-off for both sides: twenty times what the bytes take on a clean line, plus a
// minute for the starts and the ends.
double cutoffFor(std::size_t envelopes, std::uint32_t bps) {
    return 20.0 * static_cast<double>(envelopes * envelopeSize) * 10 / bps + 60;
}

struct Cell {
    std::vector<double> fractions; // of completed transfers, sorted
    std::size_t failed = 0;
    std::string firstNote;
    double median() const { return fractions.empty() ? 0 : fractions[fractions.size() / 2]; }
    double spread() const { return fractions.empty() ? 0 : fractions.back() - fractions.front(); }
};

Cell cellOf(const std::vector<RunResult>& runs, std::uint32_t bps, bool steady) {
    Cell c;
    for (const RunResult& r : runs) {
        double s = steady ? r.steadySeconds : r.seconds;
        if (r.complete && s > 0) {
            c.fractions.push_back(100 * lineFraction(r.bytes, s, bps));
        } else {
            ++c.failed;
            if (c.firstNote.empty()) c.firstNote = r.complete ? "no data phase" : r.note;
        }
    }
    std::sort(c.fractions.begin(), c.fractions.end());
    return c;
}

// "17.9" for one transfer, "17.9 (17.2-18.6)" for several; failures are counted after it.
std::string show(const Cell& c, bool wide) {
    char buf[64];
    if (c.fractions.empty()) {
        std::snprintf(buf, sizeof buf, "%s", c.firstNote.empty() ? "-" : c.firstNote.c_str());
    } else if (c.fractions.size() == 1 && !wide) {
        std::snprintf(buf, sizeof buf, "%5.1f", c.fractions[0]);
    } else {
        std::snprintf(buf, sizeof buf, "%5.1f (%.1f-%.1f)%s", c.median(), c.fractions.front(),
                      c.fractions.back(), c.spread() >= spreadTarget ? "!" : "");
    }
    std::string s = buf;
    if (!c.fractions.empty() && c.failed > 0)
        s += " +" + std::to_string(c.failed) + " " + (c.firstNote.empty() ? "failed" : c.firstNote);
    return s;
}

struct Row {
    std::uint32_t bps;
    double ber;
    GoBackN frames;
    std::size_t linkEnvelopes;
    std::size_t zmodemEnvelopes;
    std::size_t runs;
    std::vector<RunResult> link;
    std::vector<RunResult> zmodem;
};

// One number, within [low, high].
bool parseNumber(const std::string& text, const char* name, double low, double high, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != 0 || !(out >= low && out <= high)) {
        std::fprintf(stderr, "%s: %s is not a number from %g to %g\n", name, text.c_str(), low,
                     high);
        return false;
    }
    return true;
}

// Numbers separated by commas, each within [low, high].
bool parseNumbers(const char* text, const char* name, double low, double high,
                  std::vector<double>& out) {
    out.clear();
    std::stringstream ss(text);
    std::string item;
    double x = 0;
    while (std::getline(ss, item, ','))
        if (parseNumber(item, name, low, high, x))
            out.push_back(x);
        else
            return false;
    return !out.empty();
}

// 0: run, 1: --help, 2: a bad option.
int parse(int argc, char** argv, Options& o) {
    struct Numeric {
        const char* name;
        std::function<bool(const char*)> take; // false: a message is out
    };
    auto count = [](std::size_t& to) {
        return [&to](double x) { to = static_cast<std::size_t>(x); };
    };
    auto one = [](const char* name, double low, double high, std::function<void(double)> set) {
        return Numeric{name, [=](const char* v) {
                           double x = 0;
                           if (!parseNumber(v, name, low, high, x)) return false;
                           set(x);
                           return true;
                       }};
    };
    const Numeric options[] = {
        {"--rates",
         [&](const char* v) {
             std::vector<double> rates;
             if (!parseNumbers(v, "--rates", 300, 115200, rates)) return false;
             o.rates.clear();
             for (double r : rates) {
                 if (std::fmod(115200, r) != 0) {
                     std::fprintf(stderr, "--rates: %g is not a rate the UART can take\n", r);
                     return false;
                 }
                 o.rates.push_back(static_cast<std::uint32_t>(r));
             }
             return true;
         }},
        {"--ber", [&](const char* v) { return parseNumbers(v, "--ber", 0, 0.01, o.bers); }},
        one("--rtt-ms", 0, 10000, [&](double x) { o.rttMs = static_cast<std::int64_t>(x); }),
        one("--seconds", 1, 3600, [&](double x) { o.seconds = x; }),
        one("--runs", 1, 100, count(o.runs)),
        one("--envelopes", 1, 100000, count(o.envelopes)),
        one("--zmodem-seconds", 1, 100000, [&](double x) { o.zmodemSeconds = x; }),
        one("--jobs", 1, 256, count(o.jobs)),
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 1;
        }
        if (a == "--no-zmodem") {
            o.zmodem = false;
            continue;
        }
        const Numeric* option = nullptr;
        for (const Numeric& n : options)
            if (a == n.name) option = &n;
        if (!option) {
            std::fprintf(stderr, "datalink_bench: unknown option %s\n%s", a.c_str(), usage);
            return 2;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s needs a value\n", a.c_str());
            return 2;
        }
        if (!option->take(argv[++i])) return 2;
    }
    return 0;
}

double seconds(double rttMs) {
    return rttMs / 1000.0;
}

void printDetail(const Row& r, double rtt) {
    // Line bytes sent for each byte that had to be sent, and the frames' worth of line each
    // NAK cost, beside what the bound expects.
    double p = r.frames.success(r.ber);
    double frame = r.frames.lineBytes * 10.0 / r.bps;
    double perNak = r.frames.failure(r.bps, rtt) / frame;
    double expected = 1 + (1 / p - 1) * perNak;
    double sent = 0, needed = 0, idle = 0, time = 0, requeues = 0, naks = 0, timer = 0;
    std::size_t n = 0;
    for (const RunResult& x : r.link) {
        if (!x.complete) continue;
        ++n;
        sent += static_cast<double>(x.wireBytes);
        needed += r.frames.lineBytes * static_cast<double>(r.linkEnvelopes);
        idle += x.idleSeconds;
        time += x.seconds;
        requeues += x.requeues;
        naks += x.naks;
        timer += x.timerExpiries;
    }
    if (n == 0) return;
    double k = static_cast<double>(n) * static_cast<double>(r.linkEnvelopes);
    char cost[32] = "-";
    if (naks > 0) std::snprintf(cost, sizeof cost, "%.3f", (sent / needed - 1) / (naks / k));
    std::printf("%8u %8g %6.2f %6.2f %7s %6.3f %7.1f%% %9.2f %8.2f %8.3f\n", r.bps, r.ber,
                sent / needed, expected, cost, perNak, 100 * idle / time, requeues / k, naks / k,
                timer / k);
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (int r = parse(argc, argv, o)) return r == 1 ? 0 : 2;
    if (o.jobs == 0)
        o.jobs = std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 8);
    FILE* quiet = std::fopen("/dev/null", "w");
    setErrorOutput(quiet);
    bool zmodem = o.zmodem && haveZmodem();
    if (o.zmodem && !zmodem)
        std::printf("sz/rz not found (Debian package lrzsz): no ZMODEM columns\n");
    const double rtt = seconds(static_cast<double>(o.rttMs));

    // Plan every transfer first, then run them all at once.
    std::vector<Row> rows;
    std::vector<std::function<RunResult()>> linkWork, zmodemWork;
    for (std::uint32_t bps : o.rates) {
        std::size_t clean =
            std::max<std::size_t>(2, static_cast<std::size_t>(o.seconds * bps / 10 / envelopeSize));
        GoBackN frames = framesOf(makeEnvelopes(clean, bps));
        std::vector<double> bers{0};
        for (double b : o.bers)
            if (b > 0) bers.push_back(b);
        for (double ber : bers) {
            Row row{bps, ber, frames, clean, clean, ber > 0 ? o.runs : 1, {}, {}};
            if (ber > 0) {
                row.linkEnvelopes =
                    o.envelopes ? o.envelopes : envelopesForSpread(frames, bps, rtt, ber);
                // Sized for its real time at about the bound's goodput.
                double fit = o.zmodemSeconds * frames.bound(bps, rtt, ber) * bps / 10 /
                             static_cast<double>(envelopeSize);
                row.zmodemEnvelopes =
                    std::clamp<std::size_t>(static_cast<std::size_t>(fit), 2, row.linkEnvelopes);
            }
            for (std::size_t k = 0; k < row.runs; ++k) {
                LineModel line{bps, o.rttMs, ber, 1000 * k + rows.size()};
                std::size_t ln = row.linkEnvelopes, zn = row.zmodemEnvelopes;
                std::uint64_t seed = bps + 7919 * k;
                linkWork.push_back([line, ln, seed, bps] {
                    return runDataLink(line, makeEnvelopes(ln, seed), cutoffFor(ln, bps));
                });
                if (zmodem)
                    zmodemWork.push_back([line, zn, seed, bps] {
                        std::string data;
                        for (const std::string& e : makeEnvelopes(zn, seed))
                            data += e;
                        return runZmodem(line, data, cutoffFor(zn, bps));
                    });
            }
            rows.push_back(std::move(row));
        }
    }
    std::printf("Goodput of full-size envelopes (%zu bytes) as a fraction of the line's limit, "
                "round trip %lld ms; %zu transfers at a time\n",
                envelopeSize, static_cast<long long>(o.rttMs), o.jobs);
    std::printf("Noisy cells: median (min-max) of %zu transfers, \"!\" where the spread is %g "
                "points or more.\n",
                o.runs, spreadTarget);
    std::printf("Both sides are cut off at 20 times the clean-line time of their bytes plus "
                "60 s; only completed transfers count.\n\n");
    std::fflush(stdout);
    std::vector<RunResult> linkResults = runAll(linkWork, o.jobs);
    // ZMODEM waits on the real clock, mostly idle: all of it at once, after the data link has
    // given the processors back.
    std::vector<RunResult> zmodemResults = runAll(zmodemWork, zmodemWork.size());
    std::size_t li = 0, zi = 0;
    for (Row& r : rows) {
        r.link.assign(linkResults.begin() + static_cast<long>(li),
                      linkResults.begin() + static_cast<long>(li + r.runs));
        li += r.runs;
        if (zmodem) {
            r.zmodem.assign(zmodemResults.begin() + static_cast<long>(zi),
                            zmodemResults.begin() + static_cast<long>(zi + r.runs));
            zi += r.runs;
        }
    }

    std::printf("%8s %8s %11s %8s %8s %-24s %7s %-24s %-24s\n", "bit/s", "BER", "envelopes",
                "framing", "bound", "data link", "/bound", "ZMODEM session", "ZMODEM steady");
    for (const Row& r : rows) {
        bool noisy = r.ber > 0;
        Cell link = cellOf(r.link, r.bps, false);
        double bound = 100 * r.frames.bound(r.bps, rtt, r.ber);
        char ratio[16] = "-";
        if (!link.fractions.empty())
            std::snprintf(ratio, sizeof ratio, "%.3f", link.median() / bound);
        char envelopes[32];
        if (zmodem)
            std::snprintf(envelopes, sizeof envelopes, "%zu/%zu", r.linkEnvelopes,
                          r.zmodemEnvelopes);
        else
            std::snprintf(envelopes, sizeof envelopes, "%zu", r.linkEnvelopes);
        std::string zs = "-", zt = "-";
        if (zmodem) {
            zs = show(cellOf(r.zmodem, r.bps, false), noisy);
            zt = show(cellOf(r.zmodem, r.bps, true), noisy);
        }
        std::printf("%8u %8g %11s %7.1f%% %7.1f%% %-24s %7s %-24s %-24s\n", r.bps, r.ber, envelopes,
                    100 * r.frames.payload / r.frames.lineBytes, bound, show(link, noisy).c_str(),
                    ratio, zs.c_str(), zt.c_str());
    }
    std::printf("\nenvelopes: a data-link transfer / a ZMODEM transfer. ZMODEM steady: from its "
                "first data header to the end of its data, without the session's start and "
                "end, as the data link is timed.\n");

    std::printf("\nWhere the data link's time goes (completed transfers; requeues, NAKs and "
                "ENQs per envelope):\n");
    std::printf("%8s %8s %13s %14s %8s %9s %8s %8s\n", "bit/s", "BER", "sent/needed",
                "a NAK's cost", "idle", "requeues", "NAKs", "ENQs");
    std::printf("%8s %8s %6s %6s %7s %6s\n", "", "", "link", "bound", "link", "bound");
    for (const Row& r : rows)
        printDetail(r, rtt);
    std::printf("\nsent/needed: line bytes sent for each one the envelopes needed. A NAK's cost: "
                "the frames' worth of line sent in vain for each NAK (the bad frame, and what "
                "went out before the NAK came back). idle: the wire standing still.\n");
    setErrorOutput(nullptr);
    std::fclose(quiet);
    return 0;
}
