/*
 * Sends the envelopes through the client's stack to a server end in the same process, on a clock
 * that moves only when it is read. runDataLink attaches a BenchLine to port 0, installs that
 * clock, opens the stream, writes, then polls until the server end has as many envelopes as were
 * sent. Nothing else drives the server end: each read or write of the line first calls run(),
 * which passes on what has arrived and puts the answers on the wire back. The clock is shared by
 * the whole process, so runs must follow one another.
 */
#include "LinkRun.h"

#include "PacedWire.h"
#include "comms/BufferedDataLink.h"
#include "comms/Kq417dl.h"
#include "comms/Pserial.h"
#include "comms/SerialStackProvider.h"
#include "comms/StreamHandle.h"
#include "platform/core/Clock.h"
#include "platform/pc/Machine.h"
#include "platform/serial/SerialLine.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

std::int64_t virtualUs = 0;
std::int64_t virtualStepUs = 20;

// The client's line: the paced wire both ways, with the server's end of the link at the far
// side, run whenever the UART services the line.
class BenchLine : public platform::SerialLine {
public:
    // Each direction gets half the round trip: an rttMs of 100 gives 100 * 500 = 50000 us each
    // way. Seed 0 gives the wires 11 and 12, seed 1 gives 13 and 14, so no two wires share a seed.
    explicit BenchLine(const LineModel& m)
        : up_(m.bps, m.rttMs * 500, m.ber, 2 * m.seed + 11),
          down_(m.bps, m.rttMs * 500, m.ber, 2 * m.seed + 12) {}

    bool open(std::string&) override {
        open_ = true;
        return true;
    }
    bool isOpen() const override { return open_; }
    std::size_t write(const std::uint8_t* bytes, std::size_t n) override {
        run();
        // May be less than n, or 0, when the wire is behind. With 16 bytes of FIFO and two byte
        // times still to send, 14 bytes are taken and the caller keeps the rest.
        std::size_t k = std::min(n, up_.room(virtualUs));
        if (k > 0) {
            // Time the wire stood idle before these bytes.
            double now = static_cast<double>(virtualUs);
            // This must come before send(), which moves freeUs() past the new bytes. The wait
            // before the very first byte is not counted as idle.
            if (up_.sent() > 0 && now > up_.freeUs()) idleUs += now - up_.freeUs();
            up_.send(bytes, k, virtualUs);
        }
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
    double idleUs = 0;
    std::int32_t naks = 0;
    std::int64_t flipped() const { return up_.flipped() + down_.flipped(); }
    void startCounting() {
        idleUs = 0;
        sentBefore_ = up_.sent();
    }
    std::int64_t sentSinceStart() const { return up_.sent() - sentBefore_; }

private:
    void run() {
        // The same formula as the clock source in runDataLink, so the timers at both ends count
        // the same seconds.
        std::int32_t now = static_cast<std::int32_t>(1000 + virtualUs / 1000000);
        std::uint8_t buf[512];
        std::size_t k;
        while ((k = up_.receive(buf, sizeof buf, virtualUs)) > 0)
            server.feed(buf, k, now);
        server.poll(now);
        std::string payload;
        while (server.receive(payload)) {
            got.push_back(std::move(payload));
            // The time of the call that found the envelope complete, which can be a little after
            // its last byte came off the wire.
            lastArrivalUs = virtualUs;
        }
        std::size_t n = std::min(server.output().size(), down_.room(virtualUs));
        const std::string& out = server.output();
        // Only bytes that leave now are scanned, so a NAK is not counted again while it waits for
        // room. The test is i + 1 < n because n is unsigned, and n - 1 would wrap when n is 0.
        for (std::size_t i = 0; i + 1 < n; ++i)
            if (out[i] == '\x10' && out[i + 1] == '\x15') ++naks;
        down_.send(reinterpret_cast<const std::uint8_t*>(out.data()), n, virtualUs);
        // Comes last because `out` refers to the server's own buffer.
        server.consumeOutput(n);
    }

    PacedWire up_;
    PacedWire down_;
    std::int64_t sentBefore_ = 0;
    bool open_ = false;
};

// Writable arrays, since the configuration takes char* arguments and literals are const. The count
// passed with them is 3, without the closing null.
char arg0[] = "bench";
char arg1[] = "-cvec";
char arg2[] = "96";
char* args[] = {arg0, arg1, arg2, nullptr};

void note(RunResult& r, const char* text) {
    std::snprintf(r.note, sizeof r.note, "%s", text);
}

} // namespace

