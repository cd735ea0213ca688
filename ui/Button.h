#pragma once
// A picture button: one image per state (0 up, 1 down, 2 grey) drawn at the
// rectangle's origin; the rectangle serves the hit test.

#include "ui/Geometry.h"
#include "ui/ToolkitMemory.h"

#include <cstdint>

class BitMap;
class Frame;

inline constexpr std::int8_t kButtonUp = 0;
inline constexpr std::int8_t kButtonDown = 1;
inline constexpr std::int8_t kButtonGrey = 2;

class Button : public ToolkitObject {
public:
    // The images belong to the image table; a missing one draws nothing.
    Button(const char* name, Frame* frame, Rect rect, BitMap* up, BitMap* down, BitMap* grey);

    int SetState(std::int8_t state);
    std::int8_t GetState() const { return state; }
    int HitTest(Point screen);
    int Show();

    const char* name;
    BitMap* images[3];
    Frame* frame;
    Rect rect;
    std::int8_t state = kButtonUp;
    std::int32_t shown = 0;
    const char* error = nullptr;
};
