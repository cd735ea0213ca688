#include "ui/WidgetLoaders.h"

#include "ui/BitMap.h"
#include "ui/Button.h"
#include "ui/Field.h"
#include "ui/Ground.h"
#include "ui/ImageTable.h"
#include "ui/ListBox.h"
#include "ui/Overlay.h"
#include "ui/RangeField.h"
#include "ui/ScrollBox.h"
#include "ui/Slider.h"
#include "ui/TextBox.h"
#include "ui/ToolkitHooks.h"

#include <string>

namespace {

// Writes the trace line, then the fatal text; does not return.
template <typename T>
[[noreturn]] void failed(T* widget, const std::string& traceText, const std::string& fatalText) {
    toolkitTraceLine(traceText.c_str());
    delete widget;
    toolkitFatal(fatalText.c_str());
}

template <typename T>
T* checked(T* widget, const char* kind, const char* name, const char* fatalKind) {
    if (widget == nullptr || widget->error != nullptr)
        failed(widget, std::string("new_") + kind + " failed: " + name,
               std::string("Cannot load ") + fatalKind + ": " + name);
    return widget;
}

template <typename T>
T* checkedRange(T* widget, const char* kind, const char* name) {
    if (widget->field->error != nullptr || widget->right->error != nullptr ||
        widget->left->error != nullptr)
        failed(widget, std::string("new_") + kind + " failed: " + name,
               std::string("Cannot load ") + kind + ": " + name);
    return widget;
}

} // namespace

Ground* new_Ground(Frame* frame, BitMap* bitmap, Point point) {
    auto* g = new Ground(frame, bitmap, point);
    if (g == nullptr || g->error != nullptr)
        failed(g, "new_Ground failed", "Cannot load Background");
    return g;
}

Overlay* new_Overlay(Frame* frame, BitMap* bitmap, Point point) {
    auto* o = new Overlay(frame, bitmap, point);
    if (o == nullptr || o->error != nullptr) failed(o, "new_Overlay failed", "Cannot load Overlay");
    return o;
}

Button* new_Button(const char* name, Frame* frame, Rect rect, ButtonImages* images) {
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
    return checked(new Slider(frame, knob, origin, width, step), "Slider", name, "Slider");
}

IntRangeField* new_IntRangeField(const char* name, Frame* frame, Rect rect, Font* font,
                                 BitMap* cursorImage, std::int32_t value, std::int32_t min,
                                 std::int32_t max) {
    return checkedRange(new IntRangeField(name, frame, rect, font, cursorImage, value, min, max),
                        "IntRangeField", name);
}

MonthConstField* new_MonthConstField(const char* name, Frame* frame, Rect rect, Font* font,
                                     BitMap* cursorImage, std::int32_t index) {
    return checkedRange(new MonthConstField(name, frame, rect, font, cursorImage, index),
                        "MonthConstField", name);
}

DateRangeField* new_DateRangeField(const char* name, Frame* frame, Rect rect, Font* font,
                                   BitMap* cursorImage, const char* initial, const char* start,
                                   const char* end) {
    return checkedRange(
        new DateRangeField(name, frame, rect, font, cursorImage, initial, start, end),
        "DateRangeField", name);
}
