// The data link's protocol core on its own: bytes in, frames and replies out, the clock passed in.

#include "comms/DataLinkCore.h"
#include "support/LinkBytes.h"
#include "support/LinkPeer.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class Rig {
public:
    struct Store final : LinkFrameStore {
        std::string building;
        std::vector<std::string> frames;
        std::size_t maxPayload = SIZE_MAX;
        std::size_t maxFrames = SIZE_MAX;
        void clear() override { building.clear(); }
        bool put(std::uint8_t b) override {
            if (building.size() >= maxPayload) return false;
            building.push_back(static_cast<char>(b));
            return true;
        }
        bool commit() override {
            if (frames.size() >= maxFrames) return false;
            frames.push_back(building);
            return true;
        }
    };
    struct Line final : LinkLine {
        std::string sent;
        std::int32_t space = INT32_MAX;  // what room() reports
        std::int64_t budget = INT64_MAX; // bytes it will still take
        std::int32_t queued = 0;         // taken and not yet gone out: grows with each write
        bool broken = false;
        std::int32_t room() override { return space; }
        std::int32_t write(const std::uint8_t* bytes, std::int32_t n) override {
            if (broken) return -1;
            std::int64_t k = std::min<std::int64_t>(n, budget);
            budget -= k;
            queued += static_cast<std::int32_t>(k);
            sent.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(k));
            return static_cast<std::int32_t>(k);
        }
        std::int32_t backlog() override { return queued; }
    };

    Rig() { core.open(); }

    // Bytes from the peer, then a whole pump; what went out.
    std::string in(const std::string& bytes) {
        core.pump(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), line, now);
        return take();
    }
    std::string send(const std::string& payload) {
        EXPECT_TRUE(core.mayQueue());
        EXPECT_EQ(core.queue(payload.data(), static_cast<std::int32_t>(payload.size())),
                  static_cast<std::int32_t>(payload.size()));
        EXPECT_EQ(core.transmit(line, now), 0);
        return take();
    }
    std::string take() {
        std::string out;
        out.swap(line.sent);
        return out;
    }
    // Sends and acknowledges frames until the next numbered frame would carry `seq`.
    void sendUpTo(int seq) {
        while (core.sendSequence() != seq) {
            int n = core.sendSequence();
            send("x");
            in(ackOf(n));
        }
    }
    // Feeds good frames until `expected` is reached; forgets what they said.
    void receiveUpTo(int expected) {
        while (core.expected() != expected)
            in(LinkPeer::encode(core.expected(), "y"));
        store.frames.clear();
    }

    Store store;
    Line line;
    DataLinkCore core{store};
    std::int32_t now = 1000;
};

struct Golden {
    int seq; // 0x80: a datagram
    std::string payload;
    std::string line;
};

const std::vector<Golden>& goldenFrames() {
    static const std::vector<Golden> frames = {
        {0, "abc", "10 02 00 61 62 63 10 03 38 97"},
        {5, "abc", "10 02 05 61 62 63 10 03 28 96"},
        {0x80, "abc", "10 02 80 61 62 63 10 03 39 7F"},
        {5, unhex("10 41"), "10 02 05 10 10 41 10 03 CE A0"},
        {16, "", "10 02 10 10 03 10 00"},
        {0, "", "10 02 00 10 03 00 00"},
        {127, "123456789", "10 02 7F 31 32 33 34 35 36 37 38 39 10 03 19 89"},
    };
    return frames;
}

TEST(DataLinkFrames, GoldenFramesComeOutByteForByte) {
    for (const Golden& g : goldenFrames()) {
        Rig rig;
        if (g.seq == DataLinkCore::DatagramSeq)
            rig.core.setDatagram(true);
        else
            rig.sendUpTo(g.seq);
        EXPECT_EQ(hex(rig.send(g.payload)), g.line) << "seq " << g.seq;
        // The test peer frames the same way, so that it can be trusted as the far end.
        EXPECT_EQ(hex(LinkPeer::encode(g.seq, g.payload)), g.line) << "peer, seq " << g.seq;
    }
}

TEST(DataLinkFrames, GoldenFramesAreReceived) {
    for (const Golden& g : goldenFrames()) {
        Rig rig;
        bool datagram = g.seq == DataLinkCore::DatagramSeq;
        if (!datagram) rig.receiveUpTo(g.seq);
        std::string out = rig.in(unhex(g.line));
        ASSERT_EQ(rig.store.frames.size(), 1u) << "seq " << g.seq;
        EXPECT_EQ(rig.store.frames[0], g.payload);
        EXPECT_EQ(hex(out), datagram ? "" : hex(ackOf(g.seq))) << "seq " << g.seq;
    }
}

