#pragma once
// A horizontal two-knob range chooser; the knobs are Overlays of one picture,
// centred on their positions, kept at least one knob width apart, and snapped
// to the step when released.

#include "ui/Geometry.h"
#include "ui/ToolkitMemory.h"

#include <cstdint>

class BitMap;
class Frame;
class Overlay;

class Slider : public ToolkitObject {
public:
    Slider(Frame* frame, BitMap* knob, Point origin, std::int16_t width, std::int16_t step);
    // Deletes both knobs (each puts back the area below it).
    ~Slider();
    Slider(const Slider&) = delete;
    Slider& operator=(const Slider&) = delete;

    int Redraw(int redrawLow = 1, int redrawHigh = 1);
    // In steps: 0 <= low < high <= width / step.
    int SetPositions(std::int16_t lowStep, std::int16_t highStep);
    void GetPositions(std::int16_t* lowStep, std::int16_t* highStep) const;
    int Show();
    // Event 1 moved, 2 pressed, 3 released; 1 when the slider used it.
    int Mouse(int event, Point screen);

    Frame* frame;
    BitMap* knob;
    Point origin;
    std::int16_t width;
    std::int16_t step;
    Overlay* lowKnob = nullptr;
    Overlay* highKnob = nullptr;
    std::int16_t low = 0;
    std::int16_t high;
    std::uint8_t drag = 0;
    std::int16_t dragOffset = 0;
    std::int32_t shown = 0;
    const char* error = nullptr;

private:
    Overlay* putKnob(std::int16_t position);
    Rect knobRect(std::int16_t position) const;
};
