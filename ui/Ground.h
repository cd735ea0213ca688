#pragma once
// The background picture of a screen.

#include "ui/Geometry.h"
#include "ui/ToolkitMemory.h"

class BitMap;
class Frame;

class Ground : public ToolkitObject {
public:
    Ground(Frame* frame, BitMap* bitmap, Point point);
    // 1 draws the picture, 0 fills its rectangle black.
    int Show(int flag);

    Frame* frame;
    BitMap* bitmap;
    Point point;
    const char* error = nullptr;
};