TEST(DataLinkFrames, CrcFoldsBitByBitWithTheSequenceAsSeed) {
    std::uint16_t crc = 5;
    for (char c : std::string("abc"))
        crc = linkCrc(crc, static_cast<std::uint8_t>(c));
    EXPECT_EQ(crc, 0x9628);
    EXPECT_EQ(LinkPeer::crc(5, "abc"), 0x9628);
}

TEST(DataLinkFrames, PiecesMakeOneFrameAndMalformedOnesAreRefused) {
    Rig rig;
    IoPiece pieces[] = {{"a", 1}, {"", 0}, {"bc", 2}};
    EXPECT_EQ(rig.core.queue(pieces, 3), 3);
    rig.core.transmit(rig.line, rig.now);
    EXPECT_EQ(hex(rig.take()), "10 02 00 61 62 63 10 03 38 97");

    IoPiece negative[] = {{"a", -1}};
    IoPiece missing[] = {{nullptr, 4}};
    EXPECT_EQ(rig.core.queue(negative, 1), -1);
    EXPECT_EQ(rig.core.queue(missing, 1), -1);
    EXPECT_EQ(rig.core.queue(static_cast<const IoPiece*>(nullptr), 2), -1);
    EXPECT_EQ(rig.core.credit(), 2); // only the good frame took one
}

TEST(DataLinkWindow, ThreeFramesUseTheCreditAndTheOldestsAckGivesOneBack) {
    Rig rig;
    for (int i = 0; i < 3; ++i)
        rig.send("f");
    EXPECT_FALSE(rig.core.mayQueue());
    EXPECT_EQ(rig.core.framesUnacked(), 3);
    rig.in(ackOf(0));
    EXPECT_EQ(rig.core.credit(), 1);
    EXPECT_EQ(rig.core.framesUnacked(), 2);
    EXPECT_FALSE(rig.core.drained());
    rig.in(ackOf(1) + ackOf(2));
    EXPECT_EQ(rig.core.credit(), 3);
    EXPECT_TRUE(rig.core.drained());
}

TEST(DataLinkWindow, AckOfALaterFrameOrNakGoesBackToTheOldest) {
    for (const std::string& trigger : {ackOf(1), nakBytes}) {
        Rig rig;
        std::string first = rig.send("a");
        first += rig.send("b");
        first += rig.send("c");
        std::string again = rig.in(trigger);
        EXPECT_EQ(hex(again), hex(first)) << "all three again, in order";
        EXPECT_EQ(rig.core.credit(), 0) << "no credit comes back";
        EXPECT_EQ(rig.core.counters().requeues, 1);
        rig.in(ackOf(0) + ackOf(1) + ackOf(2));
        EXPECT_EQ(rig.core.credit(), 3);
        EXPECT_TRUE(rig.core.drained());
    }
}

TEST(DataLinkWindow, TheAckOfACopySentAgainSendsNothingAgain) {
    Rig rig;
    const std::string b = LinkPeer::encode(1, "b"), c = LinkPeer::encode(2, "c");
    rig.send("a");
    rig.send("b");
    rig.send("c");
    rig.in(nakBytes); // all three go out a second time
    rig.in(ackOf(0));
    // The second copy of frame 0 brings its ACK once more: the peer misses nothing.
    EXPECT_EQ(hex(rig.in(ackOf(0))), "");
    EXPECT_EQ(rig.core.counters().requeues, 1);
    EXPECT_EQ(rig.core.framesUnacked(), 2);
    // One more has no copy to answer for: as any ACK but the oldest's, it goes back.
    EXPECT_EQ(hex(rig.in(ackOf(0))), hex(b + c));
    // Asked with an ENQ, the peer names the frame before the one it wants: b and c again,
    // even though a copy's ACK for it may still be on its way.
    rig.in(ackOf(1) + nakBytes);
    rig.in(ackOf(2));
    rig.send("d");
    rig.now += 5;
    EXPECT_EQ(hex(rig.in("")), hex(enqBytes));
    EXPECT_EQ(hex(rig.in(ackOf(2))), hex(LinkPeer::encode(3, "d")));
    rig.in(ackOf(3));
    EXPECT_TRUE(rig.core.drained());
}

