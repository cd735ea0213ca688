// The data-link module on a stream over the serial line: frames through the UART driver onto a
// memory line, the far end played by the test, the clock faked.

#include "comms/Kq417dl.h"
#include "CommsTestSupport.h"
#include "comms/Clist.h"
#include "comms/Flist.h"
#include "comms/LinkModule.h"
#include "comms/Pserial.h"
#include "comms/SerialModule.h"
#include "comms/StreamHandle.h"
#include "platform/core/Clock.h"
#include "support/LinkBytes.h"
#include "support/LinkPeer.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

std::function<int()> idleAction;

int testIdle() {
    return idleAction ? idleAction() : 0;
}

class Kq417dl : public ::testing::Test, public SerialTest {
protected:
    void SetUp() override {
        idleAction = nullptr;
        stream.push(serial);
        stream.push(link);
        static const char* args[] = {"client", "-cvec", "96"};
        ASSERT_EQ(serial.configure(0, 0, 0, 38400, 10, &testIdle, 3, args), 0);
        ASSERT_EQ(stream.open(), 0);
    }
    void TearDown() override {
        idleAction = nullptr;
        stream.close();
        stream.pop();
        stream.pop();
    }

    // What reached the far end of the line by now.
    std::string sent() {
        for (int i = 0; i < 400; ++i)
            platform::machineTick();
        return line->takeSent();
    }
    // The far end's bytes, through the UART into the link.
    // The far end's bytes, through the UART into the link, `chunk` bytes between pumps.
    void arrive(const std::string& bytes, std::size_t chunk = 256) {
        for (std::size_t at = 0; at < bytes.size(); at += chunk) {
            line->feed(bytes.substr(at, chunk));
            for (int i = 0; i < 20; ++i)
                platform::machineTick();
            stream.poll();
        }
    }
    std::int32_t write(const std::string& s) {
        return stream.write(s.data(), static_cast<std::int32_t>(s.size()));
    }
    DataLinkCore& core() { return *dl_core(link.module()); }
    StreamModule* top() { return link.module(); }

    platform::FakeClock clock;
    StreamHandle stream;
    SerialModule serial;
    LinkModule link;
};

TEST_F(Kq417dl, AWriteIsOneFrameOnTheLine) {
    EXPECT_EQ(stream.handle(), -1);
    EXPECT_EQ(write("abc"), 3);
    EXPECT_EQ(hex(sent()), "10 02 00 61 62 63 10 03 38 97");
    IoPiece pieces[] = {{"ab", 2}, {"c", 1}};
    EXPECT_EQ(top()->writev(top(), pieces, 2), 3);
    EXPECT_EQ(hex(sent()), hex(LinkPeer::encode(1, "abc")));
}

