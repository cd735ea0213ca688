/*
 * Feeds keys, pointer moves and buttons into the input layer, directly or through a text script,
 * and checks what a program gets back from the key and mouse reads. The input state is global, so
 * the fixture resets it around each test and starts with the pointer centred on a 640 by 480
 * screen. A script advances as the program polls, so the script tests call mouseButtons and
 * mouseMotion in loops and then drain the keys that have arrived.
 */
#include "platform/input/InputHooks.h"
#include "platform/input/InputScript.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace platform;

namespace {

class PlatformInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetInput();
        ASSERT_NE(mouseReset(640, 480), 0);
    }
    void TearDown() override { resetInput(); }

    // Empties the key queue in order. An extended key comes out as two entries, 0 and then its
    // scan code, so one key press can add two numbers.
    static std::vector<int> drainKeys() {
        std::vector<int> out;
        while (keyHit())
            out.push_back(getKey());
        return out;
    }
};

// The hooks take no context argument, so they record into variables at namespace level. The
// fixture does not clear these; a test that counts breaks has to zero the counter first.
int breaks = 0;
void countBreak() {
    ++breaks;
}
std::string shotPath;
// Reports success without writing an image, so the test needs only the recorded path.
bool fakeShot(const char* path) {
    shotPath = path;
    return true;
}

// mouseReset puts the pointer at (320, 240), so the feed to (330, 200) reads as +10 and -40. Each
// mouseMotion call reports the movement since the one before it.
TEST_F(PlatformInputTest, ResetCentresAndMotionIsRelative) {
    std::int16_t dx = 1, dy = 1;
    mouseMotion(&dx, &dy);
    EXPECT_EQ(dx, 0);
    feedPointer(330, 200);
    mouseMotion(&dx, &dy);
    EXPECT_EQ(dx, 10);
    EXPECT_EQ(dy, -40);
    feedMotion(1000, 0); // clamped at the screen edge
    mouseMotion(&dx, &dy);
    // The pointer stood at 330 and stops at column 639, so only 309 of the 1000 steps are
    // reported.
    EXPECT_EQ(dx, 639 - 330);
    // With no mouse present mouseReset returns 0, which is why SetUp asserts a nonzero result.
    setMousePresent(false);
    EXPECT_EQ(mouseReset(640, 480), 0);
}

// A press and release that both come before the program looks must not vanish: the first read
// still reports the button and the second its release. A button that stays down is reported on
// each read.
TEST_F(PlatformInputTest, QuickClickIsSeenByTwoReads) {
    feedButton(kLeftButton, true);
    feedButton(kLeftButton, false);
    EXPECT_TRUE(mouseChangesPending());
    EXPECT_EQ(mouseButtons(), kLeftButton);
    EXPECT_EQ(mouseButtons(), 0);
    EXPECT_EQ(mouseButtons(), 0);
    feedButton(kRightButton, true);
    EXPECT_EQ(mouseButtons(), kRightButton);
    EXPECT_EQ(mouseButtons(), kRightButton); // held
}

TEST_F(PlatformInputTest, KeyCodesBecomeConsoleBytes) {
    struct Case {
        int code;
        std::vector<int> bytes;
    };
    // The codes from 256 up become 0 and a scan code, while those below arrive as one byte. 224 is
    // such a plain byte here, not a prefix for a second one.
    const Case cases[] = {{65, {65}},      {13, {13}},     {256, {0, 72}}, {257, {0, 80}},
                          {258, {0, 75}},  {259, {0, 77}}, {260, {0, 71}}, {261, {0, 79}},
                          {262, {0, 73}},  {263, {0, 81}}, {264, {0, 82}}, {265, {0, 83}},
                          {266, {0, 15}},  {272, {0, 59}}, {281, {0, 68}}, {282, {0, 133}},
                          {283, {0, 134}}, {224, {224}}};
    for (const Case& c : cases) {
        ASSERT_TRUE(feedKeyCode(c.code));
        EXPECT_EQ(drainKeys(), c.bytes) << c.code;
    }
    EXPECT_FALSE(feedKeyCode(0));
    // 268 lies in the gap between the listed 266 and 272 and has no translation, so the feed is
    // refused and queues nothing.
    EXPECT_FALSE(feedKeyCode(268));
    EXPECT_EQ(getKey(), 0); // nothing can arrive without a pump or script
}

TEST_F(PlatformInputTest, ManyKeysAreNeverDropped) {
    // Nothing reads while the bytes go in, so a queue with a smaller fixed capacity would make the
    // counts below differ.
    for (int i = 0; i < 5000; ++i)
        feedKeyByte(static_cast<std::uint8_t>('a' + i % 26));
    EXPECT_EQ(keysPending(), 5000u);
    EXPECT_EQ(drainKeys().size(), 5000u);
}

