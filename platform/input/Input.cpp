/*
 * Queues mouse and keyboard input from the feed functions and hands it out as the program asks for
 * it. One shared InputState holds the queues, the pointer and the hooks. mouseButtons and keyHit
 * poll at each call, getKey only while its queue is empty; a poll runs the pump, steps the script
 * and may yield. mouseMotion does not poll, so it reports just what was fed before it.
 */
#include "platform/core/IdlePause.h"
#include "platform/input/InputHooks.h"
#include "platform/input/InputScript.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <thread>

namespace platform {
namespace {

struct InputState {
    // mouse
    bool present = true;
    int width = 640, height = 480;
    int pointerX = 320, pointerY = 240;   // where the device is
    int reportedX = 320, reportedY = 240; // where the last motion read left it
    std::uint16_t buttons = 0;            // live state
    std::uint16_t lastRead = 0;           // state the last button read returned
    // Each button edge has its own entry, so a press and release between two reads are both seen.
    std::deque<std::uint16_t> changes;    // states not yet seen by a button read
    std::uint64_t motionReads = 0;
    // keyboard
    std::deque<std::uint8_t> keys;
    // hooks
    InputHook breakHook = nullptr;
    InputHook quitHook = nullptr;
    InputHook pump = nullptr;
    ScreenshotHook screenshot = nullptr;
    bool scriptLoaded = false;
    unsigned idlePolls = 0;
    std::uint64_t fed = 0; // input changes so far
};

InputState& input() {
    static InputState s;
    return s;
}

void loadScriptFromEnvironment() {
    InputState& s = input();
    if (s.scriptLoaded) return;
    // Set before the attempt, so a script that fails to load is reported once and not at every
    // poll.
    s.scriptLoaded = true;
    const char* path = std::getenv("PARLOMEX_SCRIPT");
    if (path == nullptr || *path == '\0') return;
    std::string error;
    if (!loadInputScript(path, &error))
        std::fprintf(stderr, "input script %s: %s\n", path, error.c_str());
}

// Without a window to wait on, a program that polls forever would spin: after a
// long run of idle polls each one yields a millisecond. A program whose loop
// pauses by itself when idle is left to do so.
void idleYield() {
    InputState& s = input();
    // Input that is waiting or may still come restarts the count, so sleeping begins with the
    // 2001st idle poll in a row.
    if (s.pump != nullptr || inputScriptActive() || !s.keys.empty() || !s.changes.empty() ||
        pacedByLoop()) {
        s.idlePolls = 0;
        return;
    }
    if (++s.idlePolls > 2000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The yield comes last because it must see what the pump and the script have just fed.
void poll() {
    loadScriptFromEnvironment();
    InputState& s = input();
    if (s.pump != nullptr) s.pump();
    stepInputScript();
    idleYield();
}

// Keeps a coordinate on the screen: with a limit of 640, 700 becomes 639 and -5 becomes 0.
int clampTo(int v, int limit) {
    return std::clamp(v, 0, std::max(0, limit - 1));
}

} // namespace

// --- mouse ---

std::int16_t mouseReset(std::int16_t screenWidth, std::int16_t screenHeight) {
    // Without a mouse the answer is 0 and nothing changes. Otherwise waiting edges are dropped and
    // lastRead takes the live state, so a button still held goes on reading as down.
    InputState& s = input();
    if (!s.present) return 0;
    s.width = std::max<int>(screenWidth, 1);
    s.height = std::max<int>(screenHeight, 1);
    s.pointerX = s.reportedX = s.width / 2;
    s.pointerY = s.reportedY = s.height / 2;
    s.changes.clear();
    s.lastRead = s.buttons;
    return -1;
}

std::uint16_t mouseButtons() {
    poll();
    InputState& s = input();
    // One change per call, oldest first; with none waiting the last answer is repeated.
    if (!s.changes.empty()) {
        s.lastRead = s.changes.front();
        s.changes.pop_front();
    }
    return s.lastRead;
}

void mouseMotion(std::int16_t* dx, std::int16_t* dy) {
    InputState& s = input();
    // A script's move counts as finished once this number has risen, that is, once the program has
    // read the motion.
    ++s.motionReads;
    int mx = s.pointerX - s.reportedX, my = s.pointerY - s.reportedY;
    // Both marks move on even when a null pointer skips an axis, so that axis's movement is not
    // reported later.
    s.reportedX = s.pointerX;
    s.reportedY = s.pointerY;
    if (dx != nullptr) *dx = static_cast<std::int16_t>(std::clamp(mx, -32768, 32767));
    if (dy != nullptr) *dy = static_cast<std::int16_t>(std::clamp(my, -32768, 32767));
}

void feedPointer(int x, int y) {
    InputState& s = input();
    int nx = clampTo(x, s.width), ny = clampTo(y, s.height);
    // Compared after clamping: pushing on against the screen's edge is no new input.
    if (nx == s.pointerX && ny == s.pointerY) return;
    s.pointerX = nx;
    s.pointerY = ny;
    ++s.fed;
}

void feedMotion(int dx, int dy) {
    InputState& s = input();
    feedPointer(s.pointerX + dx, s.pointerY + dy);
}

void feedButton(std::uint16_t button, bool down) {
    InputState& s = input();
    std::uint16_t next = down ? (s.buttons | button) : (s.buttons & ~button);
    // Repeating a press or a release is no edge and queues nothing.
    if (next == s.buttons) return;
    s.buttons = next;
    s.changes.push_back(next);
    ++s.fed;
}

void setMousePresent(bool present) {
    input().present = present;
}
bool mouseChangesPending() {
    return !input().changes.empty();
}
std::uint64_t mouseMotionReads() {
    return input().motionReads;
}

// --- keyboard ---

int keyHit() {
    poll();
    return input().keys.empty() ? 0 : 1;
}

int getKey() {
    InputState& s = input();
    // While a pump or an active script may still bring a key this goes on polling; without either,
    // one fruitless poll ends it.
    while (s.keys.empty()) {
        poll();
        if (s.keys.empty() && s.pump == nullptr && !inputScriptActive())
            return 0; // nothing can come
    }
    std::uint8_t b = s.keys.front();
    s.keys.pop_front();
    return b;
}

void feedKeyByte(std::uint8_t byte) {
    InputState& s = input();
    s.keys.push_back(byte);
    ++s.fed;
}

// The program needs two getKey calls, the first returning 0 and the second the scan code, yet the
// pair counts as one change.
void feedExtendedKey(std::uint8_t scanCode) {
    InputState& s = input();
    s.keys.push_back(0);
    s.keys.push_back(scanCode);
    ++s.fed;
}

// Codes 1 to 255 go in as plain bytes, 256 to 266 pick from the table (259 takes entry 3, the
// right arrow), and 272 to 283 are F1 to F12. Other codes feed nothing and return false.
bool feedKeyCode(int code) {
    static const std::uint8_t extended[] = {scan::Up,   scan::Down, scan::Left,    scan::Right,
                                            scan::Home, scan::End,  scan::PgUp,    scan::PgDn,
                                            scan::Ins,  scan::Del,  scan::ShiftTab};
    if (code >= 1 && code <= 255) {
        feedKeyByte(static_cast<std::uint8_t>(code));
        return true;
    }
    if (code >= 256 && code <= 266) {
        feedExtendedKey(extended[code - 256]);
        return true;
    }
    if (code >= 272 && code <= 281) {
        // F1 to F10 have consecutive scan codes, so code 275 gives F1 + 3, which is F4; F11 and
        // F12 lie apart and are chosen by name.
        feedExtendedKey(static_cast<std::uint8_t>(scan::F1 + (code - 272)));
        return true;
    }
    if (code == 282 || code == 283) {
        feedExtendedKey(code == 282 ? scan::F11 : scan::F12);
        return true;
    }
    return false;
}

std::size_t keysPending() {
    return input().keys.size();
}

// --- hooks ---

InputHook setBreakHook(InputHook hook) {
    InputHook old = input().breakHook;
    input().breakHook = hook;
    return old;
}

void raiseBreak() {
    if (input().breakHook != nullptr) input().breakHook();
}

InputHook setQuitHook(InputHook hook) {
    InputHook old = input().quitHook;
    input().quitHook = hook;
    return old;
}

void raiseQuit() {
    if (input().quitHook != nullptr)
        input().quitHook();
    else
        raiseBreak();
}

InputHook setInputPump(InputHook pump) {
    InputHook old = input().pump;
    input().pump = pump;
    return old;
}

std::uint64_t inputChanges() {
    return input().fed;
}

void setScreenshotHook(ScreenshotHook hook) {
    input().screenshot = hook;
}

bool takeScriptScreenshot(const char* path) {
    // Without a hook the screenshot counts as failed.
    ScreenshotHook hook = input().screenshot;
    return hook != nullptr && hook(path);
}

// The script keeps its state apart from InputState, so resetInput has to clear it separately.
void resetScriptState();

void resetInput() {
    InputState& s = input();
    // The fresh state also brings back a present mouse and a 640 by 480 screen.
    s = InputState{};
    s.scriptLoaded = true; // tests load scripts themselves
    resetScriptState();
}

} // namespace platform