TEST(DataLinkWindow, AckOfARequeuedFrameNotYetSentAgainFreesIt) {
    Rig rig;
    rig.send("a");
    rig.send("b");
    rig.line.budget = 0; // the line takes nothing for now
    rig.in(nakBytes);
    EXPECT_EQ(rig.core.framesToSend(), 2);
    EXPECT_EQ(rig.core.framesUnacked(), 0);
    rig.in(ackOf(0));
    EXPECT_EQ(rig.core.framesToSend(), 1);
    EXPECT_EQ(rig.core.credit(), 2);
    rig.in(ackOf(5)); // not the first to send: nothing happens
    EXPECT_EQ(rig.core.framesToSend(), 1);
    rig.line.budget = INT64_MAX;
    EXPECT_EQ(hex(rig.in("")), hex(LinkPeer::encode(1, "b")));
}

TEST(DataLinkWindow, DatagramsTakeNoCreditAndAreNeverAcknowledged) {
    Rig rig;
    rig.core.setDatagram(true);
    rig.send("game");
    rig.send("data");
    EXPECT_EQ(rig.core.credit(), 3);
    EXPECT_EQ(rig.core.framesUnacked(), 0);
    EXPECT_TRUE(rig.core.drained());
    EXPECT_EQ(rig.core.sendSequence(), 0);

    // An ACK 80h can only be noise; it must not free a datagram half way out.
    rig.line.budget = 4;
    rig.core.queue("datagram", 8);
    rig.core.transmit(rig.line, rig.now);
    rig.in(ackOf(0x80));
    EXPECT_EQ(rig.core.framesToSend(), 1);
    EXPECT_EQ(rig.core.credit(), 3);
}

TEST(DataLinkReceiver, SequenceChecksAgainstTheExpectedNumber) {
    struct Case {
        int expected;
        int seq;
        std::string reply;
        int expectedAfter;
        bool delivered;
    };
    const Case cases[] = {
        {7, 9, nakBytes, 7, false},     // a frame is missing before it
        {7, 6, ackOf(6), 7, false},     // already had
        {7, 7, ackOf(7), 8, true},      //
        {0, 127, ackOf(127), 0, false}, // just behind 0
        {0, 64, ackOf(64), 0, false},   // as far behind as it goes
        {0, 63, nakBytes, 0, false},    // as far ahead as it goes
        {127, 127, ackOf(127), 0, true},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.receiveUpTo(c.expected);
        EXPECT_EQ(hex(rig.in(LinkPeer::encode(c.seq, "z"))), hex(c.reply))
            << c.seq << " expecting " << c.expected;
        EXPECT_EQ(rig.core.expected(), c.expectedAfter) << c.seq;
        EXPECT_EQ(rig.store.frames.size(), c.delivered ? 1u : 0u) << c.seq;
    }
}

TEST(DataLinkReceiver, EnqIsAnsweredWithTheLastReply) {
    struct Case {
        const char* what;
        std::string before;
        std::string answer;
    };
    const Case cases[] = {
        {"straight after open", "", nakBytes},
        {"after a good frame", LinkPeer::encode(0, "a"), ackOf(0)},
        {"after noise between frames", LinkPeer::encode(0, "a") + "x", nakBytes},
        {"after a bad frame", unhex("10 02 00 61 10 03 00 00"), nakBytes},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.in(c.before);
        EXPECT_EQ(hex(rig.in(enqBytes)), hex(c.answer)) << c.what;
        EXPECT_EQ(hex(rig.in(enqBytes)), hex(c.answer)) << c.what << ", twice";
    }
}

TEST(DataLinkReceiver, DamagedFramesAreRefusedAndDamagedDatagramsDropped) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string reply;
        int crcErrors;
    };
    std::string bad = LinkPeer::encode(0, "abc");
    bad[4] ^= 1;
    std::string badDatagram = LinkPeer::encode(0x80, "abc");
    badDatagram[4] ^= 1;
    const Case cases[] = {
        {"bad CRC", bad, nakBytes, 1},
        {"bad CRC in a datagram", badDatagram, "", 1},
        {"DLE and a stray byte inside", unhex("10 02 00 61 10 41"), nakBytes, 0},
    };
    for (const Case& c : cases) {
        Rig rig;
        EXPECT_EQ(hex(rig.in(c.bytes)), hex(c.reply)) << c.what;
        EXPECT_EQ(rig.core.counters().crcErrors, c.crcErrors) << c.what;
        EXPECT_TRUE(rig.store.frames.empty()) << c.what;
        EXPECT_EQ(rig.core.rxState(), DataLinkCore::RxState::Hunt) << c.what;
        // The link takes the next good frame.
        EXPECT_EQ(hex(rig.in(LinkPeer::encode(0, "ok"))), hex(ackOf(0))) << c.what;
    }
}

