/*
 * Constructs a widget, tests the pointer and its error field, and hands it to the caller only if
 * both are good. On failure the widget is deleted, a trace line is written and the fatal hook is
 * called, in that order. Ground and Overlay, which take no name, spell out these steps with fixed
 * texts; the other loaders share them through checked.
 */
#include "ui/WidgetLoaders.h"

#include "ui/BitMap.h"
#include "ui/Button.h"
#include "ui/Field.h"
#include "ui/Ground.h"
#include "ui/ImageTable.h"
#include "ui/ListBox.h"
#include "ui/Overlay.h"
#include "ui/ScrollBox.h"
#include "ui/Slider.h"
#include "ui/TextBox.h"
#include "ui/ToolkitHooks.h"

#include <string>

namespace {

// Writes the trace line, then the fatal text; does not return.
[[noreturn]] void failed(const std::string& traceText, const std::string& fatalText) {
    // Traced first, because the fatal call does not come back here.
    toolkitTraceLine(traceText.c_str());
    toolkitFatal(fatalText.c_str());
}

// The widget goes before the fatal hook, which may return by unwinding.
template <typename T>
T* checked(T* widget, const char* kind, const char* name, const char* fatalKind) {
    // Null means the allocation failed; a set error marks a widget that was allocated but not
    // properly made. Deleting null does nothing, so both cases share one path.
    if (widget == nullptr || widget->error != nullptr) {
        delete widget;
        loaderFailed(kind, name, fatalKind);
    }
    return widget;
}

} // namespace

void loaderFailed(const char* kind, const char* name, const char* fatalKind) {
    // With kind "TextBox", name "notes" and fatalKind "Field", the trace gets "new_TextBox failed:
    // notes" and the hook "Cannot load Field: notes". The name must not be null, since it is
    // appended to a std::string.
    failed(std::string("new_") + kind + " failed: " + name,
           std::string("Cannot load ") + fatalKind + ": " + name);
}

Ground* new_Ground(Frame* frame, BitMap* bitmap, Point point) {
    auto* g = new Ground(frame, bitmap, point);
    if (g == nullptr || g->error != nullptr) {
        delete g;
        failed("new_Ground failed", "Cannot load Background");
    }
    return g;
}

Overlay* new_Overlay(Frame* frame, BitMap* bitmap, Point point) {
    auto* o = new Overlay(frame, bitmap, point);
    if (o == nullptr || o->error != nullptr) {
        delete o;
        failed("new_Overlay failed", "Cannot load Overlay");
    }
    return o;
}

Button* new_Button(const char* name, Frame* frame, Rect rect, ButtonImages* images) {
    // Button receives the three bitmap pointers, not the images struct itself.
    BitMap* up = images != nullptr ? images->up : nullptr;
    BitMap* down = images != nullptr ? images->down : nullptr;
    BitMap* grey = images != nullptr ? images->grey : nullptr;
    return checked(new Button(name, frame, rect, up, down, grey), "Button", name, "Button");
}

Field* new_Field(const char* name, Frame* frame, Rect rect, Font* font, BitMap* cursorImage,
                 int centred) {
    return checked(new Field(name, frame, rect, font, cursorImage, centred, 0), "Field", name,
                   "Field");
}

TextBox* new_TextBox(const char* name, Frame* frame, Rect rect, Font* font, BitMap* cursorImage) {
    // The fatal text says "Field" here, so only the trace line tells a failed TextBox from a
    // failed Field.
    return checked(new TextBox(name, frame, rect, font, cursorImage, 0), "TextBox", name, "Field");
}

ListBox* new_ListBox(const char* name, Frame* frame, Rect rect, Font* font, Font* selectedFont) {
    return checked(new ListBox(name, frame, rect, font, selectedFont, 0), "ListBox", name,
                   "ListBox");
}

ScrollBox* new_ScrollBox(const char* name, Frame* frame, Rect rect, Font* font, Font* selectedFont,
                         Font* hotFont, int selectable) {
    return checked(new ScrollBox(name, frame, rect, font, selectedFont, hotFont, selectable, 0),
                   "ScrollBox", name, "ScrollBox");
}

Slider* new_Slider(const char* name, Frame* frame, BitMap* knob, Point origin, std::int16_t width,
                   std::int16_t step) {
    // The name serves only the failure texts; the Slider constructor does not receive it.
    return checked(new Slider(frame, knob, origin, width, step), "Slider", name, "Slider");
}
