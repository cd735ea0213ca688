#pragma once
// Ctrl-C and Ctrl-Break: from the terminal as a signal, from the window (its
// Ctrl-C, Ctrl-Break and close) and from the input script through the input
// stand-in's break hook.

// The handler: re-arms itself, interrupts the client API's waits and asks for
// exit status 2. It only stores plain values, so it may run as a signal handler.
void onBreak(int signal);

// Installs onBreak for the break signal and as the input stand-in's break
// hook; the script's "quit" becomes a normal end of the run (status 0).
void installBreakHandlers();
