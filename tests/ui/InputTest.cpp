/*
 * Synthetic motion, button and key input goes in through the platform's feed functions, and the
 * tests check what MouseQueue, the getkey family and the two routers make of it. MouseQueue::poll
 * turns the current pointer and button state into queued events, and get hands them out. The
 * routers then wrap keys and mouse events as messages for the ports connected to them. Queue and
 * platform state is shared by the whole process, so the fixture resets both before each test.
 */
#include "UiTestSupport.h"

#include "framework/Dispatch.h"
#include "framework/ErrorList.h"
#include "framework/Messages.h"
#include "framework/Port.h"
#include "framework/Process.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"
#include "ui/InputRouters.h"
#include "ui/Keyboard.h"
#include "ui/MouseQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ToolkitInputTest : public ::testing::Test {
protected:
    // The platform is reset first because init returns 0 while no mouse is present, and
    // QueueStartsCentredAndClamps leaves the mouse absent when it ends.
    void SetUp() override {
        resetPlatform();
        ASSERT_EQ(MouseQueue::init(Size(640, 480)), 1);
    }
    // Polls once and drains what the queue hands out.
    static std::vector<MouseEvent> pollAndDrain(int polls = 1) {
        // With polls at 0 this loop does nothing, so the call drains without adding an event of
        // its own.
        for (int i = 0; i < polls; ++i)
            MouseQueue::poll();
        std::vector<MouseEvent> out;
        MouseEvent e;
        // The loop is steered by pending, not by get: get returns 0 for a swallowed move although
        // it has taken it off the queue. Stopping at the first 0 could leave later events behind.
        while (MouseQueue::pending())
            if (MouseQueue::get(&e)) out.push_back(e);
        return out;
    }
};

bool same(const std::vector<MouseEvent>& a, const std::vector<std::pair<int, Point>>& b) {
    // Sizes are compared first, so the index below stays inside both vectors.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].first || !(a[i].point == b[i].second)) return false;
    return true;
}

TEST_F(ToolkitInputTest, QueueStartsCentredAndClamps) {
    EXPECT_EQ(MouseQueue::position(), Point(320, 240));
    platform::feedMotion(1000, -1000);
    // The motion overshoots both edges. The largest x is the width less one, 639, and the smallest
    // y is 0.
    EXPECT_TRUE(same(pollAndDrain(), {{kMouseMove, Point(639, 0)}}));
    platform::setMousePresent(false);
    EXPECT_EQ(MouseQueue::init(Size(100, 100)), 0);
    EXPECT_EQ(MouseQueue::position(), Point(639, 0)); // nothing changed
}

TEST_F(ToolkitInputTest, IdlePollsCoalesceIntoOneMove) {
    // Successive moves merge into one entry, so fifty polls without any input leave a count of 1
    // and cannot fill the queue.
    for (int i = 0; i < 50; ++i)
        MouseQueue::poll();
    EXPECT_EQ(MouseQueue::count(), 1);
    MouseEvent e;
    EXPECT_EQ(MouseQueue::get(&e), 1); // the first move is always delivered
    EXPECT_EQ(e.point, Point(320, 240));
    MouseQueue::poll();
    EXPECT_EQ(MouseQueue::get(&e), 0); // a move to the last delivered point is swallowed
    EXPECT_EQ(MouseQueue::pending(), 0);
}

TEST_F(ToolkitInputTest, ButtonsGiveDownAndUpEvents) {
    // Takes out the first move, which would otherwise be delivered ahead of the button events
    // compared below.
    pollAndDrain();
    platform::feedPointer(100, 100);
    platform::feedButton(platform::kLeftButton, true);
    // The two later polls yield nothing here: their moves go to (100, 100), the point the down
    // event has just delivered.
    auto held = pollAndDrain(3); // held over several polls: one down, then moves
    EXPECT_TRUE(same(held, {{kMouseDown, Point(100, 100)}}));
    platform::feedButton(platform::kLeftButton, false);
    EXPECT_TRUE(same(pollAndDrain(), {{kMouseUp, Point(100, 100)}}));
    // A click quicker than one poll is kept for one poll each way.
    platform::feedButton(platform::kRightButton, true);
    platform::feedButton(platform::kRightButton, false);
    EXPECT_TRUE(
        same(pollAndDrain(2), {{kMouseDown, Point(100, 100)}, {kMouseUp, Point(100, 100)}}));
}

TEST_F(ToolkitInputTest, FullQueueDropsThePressButLatchesIt) {
    pollAndDrain();
    // Button kinds are used because moves would merge into a single entry. The count of 32 is the
    // queue's limit, as the next poll shows.
    for (int i = 0; i < 32; ++i)
        MouseQueue::push(i % 2 ? kMouseDown : kMouseUp, Point(i, i));
    ASSERT_EQ(MouseQueue::count(), 32);
    platform::feedButton(platform::kLeftButton, true);
    // The press finds no room, yet the button is now remembered as down, so it is not reported
    // again once there is space.
    MouseQueue::poll(); // dropped
    EXPECT_EQ(MouseQueue::count(), 32);
    std::vector<MouseEvent> drained = pollAndDrain(0);
    EXPECT_EQ(drained.size(), 32u);
    platform::feedButton(platform::kLeftButton, false);
    // The release is a change against the remembered state, so an up arrives with no down before
    // it. Code that handles kMouseUp must cope with that.
    auto orphan = pollAndDrain();
    ASSERT_EQ(orphan.size(), 1u);
    EXPECT_EQ(orphan[0].kind, kMouseUp);
}

