/*
 * Draws the picture that belongs to a button's state and tests points against its rectangle.
 * Before Show, SetState only records the state; Show then draws it.
 */
#include "ui/Button.h"

#include "ui/BitMap.h"
#include "ui/Frame.h"

Button::Button(const char* nameArg, Frame* frameArg, Rect rectArg, BitMap* up, BitMap* down,
               BitMap* grey)
    : name(nameArg), images{up, down, grey}, frame(frameArg), rect(rectArg) {}

int Button::SetState(std::int8_t s) {
    state = s;
    error = nullptr;
    // `state` indexes three images, so the range is tested before the lookup.
    if (!shown || state < 0 || state > 2 || images[state] == nullptr) return 1;
    images[state]->PutImage(frame, rect.origin, 3);
    error = images[state]->error;
    return error == nullptr ? 1 : 0;
}

int Button::HitTest(Point screen) {
    error = nullptr;
    return frame->ToLocal(screen, rect) == Point(-1, -1) ? 0 : 1;
}

int Button::Show() {
    shown = 1;
    return SetState(state);
}
