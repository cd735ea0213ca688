/*
 * Tests a router that delivers messages back into its own process. Sending encodes a message into
 * one bounded queue Block, and receiving or dispatching decodes the oldest into a new object, so
 * sender and receiver share no message object. A Port ties a handler to an address on the router
 * and stamps that address on what it sends. Ports point to both router and handler, so the tests
 * declare those two first and they are destroyed last.
 */
#include "framework/LoopbackRouter.h"
#include "framework/Dispatch.h"
#include "framework/Messages.h"
#include "framework/Port.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

TEST(LoopbackRouter, FirstInFirstOutAsFreshEqualObjects) {
    ErrorList errors;
    LoopbackRouter r("L", &errors);
    Recorder p;
    Port port(&r, &p);
    Mdisperror a(String("Club created"), 5, 2);
    Mkey b(265);
    AloadFile c(String("news.htm"), DataBlock("<html>", 6), 6);
    port.send(&a);
    port.send(&b);
    port.sendTo(&c, port.address());
    // poll answers whether something is pending, not how much: it gives 1 with three messages
    // queued.
    EXPECT_EQ(r.poll(), 1);
    // The declarators are initialised from left to right, so m1 is the oldest message.
    std::unique_ptr<Message> m1(r.receive()), m2(r.receive()), m3(r.receive());
    EXPECT_EQ(r.poll(), 0);
    EXPECT_EQ(r.receive(), nullptr);
    // Draining the queue rewinds it, which gives the next send the full capacity.
    EXPECT_EQ(r.queue().length(), 0); // back at its start
    EXPECT_EQ(printed(*m1), printed(a));
    EXPECT_EQ(printed(*m2), printed(b));
    EXPECT_EQ(printed(*m3), printed(c));
    EXPECT_NE(m1.get(), &a);
    auto* file = dynamic_cast<AloadFile*>(m3.get());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(file->data.data()), 6), "<html>");
    EXPECT_EQ(file->from().value(), 1);
    EXPECT_EQ(file->to().value(), 1);
    EXPECT_EQ(errors.count(), 0);
}

// One message always pending: the read space is reused instead of
// overflowing, as long as what is unread plus the new message fits.
TEST(LoopbackRouter, SteadyBacklogNeverOverflows) {
    ErrorList errors;
    LoopbackRouter r("A", &errors);
    Mbadnickname pending(String(std::string(100, 'p').c_str()));
    r.send(&pending);
    // Each turn sends one message and receives the previous one, so turn 0 returns the long one
    // and 199 is left at the end. All messages together take 108 + 2090 = 2198 bytes, more than
    // the 2098 the queue holds, so this passes only if read space is reused.
    for (int turn = 0; turn < 200; ++turn) {
        Mbadnickname m(String(std::to_string(turn).c_str()));
        r.send(&m);
        std::unique_ptr<Message> got(r.receive());
        ASSERT_NE(got, nullptr) << turn;
    }
    EXPECT_EQ(errors.lastCode(), 0);
    std::unique_ptr<Message> last(r.receive());
    EXPECT_EQ(printed(*last), "Mbadnickname[0,0][199]");
}

TEST(LoopbackRouter, OverflowOnlyWhenUnreadPlusNewExceedsTheQueue) {
    ErrorList errors;
    LoopbackRouter r("A", &errors);
    // Header 6 + name 2 + data 2 + length 4 = 14 bytes plus the data.
    auto file = [](int n) {
        DataBlock d;
        d.resize(n);
        return AloadFile(String(), d, n);
    };
    AloadFile small = file(86);    // 100 bytes
    AloadFile fits = file(1984);   // 1998 bytes: 100 + 1998 = 2098
    AloadFile tooBig = file(1985); // 1999 bytes
    r.send(&small);
    r.send(&small);
    // Receiving one leaves 100 unread bytes behind 100 read ones. The next 1998 bytes fit only
    // after the read part is dropped.
    std::unique_ptr<Message> first(r.receive());
    r.send(&fits); // fits once the read 100 bytes are reused
    EXPECT_EQ(errors.lastCode(), 0);
    std::unique_ptr<Message> second(r.receive()), third(r.receive());
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(static_cast<AloadFile*>(third.get())->length, 1984);
    r.send(&small);
    // 100 unread bytes plus 1999 is one more than the capacity of 2098. The header and other early
    // parts would fit, so send has to take them back.
    r.send(&tooBig);
    EXPECT_EQ(errorTexts(errors), std::vector<std::string>{"write overflow"});
    // Nothing of the failed message stays: the earlier one still decodes whole.
    EXPECT_EQ(r.queue().unread(), 100);
    std::unique_ptr<Message> fourth(r.receive());
    EXPECT_NE(fourth, nullptr);
    EXPECT_EQ(r.poll(), 0);
}

