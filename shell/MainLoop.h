#pragma once
// The one polling loop that services every router of the client.

// Runs in turns of two half-turns, the first for the keyboard router "K", the
// second for the mouse router "M"; ends when the shared error list of "K",
// "M" and "L" holds an error or theError's exit flag is set. A whole turn that
// delivered nothing ends with a short pause.
void runMainLoop();

// One message of the client API's answer router "A", unless the API was
// interrupted or that router's error list holds an error; true when one was waiting.
bool pumpApiReplies();
