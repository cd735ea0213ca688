#pragma once
// The loaders through which screens make every widget. A loader returns only a
// widget made without error; any failure writes a trace line and ends the
// program through the fatal hook (status 1). The caller owns the widget. The
// range fields' loaders are in ui/RangeField.h, beside the range fields, which
// build their own parts with these.

#include "ui/Geometry.h"

#include <cstdint>

class BitMap;
class Button;
struct ButtonImages;
class Field;
class Font;
class Frame;
class Ground;
class ListBox;
class Overlay;
class ScrollBox;
class Slider;
class TextBox;

Ground* new_Ground(Frame* frame, BitMap* bitmap, Point point);
Overlay* new_Overlay(Frame* frame, BitMap* bitmap, Point point);
// images null: a button without pictures.
Button* new_Button(const char* name, Frame* frame, Rect rect, ButtonImages* images);
Field* new_Field(const char* name, Frame* frame, Rect rect, Font* font, BitMap* cursorImage,
                 int centred = 0);
TextBox* new_TextBox(const char* name, Frame* frame, Rect rect, Font* font, BitMap* cursorImage);
ListBox* new_ListBox(const char* name, Frame* frame, Rect rect, Font* font, Font* selectedFont);
ScrollBox* new_ScrollBox(const char* name, Frame* frame, Rect rect, Font* font, Font* selectedFont,
                         Font* hotFont, int selectable);
Slider* new_Slider(const char* name, Frame* frame, BitMap* knob, Point origin, std::int16_t width,
                   std::int16_t step);

// The end of a loader whose widget could not be made, for loaders kept beside
// their widgets: traces "new_<kind> failed: <name>" and ends the program with
// "Cannot load <fatalKind>: <name>". The caller deletes the widget first.
[[noreturn]] void loaderFailed(const char* kind, const char* name, const char* fatalKind);