TEST_F(ToolkitInputTest, KeysMapScanCodes) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        int code;
    };
    // A 0 byte announces a scan code in the next byte, and the pair becomes one code. Other bytes,
    // 224 included, are returned as they are. A pair without a mapping gives 0, the same result as
    // an empty console.
    const Case cases[] = {{{'a'}, 'a'},          {{13}, 13},
                          {{224}, 224},          {{0, 72}, key::Up},
                          {{0, 80}, key::Down},  {{0, 75}, key::Left},
                          {{0, 77}, key::Right}, {{0, 71}, key::Home},
                          {{0, 79}, key::End},   {{0, 73}, key::PgUp},
                          {{0, 81}, key::PgDn},  {{0, 82}, key::Ins},
                          {{0, 83}, key::Del},   {{0, 15}, key::ShiftTab},
                          {{0, 59}, key::F1},    {{0, 68}, key::F10},
                          {{0, 133}, key::F11},  {{0, 134}, key::F12},
                          {{0, 45}, 0} /* Alt-X */};
    for (const Case& c : cases) {
        for (std::uint8_t b : c.bytes)
            platform::feedKeyByte(b);
        // The result is a yes or no, not a byte count: the two bytes of {0, 72} still give 1.
        EXPECT_EQ(keyWaiting(), 1);
        EXPECT_EQ(getkey(), c.code);
        // One getkey must consume both bytes, even for the unmapped pair. A 45 left behind would
        // be read as '-' by the next call.
        EXPECT_EQ(keyWaiting(), 0);
    }
    EXPECT_EQ(getkey(), 0);
    platform::feedKeyByte('q');
    // Peeking takes the byte out of the console and holds it for the next getkey, so keyWaiting
    // reports 0 although a key can still be read.
    EXPECT_EQ(peekkey(), 'q');
    EXPECT_EQ(keyWaiting(), 0); // pushed back, not in the console
    EXPECT_EQ(getkey(), 'q');
    EXPECT_EQ(getkey(), 0);
}

// Records what reaches it.
class Recorder : public Process {
public:
    // The kind is compared before each static_cast, since the cast itself checks nothing. Keys are
    // logged as decimal codes, so 'x' appears as "key 120".
    void service(Message* m) override {
        if (m->kind() == Mkey::Kind)
            log.push_back("key " + std::to_string(static_cast<Mkey*>(m)->key));
        if (m->kind() == Mmouse_ldown::Kind) {
            auto* d = static_cast<Mmouse_ldown*>(m);
            log.push_back("down " + std::to_string(d->x) + "," + std::to_string(d->y));
        }
        if (m->kind() == Mmouse_lup::Kind) log.push_back("up");
        if (m->kind() == Mmouse_move::Kind) {
            auto* mv = static_cast<Mmouse_move*>(m);
            log.push_back("move " + std::to_string(mv->x) + "," + std::to_string(mv->y));
        }
    }
    std::vector<std::string> log;
};

TEST_F(ToolkitInputTest, RoutersTurnInputIntoMessagesForTheNewestPort) {
    ErrorList errors;
    KeyboardRouter keys("K", &errors);
    MouseRouter mouse("M", &errors);
    Recorder older, newer;
    // Both p1 and p2 listen to the keyboard router, and the later one, p2, gets the keys. The
    // ports are declared last, so they are destroyed before the routers and processes they point
    // to.
    Port p1(&keys, &older), p2(&keys, &newer), p3(&mouse, &newer);
    EXPECT_EQ(keys.poll(), 0);
    EXPECT_EQ(keys.receive(), nullptr);
    platform::feedKeyCode(key::F11);
    platform::feedKeyByte('x');
    dispatchOne(&keys);
    dispatchOne(&keys);
    dispatchOne(&keys); // nothing left
    platform::feedPointer(10, 20);
    platform::feedButton(platform::kLeftButton, true);
    // This message is taken by hand instead of being dispatched, so the caller has to delete it
    // and no "down" entry reaches the log.
    Message* m = mouse.receive(); // polls the queue itself
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind(), Mmouse_ldown::Kind);
    delete m;
    platform::feedButton(platform::kLeftButton, false);
    MouseQueue::poll();
    dispatchOne(&mouse);
    platform::feedPointer(30, 40);
    MouseQueue::poll();
    dispatchOne(&mouse);
    // Order counts as well as content: F11 (282) was fed before 'x' (120), and the up comes before
    // the move.
    EXPECT_EQ(newer.log, (std::vector<std::string>{"key 282", "key 120", "up", "move 30,40"}));
    EXPECT_TRUE(older.log.empty());
}

} // namespace
