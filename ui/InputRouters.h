#pragma once
// The keyboard router "K" and the mouse router "M": stack routers whose
// unaddressed input goes to the newest screen. Receive builds a new message
// (Mkey; Mmouse_move, Mmouse_ldown, Mmouse_lup) that the dispatcher deletes.

#include "framework/StackRouter.h"
#include "ui/Geometry.h"

#include <cstdint>

class KeyboardRouter : public StackRouter {
public:
    KeyboardRouter(const char* name, ErrorList* errors) : StackRouter(name, errors) {}
    // An Mkey of the next key when one waits; else null.
    Message* receive() override;
    // 1 when a key waits.
    int32_t poll() override;
};

class MouseRouter : public StackRouter {
public:
    MouseRouter(const char* name, ErrorList* errors) : StackRouter(name, errors) {}
    // Polls the mouse queue, then turns its next event into a message; else null.
    Message* receive() override;
    // 1 when the mouse queue holds an event.
    int32_t poll() override;
};

// A new message for a mouse event (1 move, 2 down, 3 up); null for another kind.
Message* mouseMessage(std::int16_t kind, Point point);
