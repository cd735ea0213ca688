// The whole client stack (data link on the dialler on the serial line, through the UART driver
// and the UART) against the independent test peer behind a damaging line, envelopes both ways,
// reading and writing as the client does: the stream stays a faithful byte stream.

#include "CommsTestSupport.h"
#include "comms/Kq417dl.h"
#include "comms/LinkModule.h"
#include "comms/SerialStackProvider.h"
#include "comms/StreamHandle.h"
#include "support/FaultInjector.h"
#include "support/LinkPeer.h"
#include "support/Payloads.h"
#include "support/PeerLine.h"
#include "support/SimClock.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// LinkConfig takes its arguments as non-const char pointers, which string literals do not convert
// to, hence the writable arrays. The closing null is not counted in argc, which is 3.
char arg0[] = "client";
char arg1[] = "-cvec";
char arg2[] = "96";
char* args[] = {arg0, arg1, arg2, nullptr};

// Spells are measured on the simulated clock. With an interval of 60000 and a spell of 6000 the
// peer is silent from 0 to 5999, again from 60000 to 65999, and so on. An interval of zero turns
// that kind of spell off, and a zero spellMs turns off both.
struct Scenario {
    const char* name;
    FaultPlan toPeer;
    FaultPlan fromPeer;
    std::int64_t peerSilentEveryMs = 0;
    std::int64_t peerDeafEveryMs = 0;
    std::int64_t spellMs = 0;
};

