#pragma once
// Key codes of Mkey and the console keyboard reader. A key whose first console
// byte is not 0 gives that byte (0-255); an extended key (0 and a scan code)
// gives one of the codes below, or 0 when the scan code is not in the table.

#include <cstdint>

namespace key {
inline constexpr int Backspace = 8, Tab = 9, Enter = 13, Escape = 27;
inline constexpr int Up = 256, Down = 257, Left = 258, Right = 259, Home = 260, End = 261,
                     PgUp = 262, PgDn = 263, Ins = 264, Del = 265, ShiftTab = 266;
inline constexpr int F1 = 272, F10 = 281, F11 = 282, F12 = 283;
} // namespace key

// 1 when the console reports a waiting key (the pushed-back key is not looked at).
int keyWaiting();
// The pushed-back key, else the next key when one waits, else 0. Never waits.
int getkey();
// getkey, with a non-zero result pushed back for the next read.
int peekkey();
// Reads one key (waiting for it) and maps an extended key by its scan code.
int translateKey();
// The key code of an extended key's scan code.
int mapScanCode(int scanCode);
// Forgets the pushed-back key (tests).
void resetKeyboard();
