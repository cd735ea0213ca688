#pragma once
// A polling loop that found nothing to do gives the processor away for a
// moment, so an idle program costs almost no CPU while every poll still comes
// round often enough for the serial line and the user.

namespace platform {

// Sleeps for about that long (at least a microsecond).
void idlePause(int microseconds);

// True while a loop paces itself: it took an idle pause within the last
// 100 ms. The input stand-in's own yields for programs that poll forever
// stand back meanwhile.
bool pacedByLoop();

// Number of pauses taken so far (tests).
unsigned long idlePauses();

} // namespace platform