TEST_F(PlatformInputTest, ScriptRunsInStepWithPolls) {
    breaks = 0;
    setBreakHook(&countBreak);
    setScreenshotHook(&fakeShot);
    std::string error;
    ASSERT_TRUE(loadInputScriptText("# comment\n\nclick 100 50\nkey F11\ntext \"a\\\"b\"\n"
                                    "shot out.png\nwait 2\nbreak\nquit\n",
                                    &error))
        << error;
    // One poll is a button read followed by a motion read, as the mouse queue does it.
    std::vector<std::uint16_t> buttons;
    // These start at the centre set by mouseReset, so adding up the relative motions gives the
    // absolute position: 320 - 220 = 100 and 240 - 190 = 50.
    std::int16_t x = 320, y = 240;
    auto pollOnce = [&] {
        buttons.push_back(mouseButtons());
        std::int16_t dx, dy;
        mouseMotion(&dx, &dy);
        x = static_cast<std::int16_t>(x + dx);
        y = static_cast<std::int16_t>(y + dy);
    };
    pollOnce(); // move
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    pollOnce(); // down
    pollOnce(); // up, then the keys
    EXPECT_EQ((std::vector<std::uint16_t>{0, 1, 0}), buttons);
    EXPECT_EQ(keysPending(), 0u); // keys wait until the click had time to reach the program
    for (int i = 0; i < 8; ++i)
        pollOnce();
    // F11 gives the pair 0 and 133. The backslash in the script escapes the quote, which therefore
    // arrives as a character of the text.
    EXPECT_EQ(drainKeys(), (std::vector<int>{0, 133, 'a', '"', 'b'}));
    // The cap keeps a script that never finishes from hanging the test; the check after the loop
    // fails instead.
    for (int i = 0; i < 20 && inputScriptActive(); ++i)
        pollOnce();
    EXPECT_FALSE(inputScriptActive());
    EXPECT_EQ(shotPath, "out.png");
    EXPECT_EQ(breaks, 2); // break, and quit without its own hook
}

TEST_F(PlatformInputTest, ScriptAwaitsAFile) {
    std::string flag = ::testing::TempDir() + "input_await_flag";
    // A flag file left by an earlier run would satisfy the await at once.
    std::remove(flag.c_str());
    std::string error;
    ASSERT_TRUE(loadInputScriptText("await " + flag + "\nkey Esc\n", &error)) << error;
    auto poll = [] {
        mouseButtons();
        std::int16_t dx, dy;
        mouseMotion(&dx, &dy);
    };
    for (int i = 0; i < 50; ++i)
        poll();
    EXPECT_TRUE(inputScriptActive());
    EXPECT_TRUE(drainKeys().empty());
    // Opening for writing creates an empty file, and an await without a text needs no more than
    // that.
    std::fclose(std::fopen(flag.c_str(), "w"));
    for (int i = 0; i < 50 && inputScriptActive(); ++i)
        poll();
    EXPECT_EQ(drainKeys(), (std::vector<int>{27}));
    std::remove(flag.c_str());
}

// The second await of a text waits for its second time in the file, whatever
// else came before: a script can follow a log that keeps growing.
TEST_F(PlatformInputTest, ScriptAwaitsTextsOfAGrowingFileInTurn) {
    std::string log = ::testing::TempDir() + "input_await_log";
    std::remove(log.c_str());
    std::string error;
    ASSERT_TRUE(loadInputScriptText("await " + log + " \"board\"\ntext \"A\"\nawait " + log +
                                        " \"board\"\ntext \"B\"\nawait " + log +
                                        " \"welcome\"\ntext \"C\"\n",
                                    &error))
        << error;
    // Closing the file after each write flushes it, so the next poll can see the new text.
    auto append = [&](const char* text) {
        FILE* f = std::fopen(log.c_str(), "a");
        std::fputs(text, f);
        std::fclose(f);
    };
    // Here n is a time in milliseconds, not a number of polls as in the loops of the other script
    // tests.
    auto polls = [](int n) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(n);
        while (std::chrono::steady_clock::now() < end) {
            mouseButtons();
            std::int16_t dx, dy;
            mouseMotion(&dx, &dy);
        }
    };
    polls(60); // no file yet
    append("welcome\nbo");
    polls(60);
    EXPECT_TRUE(drainKeys().empty());
    append("ard\n"); // the text split over two writes
    polls(60);
    EXPECT_EQ(drainKeys(), (std::vector<int>{'A'}));
    polls(60); // the first board does not count twice
    EXPECT_TRUE(drainKeys().empty());
    append("lobby\nboard\n");
    polls(60);
    // The welcome came before the second board; it counts for its own await.
    EXPECT_EQ(drainKeys(), (std::vector<int>{'B', 'C'}));
    EXPECT_FALSE(inputScriptActive());
    std::remove(log.c_str());
}

TEST_F(PlatformInputTest, APacedScriptWaitsBeforeEachKey) {
    setenv("PARLOMEX_SCRIPT_PACE", "150", 1);
    std::string error;
    // The pace is taken up during the load: the variable is gone before the first poll, yet the
    // delay still applies. The result is asserted only after unsetenv, so a failed load cannot
    // leave the variable set for later tests.
    bool loaded = loadInputScriptText("text \"A\"\nwait 1\n", &error);
    unsetenv("PARLOMEX_SCRIPT_PACE");
    ASSERT_TRUE(loaded) << error;
    auto start = std::chrono::steady_clock::now();
    // The five second limit ends the wait if the key never comes, and the drain below then fails.
    while (keysPending() == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        mouseButtons();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    EXPECT_EQ(drainKeys(), (std::vector<int>{'A'}));
}

TEST_F(PlatformInputTest, ScriptErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"move 1\n", "line 1: move needs X and Y"},
        {"wait 1\nfly\n", "line 2: unknown command fly"},
        {"key Hyper\n", "line 1: unknown key Hyper"},
        {"text abc\n", "line 1: text needs a quoted text"},
        {"wait -1\n", "line 1: wait needs a count"},
        {"await\n", "line 1: await needs a file name"},
        {"await log board\n", "line 1: await takes a file name and a quoted text"},
        {"await log \"\"\n", "line 1: await takes a file name and a quoted text"}};
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(loadInputScriptText(c.text, &error));
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    EXPECT_FALSE(loadInputScript("/nonexistent/script.txt", &error));
}

} // namespace
