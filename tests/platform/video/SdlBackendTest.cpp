/*
 * Runs the SDL back-end without a display, on SDL's dummy video driver, by pushing made-up events
 * and looking at what the program's own calls then return. Events wait in SDL's queue until keyHit
 * or mouseButtons polls, so a test can change state between push and poll. Output is checked the
 * other way round: the test draws, polls until the picture is presented, and reads pixels back
 * from the window's renderer. The first test, on choosing a back-end from the environment, also
 * runs in a build without SDL.
 */
#include "platform/input/InputHooks.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"
#include "platform/video/Graphics.h"
#include "platform/video/VideoBackend.h"

#include <gtest/gtest.h>

#ifdef PARLOMEX_HAVE_SDL2
#include <SDL.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Sets or clears an environment variable for one test and puts it back after.
class EnvVar {
public:
    // Keeps the pointer to the name, so the name must outlive the object; string literals do. The
    // old value is copied, as a later setenv may invalidate what getenv returned, and an empty
    // optional tells unset from set to nothing.
    explicit EnvVar(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~EnvVar() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    void set(const char* value) {
        if (value != nullptr)
            setenv(name_, value, 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class VideoBackendChoiceTest : public ::testing::Test {
protected:
    // Later tests must not inherit the back-end a case picked. The members put the environment
    // back after this, when the fixture is destroyed.
    void TearDown() override { setVideoBackend(makeHeadlessBackend()); }

    EnvVar video_{"PARLOMEX_VIDEO"}, display_{"DISPLAY"}, wayland_{"WAYLAND_DISPLAY"};
};

// In a build without SDL makeSdlBackend gives null, and the rows that would pick sdl then expect
// headless. The table also shows that a known name wins over the display, and that an unknown name
// is treated like an unset one.
TEST_F(VideoBackendChoiceTest, PickedFromTheVariableAndTheDisplay) {
    // The SDL back-end is only made, not opened, so a made-up display is enough.
    const char* sdl = makeSdlBackend() ? "sdl" : "headless";
    struct Case {
        const char* what;
        const char* video;
        const char* display;
        const char* wayland;
        const char* expected;
    };
    const Case cases[] = {
        {"unset without a display", nullptr, nullptr, nullptr, "headless"},
        {"empty without a display", "", nullptr, nullptr, "headless"},
        {"sdl without a display", "sdl", nullptr, nullptr, sdl},
        {"headless with a display", "headless", ":0", "wayland-0", "headless"},
        {"unset with X", nullptr, ":0", nullptr, sdl},
        {"unset with Wayland", nullptr, nullptr, "wayland-0", sdl},
        {"unknown without a display", "opengl", nullptr, nullptr, "headless"},
        {"unknown with a display", "opengl", ":0", nullptr, sdl},
    };
    for (const Case& c : cases) {
        video_.set(c.video);
        display_.set(c.display);
        wayland_.set(c.wayland);
        // Dropping the current back-end makes the next videoBackend call choose again from the
        // environment; the second check shows that the choice then stays.
        setVideoBackend(nullptr);
        EXPECT_STREQ(videoBackend().name(), c.expected) << c.what;
        EXPECT_STREQ(videoBackend().name(), c.expected) << c.what << " (kept)";
    }
}

#ifdef PARLOMEX_HAVE_SDL2

int breaks = 0;
void countBreak() {
    ++breaks;
}

class SdlBackendTest : public ::testing::Test {
protected:
    // The driver has to be named before the mode set starts SDL. Resetting the mouse to 640 by 480
    // puts the pointer at the centre, 320, 240, from which PointerFollowsTheWindow counts its
    // first movement.
    void SetUp() override {
        driver_.set("dummy"); // before SDL starts: no display in CI
        scale_.set(nullptr);  // pointer places below are at scale 1
        resetInput();
        resetGraphics();
        breaks = 0;
        setBreakHook(&countBreak);
        ASSERT_NE(mouseReset(640, 480), 0);
        setVideoBackend(makeSdlBackend());
        ASSERT_STREQ(videoBackend().name(), "sdl");
        if (setVideoMode(kMode640x480) == 0) {
            if (!SDL_WasInit(SDL_INIT_VIDEO))
                GTEST_SKIP() << "SDL cannot start: " << SDL_GetError();
            FAIL() << "SDL started but the window did not open: " << SDL_GetError();
        }
        window_ = findWindow();
        ASSERT_NE(window_, nullptr);
    }

    void TearDown() override {
        // The modifier state is global to SDL, so it is cleared for the next test. The headless
        // back-end goes in before SDL_Quit, so that no later video call reaches SDL after it has
        // shut down.
        SDL_SetModState(KMOD_NONE);
        resetInput();
        setVideoBackend(makeHeadlessBackend());
        resetGraphics();
        // SDL's own allocations would show as leaks otherwise.
        SDL_Quit();
    }

    // SDL numbers windows from 1, so this tries the first 63 ids and takes the one with the right
    // title; an id with no window gives null and is passed over.
    static SDL_Window* findWindow() {
        for (Uint32 id = 1; id < 64; ++id)
            if (SDL_Window* w = SDL_GetWindowFromID(id))
                if (std::strcmp(SDL_GetWindowTitle(w), "Parlomex") == 0) return w;
        return nullptr;
    }

    // SDL copies the event, so the caller's local may go out of scope. A result of 0 means an
    // event filter dropped it and is an error here too. ASSERT_EQ leaves just this helper, not the
    // test.
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

    // The modifiers travel in the event itself, apart from SDL's own modifier state, which lets
    // CommandKeysGiveNoStrayText make the two differ.
    void pushKey(SDL_Keycode sym, Uint16 mod, bool down = true) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(window_);
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        push(e);
    }

    void pushText(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(window_);
        std::strncpy(e.text.text, text, sizeof e.text.text - 1);
        push(e);
    }

    // A plain key as a window system sends it: down, its text, up.
    void type(SDL_Keycode sym, const char* text) {
        pushKey(sym, KMOD_NONE);
        pushText(text);
        pushKey(sym, KMOD_NONE, false);
    }

    void pushButton(Uint8 button, bool down, int x, int y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(window_);
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        push(e);
    }

    void pushMotion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(window_);
        e.motion.x = x;
        e.motion.y = y;
        push(e);
    }

    void pushWindowEvent(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(window_);
        e.window.event = event;
        push(e);
    }

    // An extended key is two values, 0 and then a code, so one Up comes out as 0, 72. The keyHit
    // call is also what takes waiting events from SDL.
    static std::vector<int> drainKeys() {
        std::vector<int> out;
        while (keyHit())
            out.push_back(getKey());
        return out;
    }

    // The presented picture, one ARGB word a pixel, at the renderer's output size.
    std::vector<std::uint32_t> readScreen(int* width, int* height) {
        SDL_Renderer* r = SDL_GetRenderer(window_);
        EXPECT_NE(r, nullptr);
        if (r == nullptr || SDL_GetRendererOutputSize(r, width, height) != 0) return {};
        std::vector<std::uint32_t> px(static_cast<size_t>(*width) * *height);
        if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), *width * 4) != 0)
            ADD_FAILURE() << SDL_GetError();
        return px;
    }

    // Polls as the program does until (x, y) of the screen shows `argb`.
    bool waitForPixel(int x, int y, std::uint32_t argb) {
        for (int i = 0; i < 200; ++i) {
            keyHit();
            int w = 0, h = 0;
            std::vector<std::uint32_t> px = readScreen(&w, &h);
            // The window may be a whole multiple of the mode. At w = 1280 and a 640-wide mode the
            // scale is 2, and pixel (15, 15) is read at column 30 of row 30. With a screen width
            // of 0 max keeps the division defined, and when no size could be read w is 0 and the
            // scale test fails.
            int scale = w / std::max(screenWidth(), 1);
            if (!px.empty() && scale > 0 &&
                px[static_cast<size_t>(y * scale) * w + x * scale] == argb)
                return true;
            SDL_Delay(5);
        }
        return false;
    }

    EnvVar driver_{"SDL_VIDEODRIVER"}, scale_{"PARLOMEX_VIDEO_SCALE"};
    SDL_Window* window_ = nullptr;
};

