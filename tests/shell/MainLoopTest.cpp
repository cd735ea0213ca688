/*
 * Runs runMainLoop on input queued beforehand and compares the kinds of message a Recorder saw, in
 * order. The loop holds the test until something ends it, so the way out lies in the Recorder's
 * reaction: an exit through theError, an error added to errors_, or a break. The API cases call
 * pxInit before they build the Recorder, because its constructor opens a port on routerA if that
 * exists by then.
 */
#include "shell/MainLoop.h"

#include "ShellFixture.h"
#include "framework/Messages.h"
#include "platform/core/IdlePause.h"
#include "platform/input/InputScript.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"
#include "shell/Break.h"

namespace {

using MainLoopTest = ShellTest;

constexpr int kKey = Mkey::Kind;
constexpr int kGrey = Mgrey::Kind;
constexpr int kRestore = Mrestore::Kind;
constexpr int kDown = Mmouse_ldown::Kind;
constexpr int kUp = Mmouse_lup::Kind;

// Gives -1 for a message that is not a key, so a reaction can compare keys without checking the
// kind before the cast.
int keyOf(Message* m) {
    return m->kind() == Mkey::Kind ? static_cast<Mkey*>(m)->key : -1;
}

TEST_F(MainLoopTest, LocalMessagesAreAllDeliveredBeforeTheNextKey) {
    Recorder r([](Recorder& self, Message* m) {
        if (keyOf(m) == 'a') {
            Mgrey grey;
            self.post(&grey);
        }
        if (m->kind() == kGrey) {
            Mrestore restore;
            self.post(&restore); // posted while "L" is being emptied
        }
        if (keyOf(m) == 'b') theError->exit(0);
    });
    platform::feedKeyByte('a');
    platform::feedKeyByte('b');
    runMainLoop();
    // 'b' was waiting from the start, yet the message posted on 'a' and the one posted in answer
    // to it both come first.
    EXPECT_EQ(r.seen, (std::vector<int>{kKey, kGrey, kRestore, kKey}));
}

TEST_F(MainLoopTest, KeysComeFirstAndAlternateWithTheMouse) {
    Recorder r([](Recorder& self, Message* m) {
        if (m->kind() == kUp) theError->exit(0);
        (void)self;
    });
    platform::feedKeyByte('a');
    platform::feedKeyByte('b');
    platform::feedButton(platform::kLeftButton, true);
    platform::feedButton(platform::kLeftButton, false);
    runMainLoop();
    // Two keys and two button events were waiting and are taken in turn, so 'b' falls between the
    // press and the release.
    EXPECT_EQ(r.seen, (std::vector<int>{kKey, kDown, kKey, kUp}));
}

TEST_F(MainLoopTest, AnErrorInTheSharedListEndsTheLoopBeforeQueuedLocalMessages) {
    Recorder r([this](Recorder& self, Message* m) {
        if (keyOf(m) != 'a') return;
        Mgrey grey;
        self.post(&grey);
        errors_.add(ErrBuffer, "write overflow");
    });
    platform::feedKeyByte('a');
    runMainLoop();
    EXPECT_EQ(r.seen, (std::vector<int>{kKey}));
    EXPECT_EQ(loopbackRouter->poll(), 1); // still queued
    // The shared list alone ended the loop; no exit was requested through theError.
    EXPECT_EQ(theError->exitRequested(), 0);
}

TEST_F(MainLoopTest, OneApiAnswerPerHalfTurn) {
    ASSERT_EQ(pxInit(), 0);
    Recorder r([](Recorder&, Message* m) {
        if (m->kind() == kRestore && static_cast<int>(m->from().value()) == 0) theError->exit(0);
    });
    Mgrey first;
    Mrestore second;
    routerA->send(&first);
    routerA->send(&second);
    Mabout_ok local1, local2;
    r.post(&local1);
    r.post(&local2);
    runMainLoop();
    // The second answer was sent before the two local messages but is delivered after both.
    EXPECT_EQ(r.seen, (std::vector<int>{kGrey, Mabout_ok::Kind, Mabout_ok::Kind, kRestore}));
}

TEST_F(MainLoopTest, TheConnectionFlagsAreLatched) {
    ASSERT_EQ(pxInit(), 0);
    Recorder r([](Recorder&, Message* m) {
        // The state bits are gone before the loop ends, so the flags checked below must have been
        // set earlier and then kept.
        if (keyOf(m) == 'a') apiState.clear(ApiEofSeen | ApiUnavailable);
        if (keyOf(m) == 'b') theError->exit(0);
    });
    apiState.set(ApiEofSeen | ApiUnavailable);
    platform::feedKeyByte('a');
    platform::feedKeyByte('b');
    runMainLoop();
    EXPECT_EQ(connectionLost, 1);
    EXPECT_EQ(serviceUnavailable, 1);
}

TEST_F(MainLoopTest, ABreakEndsTheLoopAndHoldsTheApiAnswers) {
    ASSERT_EQ(pxInit(), 0);
    Recorder r([](Recorder&, Message* m) {
        if (keyOf(m) != 'a') return;
        Mgrey answer;
        routerA->send(&answer);
        // Called during a delivery, while the answer just sent and the key 'b' are both waiting;
        // neither reaches the Recorder.
        onBreak(platform::kBreakSignal);
    });
    platform::feedKeyByte('a');
    platform::feedKeyByte('b');
    runMainLoop();
    EXPECT_EQ(r.seen, (std::vector<int>{kKey}));
    EXPECT_EQ(theError->code(), 2);
    EXPECT_TRUE(apiState.has(ApiInterrupted));
}

TEST_F(MainLoopTest, AnIdleTurnPausesAndABusyOneDoesNot) {
    Recorder r([](Recorder&, Message* m) {
        if (keyOf(m) == 27) theError->exit(0);
    });
    for (char c : std::string("abc\x1b"))
        platform::feedKeyByte(static_cast<std::uint8_t>(c));
    unsigned long before = platform::idlePauses();
    runMainLoop();
    EXPECT_EQ(platform::idlePauses(), before);
    EXPECT_EQ(r.seen.size(), 4u);

    delete theError;
    // The first run requested its exit through the old instance, so the second run starts with a
    // new one.
    theError = new Error;
    std::string error;
    ASSERT_TRUE(platform::loadInputScriptText("wait 40\nkey Esc\n", &error)) << error;
    before = platform::idlePauses();
    runMainLoop();
    EXPECT_GT(platform::idlePauses(), before);
    EXPECT_EQ(r.seen.size(), 5u);
}

} // namespace
