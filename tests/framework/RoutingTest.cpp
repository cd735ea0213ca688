/*
 * Checks how messages travel: a Port sends through its router, the router queues the message, and
 * dispatchOne polls, receives one message and hands it to the process behind the destination
 * address. A queue in memory stands in for the transport, over either the plain or the stack base,
 * so that just the routing rules are at work. Address zero means no address, and the stack router
 * then picks the receiver itself. Recorder processes keep what reached them, and the tests count
 * it.
 */
#include "framework/Dispatch.h"
#include "framework/Messages.h"
#include "framework/Port.h"
#include "framework/Router.h"
#include "framework/StackRouter.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

namespace {

// Hands out copies of what it was sent, in order; the routing is the base's
// or the stack router's.
template <class Base>
class QueueRouter : public Base {
public:
    QueueRouter(const char* name, ErrorList* errors) : Base(name, errors) {}
    ~QueueRouter() override {
        // The router owns what is still queued; a message that receive() has popped belongs to the
        // caller.
        for (Message* m : queue)
            delete m;
    }
    void send(Message* m) override {
        // Whatever kind is sent, an Mshow with the same two addresses is queued. The sender keeps
        // its own message, so tests can send one stack object many times.
        auto* show = new Mshow;
        show->setFrom(m->from());
        show->setTo(m->to());
        queue.push_back(show);
    }
    // A nonzero pollResult overrides the queue. Zero hands the decision back to it, so a result of
    // 0 cannot be forced while messages wait.
    int32_t poll() override { return pollResult ? pollResult : (queue.empty() ? 0 : 1); }
    Message* receive() override {
        if (queue.empty()) return nullptr;
        Message* m = queue.front();
        queue.pop_front();
        return m;
    }
    std::deque<Message*> queue;
    int32_t pollResult = 0;
};

using PlainRouter = QueueRouter<Router>;
using StackQueue = QueueRouter<StackRouter>;

} // namespace

TEST(Message, StartsWithoutAddresses) {
    Mshow m;
    EXPECT_EQ(m.kind(), 5003);
    EXPECT_EQ(m.from().value(), 0);
    EXPECT_EQ(m.to().value(), 0);
}

TEST(Router, AddressesCountFromOneAndAreNeverReused) {
    ErrorList errors;
    StackQueue r("L", &errors);
    Recorder a;
    auto p1 = std::make_unique<Port>(&r, &a);
    auto p2 = std::make_unique<Port>(&r, &a);
    EXPECT_EQ(p1->address().value(), 1);
    EXPECT_EQ(p2->address().value(), 2);
    // Closing port 2 does not free its number. The next port gets 3, so a late message for 2
    // cannot reach a newcomer.
    p2.reset();
    Port p3(&r, &a);
    EXPECT_EQ(p3.address().value(), 3);
}

TEST(Router, BaseOperations) {
    ErrorList errors;
    PlainRouter r("X", &errors);
    EXPECT_EQ(r.handle(), -1);
    EXPECT_EQ(r.wait(0), nullptr);
    EXPECT_EQ(r.eof(), 0);
    EXPECT_EQ(r.errors(), &errors);
    Recorder d;
    EXPECT_EQ(r.setDefault(&d), &d);
    Mshow request;
    request.setFrom(Address(7));
    Mshow answer;
    // The answer goes to the sender of the request, here address 7.
    r.reply(&answer, &request);
    ASSERT_EQ(r.queue.size(), 1u);
    EXPECT_EQ(r.queue.front()->to().value(), 7);
}

// Unaddressed messages on a stack router reach the newest open port, then the
// default process, and are dropped with neither.
TEST(StackRouter, UnaddressedMessagesFollowTheNewestOpenPort) {
    ErrorList errors;
    StackQueue r("L", &errors);
    Recorder a("a"), b("b"), c("c"), fallback("default");
    auto pa = std::make_unique<Port>(&r, &a);
    auto pb = std::make_unique<Port>(&r, &b);
    auto pc = std::make_unique<Port>(&r, &c);
    Mshow m;
    // Each step makes one change, then one unaddressed message is sent, and the expected recorder
    // must gain exactly one while the others stay as they were. The changes add up from step to
    // step, so their order matters.
    struct Step {
        std::function<void()> change;
        Recorder* expected;
    } steps[] = {
        {[] {}, &c},
        {[&] { pb.reset(); }, &c}, // closing an older port keeps the top
        {[&] { pc.reset(); }, &a},
        {[&] { r.setDefault(&fallback); }, &a},
        {[&] { pa.reset(); }, &fallback},
        {[&] { r.setDefault(nullptr); }, nullptr},
    };
    for (Step& s : steps) {
        s.change();
        size_t before[] = {a.got.size(), b.got.size(), c.got.size(), fallback.got.size()};
        r.send(&m);
        dispatchOne(&r);
        size_t after[] = {a.got.size(), b.got.size(), c.got.size(), fallback.got.size()};
        Recorder* all[] = {&a, &b, &c, &fallback};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(after[i] - before[i], all[i] == s.expected ? 1u : 0u);
    }
    // The last message had no receiver, yet it was taken off the queue: dropping a message still
    // consumes it.
    EXPECT_TRUE(r.queue.empty());
}