struct KeyCase {
    const char* what;
    SDL_Keycode sym;
    Uint16 mod;
    std::vector<int> bytes;
};

// Arrow, function and Alt keys give 0 and then a code, while Ctrl with a letter gives its place in
// the alphabet, so Ctrl-Z is 26. A bare letter gives nothing at this point, because its character
// comes in a separate text event; taking both would double it.
TEST_F(SdlBackendTest, KeysBecomeConsoleBytes) {
    const KeyCase cases[] = {
        {"Up", SDLK_UP, KMOD_NONE, {0, 72}},
        {"Down", SDLK_DOWN, KMOD_NONE, {0, 80}},
        {"Left", SDLK_LEFT, KMOD_NONE, {0, 75}},
        {"Right", SDLK_RIGHT, KMOD_NONE, {0, 77}},
        {"Home", SDLK_HOME, KMOD_NONE, {0, 71}},
        {"End", SDLK_END, KMOD_NONE, {0, 79}},
        {"PgUp", SDLK_PAGEUP, KMOD_NONE, {0, 73}},
        {"PgDn", SDLK_PAGEDOWN, KMOD_NONE, {0, 81}},
        {"Ins", SDLK_INSERT, KMOD_NONE, {0, 82}},
        {"Del", SDLK_DELETE, KMOD_NONE, {0, 83}},
        {"Tab", SDLK_TAB, KMOD_NONE, {9}},
        {"Shift-Tab", SDLK_TAB, KMOD_LSHIFT, {0, 15}},
        {"right Shift-Tab", SDLK_TAB, KMOD_RSHIFT, {0, 15}},
        {"F1", SDLK_F1, KMOD_NONE, {0, 59}},
        {"F5", SDLK_F5, KMOD_NONE, {0, 63}},
        {"F10", SDLK_F10, KMOD_NONE, {0, 68}},
        {"F11", SDLK_F11, KMOD_NONE, {0, 133}},
        {"F12", SDLK_F12, KMOD_NONE, {0, 134}},
        {"Alt-X", SDLK_x, KMOD_LALT, {0, 45}},
        {"right Alt-A", SDLK_a, KMOD_RALT, {0, 30}},
        {"Alt-Q", SDLK_q, KMOD_LALT, {0, 16}},
        {"Alt-M", SDLK_m, KMOD_LALT, {0, 50}},
        {"Alt-Z", SDLK_z, KMOD_LALT, {0, 44}},
        {"Ctrl-A", SDLK_a, KMOD_LCTRL, {1}},
        {"Ctrl-Z", SDLK_z, KMOD_RCTRL, {26}},
        {"Enter", SDLK_RETURN, KMOD_NONE, {13}},
        {"keypad Enter", SDLK_KP_ENTER, KMOD_NONE, {13}},
        {"Esc", SDLK_ESCAPE, KMOD_NONE, {27}},
        {"Backspace", SDLK_BACKSPACE, KMOD_NONE, {8}},
        {"a letter comes as text only", SDLK_a, KMOD_NONE, {}},
        {"Shift alone", SDLK_LSHIFT, KMOD_LSHIFT, {}},
    };
    for (const KeyCase& c : cases) {
        pushKey(c.sym, c.mod);
        pushKey(c.sym, c.mod, false); // releases give nothing
        EXPECT_EQ(drainKeys(), c.bytes) << c.what;
    }
    EXPECT_EQ(breaks, 0);
}

