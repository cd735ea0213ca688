// Thousands of envelopes each way between the link core (as a socket end drives it) and the
// independent test peer, through a line that damages, loses, repeats, swaps and stalls, with
// spells of a silent peer and of a peer that acknowledges nothing: everything must arrive once,
// in order and intact. Virtual time in milliseconds.

#include "comms/BufferedDataLink.h"
#include "support/FaultInjector.h"
#include "support/LinkPeer.h"
#include "support/Payloads.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Base of the client's clock, which counts seconds; the peer and both lines are given the raw
// millisecond count from 0 instead.
constexpr std::int32_t startSeconds = 100000;
// At ten bits a byte, 115200 bit/s is 11.52 bytes a millisecond, rounded up here.
constexpr std::size_t lineRate = 12; // bytes a millisecond, about 115200 bit/s
constexpr std::size_t maxEnvelope = 2098;

// A spell covers the first spellMs of each period, so it also opens the run: with a period of
// 40000 and spells of 10000 the peer is quiet from 0 to 9999 and again from 40000 to 49999. A
// period of 0 turns that kind off, and spellMs of 0 turns off both.
struct Scenario {
    const char* name;
    FaultPlan toPeer;
    FaultPlan fromPeer;
    std::int64_t peerSilentEveryMs = 0; // spells in which the peer sends nothing
    std::int64_t peerDeafEveryMs = 0;   // spells in which it sends no replies
    std::int64_t spellMs = 0;
    std::size_t envelopes = 2000;
};

FaultPlan plan(double ber, double drop, double dup, double swap, std::int64_t stallEvery = 0,
               std::int64_t stallMs = 0) {
    FaultPlan p;
    p.bitErrorRate = ber;
    p.dropRate = drop;
    p.duplicateRate = dup;
    p.reorderRate = swap;
    p.stallEveryMs = stallEvery;
    p.stallMs = stallMs;
    return p;
}

// An empty failure means success. The time, the requeues and the line's share of the damage are
// filled in only then; after a failure just the counts reached so far are meaningful.
struct Outcome {
    std::size_t toPeer = 0;
    std::size_t fromPeer = 0;
    std::int64_t ms = 0;
    std::int64_t damage = 0; // faults the line injected, plus spells of the peer
    std::int32_t requeues = 0;
    std::string failure;
};

std::int64_t damageDone(const FaultInjector& line) {
    const FaultInjector::Counts& c = line.counts();
    return c.flipped + c.dropped + c.duplicated + c.swapped + c.stalls;
}