// One loop plays both ends in a single thread. Each turn sets the peer's behaviour, tops up what
// it has to send, writes at most one envelope up, reads what came down, checks what the peer was
// given and lets the stack work. The first difference ends the run and becomes the returned text.
class StackSoak : public ::testing::Test, public SerialTest {
protected:
    // Empty when everything arrived; else what went wrong. `faults` counts what the line did.
    std::string run(const Scenario& sc, std::size_t envelopes, std::uint64_t seed,
                    std::int64_t& faults) {
        SimClock clock(20);
        LinkPeer peer;
        // The two directions and the two sets of payloads take seeds one apart, from `seed` to
        // `seed + 3`. The caller moves on by ten for each scenario, so 110 to 113 are followed by
        // 120 to 123 and no sequence is used twice.
        FaultInjector toPeer(sc.toPeer, seed);
        FaultInjector fromPeer(sc.fromPeer, seed + 1);
        auto far =
            std::make_shared<PeerLine>(peer, toPeer, fromPeer, [&clock] { return clock.ms(); });
        platform::attachLine(0, far);

        LinkConfig config;
        config.argc = 3;
        config.argv = args;
        config.speed = 115200;
        config.timeout = 10;
        SerialStackProvider provider(config, nullptr, String(""));
        StreamHandle stream;
        if (provider.start(&stream, nullptr)) return "start failed";
        if (stream.open() != 0) return "open failed";

        const std::vector<std::string> up = makePayloads(envelopes, 2098, seed + 2);
        const std::vector<std::string> down = makePayloads(envelopes, 2098, seed + 3);
        // The way down is compared as one run of bytes, because a read may end inside an envelope
        // or span several. The way up is compared envelope by envelope, because the peer hands
        // over whole ones.
        std::string expectedDown;
        for (const std::string& p : down)
            expectedDown += p;
        std::string gotDown;
        std::size_t sent = 0, queued = 0, gotUp = 0;
        std::string failure;
        // Four simulated seconds for each envelope, so 500 of them may take 2000 seconds on the
        // simulated clock. Without the limit a stalled link would keep the loop running for ever.
        const std::int64_t limitMs = static_cast<std::int64_t>(envelopes) * 4000;
        std::vector<char> buf(4096);

        while (failure.empty() && (gotUp < up.size() || gotDown.size() < expectedDown.size())) {
            if (clock.ms() > limitMs) {
                failure = "not done in time: " + std::to_string(gotUp) + " up, " +
                          std::to_string(gotDown.size()) + " of " +
                          std::to_string(expectedDown.size()) + " bytes down";
                break;
            }
            if (sc.spellMs > 0) {
                std::int64_t ms = clock.ms();
                peer.options().silent =
                    sc.peerSilentEveryMs && ms % sc.peerSilentEveryMs < sc.spellMs;
                peer.options().acknowledge =
                    !(sc.peerDeafEveryMs && ms % sc.peerDeafEveryMs < sc.spellMs);
            }
            // At most four envelopes wait in the peer, enough to keep it supplied while the rest
            // stay here.
            while (queued < down.size() && peer.backlog() < 4)
                peer.send(down[queued++]);

            // Every fifth envelope is written without looking at the credit, as the client's
            // router does; it waits inside the link when there is none.
            StreamModule* top = stream.head()->top;
            // Envelopes 4, 9, 14 and so on go in even when txroom() is 0. The others are left for
            // a later turn, so that reading goes on meanwhile.
            if (sent < up.size() && (sent % 5 == 4 || top->txroom(top) > 0)) {
                const std::string& p = up[sent];
                std::int32_t r = stream.write(p.data(), static_cast<std::int32_t>(p.size()));
                if (r < 0) failure = "write failed at envelope " + std::to_string(sent);
                // A write that took nothing leaves `sent` as it was, and the same envelope is
                // offered again on the next turn.
                if (r > 0) ++sent;
            }
            // Declared outside the loop because its last value is needed afterwards: zero means
            // that everything has been read, a negative one that the stream has ended.
            std::int32_t n;
            while ((n = stream.nread()) > 0) {
                std::int32_t k = stream.read(buf.data(), static_cast<std::int32_t>(buf.size()));
                if (k <= 0) break;
                // The bytes are checked at their place in the whole expected text before they are
                // added. Bytes beyond its end fail as well, since the remaining piece is then
                // shorter than `k`.
                if (expectedDown.compare(gotDown.size(), static_cast<std::size_t>(k), buf.data(),
                                         static_cast<std::size_t>(k)) != 0) {
                    failure = "wrong bytes down at offset " + std::to_string(gotDown.size());
                    break;
                }
                gotDown.append(buf.data(), static_cast<std::size_t>(k));
            }
            if (n < 0) failure = "the link or the line died";
            auto& delivered = peer.delivered();
            while (!delivered.empty() && failure.empty()) {
                // The envelope must be the very next one, so a lost, repeated or swapped envelope
                // shows at once. The count is tested first, because an extra envelope at the end
                // would index past `up`.
                if (gotUp >= up.size() || delivered.front() != up[gotUp])
                    failure = "peer got envelope " +
                              std::to_string(payloadIndex(delivered.front())) + " as number " +
                              std::to_string(gotUp);
                delivered.pop_front();
                ++gotUp;
            }
            // The stack gets its turn here even when this pass wrote and read nothing; the
            // acknowledgements and repeats depend on it.
            stream.wait(0);
        }
        for (const FaultInjector* f : {&toPeer, &fromPeer})
            faults += f->counts().flipped + f->counts().dropped + f->counts().duplicated +
                      f->counts().swapped + f->counts().stalls;
        stream.close();
        provider.stop(&stream);
        // The line's clock function refers to the local `clock`, and the line works with the local
        // injectors, so it is detached before they go out of scope, and only after the close and
        // the stop have finished with it.
        platform::attachLine(0, nullptr);
        return failure;
    }
};

TEST_F(StackSoak, EnvelopesBothWaysThroughTheWholeStack) {
    FaultPlan clean;
    FaultPlan rough;
    rough.bitErrorRate = 5e-6;
    rough.dropRate = 5e-5;
    rough.duplicateRate = 5e-5;
    rough.reorderRate = 5e-5;
    rough.stallEveryMs = 30000;
    rough.stallMs = 3000;
    const Scenario scenarios[] = {
        {"clean line", clean, clean},
        {"everything at once", rough, rough, 60000, 45000, 6000},
    };
    std::uint64_t seed = 100;
    for (const Scenario& sc : scenarios) {
        std::int64_t faults = 0;
        EXPECT_EQ(run(sc, 500, seed += 10, faults), "") << sc.name;
        // Without this check the rough scenario could pass merely because the line did no damage.
        // The clean one has no faults to count.
        if (sc.toPeer.dropRate > 0) {
            EXPECT_GT(faults, 20) << sc.name;
        }
    }
}

} // namespace
