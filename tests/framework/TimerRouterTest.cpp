/*
 * Checks that a timer router turns Malarmset requests into Malarm messages at the right moment and
 * in the right order. Requests go in through ports, and the answers are taken either by poll() and
 * receive() or by dispatchOne(), which passes them to the asker's service(). A fake clock stands
 * still until a test advances it, so deadlines are exact.
 */
#include "framework/TimerRouter.h"
#include "framework/Dispatch.h"
#include "framework/Messages.h"
#include "framework/Port.h"
#include "platform/core/Clock.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
struct Asker : Recorder {
    Asker(Router* r, const char* name) : Recorder(name), port(r, this) {}
    void ask(int seconds) {
        Malarmset m(seconds);
        port.send(&m);
    }
    Port port;
};
} // namespace

TEST(TimerRouter, AlarmsComeByDeadlineThenByRequest) {
    platform::FakeClock clock(1000);
    ErrorList errors;
    TimerRouter t("T", &errors);
    // Ports are numbered in order of construction, so a to d are 1 to 4 and the digits in the
    // order string name the requesters.
    Asker a(&t, "a"), b(&t, "b"), c(&t, "c"), d(&t, "d");
    std::string order;
    a.ask(10);
    b.ask(5); // later request, earlier deadline
    c.ask(5); // same deadline as b: after it
    d.ask(0);
    EXPECT_EQ(t.poll(), 1); // seconds 0: due at once
    auto drain = [&] {
        while (t.poll() > 0) {
            std::unique_ptr<Message> m(t.receive());
            ASSERT_EQ(m->kind(), Malarm::Kind);
            EXPECT_EQ(m->from().value(), 0);
            order += std::to_string(m->to().value());
        }
    };
    drain();
    EXPECT_EQ(order, "4");
    clock.advance(4);
    drain();
    EXPECT_EQ(order, "4");
    // Now five seconds after the requests: b and c are due together, a only at ten.
    clock.advance(1);
    drain();
    EXPECT_EQ(order, "423");
    clock.advance(5);
    drain();
    EXPECT_EQ(order, "4231");
    EXPECT_EQ(t.poll(), 0);
    EXPECT_EQ(t.receive(), nullptr);
}

TEST(TimerRouter, NegativeDelaysAreDueAndOtherKindsIgnored) {
    platform::FakeClock clock(50);
    ErrorList errors;
    TimerRouter t("T", &errors);
    EXPECT_EQ(t.poll(), 0);
    Asker a(&t, "a");
    Mshow other;
    a.port.send(&other);
    EXPECT_EQ(t.pending(), 0);
    a.ask(-3);
    EXPECT_EQ(t.poll(), 1);
    dispatchOne(&t);
    ASSERT_EQ(a.got.size(), 1u);
    EXPECT_EQ(a.got[0].kind, Malarm::Kind);
}

TEST(TimerRouter, ClosedRequesterGetsNothing) {
    platform::FakeClock clock(0);
    ErrorList errors;
    TimerRouter t("T", &errors);
    auto gone = std::make_unique<Asker>(&t, "gone");
    Asker stays(&t, "stays");
    gone->ask(1);
    stays.ask(1);
    gone.reset();
    clock.advance(1);
    dispatchOne(&t);
    dispatchOne(&t);
    EXPECT_EQ(stays.got.size(), 1u);
    EXPECT_EQ(t.pending(), 0);
}

TEST(TimerRouter, OnlyAnAppendedAlarmIsTraced) {
    platform::FakeClock clock(0);
    ErrorList errors;
    TimerRouter t("T", &errors);
    Asker a(&t, "a");
    TraceCapture trace;
    a.ask(10);
    a.ask(5);
    a.ask(3);
    a.ask(10);
    // Only a request that lands at the end of the queue is traced: the first 10 joins an empty
    // queue, 5 and 3 go in front, and the second 10 goes behind its equal.
    EXPECT_EQ(trace.text(), "T<<Malarmset[0,1][10]\nT<<Malarmset[0,1][10]\n");
}