TEST_F(Kq417dl, WithoutCreditANonBlockingWriteTakesNothing) {
    EXPECT_EQ(top()->block(top(), 0), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(write("x"), 1);
    EXPECT_EQ(top()->txroom(top()), 0);
    EXPECT_EQ(write("x"), 0);
    arrive(ackOf(0));
    EXPECT_EQ(top()->txroom(top()), 1);
    EXPECT_EQ(write("x"), 1);
}

TEST_F(Kq417dl, ABlockingWriteReturnsWhenTheOldestFrameIsAcknowledged) {
    for (int i = 0; i < 3; ++i)
        write("x");
    sent();
    int calls = 0;
    idleAction = [&] {
        if (++calls == 3) line->feed(ackOf(0));
        return 0;
    };
    EXPECT_EQ(write("fourth"), 6);
    EXPECT_GE(calls, 3);
    EXPECT_EQ(hex(sent()), hex(LinkPeer::encode(3, "fourth")));
}

TEST_F(Kq417dl, ABlockingWriteEndsWhenTheWaitIsCancelled) {
    for (int i = 0; i < 3; ++i)
        write("x");
    idleAction = [] { return 1; };
    EXPECT_EQ(write("fourth"), -1);
}

TEST_F(Kq417dl, ABlockingWriteOnALinkThatDiesFailsInsteadOfHanging) {
    for (int i = 0; i < 3; ++i)
        write("x");
    std::int32_t start = clock.now();
    idleAction = [&] {
        clock.advance(1);
        return clock.now() - start > 120 ? 1 : 0; // the test's own way out
    };
    EXPECT_EQ(write("fourth"), -1);
    EXPECT_TRUE(core().dead());
    EXPECT_LE(clock.now() - start, 40);

    // Dead is final until the next open.
    idleAction = nullptr;
    char buf[8];
    EXPECT_EQ(write("more"), -1);
    EXPECT_EQ(stream.read(buf, sizeof buf), 0);
    EXPECT_EQ(stream.nread(), -1);
    EXPECT_EQ(top()->txroom(top()), -1);
    stream.close();
    ASSERT_EQ(stream.open(), 0);
    EXPECT_FALSE(core().dead());
    EXPECT_EQ(write("again"), 5);
}

// A frame goes below a few bytes at a time, so that little of it is already on its way when a
// NAK asks for an earlier one; whatever the caller waits in, the rest keeps going out.
TEST_F(Kq417dl, FramesKeepGoingOutWhileTheLinkWaits) {
    const std::string big(600, 'x');
    const std::size_t frame = LinkPeer::encode(0, big).size();
    std::string far;
    std::size_t mostQueued = 0;
    int calls = 0;
    // The line takes bytes only between turns of the waits, as a slow one would.
    line->stall(true);
    idleAction = [&] {
        mostQueued = std::max(mostQueued, static_cast<std::size_t>(4096 - ser_txspace(0)));
        line->stall(false);
        platform::machineTick();
        line->stall(true);
        far += line->takeSent();
        // Frame 0 is acknowledged only once all of it has reached the far end.
        if (far.size() >= frame && calls >= 0) {
            line->feed(ackOf(0));
            calls = -1000000;
        }
        if (++calls % 1000 == 0) clock.advance(1);
        return 0;
    };
    std::int32_t start = clock.now();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(write(big), 600) << "the fourth waits for credit";
    EXPECT_LE(clock.now() - start, 1);
    EXPECT_EQ(stream.wait(1), 0) << "nothing arrives meanwhile";
    line->stall(false);
    far += sent();
    EXPECT_EQ(hex(far), hex(LinkPeer::encode(0, big) + LinkPeer::encode(1, big) +
                            LinkPeer::encode(2, big) + LinkPeer::encode(3, big)));
    EXPECT_LE(mostQueued, 64u);
}

TEST_F(Kq417dl, ReadsSpanFramesAndReadqTakesOneFrame) {
    arrive(LinkPeer::encode(0, "hello") + LinkPeer::encode(1, "world!"));
    EXPECT_EQ(stream.nread(), 11);
    EXPECT_EQ(hex(sent()), hex(ackOf(0) + ackOf(1)));
    char buf[16] = {};
    EXPECT_EQ(stream.read(buf, 8), 8);
    EXPECT_EQ(std::string(buf, 8), "hellowor");
    CLIST* q = qcreate(stream.head()->pool);
    EXPECT_EQ(top()->readq(top(), q), 0);
    EXPECT_EQ(q->cc, 3);
    EXPECT_EQ(top()->readq(top(), q), -1);
    qflush(q);
    qfree(q);
    EXPECT_EQ(stream.nread(), 0);
    EXPECT_EQ(stream.read(buf, 0), 0);
}

TEST_F(Kq417dl, AReadWaitsUntilCancelledOrTheLineDrops) {
    char buf[8];
    idleAction = [] { return 1; };
    EXPECT_EQ(stream.read(buf, sizeof buf), -1);

    int calls = 0;
    idleAction = [&] {
        if (++calls == 2) line->setDcd(false);
        return 0;
    };
    EXPECT_EQ(stream.read(buf, sizeof buf), 0);
    EXPECT_EQ(stream.nread(), -1);
    EXPECT_EQ(stream.wait(1), 1);
}

TEST_F(Kq417dl, ReceivedPayloadsStayInPoolBlocksUntilRead) {
    QPOOL* pool = stream.head()->pool;
    int before = qpool_count(pool);
    arrive(LinkPeer::encode(0, std::string(1000, 'p')));
    EXPECT_EQ(stream.nread(), 1000);
    EXPECT_LE(qpool_count(pool), before - 1000 / CBLOCK_DATA);
    std::string buf(1000, '\0');
    EXPECT_EQ(stream.read(buf.data(), 1000), 1000);
    EXPECT_EQ(qpool_count(pool), before);
}

TEST_F(Kq417dl, AFrameTooBigForThePoolIsRefusedAndTheLinkGoesOn) {
    const std::string big = LinkPeer::encode(0, std::string(6000, 'b'));
    arrive(big);
    EXPECT_EQ(core().counters().tooBig, 1);
    EXPECT_NE(sent().find(nakBytes), std::string::npos);
    arrive(LinkPeer::encode(0, "small"));
    EXPECT_EQ(stream.nread(), 5);
    EXPECT_EQ(hex(sent()), hex(ackOf(0)));

    // Arriving all at once, what the pool cannot take is lost, the end of the frame among it;
    // the frame's blocks must not be kept for ever, or nothing after it would get in.
    char buf[8];
    stream.read(buf, sizeof buf);
    arrive(big, big.size());
    arrive(LinkPeer::encode(1, "after"));
    EXPECT_EQ(stream.nread(), 5);
    EXPECT_NE(sent().find(ackOf(1)), std::string::npos);
}

TEST_F(Kq417dl, The65thUnreadFrameFindsNoFrameAndIsRefused) {
    std::string frames;
    for (int i = 0; i < 65; ++i)
        frames += LinkPeer::encode(i, "f");
    arrive(frames);
    EXPECT_EQ(stream.nread(), 64);
    EXPECT_EQ(flist_count(dl_received(top())), FPOOL_FRAMES);
    std::string replies = sent();
    EXPECT_EQ(replies.substr(replies.size() - 2), nakBytes);
    EXPECT_EQ(core().expected(), 64);
}

TEST_F(Kq417dl, DrainWaitsForTheAcknowledgementsAtMostElevenSeconds) {
    EXPECT_EQ(link.drain(), 0); // nothing to wait for

    write("one");
    int calls = 0;
    idleAction = [&] {
        if (++calls == 2) line->feed(ackOf(0));
        return 0;
    };
    EXPECT_EQ(link.drain(), 0);

    write("two");
    std::int32_t start = clock.now();
    idleAction = [&] {
        clock.advance(1);
        return 0;
    };
    EXPECT_EQ(link.drain(), -1);
    EXPECT_GT(clock.now() - start, DL_DRAIN_SECONDS);
    EXPECT_LE(clock.now() - start, DL_DRAIN_SECONDS + 2);

    line->setDcd(false);
    start = clock.now();
    EXPECT_EQ(link.drain(), -1);
    EXPECT_LE(clock.now() - start, 2);
}

TEST_F(Kq417dl, ResetNumbersFromZeroAgain) {
    write("a");
    arrive(ackOf(0) + LinkPeer::encode(0, "b"));
    EXPECT_EQ(core().sendSequence(), 1);
    EXPECT_EQ(core().expected(), 1);
    EXPECT_EQ(link.reset(), 0);
    EXPECT_EQ(core().sendSequence(), 0);
    EXPECT_EQ(core().expected(), 0);

    LinkModule loose;
    EXPECT_EQ(loose.reset(), -1);
    EXPECT_EQ(loose.drain(), -1);
    EXPECT_EQ(loose.attached(), -1);
    EXPECT_EQ(link.attached(), 0);
}

TEST_F(Kq417dl, DatagramModeSendsUncountedFrames) {
    EXPECT_EQ(stream.dgram(1), 1);
    EXPECT_EQ(write("abc"), 3);
    EXPECT_EQ(hex(sent()), "10 02 80 61 62 63 10 03 39 7F");
    EXPECT_EQ(core().credit(), 3);
    EXPECT_EQ(stream.dgram(0), 0);
    EXPECT_EQ(write("abc"), 3);
    EXPECT_EQ(hex(sent()), "10 02 00 61 62 63 10 03 38 97");
}

TEST_F(Kq417dl, CloseTracesTheCountersAndDropsWhatWasInFlight) {
    write("a");
    write("b");
    arrive(unhex("10 02 00 61 10 03 00 00")); // a bad CRC
    stream.close();
    EXPECT_TRUE(trace.contains("kq417dl stop crc=1 big=0 tim=0 seq=0\n"));
    ASSERT_EQ(stream.open(), 0);
    EXPECT_EQ(core().framesUnacked(), 0);
    EXPECT_EQ(core().credit(), 3);
    sent();
    EXPECT_EQ(write("c"), 1);
    EXPECT_EQ(hex(sent()), hex(LinkPeer::encode(0, "c")));
}

} // namespace