TEST_F(SdlBackendTest, TextInputGivesPrintableAsciiOnly) {
    struct Case {
        const char* what;
        const char* text;
        std::vector<int> bytes;
    };
    // The bytes c3 a9 are one character in UTF-8 and both must go, while the letters around them
    // stay. That literal is split because b would otherwise be read as a further hexadecimal digit
    // of the escape before it.
    const Case cases[] = {
        {"letter", "a", {'a'}},
        {"capital", "Z", {'Z'}},
        {"space", " ", {' '}},
        {"tilde", "~", {'~'}},
        {"several in one event", "ok!", {'o', 'k', '!'}},
        {"non-ASCII dropped", "\xc3\xa9", {}},
        {"non-ASCII between letters",
         "a\xc3\xa9"
         "b",
         {'a', 'b'}},
        {"control character dropped", "\x7f", {}},
    };
    for (const Case& c : cases) {
        pushText(c.text);
        EXPECT_EQ(drainKeys(), c.bytes) << c.what;
    }
}

TEST_F(SdlBackendTest, CommandKeysGiveNoStrayText) {
    // A window system sends the letter's text after Alt-X too. The events may be
    // taken after the keys changed, so the modifiers held at the poll cannot tell.
    struct Case {
        const char* what;
        SDL_Keycode sym;
        Uint16 mod;
        const char* text;
        // Set in SDL after the events are queued and before they are read. The expected bytes
        // follow mod, from the key event, and not this value.
        Uint16 heldAtPoll;
        std::vector<int> bytes;
    };
    const Case cases[] = {
        {"Alt-X", SDLK_x, KMOD_LALT, "x", KMOD_LALT, {0, 45}},
        {"Alt-X let go before the poll", SDLK_x, KMOD_LALT, "x", KMOD_NONE, {0, 45}},
        {"Ctrl-A let go before the poll", SDLK_a, KMOD_LCTRL, "a", KMOD_NONE, {1}},
        {"x", SDLK_x, KMOD_NONE, "x", KMOD_NONE, {'x'}},
        {"x, then Alt down before the poll", SDLK_x, KMOD_NONE, "x", KMOD_LALT, {'x'}},
        {"X, then Ctrl down before the poll", SDLK_x, KMOD_LSHIFT, "X", KMOD_LCTRL, {'X'}},
    };
    for (const Case& c : cases) {
        pushKey(c.sym, c.mod);
        pushText(c.text);
        pushKey(c.sym, c.mod, false);
        SDL_SetModState(static_cast<SDL_Keymod>(c.heldAtPoll));
        EXPECT_EQ(drainKeys(), c.bytes) << c.what;
        SDL_SetModState(KMOD_NONE);
    }
}

