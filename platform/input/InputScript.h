#pragma once
// Scripted input for the headless back-end (PARLOMEX_SCRIPT=FILE), consumed in
// step with the program's own polls so that a run is repeatable. One command a
// line; blank lines and lines starting with '#' are skipped:
//   move X Y      pointer to (X, Y); waits until a motion read has seen it
//   click X Y     move, then down and up, each seen by one button read
//   down, up      left button; waits until a button read has seen it
//   key NAME|CODE one key: a name (Enter, Tab, Esc, Backspace, Space, Up, Down,
//                 Left, Right, Home, End, PgUp, PgDn, Ins, Del, ShiftTab, F1-F12)
//                 or a toolkit key code in decimal
//   text "..."    the characters between the quotes (\" and \\ escape)
//   wait N        N polls
//   sleep MS      at least MS milliseconds of wall time
//   shot FILE.png waits until typed keys and clicks were taken, then a few polls,
//                 then writes a screenshot
//   await FILE    waits until FILE exists (a test running several programs
//                 creates it when the others are where this one must wait for them)
//   await FILE "TEXT"  waits until FILE holds TEXT once more than the earlier
//                 awaits of TEXT in FILE found it (a script that follows a log:
//                 the second await of a text waits for its second time)
//   break         raises the break (as Ctrl-C)
//   quit          raises the quit hook
// With PARLOMEX_SCRIPT_PACE=MS each move, click, key and text waits at least MS
// milliseconds first, so that a person can follow the run in a window.
// A poll is a button read or a key test. Keys wait until the mouse input before
// them has had a few polls to reach the program, and mouse input waits until
// the keys before it were read, so the program sees both in the script's order.

#include <string>

namespace platform {

// Loads a script; false (with the reason) when it cannot be read or parsed.
bool loadInputScript(const std::string& path, std::string* error);
// Loads the script from a text (tests).
bool loadInputScriptText(const std::string& text, std::string* error);
// True while commands remain.
bool inputScriptActive();
// One poll: runs the commands that are due. Called by the mouse and key polls.
void stepInputScript();

} // namespace platform
