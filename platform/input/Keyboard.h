#pragma once
// The console keyboard: a key test and an unechoed read. Characters arrive as one
// byte (1-255); extended keys as 0 followed by the scan code. Typed keys are
// queued without limit, so none is dropped.

#include <cstddef>
#include <cstdint>

namespace platform {

// Scan codes of the extended keys the toolkit knows.
namespace scan {
inline constexpr std::uint8_t Up = 72, Down = 80, Left = 75, Right = 77, Home = 71, End = 79,
                              PgUp = 73, PgDn = 81, Ins = 82, Del = 83, ShiftTab = 15, F1 = 59,
                              F10 = 68, F11 = 133, F12 = 134;
}

// Non-zero when a byte is waiting. Runs the input pump first.
int keyHit();
// The next byte; waits (pumping input) while none is queued.
int getKey();

// --- feeding ---
void feedKeyByte(std::uint8_t byte);
// Queues 0 and the scan code together.
void feedExtendedKey(std::uint8_t scanCode);
// Queues the bytes of a toolkit key code: below 256 the byte itself, 256-283
// the extended key (0 and its scan code). False for a code without bytes.
bool feedKeyCode(int code);
std::size_t keysPending();

} // namespace platform
