#pragma once
// A clipped drawing area of the Display with a scroll origin. A point p in
// Frame coordinates lies on the Display at p + rect.origin - origin. Every
// drawing through the Frame is clipped to `rect`.

#include "ui/Geometry.h"
#include "ui/ToolkitMemory.h"

#include <cstdint>

class Display;

class Frame : public ToolkitObject {
public:
    Frame(Display* display, Rect rect, Point origin);

    // Filled rectangle at r; the clip is restored afterwards.
    int Fill(Rect r, int colour);
    // Fills `rect` itself (the scroll origin plays no part).
    int Clear(int colour);
    int PutImage(Rect r, const std::uint8_t* image, std::int16_t action);
    // The caller releases the buffer with toolkitFree.
    std::uint8_t* GetImage(Rect r);
    int PutBox(Rect r, int colour);
    Point SetOrigin(Point p);
    Rect SetRect(Rect r);
    // The screen point relative to the widget rectangle (Frame coordinates), or
    // (-1, -1) when the rectangle does not contain it.
    Point ToLocal(Point screen, Rect widget) const;

    Display* display;
    Rect rect;
    Point origin;
    const char* error = nullptr;

private:
    Rect onDisplay(Rect r) const;
};