TEST_F(SdlBackendTest, TypedKeysAreNeverDropped) {
    // A burst far larger than any keyboard buffer, taken in one poll.
    std::vector<int> expected;
    // Every seventh round is an Up key: 143 of them at 2 values each and 857 letters make 1143
    // values, which must come out complete and in order.
    for (int i = 0; i < 1000; ++i) {
        if (i % 7 == 0) {
            pushKey(SDLK_UP, KMOD_NONE);
            expected.insert(expected.end(), {0, 72});
        } else {
            char text[2] = {static_cast<char>('a' + i % 26), '\0'};
            pushText(text);
            expected.push_back(text[0]);
        }
    }
    EXPECT_EQ(drainKeys(), expected);

    // Text typed just before a modifier went down is kept.
    type(SDLK_h, "h");
    type(SDLK_i, "i");
    pushKey(SDLK_LALT, KMOD_LALT);
    // Alt is down at the poll although h and i were typed without it, so they must not be taken
    // for Alt commands.
    SDL_SetModState(KMOD_LALT);
    EXPECT_EQ(drainKeys(), (std::vector<int>{'h', 'i'}));
    SDL_SetModState(KMOD_NONE);

    // Keys arriving while earlier ones are being read keep their order.
    type(SDLK_1, "1");
    // This poll brings in the 1 before the rest is pushed. The 2 and F11 then have to queue behind
    // it, with F11 giving 0, 133.
    ASSERT_NE(keyHit(), 0);
    type(SDLK_2, "2");
    pushKey(SDLK_F11, KMOD_NONE);
    EXPECT_EQ(getKey(), '1');
    EXPECT_EQ(drainKeys(), (std::vector<int>{'2', 0, 133}));
}

