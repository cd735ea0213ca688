/*
 * Keeps two knob positions in pixels from origin.x and shows them by replacing Overlays. Mouse
 * turns a press, moves and a release into a drag of one knob, and Redraw applies the limits before
 * it places a knob. Steps exist only at the edges: SetPositions multiplies by step, GetPositions
 * divides, and a release rounds to it.
 */
#include "ui/Slider.h"

#include "ui/BitMap.h"
#include "ui/Frame.h"
#include "ui/Overlay.h"

Slider::Slider(Frame* frameArg, BitMap* knobArg, Point originArg, std::int16_t widthArg,
               std::int16_t stepArg)
    : frame(frameArg), knob(knobArg), origin(originArg), width(widthArg), step(stepArg),
      high(widthArg) {}

Slider::~Slider() {
    delete lowKnob;
    delete highKnob;
}

// The area a press must hit, matching where putKnob draws: with origin.x 100, position 40 and an
// 11-pixel knob it starts at x 135.
Rect Slider::knobRect(std::int16_t position) const {
    int k = knob->Size().w;
    return Rect(origin.x + position - k / 2, origin.y, k, knob->Size().h);
}

Overlay* Slider::putKnob(std::int16_t position) {
    int k = knob->Size().w;
    auto* overlay = new Overlay(frame, knob, Point(origin.x + position - k / 2, origin.y));
    if (overlay == nullptr) {
        error = "Out of memory in Slider::Redraw";
        return nullptr;
    }
    // An overlay that fails to show is still returned, so its owner can delete it later.
    if (!overlay->Show(1)) error = overlay->error;
    return overlay;
}

int Slider::Redraw(int redrawLow, int redrawHigh) {
    int k = knob->Size().w;
    error = nullptr;
    if (redrawLow) {
        // The old knob goes first because deleting it puts back the area below; done afterwards,
        // that would paint over the new knob where they overlap.
        delete lowKnob;
        lowKnob = nullptr;
        // With a 10-pixel knob and high at 60, a low of 55 is pushed back to 50. The moving knob
        // gives way, not the other one.
        if (low + k >= high)
            low = static_cast<std::int16_t>(high - k);
        else if (low < 0)
            low = 0;
        lowKnob = putKnob(low);
    }
    if (redrawHigh) {
        delete highKnob;
        highKnob = nullptr;
        if (low < high - k) {
            if (high > width) high = width;
        } else {
            high = static_cast<std::int16_t>(low + k);
        }
        highKnob = putKnob(high);
    }
    return error == nullptr ? 1 : 0;
}

int Slider::SetPositions(std::int16_t lowStep, std::int16_t highStep) {
    // The step test comes first and guards the division. With width 100 and step 20, steps 1 and 4
    // give pixels 20 and 80.
    if (step <= 0 || lowStep < 0 || lowStep >= highStep || highStep > width / step) {
        error = "Invalid slider positions";
        return 0;
    }
    low = static_cast<std::int16_t>(lowStep * step);
    high = static_cast<std::int16_t>(highStep * step);
    return shown ? Redraw(1, 1) : 1;
}

// Division drops the remainder, so in mid-drag a low of 37 with step 10 reads as 3. Either pointer
// may be null.
void Slider::GetPositions(std::int16_t* lowStep, std::int16_t* highStep) const {
    int s = step > 0 ? step : 1;
    if (lowStep != nullptr) *lowStep = static_cast<std::int16_t>(low / s);
    if (highStep != nullptr) *highStep = static_cast<std::int16_t>(high / s);
}

int Slider::Show() {
    error = nullptr;
    shown = 1;
    return Redraw(1, 1);
}

int Slider::Mouse(int event, Point screen) {
    if (!shown) Show();
    if (event == 2 && drag == 0) {
        if (frame->ToLocal(screen, knobRect(low)) != Point(-1, -1)) {
            drag = 1;
            // The offset keeps the grabbed spot under the pointer and absorbs the origin: a press
            // at 143 with low 40 stores 103, and a move to 150 gives 47.
            dragOffset = static_cast<std::int16_t>(screen.x - low);
            return 1;
        }
        if (frame->ToLocal(screen, knobRect(high)) != Point(-1, -1)) {
            drag = 2;
            dragOffset = static_cast<std::int16_t>(screen.x - high);
            return 1;
        }
        return 0;
    }
    if (event == 3 && drag != 0) {
        int s = step > 0 ? step : 1;
        if (drag == 1) {
            // Rounds to the nearest step: with step 10, 47 becomes 50 and 44 becomes 40. Redraw
            // then applies its own limits.
            low = static_cast<std::int16_t>(((low + s / 2) / s) * s);
            if (low >= high) low = static_cast<std::int16_t>(high - s);
            Redraw(1, 0);
        } else {
            high = static_cast<std::int16_t>(((high + s / 2) / s) * s);
            if (high <= low) high = static_cast<std::int16_t>(low + s);
            Redraw(0, 1);
        }
        drag = 0;
        return 1;
    }
    if (event == 1 && drag != 0) {
        if (drag == 1) {
            low = static_cast<std::int16_t>(screen.x - dragOffset);
            Redraw(1, 0);
        } else {
            high = static_cast<std::int16_t>(screen.x - dragOffset);
            Redraw(0, 1);
        }
        return 1;
    }
    return 0;
}
