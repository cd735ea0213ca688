/*
 * Checks that openLink carries the settings of theParam into theLinkConfig and installs
 * pumpDuringConnect as the idle hook, then calls that hook directly on fed input. The fixture puts
 * a new Param in the global theParam after the base fixture has made its routers, and deletes it
 * before they go. The hook's cases share connectCancelButton, mouseRouter and the pump counter,
 * which are set afresh on each turn.
 */
#include "shell/Link.h"

#include "ShellFixture.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"
#include "service/CommStack.h"
#include "shell/Param.h"
#include "ui/Button.h"
#include "ui/Frame.h"

namespace {

class LinkTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        theParam = new Param;
    }
    void TearDown() override {
        delete theParam;
        theParam = nullptr;
        ShellTest::TearDown();
    }
};

TEST_F(LinkTest, OpenLinkFillsTheLinkSettingsFromTheSettingsRecord) {
    theParam->port = 2;
    theParam->irq = 3;
    theParam->ioAddress = 0x2F8;
    theParam->speed = 19200;
    theParam->modemInit = "ATZ";
    theParam->dialPrefix = "9,";
    theParam->dialNumber = "5550100";
    const char* args[] = {"client", "-cvec", "96"};
    char** argv = const_cast<char**>(args);
    // Cleared first, so that the comparison after the call proves openLink set the hook.
    idleHook = nullptr;
    ASSERT_EQ(openLink(3, argv), 0);
    EXPECT_EQ(idleHook, &pumpDuringConnect);
    const LinkConfig& c = theLinkConfig;
    EXPECT_EQ(c.argc, 3);
    EXPECT_EQ(c.argv, argv);
    // The record counts ports from 1 and the link from 0: port 2 becomes 1 here, and port 4
    // becomes 3 below.
    EXPECT_EQ(c.port, 1);
    EXPECT_EQ(c.irq, 3);
    EXPECT_EQ(c.base, 0x2F8);
    EXPECT_EQ(c.speed, 19200u);
    EXPECT_EQ(c.timeout, 10);
    EXPECT_STREQ(c.init.text(), "ATZ");
    EXPECT_STREQ(c.prefix.text(), "atdt");
    // The dial prefix is joined to the number and does not go into c.prefix: "9," and "5550100"
    // give "9,5550100".
    EXPECT_STREQ(c.number.text(), "9,5550100");
    EXPECT_NE(c.init.text(), theParam->modemInit.text()); // a copy of its own

    // Again after the settings were re-read: the first arguments stay.
    theParam->port = 4;
    theParam->dialPrefix = "";
    ASSERT_EQ(openLink(0, nullptr), 0);
    EXPECT_EQ(c.argc, 3);
    EXPECT_EQ(c.argv, argv);
    EXPECT_EQ(c.port, 3);
    EXPECT_STREQ(c.number.text(), "5550100");
}

int pumped = 0;
void countPump() {
    ++pumped;
}

struct IdleCase {
    const char* name;
    bool router;
    bool cancelButton;
    int x, y; // where the left button goes down; -1: no press
    int result;
};

TEST_F(LinkTest, TheIdleHookWatchesOnlyTheCancelButton) {
    Frame screen(nullptr, Rect(0, 0, 640, 480), Point(0, 0));
    // The button covers x 302 to 400 and y 278 to 299, so a press at (310, 285) hits it and one at
    // (100, 100) misses.
    Button cancel("cancel", &screen, Rect(302, 278, 99, 22), nullptr, nullptr, nullptr);
    const IdleCase cases[] = {
        {"a press on the cancel button", true, true, 310, 285, -1},
        {"a press beside it", true, true, 100, 100, 0},
        {"a move only", true, true, -1, -1, 0},
        {"no cancel button", true, false, 310, 285, 0},
        {"no mouse router yet", false, true, 310, 285, 0},
    };
    for (const IdleCase& c : cases) {
        platform::resetInput();
        MouseQueue::reset();
        MouseQueue::init(::Size(640, 480));
        pumped = 0;
        platform::setInputPump(&countPump);
        connectCancelButton = c.cancelButton ? &cancel : nullptr;
        // Put back after the call, because TearDown deletes whatever mouseRouter points to and a
        // null left there would leak the router.
        MouseRouter* saved = mouseRouter;
        if (!c.router) mouseRouter = nullptr;
        platform::feedKeyByte('k');
        if (c.x >= 0) {
            platform::feedPointer(c.x, c.y);
            platform::feedButton(platform::kLeftButton, true);
        } else {
            platform::feedPointer(400, 300);
        }
        EXPECT_EQ(pumpDuringConnect(), c.result) << c.name;
        mouseRouter = saved;
        EXPECT_EQ(platform::keysPending(), 1u) << c.name << ": keys wait for the screens";
        if (c.router) {
            EXPECT_GT(pumped, 0) << c.name << ": the window's events are taken";
            // With no cancel the mouse queue must have been emptied; after -1 nothing is claimed
            // about what is left in it.
            if (c.result == 0) {
                EXPECT_EQ(MouseQueue::pending(), 0) << c.name;
            }
        }
    }
}

} // namespace
