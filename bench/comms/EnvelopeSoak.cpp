// A soak of the client's connection to the service: envelopes each way at once over a line
// that flips bits, drops bytes and stalls, until every one has arrived. Prints what was lost,
// duplicated, corrupted or out of order (all must be 0: the program exits with 1 otherwise)
// and the goodput each way.
//
// The client's end is its own stack as the client runs it: router "C" on the stream adapter,
// the data link, the dialler and the serial module through the UART driver and the emulated
// UART on COM1, bound with setupLink and started by CommStack. It writes while the link has
// credit and every fifth envelope without looking, as the client's router always writes (the
// write then waits inside the link, reading meanwhile). The service's end is the
// matchmaker's line front, envelope reader and writer over the link's I/O-free core
// (ServiceEnd.h). Between them the line (SoakWire.h) carries about 115200 bit/s each way.
// Everything runs on virtual time, so stalls and the link's timers cost no waiting.

#include "ServiceEnd.h"
#include "SoakTally.h"
#include "SoakWire.h"
#include "comms/ErrorOutput.h"
#include "comms/Kq417dl.h"
#include "comms/LinkConfig.h"
#include "comms/Pserial.h"
#include "comms/StreamModule.h"
#include "framework/DataBlock.h"
#include "framework/ErrorList.h"
#include "framework/Messages.h"
#include "framework/StreamRouter.h"
#include "framework/String.h"
#include "matchmaker/Envelope.h"
#include "platform/core/Clock.h"
#include "platform/pc/Machine.h"
#include "service/CommStack.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr std::uint32_t kDefaultEnvelopes = 20000;

const char usage[] =
    "usage: envelope_soak [options]\n"
    "  --envelopes N     envelopes each way (default 20000: under a minute; the full soak\n"
    "                    of 100000 takes about four minutes)\n"
    "  --ber B           bits flipped on the line, each way (default 1e-5)\n"
    "  --drop P          bytes dropped by the line, each way (default 1e-5)\n"
    "  --stall-every S   mean seconds of line time between stalls, each way (default 60;\n"
    "                    0: none)\n"
    "  --stall-ms MS     length of a stall, nothing lost (default 5000)\n"
    "  --bps R           the line's rate (default 115200)\n"
    "  --seed N          of the records and the faults (default 1)\n"
    "  --help            this text\n"
    "Exits with 1 when an envelope was lost, duplicated, corrupted or out of order, or the\n"
    "connection failed; 2 for a bad option.\n";

struct Options {
    std::uint32_t envelopes = kDefaultEnvelopes;
    double ber = 1e-5;
    double drop = 1e-5;
    double stallEvery = 60;
    double stallMs = 5000;
    double bps = 115200;
    std::uint64_t seed = 1;
};

bool number(const char* name, const char* text, double low, double high, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    if (*text == 0 || *end != 0 || !(out >= low && out <= high)) {
        std::fprintf(stderr, "envelope_soak: %s takes a number from %g to %g\n", name, low, high);
        return false;
    }
    return true;
}

// 0: run, 1: --help, 2: a bad option.
int parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 1;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "envelope_soak: %s: unknown, or without its value\n%s", a.c_str(),
                         usage);
            return 2;
        }
        const char* v = argv[++i];
        double x = 0;
        bool ok = true;
        if (a == "--envelopes") {
            ok = number("--envelopes", v, 1, 1e7, x);
            o.envelopes = static_cast<std::uint32_t>(x);
        } else if (a == "--ber") {
            ok = number("--ber", v, 0, 1e-3, o.ber);
        } else if (a == "--drop") {
            ok = number("--drop", v, 0, 1e-3, o.drop);
        } else if (a == "--stall-every") {
            ok = number("--stall-every", v, 0, 1e6, o.stallEvery);
        } else if (a == "--stall-ms") {
            // The client's link gives up after some 20 seconds without an answer.
            ok = number("--stall-ms", v, 0, 15000, o.stallMs);
        } else if (a == "--bps") {
            ok = number("--bps", v, 10000, 1e7, o.bps);
        } else if (a == "--seed") {
            ok = number("--seed", v, 0, 1e15, x);
            o.seed = static_cast<std::uint64_t>(x);
        } else {
            std::fprintf(stderr, "envelope_soak: unknown option %s\n%s", a.c_str(), usage);
            return 2;
        }
        if (!ok) return 2;
    }
    return 0;
}