TEST(DataLinkReceiver, DleStxInsideAFrameStartsANewOne) {
    Rig rig;
    EXPECT_EQ(hex(rig.in(unhex("10 02 00 61 10 02 00 61 62 63 10 03 38 97"))), hex(ackOf(0)));
    ASSERT_EQ(rig.store.frames.size(), 1u);
    EXPECT_EQ(rig.store.frames[0], "abc");
}

TEST(DataLinkReceiver, RepliesInsideAFrameAreStillTaken) {
    Rig rig;
    rig.send("mine");
    std::string frame = LinkPeer::encode(0, "abc");
    frame.insert(4, ackOf(0)); // after the first payload byte
    EXPECT_EQ(hex(rig.in(frame)), hex(ackOf(0)));
    EXPECT_EQ(rig.core.credit(), 3);
    ASSERT_EQ(rig.store.frames.size(), 1u);
    EXPECT_EQ(rig.store.frames[0], "abc");
}

TEST(DataLinkReceiver, FramesThatFindNoRoomAreRefused) {
    Rig rig;
    rig.store.maxPayload = 2;
    EXPECT_EQ(hex(rig.in(LinkPeer::encode(0, "abc"))), hex(nakBytes));
    EXPECT_EQ(hex(rig.in(LinkPeer::encode(0x80, "abc"))), "");
    EXPECT_EQ(rig.core.counters().tooBig, 2);
    EXPECT_EQ(hex(rig.in(LinkPeer::encode(0, "ab"))), hex(ackOf(0)));

    Rig full;
    full.store.maxFrames = 0;
    EXPECT_EQ(hex(full.in(LinkPeer::encode(0, "abc"))), hex(nakBytes));
    EXPECT_EQ(full.core.counters().tooBig, 1);
    EXPECT_EQ(full.core.expected(), 0);
}

TEST(DataLinkReceiver, SequenceNumbersWrapBothWays) {
    Rig rig;
    rig.sendUpTo(126);
    rig.receiveUpTo(126);
    std::string seqs;
    for (int i = 0; i < 4; ++i) {
        int seq = rig.core.sendSequence();
        std::string frame = rig.send("w");
        seqs += std::to_string(static_cast<std::uint8_t>(frame[2])) + " ";
        rig.in(ackOf(seq));
        EXPECT_EQ(hex(rig.in(LinkPeer::encode(seq, "v"))), hex(ackOf(seq)));
    }
    EXPECT_EQ(seqs, "126 127 0 1 ");
    EXPECT_EQ(rig.store.frames.size(), 4u);
    EXPECT_EQ(rig.core.expected(), 2);
}

TEST(DataLinkReceiver, ResetNumbersBothWaysFromZero) {
    Rig rig;
    rig.sendUpTo(9);
    rig.receiveUpTo(4);
    rig.core.resetSequence();
    EXPECT_EQ(rig.send("hello")[2], '\0');
    EXPECT_EQ(hex(rig.in(LinkPeer::encode(0, "hi"))), hex(ackOf(0)));
}

TEST(DataLinkTransmitter, RepliesWaitForRoomAndNeverSplitAFrame) {
    Rig rig;
    rig.line.space = 2;
    EXPECT_EQ(rig.in(LinkPeer::encode(0, "a")), "");
    EXPECT_EQ(rig.core.pendingReplies(), 1);
    rig.line.space = 3;
    EXPECT_EQ(hex(rig.in("")), hex(ackOf(0)));

    // A frame half way out is finished before the reply to a frame that arrives meanwhile.
    rig.line.budget = 4;
    rig.core.queue("abcdef", 6);
    rig.core.transmit(rig.line, rig.now);
    std::string out = rig.in(LinkPeer::encode(1, "b"));
    rig.line.budget = INT64_MAX;
    out += rig.in("");
    EXPECT_EQ(hex(out), hex(LinkPeer::encode(0, "abcdef") + ackOf(1)));
}

