#pragma once
// The loaders through which screens make every widget. A loader returns only a
// widget made without error; any failure writes a trace line and ends the
// program through the fatal hook (status 1). The caller owns the widget.

#include "ui/Geometry.h"

#include <cstdint>

class BitMap;
class Button;
struct ButtonImages;
class DateRangeField;
class Field;
class Font;
class Frame;
class Ground;
class IntRangeField;
class ListBox;
class MonthConstField;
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
IntRangeField* new_IntRangeField(const char* name, Frame* frame, Rect rect, Font* font,
                                 BitMap* cursorImage, std::int32_t value, std::int32_t min,
                                 std::int32_t max);
MonthConstField* new_MonthConstField(const char* name, Frame* frame, Rect rect, Font* font,
                                     BitMap* cursorImage, std::int32_t index);
DateRangeField* new_DateRangeField(const char* name, Frame* frame, Rect rect, Font* font,
                                   BitMap* cursorImage, const char* initial, const char* start,
                                   const char* end);
