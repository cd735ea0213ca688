#pragma once
// A picture (or a black box) put over part of a Frame with a copy of what lay
// below, so it can be taken away without redrawing the screen.

#include "ui/Geometry.h"
#include "ui/ToolkitMemory.h"

#include <cstdint>

class BitMap;
class Frame;

class Overlay : public ToolkitObject {
public:
    static constexpr std::int16_t defaultAction = 3;

    Overlay(Frame* frame, BitMap* bitmap, Point point);
    // The black-box form.
    Overlay(Frame* frame, Rect rect);
    // Puts the area back when the overlay is up.
    ~Overlay();
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    // 1 puts it up (saving the area below), 0 takes it down.
    int Show(int flag);

    Frame* frame;
    BitMap* bitmap;
    Rect rect;
    std::uint8_t* saved = nullptr;
    const char* error = nullptr;
};