TEST_F(SdlBackendTest, QuickClickIsSeenDownThenUp) {
    struct Case {
        const char* what;
        Uint8 button;
        std::uint16_t bit;
    };
    const Case cases[] = {
        {"left", SDL_BUTTON_LEFT, kLeftButton},
        {"right", SDL_BUTTON_RIGHT, kRightButton},
        {"middle", SDL_BUTTON_MIDDLE, kMiddleButton},
    };
    for (const Case& c : cases) {
        // Down and up between two polls.
        pushButton(c.button, true, 30, 40);
        pushButton(c.button, false, 30, 40);
        // Both changes already wait in the queue, yet one call reports just the first. Merging
        // them would give 0 at once and the click would be lost.
        EXPECT_EQ(mouseButtons(), c.bit) << c.what;
        EXPECT_EQ(mouseButtons(), 0) << c.what;
        // Held across polls.
        pushButton(c.button, true, 30, 40);
        EXPECT_EQ(mouseButtons(), c.bit) << c.what;
        EXPECT_EQ(mouseButtons(), c.bit) << c.what << " held";
        pushButton(c.button, false, 30, 40);
        EXPECT_EQ(mouseButtons(), 0) << c.what;
    }
    pushButton(SDL_BUTTON_X1, true, 30, 40);
    EXPECT_EQ(mouseButtons(), 0);
    EXPECT_FALSE(mouseChangesPending());
}

TEST_F(SdlBackendTest, PointerFollowsTheWindow) {
    std::int16_t dx = 0, dy = 0;
    pushMotion(100, 50);
    // Called to take the events from SDL; its result does not matter here. The pointer goes from
    // 320, 240 to 100, 50, so the motion is -220, -190.
    mouseButtons();
    mouseMotion(&dx, &dy);
    EXPECT_EQ(dx, 100 - 320);
    EXPECT_EQ(dy, 50 - 240);
    pushButton(SDL_BUTTON_LEFT, true, 110, 70); // a click carries its own place
    EXPECT_EQ(mouseButtons(), kLeftButton);
    mouseMotion(&dx, &dy);
    EXPECT_EQ(dx, 10);
    EXPECT_EQ(dy, 20);
    pushMotion(5000, -5); // outside the window: held at the edge
    mouseButtons();
    mouseMotion(&dx, &dy);
    EXPECT_EQ(dx, 639 - 110);
    EXPECT_EQ(dy, -70);
}

TEST_F(SdlBackendTest, BreakKeysAndClosingCallTheBreakHook) {
    struct Case {
        const char* what;
        SDL_Keycode sym; // 0: an event instead of a key
        Uint16 mod;
        Uint32 type;
        Uint8 windowEvent;
        int breaks;
    };
    const Case cases[] = {
        {"Ctrl-C", SDLK_c, KMOD_LCTRL, 0, 0, 1},
        {"right Ctrl-C", SDLK_c, KMOD_RCTRL, 0, 0, 1},
        {"Ctrl-Break", SDLK_PAUSE, KMOD_LCTRL, 0, 0, 1},
        {"Cancel", SDLK_CANCEL, KMOD_NONE, 0, 0, 1},
        {"quit", 0, 0, SDL_QUIT, 0, 1},
        {"window close", 0, 0, SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE, 1},
        {"plain c", SDLK_c, KMOD_NONE, 0, 0, 0},
        {"Pause alone", SDLK_PAUSE, KMOD_NONE, 0, 0, 0},
        {"Alt-C", SDLK_c, KMOD_LALT, 0, 0, 0},
        {"window exposed", 0, 0, SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED, 0},
    };
    for (const Case& c : cases) {
        breaks = 0;
        if (c.sym != 0) {
            pushKey(c.sym, c.mod);
        } else if (c.type == SDL_WINDOWEVENT) {
            pushWindowEvent(c.windowEvent);
        } else {
            SDL_Event e{};
            e.type = c.type;
            push(e);
        }
        // Reading keys is what takes the event and so calls the hook. A break must not also leave
        // a byte behind, such as the 3 that Ctrl-C would give as a plain control key.
        std::vector<int> keys = drainKeys();
        EXPECT_EQ(breaks, c.breaks) << c.what;
        if (c.breaks != 0) {
            EXPECT_TRUE(keys.empty()) << c.what;
        }
    }
}

