#pragma once
// The mouse driver: functions 0 (reset), 3 (button state) and 11 (motion
// counters), fed by the video back-end's window events, the input script or tests.
//
// Every change of the button state is kept until a button-state read has seen
// it, so a click quicker than one poll still shows as one poll with the button
// down and one with it up.

#include <cstdint>

namespace platform {

inline constexpr std::uint16_t kLeftButton = 1;
inline constexpr std::uint16_t kRightButton = 2;
inline constexpr std::uint16_t kMiddleButton = 4;

// Function 0: non-zero when a mouse is present. Clears the motion counters and
// pending button changes and puts the pointer at the centre of the given screen.
std::int16_t mouseReset(std::int16_t screenWidth, std::int16_t screenHeight);
// Function 3: the button bits (one pending change is consumed per call).
std::uint16_t mouseButtons();
// Function 11: signed motion since the previous call, one count per pixel.
void mouseMotion(std::int16_t* dx, std::int16_t* dy);

// --- feeding ---
// The pointer is now at (x, y) in screen pixels (absolute devices: windows, scripts).
void feedPointer(int x, int y);
// Relative motion.
void feedMotion(int dx, int dy);
// A button went down or up.
void feedButton(std::uint16_t button, bool down);
// Whether the next resets find a mouse (tests of a machine without one).
void setMousePresent(bool present);
// True while button changes wait for a button-state read.
bool mouseChangesPending();
// Number of motion reads so far.
std::uint64_t mouseMotionReads();

} // namespace platform