TEST(LoopbackRouter, UnaddressedMessagesReachTheNewestPort) {
    ErrorList errors;
    LoopbackRouter r("L", &errors);
    Recorder older("old"), newer("new");
    Port p1(&r, &older);
    auto p2 = std::make_unique<Port>(&r, &newer);
    Mshow m;
    // The message names no receiver and goes to the newest open port, even though an older one
    // sent it. Once p2 is closed, p1 is the newest.
    p1.send(&m);
    dispatchOne(&r);
    EXPECT_EQ(newer.got.size(), 1u);
    p2.reset();
    p1.send(&m);
    dispatchOne(&r);
    EXPECT_EQ(older.got.size(), 1u);
}

TEST(LoopbackRouter, TracesSendsAndDispatches) {
    ErrorList errors;
    LoopbackRouter r("L", &errors);
    Recorder p("Board");
    Port port(&r, &p);
    // The capture must be in place before the first send, as sends are traced at once.
    TraceCapture trace;
    Mmouse_move move(10, 20);
    Mdisperror err(String("Club created"), 5, 0);
    port.send(&move);
    port.sendTo(&err, Address(1));
    dispatchOne(&r);
    dispatchOne(&r);
    // Sends are traced with the router name in front, dispatches with the handler name behind. The
    // mouse move is delivered but its dispatch leaves no trace line.
    EXPECT_EQ(trace.text(), "L<<Mmouse_move[0,1][10,20]\n"
                            "L<<Mdisperror[1,1][Club created,5,0]\n"
                            "Mdisperror[1,1][Club created,5,0](Board)\n");
    EXPECT_EQ(p.got.size(), 2u);
}

TEST(LoopbackRouter, NullStringIsNotQueued) {
    ErrorList errors;
    LoopbackRouter r("L", &errors);
    Mbadnickname bad;
    // Clearing makes the string null, which cannot be encoded; the header written before it must
    // not stay queued either.
    bad.reason.clear();
    r.send(&bad);
    EXPECT_EQ(errorTexts(errors), std::vector<std::string>{"bad outstring"});
    EXPECT_EQ(r.poll(), 0);
}

TEST(LoopbackRouter, MessageToAClosedAddressIsDropped) {
    ErrorList errors;
    LoopbackRouter r("L", &errors);
    Recorder a;
    auto pa = std::make_unique<Port>(&r, &a);
    Address gone = pa->address();
    pa.reset();
    Recorder b;
    // pb opens after the first port is closed. Its empty record also shows that it did not take
    // over the old address, and the undeliverable message is still removed from the queue.
    Port pb(&r, &b);
    Mshow m;
    pb.sendTo(&m, gone);
    dispatchOne(&r);
    EXPECT_TRUE(a.got.empty());
    EXPECT_TRUE(b.got.empty());
    EXPECT_EQ(r.poll(), 0);
}

namespace {
// Claims the kind of Mdisperror without being one, so it encodes no body.
class HollowDisperror : public Message {
public:
    HollowDisperror() : Message(Mdisperror::Kind) {}
};
} // namespace

TEST(LoopbackRouter, BodyThatFailsToDecodeIsNotDelivered) {
    ErrorList errors;
    LoopbackRouter r("L", &errors);
    Recorder p;
    Port port(&r, &p);
    // Only a header reaches the queue, so a real Mdisperror is created and its three fields each
    // fail to read. It has to be the sole message, because the header carries no length and the
    // reads would run into the next one.
    HollowDisperror hollow;
    port.send(&hollow);
    EXPECT_EQ(r.poll(), 1);
    dispatchOne(&r);
    EXPECT_TRUE(p.got.empty());
    EXPECT_EQ(errorTexts(errors),
              (std::vector<std::string>{"read underflow", "read underflow", "read underflow"}));
    EXPECT_EQ(r.poll(), 0);
}
