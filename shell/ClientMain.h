#pragma once
// The client's start-up, main loop and shut-down. The program's entry point
// (client/main.cpp) passes the factory of the login process, which lives in a
// layer above the shell.

class Process;

using BootFactory = Process* (*)();

// Brings the client up in its fixed order, runs the main loop and tears the
// client down in reverse; returns the exit status: 0 normal quit, 1 fatal
// error or a main loop ended by an internal error, 2 Ctrl-C or Ctrl-Break,
// 255 a failed start-up step.
int clientMain(int argc, char** argv, BootFactory createBoot);