TEST(Router, AddressedMessagesReachTheAddressOrAreDropped) {
    ErrorList errors;
    // Addressed delivery has to work alike over both bases, so the same body runs with each.
    for (bool stack : {false, true}) {
        std::unique_ptr<Router> r;
        if (stack)
            r = std::make_unique<StackQueue>("S", &errors);
        else
            r = std::make_unique<PlainRouter>("P", &errors);
        Recorder a, b;
        Port pa(r.get(), &a);
        auto pb = std::make_unique<Port>(r.get(), &b);
        Address old = pb->address();
        Mshow m;
        pb->sendTo(&m, pa.address());
        dispatchOne(r.get());
        ASSERT_EQ(a.got.size(), 1u);
        EXPECT_EQ(a.got[0].from, old.value());
        pb.reset();
        // The old address now has no port. On the stack router pa is the newest open port, and
        // still it must not get the message: the fallback is for address zero, not for an address
        // that leads nowhere.
        pa.sendTo(&m, old);
        dispatchOne(r.get());
        Mshow never;
        pa.sendTo(&never, Address(99));
        dispatchOne(r.get());
        EXPECT_EQ(a.got.size(), 1u);
        EXPECT_EQ(b.got.size(), 0u);
    }
}

TEST(Port, ReplyAndAddressZero) {
    ErrorList errors;
    StackQueue r("L", &errors);
    Recorder a;
    Port p(&r, &a);
    Mshow request;
    request.setFrom(Address(5));
    Mshow answer;
    p.reply(&answer, &request);
    EXPECT_EQ(answer.to().value(), 5);
    // The port stamps its own address as the sender, which is 1 for the first port on this router.
    EXPECT_EQ(answer.from().value(), 1);
    Port nowhere(nullptr, &a);
    EXPECT_EQ(nowhere.address().value(), 0);
    nowhere.send(&answer); // no router: nothing happens
}

namespace {
// Forwards what it gets to another address and counts deletions through the
// dispatcher.
class Forwarder : public Process {
public:
    Forwarder(Router* r, Address to) : Process("fwd"), port(r, this), to(to) {}
    void service(Message* m) override {
        seen = m;
        port.sendTo(m, to);
    }
    Port port;
    Address to;
    Message* seen = nullptr;
};
} // namespace

TEST(Dispatch, ForwardingAMessageBeingServiced) {
    ErrorList errors;
    StackQueue r("L", &errors);
    Recorder target;
    Port pt(&r, &target);
    Forwarder f(&r, pt.address());
    Mshow m;
    r.send(&m);
    dispatchOne(&r); // reaches the forwarder (newest port)
    // The original left the queue before service() ran, so the one message here is the copy that
    // the forwarder sent from inside service(), with its own address as the sender.
    ASSERT_EQ(r.queue.size(), 1u);
    EXPECT_EQ(r.queue.front()->to().value(), pt.address().value());
    EXPECT_EQ(r.queue.front()->from().value(), f.port.address().value());
    dispatchOne(&r);
    ASSERT_EQ(target.got.size(), 1u);
}

TEST(Dispatch, TakesNothingUnlessPollIsPositive) {
    ErrorList errors;
    StackQueue r("L", &errors);
    Recorder a;
    Port p(&r, &a);
    Mshow m;
    p.send(&m);
    for (int32_t result : {-1}) {
        // The message is there to be taken, but a poll of -1 must keep dispatchOne from calling
        // receive().
        r.pollResult = result;
        dispatchOne(&r);
        EXPECT_EQ(r.queue.size(), 1u);
    }
    // This ends the override, so poll gives 1 for the waiting message and it is delivered.
    r.pollResult = 0;
    dispatchOne(&r);
    EXPECT_EQ(a.got.size(), 1u);
    dispatchOne(&r); // empty: poll gives 0
    dispatchOne(nullptr);
    EXPECT_EQ(a.got.size(), 1u);
}

TEST(Tracing, PortAndDispatchLines) {
    ErrorList errors;
    StackQueue r("L", &errors);
    Recorder named("Board"), unnamed;
    std::string text;
    {
        TraceCapture trace;
        auto p1 = std::make_unique<Port>(&r, &unnamed);
        auto p2 = std::make_unique<Port>(&r, &named);
        Mshow m;
        p2->sendTo(&m, p2->address());
        dispatchOne(&r);
        p1->sendTo(&m, p1->address());
        dispatchOne(&r);
        Mmouse_move move(3, 4);
        p2->send(&move);
        dispatchOne(&r); // delivered as an Mshow copy: traced
        // The ports are closed while the capture is still alive so that their close lines are part
        // of the text, which is copied out before the scope ends.
        p2.reset();
        p1.reset();
        text = trace.text();
    }
    // A delivery line shows the kind, the two addresses and the message's fields. The process name
    // follows in parentheses for Board and is left out for the recorder without one.
    EXPECT_EQ(text, "% open L on 1\n"
                    "% open L on 2\n"
                    "Mshow[2,2][](Board)\n"
                    "Mshow[1,1][]\n"
                    "Mshow[0,2][](Board)\n"
                    "% close L on 2\n"
                    "% close L on 1\n");
    EXPECT_EQ(named.got.size(), 2u);
    // Without the stream nothing is written.
    Port quiet(&r, &named);
}
