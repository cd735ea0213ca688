#pragma once
// Hooks between the input stand-in, the video back-end and the shell.

#include <cstdint>

namespace platform {

using InputHook = void (*)();

// Ctrl-C, Ctrl-Break and closing the window call the break hook (the shell
// installs its handler; the default does nothing). Returns the previous hook.
InputHook setBreakHook(InputHook hook);
void raiseBreak();

// The script's "quit"; without a hook it raises the break.
InputHook setQuitHook(InputHook hook);
void raiseQuit();

// Run at every mouse and keyboard poll: the video back-end presents and takes
// window events there. Returns the previous pump.
InputHook setInputPump(InputHook pump);

// Input changes fed so far: pointer moves, button edges and typed keys. A
// polling loop that sees the count unchanged knows that no input came.
std::uint64_t inputChanges();

// Used by the script's "shot FILE"; the video stand-in installs it.
using ScreenshotHook = bool (*)(const char* path);
void setScreenshotHook(ScreenshotHook hook);

// Clears queues, pending changes, script and hooks (tests).
void resetInput();

} // namespace platform