TEST_F(SdlBackendTest, FramebufferIsPresentedAfterTheModeSet) {
    int w = 0, h = 0;
    readScreen(&w, &h);
    ASSERT_GT(w, 0);
    EXPECT_EQ(w % 640, 0);
    EXPECT_EQ(h * 640, w * 480); // a whole scale of 640x480
    EXPECT_FALSE(SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN);

    std::int32_t colours[256] = {};
    colours[1] = 63;                 // red
    // Shifts bind tighter than the or. Widened to eight bits, 32 becomes 130 or 0x82 and 10
    // becomes 40 or 0x28, which gives the 0xff008228 expected below.
    colours[2] = 32 << 8 | 10 << 16; // green and a little blue
    ASSERT_NE(remapAllPalette(colours), 0);
    setColor(1);
    ASSERT_NE(rectangle(GFILLINTERIOR, 10, 10, 19, 19), 0);
    // Empties SDL's error text so that the check after the two waits sees errors from that point
    // on alone.
    SDL_ClearError();
    EXPECT_TRUE(waitForPixel(15, 15, 0xffff0000u));
    EXPECT_TRUE(waitForPixel(100, 100, 0xff000000u));
    EXPECT_STREQ(SDL_GetError(), "");

    // A later change is presented too, with six-bit colours widened.
    setColor(2);
    ASSERT_NE(rectangle(GFILLINTERIOR, 600, 400, 639, 479), 0);
    EXPECT_TRUE(waitForPixel(639, 479, 0xff008228u));
    EXPECT_TRUE(waitForPixel(15, 15, 0xffff0000u));

    // Text mode hides the window; the same mode shows it again, cleared.
    ASSERT_NE(setVideoMode(kDefaultMode), 0);
    EXPECT_TRUE(SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN);
    ASSERT_NE(setVideoMode(kMode640x480), 0);
    EXPECT_FALSE(SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN);
    // The square at 15, 15 was red before text mode, so black there shows that the mode set
    // cleared the picture.
    EXPECT_TRUE(waitForPixel(15, 15, 0xff000000u));
}

TEST_F(SdlBackendTest, LargerModeOpensItsOwnWindow) {
    ASSERT_NE(setVideoMode(kMode800x600), 0);
    // The larger mode has a window of its own, so it is looked up again; the push helpers and
    // readScreen work through window_.
    window_ = findWindow();
    ASSERT_NE(window_, nullptr);
    int w = 0, h = 0;
    readScreen(&w, &h);
    EXPECT_EQ(w % 800, 0);
    EXPECT_EQ(h * 800, w * 600);
    std::int32_t colours[256] = {};
    colours[3] = 63 << 16; // blue
    ASSERT_NE(remapAllPalette(colours), 0);
    setColor(3);
    ASSERT_NE(rectangle(GFILLINTERIOR, 790, 590, 799, 599), 0);
    EXPECT_TRUE(waitForPixel(799, 599, 0xff0000ffu));
    // Keys still come from the new window.
    pushKey(SDLK_UP, KMOD_NONE);
    EXPECT_EQ(drainKeys(), (std::vector<int>{0, 72}));
}

#endif

} // namespace