// Each pass is one virtual millisecond: the client sends, reads and is checked, then the peer does
// the same. Payloads and faults draw on seed to seed + 3, so callers must space their seeds by at
// least four to keep runs apart.
Outcome soak(const Scenario& sc, std::uint64_t seed) {
    const std::vector<std::string> up = makePayloads(sc.envelopes, maxEnvelope, seed);
    const std::vector<std::string> down = makePayloads(sc.envelopes, maxEnvelope, seed + 1);
    // The client's output is held to what a UART's transmit ring holds, and leaves it at the
    // line's rate; so does the peer's.
    BufferedDataLink::Limits limits;
    limits.maxOutput = 4096;
    BufferedDataLink client(limits);
    LinkPeer peer;
    FaultInjector toPeer(sc.toPeer, seed + 2);
    FaultInjector fromPeer(sc.fromPeer, seed + 3);
    Outcome out;
    std::size_t sent = 0, queuedAtPeer = 0;
    // Generous: the clean run needs about 2 x envelopes x 1050 / lineRate milliseconds.
    const std::int64_t limitMs = static_cast<std::int64_t>(sc.envelopes) * 2000;
    std::string payload;

    // For 2000 envelopes the limit is 4,000,000 ms, against about 350,000 for a clean run, which
    // leaves room for stalls, spells and retries.
    for (std::int64_t ms = 0; ms < limitMs; ++ms) {
        std::int32_t now = startSeconds + static_cast<std::int32_t>(ms / 1000);
        if (sc.spellMs > 0) {
            bool quiet = peer.options().silent || !peer.options().acknowledge;
            peer.options().silent = sc.peerSilentEveryMs && ms % sc.peerSilentEveryMs < sc.spellMs;
            peer.options().acknowledge =
                !(sc.peerDeafEveryMs && ms % sc.peerDeafEveryMs < sc.spellMs);
            // Counts a spell only on the change from talking to quiet, so a long spell adds one,
            // and a silent spell overlapping a deaf one is not counted twice.
            if (!quiet && (peer.options().silent || !peer.options().acknowledge)) ++out.damage;
        }

        // The client end.
        while (sent < up.size() && client.mayQueue()) {
            // A refused envelope is not counted as sent, so the same one is offered again in the
            // next millisecond.
            if (client.send(up[sent].data(), static_cast<std::int32_t>(up[sent].size()), now) <= 0)
                break;
            ++sent;
        }
        // No limit is needed on pulling, as lineRate already paces the bytes where they enter the
        // line.
        std::string in = fromPeer.pull(SIZE_MAX, ms);
        if (client.feed(in.data(), in.size(), now) < 0) {
            out.failure = "the client's output refused a reply";
            return out;
        }
        // Anything beyond lineRate stays in the output: 30 waiting bytes leave as 12, 12 and 6.
        // Push before consuming, since the view reads the very bytes that consumeOutput removes.
        std::size_t n = std::min(lineRate, client.output().size());
        toPeer.push(std::string_view(client.output()).substr(0, n));
        client.consumeOutput(n);
        while (client.receive(payload)) {
            // The count is checked first, which keeps the index in range and catches a surplus
            // envelope after the last. A lost or repeated one shows up as a mismatch at the next
            // position.
            if (out.fromPeer >= down.size() || payload != down[out.fromPeer]) {
                out.failure = "client got envelope " + std::to_string(payloadIndex(payload)) +
                              " (" + std::to_string(payload.size()) + " bytes) as number " +
                              std::to_string(out.fromPeer);
                return out;
            }
            ++out.fromPeer;
        }
        // No spell exceeds 10 s, while the link takes 29 s without an acknowledgement to die, so
        // death here is a failure.
        if (client.dead()) {
            out.failure = "the client's link died";
            return out;
        }

        // The peer.
        peer.take(toPeer.pull(SIZE_MAX, ms), ms);
        // The peer's bytes enter the line after the client has read, so the client sees them in
        // the next millisecond at the earliest.
        fromPeer.push(peer.give(lineRate, ms));
        while (queuedAtPeer < down.size() && peer.backlog() < 4)
            peer.send(down[queuedAtPeer++]);
        // Must stay a reference: popping has to empty the peer's own queue, or old envelopes would
        // be checked again.
        auto& got = peer.delivered();
        while (!got.empty()) {
            if (out.toPeer >= up.size() || got.front() != up[out.toPeer]) {
                out.failure = "peer got envelope " + std::to_string(payloadIndex(got.front())) +
                              " as number " + std::to_string(out.toPeer);
                return out;
            }
            got.pop_front();
            ++out.toPeer;
        }

        if (out.toPeer == up.size() && out.fromPeer == down.size()) {
            out.ms = ms;
            out.damage += damageDone(toPeer) + damageDone(fromPeer);
            out.requeues = client.core().counters().requeues;
            return out;
        }
    }
    // Reports the state of both ends, to show which side stopped making progress.
    const DataLinkCore& c = client.core();
    const LinkPeer::Stats& ps = peer.stats();
    out.failure =
        "not done in time: " + std::to_string(out.toPeer) + " up, " + std::to_string(out.fromPeer) +
        " down; client seq " + std::to_string(c.sendSequence()) + " expecting " +
        std::to_string(c.expected()) + " credit " + std::to_string(c.credit()) + " to send " +
        std::to_string(c.framesToSend()) + " unacked " + std::to_string(c.framesUnacked()) +
        " state " + std::to_string(static_cast<int>(c.rxState())) + " requeues " +
        std::to_string(c.counters().requeues) + "; peer next " +
        std::to_string(peer.nextSequence()) + " expecting " + std::to_string(peer.expected()) +
        " backlog " + std::to_string(peer.backlog()) + " enqs " + std::to_string(ps.enqsSent) +
        " goBacks " + std::to_string(ps.goBacks) + " bad " + std::to_string(ps.badFrames) +
        " naks " + std::to_string(ps.naksSent) + " outOfOrder " + std::to_string(ps.outOfOrder);
    return out;
}

