/*
 * Turns waiting keys and mouse events into newly allocated messages, one per receive call, and
 * gives null when nothing waits.
 */
#include "ui/InputRouters.h"

#include "framework/Messages.h"
#include "ui/Keyboard.h"
#include "ui/MouseQueue.h"

Message* KeyboardRouter::receive() {
    if (poll() <= 0) return nullptr;
    return new Mkey(getkey());
}

int32_t KeyboardRouter::poll() {
    return keyWaiting();
}

Message* mouseMessage(std::int16_t kind, Point p) {
    switch (kind) {
    case kMouseMove:
        return new Mmouse_move(p.x, p.y);
    case kMouseDown:
        return new Mmouse_ldown(p.x, p.y);
    case kMouseUp:
        return new Mmouse_lup(p.x, p.y);
    default:
        return nullptr;
    }
}

Message* MouseRouter::receive() {
    MouseQueue::poll();
    MouseEvent e;
    // The unqualified poll is this router's own and only asks for the pending count, unlike
    // MouseQueue::poll above.
    if (poll() > 0 && MouseQueue::get(&e)) return mouseMessage(e.kind, e.point);
    return nullptr;
}

int32_t MouseRouter::poll() {
    return MouseQueue::pending();
}