// A frame given up part way, for an earlier one the peer asks for or because the peer
// acknowledges it, must leave the peer able to see where the next frame starts, wherever the
// cut fell: inside a doubled DLE, before the sequence byte or in the trailer.
TEST(DataLinkTransmitter, AFrameGivenUpAnywhereLeavesTheNextOneReadable) {
    const std::string first = unhex("41 10 42 10 10 43");
    const std::size_t length = LinkPeer::encode(0, first).size();
    for (bool byAck : {false, true}) {
        for (std::size_t cut = 1; cut < length; ++cut) {
            Rig rig;
            Rig far;
            std::string wire;
            if (byAck) {
                // Frame 0 went out whole and arrived; the peer's ACK is lost, a NAK asks for
                // it again, and its ACK comes back while the copy is part way out.
                far.in(rig.send(first));
                rig.line.budget = 0;
                rig.in(nakBytes);
            }
            rig.line.budget = static_cast<std::int64_t>(cut);
            if (!byAck) rig.core.queue(first.data(), static_cast<std::int32_t>(first.size()));
            rig.core.transmit(rig.line, rig.now);
            wire = rig.take();
            rig.line.budget = INT64_MAX;
            wire += rig.in(byAck ? ackOf(0) : nakBytes);
            if (byAck) wire += rig.send("next");
            far.in(wire);
            std::vector<std::string> want{first};
            if (byAck) want.push_back("next");
            EXPECT_EQ(far.store.frames, want) << (byAck ? "ACK" : "NAK") << ", cut after " << cut;
        }
    }
}

TEST(DataLinkTransmitter, FrameBytesWaitBelowOnlyUpToTheSendAhead) {
    Rig rig;
    rig.core.setSendAhead(32);
    const std::string payload(100, 'p');
    const std::string frame = LinkPeer::encode(0, payload);
    rig.core.queue(payload.data(), static_cast<std::int32_t>(payload.size()));
    std::string out;
    for (int turn = 0; turn < 10 && out.size() < frame.size(); ++turn) {
        rig.core.transmit(rig.line, rig.now);
        EXPECT_LE(rig.line.queued, 32);
        out += rig.take();
        EXPECT_EQ(rig.core.transmit(rig.line, rig.now), 0);
        EXPECT_EQ(rig.take(), "") << "nothing more while the backlog is full";
        rig.line.queued = 7; // most of it went out on the wire
    }
    EXPECT_EQ(hex(out), hex(frame));
    EXPECT_FALSE(rig.core.sending());
}

TEST(DataLinkTransmitter, TheReplyRingHoldsNineteenCodes) {
    Rig rig;
    rig.line.space = 0;
    std::string enqs;
    for (int i = 0; i < 25; ++i)
        enqs += enqBytes;
    rig.in(enqs);
    EXPECT_EQ(rig.core.pendingReplies(), DataLinkCore::ReplyRingSize);
    rig.line.space = 3;
    EXPECT_EQ(rig.in("").size(), 2u * DataLinkCore::ReplyRingSize);
    EXPECT_EQ(rig.core.lastReply(), DataLinkCore::ReplyNak);
}

TEST(DataLinkTransmitter, ALineThatFailsFailsTheTransmitter) {
    Rig rig;
    rig.core.queue("abc", 3);
    rig.line.broken = true;
    EXPECT_EQ(rig.core.transmit(rig.line, rig.now), -1);

    Rig shortReply;
    shortReply.send("x");
    shortReply.line.budget = 1;
    shortReply.now += 5;
    shortReply.core.timer(shortReply.now); // an ENQ to send
    EXPECT_EQ(shortReply.core.transmit(shortReply.line, shortReply.now), -1);
    EXPECT_EQ(shortReply.core.pendingReplies(), 0) << "a reply cut short is not kept";
}

TEST(DataLinkTimer, EnqEveryFourSecondsAndDeathAtTheSeventhExpiry) {
    Rig rig;
    std::int32_t start = rig.now;
    rig.send("never acknowledged");
    std::vector<std::int32_t> enqs;
    std::int32_t diedAt = -1;
    for (rig.now = start; rig.now <= start + 29; ++rig.now) {
        if (rig.in("") == enqBytes) enqs.push_back(rig.now - start);
        if (rig.core.dead() && diedAt < 0) diedAt = rig.now - start;
    }
    EXPECT_EQ(enqs, (std::vector<std::int32_t>{5, 9, 13, 17, 21, 25, 29}));
    EXPECT_EQ(diedAt, 29);
    EXPECT_EQ(rig.core.counters().timerExpiries, 7);
}

TEST(DataLinkTimer, AFrameWrittenAgainStartsItsRetriesAfresh) {
    Rig rig;
    std::int32_t start = rig.now;
    rig.send("x");
    for (rig.now = start; rig.now <= start + 25; ++rig.now)
        rig.in("");   // six expiries
    rig.in(nakBytes); // the peer asks for it again
    for (std::int32_t t = rig.now; rig.now <= t + 25; ++rig.now)
        rig.in("");
    EXPECT_FALSE(rig.core.dead());
}

} // namespace
