#pragma once
// The console's break key as a signal. Ctrl-C on the terminal delivers SIGINT;
// Linux has no Ctrl-Break signal of its own, so the window's Ctrl-C,
// Ctrl-Break and close arrive through the input stand-in's break hook instead
// (platform/input/InputHooks.h).

namespace platform {

using SignalHandler = void (*)(int signal);

// The signal that stands for Ctrl-C and Ctrl-Break.
inline constexpr int kBreakSignal = 2; // SIGINT

// Installs the handler for the break signal; interrupted system calls are
// restarted. Safe to call from inside the handler. False when refused.
bool installBreakHandler(SignalHandler handler);

// Puts the default action back (tests).
void restoreBreakDefault();

} // namespace platform
