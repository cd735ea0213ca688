/*
 * Shifts rectangles from scrolled local coordinates to Display coordinates and draws them under a
 * clip set to rect. Each drawing method sets the clip first, makes one drawing call and then
 * copies display->error, so error describes the latest call only. Fill alone puts the previous
 * clip back; the others leave rect in force.
 */
#include "ui/Frame.h"

#include "ui/Display.h"

Frame::Frame(Display* d, Rect r, Point o) : display(d), rect(r), origin(o) {}

Rect Frame::onDisplay(Rect r) const {
    return Rect(Point::minus(Point::plus(r.origin, rect.origin), origin), r.size);
}

int Frame::Fill(Rect r, int colour) {
    Rect old = display->SetClip(rect);
    int result = display->Box(onDisplay(r), colour);
    error = display->error;
    display->SetClip(old);
    return result;
}

int Frame::Clear(int colour) {
    display->SetClip(rect);
    display->Box(rect, colour);
    error = display->error;
    return error == nullptr ? 1 : 0;
}

int Frame::PutImage(Rect r, const std::uint8_t* image, std::int16_t action) {
    display->SetClip(rect);
    int result = display->PutImage(onDisplay(r), image, action);
    error = display->error;
    return result;
}

std::uint8_t* Frame::GetImage(Rect r) {
    display->SetClip(rect);
    std::uint8_t* buffer = display->GetImage(onDisplay(r));
    error = display->error;
    return buffer;
}

int Frame::PutBox(Rect r, int colour) {
    display->SetClip(rect);
    int result = display->PutBox(onDisplay(r), colour);
    error = display->error;
    return result;
}

Point Frame::SetOrigin(Point p) {
    Point old = origin;
    origin = p;
    return old;
}

Rect Frame::SetRect(Rect r) {
    Rect old = rect;
    rect = r;
    return old;
}

// Inverse of onDisplay: with rect.origin (10, 20) and origin (0, 5), screen point (15, 30) becomes
// (5, 15) before the widget test.
Point Frame::ToLocal(Point screen, Rect widget) const {
    Point p = Point::minus(Point::plus(screen, origin), rect.origin);
    if (!widget.contains(p)) return Point(-1, -1);
    return Point::minus(p, widget.origin);
}
