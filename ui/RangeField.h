#pragma once
// A text Field between two 15 x 15 arrow Buttons (image table entries 50 and
// 51); each click on an arrow steps the value through a closed cycle. The only
// widgets with virtual functions.

#include "ui/Geometry.h"

#include <cstdint>
#include <ctime>

class BitMap;
class Button;
class Field;
class Font;
class Frame;

class RangeField {
public:
    // Left arrow at (x - 16, y - 1), right arrow at (x + w + 2, y - 1); a widget
    // that cannot be made ends the program through its loader.
    RangeField(const char* name, Frame* frame, Rect rect, Font* font, BitMap* cursorImage);
    virtual const char* Next() = 0;
    virtual const char* Prev() = 0;
    virtual ~RangeField();
    RangeField(const RangeField&) = delete;
    RangeField& operator=(const RangeField&) = delete;

    // Shows the left arrow, the right arrow, then the field.
    int Render();

    Button* left = nullptr;
    Button* right = nullptr;
    Field* field = nullptr;
};

class IntRangeField : public RangeField {
public:
    IntRangeField(const char* name, Frame* frame, Rect rect, Font* font, BitMap* cursorImage,
                  std::int32_t value, std::int32_t min, std::int32_t max);
    // value + 1, from max to min.
    const char* Next() override;
    // value - 1, from min to max.
    const char* Prev() override;
    std::int32_t GetValue() const { return value; }
    // Any int32, not limited to the range; the caller puts the text into the field.
    const char* setValue(std::int32_t v);

    std::int32_t value;
    std::int32_t min;
    std::int32_t max;
    char text[12];
};

class MonthConstField : public RangeField {
public:
    MonthConstField(const char* name, Frame* frame, Rect rect, Font* font, BitMap* cursorImage,
                    std::int32_t index);
    const char* Next() override;
    const char* Prev() override;
    std::int32_t GetValue() const { return index; }

    static const char* const months[12];
    std::int32_t index;
};

// Dates are midnights in local time, stepped by 86400 s, shown "dd/mm/yy".
// A two-digit year 00-69 means 2000-2069 and 70-99 means 1970-1999; four-digit
// years are read as they stand.
class DateRangeField : public RangeField {
public:
    // initial, start and end: "TODAY" or "d/m/y"; end null for none.
    DateRangeField(const char* name, Frame* frame, Rect rect, Font* font, BitMap* cursorImage,
                   const char* initial, const char* start, const char* end);
    // From end back to start when there is an end; else one day on.
    const char* Next() override;
    // One day back; at start: to end when there is one, else stays.
    const char* Prev() override;
    // The caller puts the text into the field.
    const char* setDate(const char* text);
    static std::time_t ParseDate(const char* text);
    const char* FormatDate(std::time_t t);
    static std::time_t midnightToday();

    std::time_t current;
    std::time_t start;
    std::time_t end;
    std::int32_t step = 86400;
    char text[32];

private:
    static std::time_t fromText(const char* text);
};

// The loaders of the range fields, kept beside them: a range field whose field
// or arrows could not be made ends the program as the other loaders do
// (ui/WidgetLoaders.h).
IntRangeField* new_IntRangeField(const char* name, Frame* frame, Rect rect, Font* font,
                                 BitMap* cursorImage, std::int32_t value, std::int32_t min,
                                 std::int32_t max);
MonthConstField* new_MonthConstField(const char* name, Frame* frame, Rect rect, Font* font,
                                     BitMap* cursorImage, std::int32_t index);
DateRangeField* new_DateRangeField(const char* name, Frame* frame, Rect rect, Font* font,
                                   BitMap* cursorImage, const char* initial, const char* start,
                                   const char* end);
