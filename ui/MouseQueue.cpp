/*
 * Turns the mouse driver's button state and motion into move, down and up events held in a ring.
 * poll adds the motion to the position kept here, compares the buttons with the last known state
 * and hands one event to push; get takes the oldest one out. All of them share the single static
 * queue, so the program has one pointer and one stream of events.
 */
#include "ui/MouseQueue.h"

#include "platform/input/Mouse.h"

namespace {

struct QueueState {
    MouseEvent entries[MouseQueue::kCapacity];
    std::uint16_t count = 0;
    // push advances tail before it writes, so the first event lands in slot 1, where head starts.
    std::uint16_t head = 1;
    std::uint16_t tail = 0;
    ::Size screen;
    Point position;
    std::int32_t buttonDown = 0;
    Point lastDelivered{-1, -1};
};

QueueState queue;

} // namespace

int MouseQueue::init(::Size screen) {
    if (platform::mouseReset(screen.w, screen.h) == 0) return 0;
    queue.screen = screen;
    queue.position = Point(screen.w / 2, screen.h / 2);
    return 1;
}

void MouseQueue::shutdown() {}

void MouseQueue::poll() {
    std::uint16_t buttons = platform::mouseButtons();
    std::int16_t dx = 0, dy = 0;
    platform::mouseMotion(&dx, &dy);
    int x = queue.position.x + dx, y = queue.position.y + dy;
    if (x < 0) x = 0;
    // Position 310 plus a motion of 20 on a screen 320 wide ends at 319.
    if (x >= queue.screen.w) x = queue.screen.w - 1;
    if (y < 0) y = 0;
    if (y >= queue.screen.h) y = queue.screen.h - 1;
    queue.position = Point(x, y);
    std::int16_t kind = kMouseMove;
    // Buttons are not told apart: the first one pressed gives the down event, and the up event
    // comes when none is held.
    if (buttons != 0 && !queue.buttonDown) {
        kind = kMouseDown;
        queue.buttonDown = 1;
    } else if (buttons == 0 && queue.buttonDown) {
        kind = kMouseUp;
        queue.buttonDown = 0;
    }
    push(kind, queue.position);
}

void MouseQueue::push(std::int16_t kind, Point point) {
    // The count test is needed because an emptied ring still has its last event in the tail slot.
    // Merging comes before the full test, so a full ring whose newest event is a move still
    // follows the pointer.
    if (queue.count > 0 && kind == kMouseMove && queue.entries[queue.tail].kind == kMouseMove) {
        queue.entries[queue.tail].point = point;
        return;
    }
    if (queue.count == kCapacity) return;
    queue.tail = static_cast<std::uint16_t>((queue.tail + 1) % kCapacity);
    queue.entries[queue.tail] = MouseEvent{kind, point};
    ++queue.count;
}

int MouseQueue::get(MouseEvent* event) {
    if (queue.count == 0) return 0;
    *event = queue.entries[queue.head];
    queue.head = static_cast<std::uint16_t>((queue.head + 1) % kCapacity);
    --queue.count;
    // poll queues a move even when the mouse stood still, and this drops the repeats. A result of
    // 0 therefore does not prove that the ring is empty.
    if (event->kind == kMouseMove && event->point == queue.lastDelivered) return 0;
    queue.lastDelivered = event->point;
    return 1;
}

int MouseQueue::pending() {
    return queue.count > 0 ? 1 : 0;
}

void MouseQueue::reset() {
    queue = QueueState{};
}
int MouseQueue::count() {
    return queue.count;
}
Point MouseQueue::position() {
    return queue.position;
}