TEST(DataLinkSoak, EveryEnvelopeArrivesOnceInOrderAndIntact) {
    const Scenario scenarios[] = {
        {"clean line", plan(0, 0, 0, 0), plan(0, 0, 0, 0)},
        {"bit errors", plan(1e-5, 0, 0, 0), plan(1e-5, 0, 0, 0)},
        {"dropped bytes", plan(0, 2e-4, 0, 0), plan(0, 2e-4, 0, 0)},
        {"duplicated bytes", plan(0, 0, 2e-4, 0), plan(0, 0, 2e-4, 0)},
        {"swapped bytes", plan(0, 0, 0, 2e-4), plan(0, 0, 0, 2e-4)},
        {"stalls", plan(0, 0, 0, 0, 20000, 6000), plan(0, 0, 0, 0, 25000, 3000)},
        {"silent peer", plan(0, 0, 0, 0), plan(0, 0, 0, 0), 40000, 0, 10000},
        {"peer that acknowledges nothing", plan(0, 0, 0, 0), plan(0, 0, 0, 0), 0, 40000, 10000},
        {"everything at once", plan(5e-6, 5e-5, 5e-5, 5e-5, 30000, 4000),
         plan(5e-6, 5e-5, 5e-5, 5e-5, 35000, 3000), 90000, 70000, 8000},
    };
    std::uint64_t seed = 1;
    for (const Scenario& sc : scenarios) {
        // Seeds run 11, 21, 31 and so on, so inserting a scenario changes the seeds of those after
        // it.
        Outcome o = soak(sc, seed += 10);
        EXPECT_EQ(o.failure, "") << sc.name;
        EXPECT_EQ(o.toPeer, sc.envelopes) << sc.name;
        EXPECT_EQ(o.fromPeer, sc.envelopes) << sc.name;
        // Guards against a scenario that passes only because its faults never happened.
        if (std::string(sc.name) != "clean line") {
            EXPECT_GT(o.damage, 0) << sc.name;
        }
        RecordProperty(sc.name, std::to_string(o.ms / 1000) + " s virtual, " +
                                    std::to_string(o.damage) + " faults, " +
                                    std::to_string(o.requeues) + " requeues");
    }
}

TEST(DataLinkSoak, APermanentlySilentPeerKillsTheLinkAtTheSeventhExpiry) {
    // The client's output is held to what a UART's transmit ring holds, and leaves it at the
    // line's rate; so does the peer's.
    BufferedDataLink::Limits limits;
    limits.maxOutput = 4096;
    BufferedDataLink client(limits);
    std::int32_t now = startSeconds;
    ASSERT_EQ(client.send("hello", 5, now), 5);
    // Discards the data frame, so that the loop sees only what the timer produces.
    client.takeOutput();
    int enqs = 0;
    // The 60 s cap ends the loop even if the link never dies.
    while (!client.dead() && now < startSeconds + 60) {
        client.poll(++now);
        // Compares the whole output, so a second that sends anything besides a single ENQ is not
        // counted. They are due at 5, 9, 13, 17, 21, 25 and 29 s, the last in the same poll that
        // kills the link.
        if (client.takeOutput() == std::string("\x10\x05")) ++enqs;
    }
    EXPECT_EQ(now - startSeconds, 29);
    EXPECT_EQ(enqs, 7);
    EXPECT_EQ(client.send("more", 4, now), -1);
}

} // namespace
