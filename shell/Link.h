#pragma once
// What the shell lends the communications stack: the link settings taken from
// theParam, and the idle hook that every wait of the serial layers calls.

// Stores the idle hook, fills theLinkConfig from theParam (argc and argv only
// when given, so a later call with 0 and null keeps the first ones) and binds
// the serial stack provider: 0, or -1.
int openLink(int argc, char** argv);

// The idle hook: keeps the mouse pointer moving (and the window's events
// pumped) while the serial layers wait; -1 ends the wait when the pointer
// goes down on connectCancelButton, else 0. Keys stay queued for later.
int pumpDuringConnect();