RunResult runDataLink(const LineModel& model, const std::vector<std::string>& envelopes,
                      double cutoffSeconds) {
    platform::resetMachine();
    platform::setSerialDriverVector(96);
    pserial_reset();
    auto line = std::make_shared<BenchLine>(model);
    platform::attachLine(0, line);
    virtualUs = 0;
    // A fraction of a byte's time a clock read: every busy wait moves time on.
    virtualStepUs = std::max<std::int64_t>(2, static_cast<std::int64_t>(2.5e6 / model.bps));
    // A step is a quarter of a byte's time: at 9600 bit/s, 260 us against 1042 us. A loop that
    // waits for a time to pass therefore ends, although nothing sleeps.
    platform::setClockSource([] {
        virtualUs += virtualStepUs;
        return static_cast<std::int32_t>(1000 + virtualUs / 1000000);
    });

    LinkConfig config;
    config.argc = 3;
    config.argv = args;
    config.speed = model.bps;
    config.timeout = 10;
    SerialStackProvider provider(config, nullptr, String(""));
    StreamHandle stream;
    RunResult out;
    if (provider.start(&stream, nullptr) || stream.open() != 0) {
        note(out, "the stack did not start");
        platform::setClockSource({});
        return out;
    }
    const auto limitUs = static_cast<std::int64_t>(cutoffSeconds * 1e6);
    std::int64_t start = virtualUs;
    // Taken together with `start`, after the stream is open, so that the bytes and idle time of
    // the opening are left out. The NAK and flip counts still run from the beginning.
    line->startCounting();
    for (const std::string& e : envelopes) {
        if (stream.write(e.data(), static_cast<std::int32_t>(e.size())) < 0) {
            note(out, "a write failed");
            break;
        }
        if (virtualUs - start > limitUs) break;
    }
    while (line->got.size() < envelopes.size() && virtualUs - start < limitUs) {
        stream.poll();
        stream.wait(0);
    }
    // The sizes are compared first because std::equal reads as many elements of `got` as there are
    // envelopes, and would run past its end if fewer had arrived.
    out.complete = line->got.size() == envelopes.size() &&
                   std::equal(envelopes.begin(), envelopes.end(), line->got.begin());
    out.timedOut = line->got.size() < envelopes.size() && virtualUs - start >= limitUs;
    // A note already set, such as that of a failed write, is the more exact cause and is kept.
    if (!out.complete && out.note[0] == 0) note(out, out.timedOut ? "timed out" : "corrupted");
    out.seconds = static_cast<double>(line->lastArrivalUs - start) / 1e6;
    out.steadySeconds = out.seconds;
    for (const std::string& e : line->got)
        out.bytes += static_cast<std::int64_t>(e.size());
    // The counters are read before the stream is closed, while the core is still at its top.
    const DataLinkCore* core = dl_core(stream.head()->top);
    out.requeues = core->counters().requeues;
    out.timerExpiries = core->counters().timerExpiries;
    out.naks = line->naks;
    out.flipped = line->flipped();
    out.wireBytes = line->sentSinceStart();
    out.idleSeconds = line->idleUs / 1e6;
    stream.close();
    provider.stop(&stream);
    platform::setClockSource({});
    platform::resetMachine();
    return out;
}