// The virtual clock: every read of the platform clock moves it on a little, so every busy
// wait makes time pass.
std::int64_t virtualUs = 0;
std::int64_t stepUs = 20;

// The longest record an envelope of the service's messages carries.
std::size_t largestRecord() {
    matchmaker::EnvelopeWriter writer;
    std::string r(4096, 'x');
    std::size_t n = r.size();
    while (n > 0) {
        P2A m(DataBlock(r.data(), static_cast<std::int32_t>(n)), static_cast<std::int32_t>(n));
        if (!writer.encode(m).empty()) break;
        --n;
    }
    return n;
}

struct Direction {
    const char* name;
    const SoakTally* tally;
    std::int64_t firstUs = -1;
    std::int64_t lastUs = 0;
    std::uint32_t seen = 0;

    void watch(std::int64_t now) {
        if (tally->distinct() != seen) {
            seen = tally->distinct();
            lastUs = now;
        }
    }
    double seconds() const { return firstUs < 0 ? 0 : (lastUs - firstUs) / 1e6; }
};

void printLink(const char* name, const LinkCounters& c) {
    std::printf("  %-8s %9d frames taken, %d bad check sums, %d too long or no room, %d "
                "sequence errors, %d requeues, %d timer expiries\n",
                name, c.received, c.crcErrors, c.tooBig, c.sequenceErrors, c.requeues,
                c.timerExpiries);
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (int r = parse(argc, argv, o)) return r == 1 ? 0 : 2;
    FILE* quiet = std::fopen("/dev/null", "w");
    setErrorOutput(quiet);
    const std::size_t maxRecord = largestRecord();
    const auto bytesPerMs = static_cast<std::size_t>(std::max(1.0, std::round(o.bps / 10000)));

    FaultPlan plan;
    plan.bitErrorRate = o.ber;
    plan.dropRate = o.drop;
    plan.stallEveryMs = static_cast<std::int64_t>(o.stallEvery * 1000);
    plan.stallMs = static_cast<std::int64_t>(o.stallMs);
    plan.bytesPerMs = bytesPerMs;

    SoakTally up(2 * o.seed + 1, o.envelopes, maxRecord);
    SoakTally down(2 * o.seed + 2, o.envelopes, maxRecord);
    ServiceEnd service(up, down);

    platform::resetMachine();
    platform::setSerialDriverVector(96);
    pserial_reset();
    auto wire = std::make_shared<SoakWire>(service, plan, plan, o.seed * 7919 + 3,
                                           [] { return virtualUs; });
    platform::attachLine(0, wire);
    // A byte's time a read: finer steps give the same goodput, only more slowly.
    stepUs = std::max<std::int64_t>(2, static_cast<std::int64_t>(1000.0 / bytesPerMs));
    platform::setClockSource([] {
        virtualUs += stepUs;
        return static_cast<std::int32_t>(1000 + virtualUs / 1000000);
    });

    // The link settings as the client takes them from the delivered parlomex.ini.
    static char arg0[] = "client", arg1[] = "-cvec", arg2[] = "96";
    static char* args[] = {arg0, arg1, arg2, nullptr};
    LinkConfig config;
    config.argc = 3;
    config.argv = args;
    config.port = 0;
    config.speed = 115200;
    config.timeout = 10;
    config.init = "AT&F";
    config.prefix = "atdt";
    config.number = "5550100";
    setupLink(config);
    ErrorList errors;
    StreamRouter* router = CommStack::start(errors);
    if (!router) {
        String text;
        errors.nextText(text);
        std::printf("envelope_soak: the client's stack did not start: %s\n", text.text());
        return 1;
    }

    std::printf("Envelope soak: %u envelopes each way, records of 5 to %zu bytes, over a line of "
                "%zu bytes a millisecond each way (about %.0f bit/s) that flips %g of the bits, "
                "drops %g of the bytes and stalls for %g s about every %g s of line time; "
                "seed %llu\n",
                o.envelopes, maxRecord, bytesPerMs, bytesPerMs * 10000.0, o.ber, o.drop,
                o.stallMs / 1000, o.stallEvery, static_cast<unsigned long long>(o.seed));
    std::fflush(stdout);

    StreamHead* stream = CommStack::stream();
    const DataLinkCore* clientLink = dl_core(stream->top);
    Direction toService{"client to service", &up};
    Direction toClient{"service to client", &down};
    std::uint32_t sent = 0;
    std::string failure;
    // Twenty times what the bytes take on a clean line, and a minute for good measure.
    const double cleanSeconds = o.envelopes * (maxRecord / 2.0 + 20) / (bytesPerMs * 1000.0);
    const auto limitUs = static_cast<std::int64_t>((20 * cleanSeconds + 60) * 1e6);
    const auto realStart = std::chrono::steady_clock::now();
    std::int64_t lastProgressUs = virtualUs;
    std::uint32_t progress = 0;

    while (failure.empty()) {
        if (up.complete() && down.complete() && service.drained() && clientLink->drained()) break;
        if (virtualUs > limitUs || virtualUs - lastProgressUs > 120 * 1000000LL) {
            failure = "no progress for two minutes of line time";
            if (virtualUs > limitUs) failure = "not done in twenty times the clean line's time";
            break;
        }
        StreamModule* top = stream->top;
        if (sent < up.count() && (sent % 5 == 4 || top->txroom(top) > 0)) {
            if (toService.firstUs < 0) toService.firstUs = toClient.firstUs = virtualUs;
            std::string r = up.record(sent);
            A2P m(DataBlock(r.data(), static_cast<std::int32_t>(r.size())),
                  static_cast<std::int32_t>(r.size()));
            router->send(&m);
            ++sent;
        }
        std::int32_t ready;
        while ((ready = router->poll()) == 1) {
            std::unique_ptr<Message> m(router->receive());
            auto* p2a = m && m->kind() == P2A::Kind ? static_cast<P2A*>(m.get()) : nullptr;
            if (!p2a || p2a->length != p2a->record.length()) {
                down.garbled();
                continue;
            }
            down.arrived(std::string(reinterpret_cast<const char*>(p2a->record.data()),
                                     static_cast<std::size_t>(p2a->record.length())));
        }
        if (ready < 0) {
            String text;
            errors.nextText(text);
            failure = std::string("the client's router stopped: ") + text.text();
        }
        if (service.failed()) failure = "the service's data link gave up";
        if (clientLink->dead()) failure = "the client's data link gave up";
        platform::timeNow();
        toService.watch(virtualUs);
        toClient.watch(virtualUs);
        if (up.distinct() + down.distinct() != progress) {
            progress = up.distinct() + down.distinct();
            lastProgressUs = virtualUs;
        }
    }
    const double realSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();

    std::printf("\n%-18s %10s %8s %11s %10s %13s %10s %14s\n", "", "envelopes", "lost",
                "duplicated", "corrupted", "out of order", "goodput", "of the line");
    bool clean = failure.empty();
    for (const Direction& d : {toService, toClient}) {
        const SoakTally& t = *d.tally;
        double rate = d.seconds() > 0 ? t.bytes() / d.seconds() : 0;
        std::printf("%-18s %10u %8u %11u %10u %13u %7.0f B/s %13.1f%%\n", d.name, t.count(),
                    t.lost(), t.duplicated(), t.corrupted(), t.outOfOrder(), rate,
                    100 * rate / (bytesPerMs * 1000.0));
        clean = clean && t.clean();
    }
    std::printf("\ngoodput: record bytes delivered intact a second of line time, from the first "
                "envelope written to the last one delivered.\n");
    std::printf("line: %lld and %lld bits flipped, %lld and %lld bytes dropped, %lld and %lld "
                "stalls (up, down); %.0f s of line time in %.0f s\n",
                static_cast<long long>(wire->up().counts().flipped),
                static_cast<long long>(wire->down().counts().flipped),
                static_cast<long long>(wire->up().counts().dropped),
                static_cast<long long>(wire->down().counts().dropped),
                static_cast<long long>(wire->up().counts().stalls),
                static_cast<long long>(wire->down().counts().stalls), virtualUs / 1e6, realSeconds);
    std::printf("data links:\n");
    printLink("client", clientLink->counters());
    printLink("service", service.link().core().counters());
    if (!failure.empty()) std::printf("\nFAILED: %s\n", failure.c_str());
    if (failure.empty() && !clean) std::printf("\nFAILED: envelopes went astray\n");

    CommStack::stop();
    platform::setClockSource({});
    platform::resetMachine();
    setErrorOutput(nullptr);
    std::fclose(quiet);
    return clean ? 0 : 1;
}
