#pragma once
// A polling loop that found nothing to do gives the processor away for a
// moment, so an idle program costs almost no CPU while every poll still comes
// round often enough for the serial line and the user.

namespace platform {

// Sleeps for about that long (at least a microsecond).
void idlePause(int microseconds);

// Number of pauses taken so far. The input stand-in's own yield for programs
// that poll forever stands back while a loop pauses by itself.
unsigned long idlePauses();

} // namespace platform
