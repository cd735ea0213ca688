#pragma once
// The program-wide ring of 32 mouse events, filled by polling the mouse driver
// (button state and motion counters). Polled by the main loop, the shell's idle
// hook and the mouse router.

#include "ui/Geometry.h"

#include <cstdint>

inline constexpr std::int16_t kMouseMove = 1;
inline constexpr std::int16_t kMouseDown = 2;
inline constexpr std::int16_t kMouseUp = 3;

struct MouseEvent {
    std::int16_t kind = 0; // 1 move, 2 button down, 3 button up
    Point point;
};

class MouseQueue {
public:
    static constexpr int kCapacity = 32;

    // Resets the driver; 0 without a mouse (nothing changes). Otherwise limits
    // the pointer to the screen and puts it at the centre.
    static int init(::Size screen);
    // Does nothing.
    static void shutdown();
    // Reads the driver once and queues exactly one event.
    static void poll();
    // Queues one event; a move replaces a newest queued move; a full queue drops it.
    static void push(std::int16_t kind, Point point);
    // 1 with the oldest event; 0 when none, or when it was a move to the point
    // last handed out (consumed, not delivered).
    static int get(MouseEvent* event);
    static int pending();

    // Back to the state at program start (tests).
    static void reset();
    static int count();
    static Point position();
};
