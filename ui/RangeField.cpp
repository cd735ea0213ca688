/*
 * Builds the arrow-and-text widgets and the three values they step: a bounded integer, a month and
 * a day. A derived object holds its value itself; Next, Prev and the setters change that value and
 * return its text, while the Field on screen keeps its old text until the caller passes it the new
 * one. The constructors are the exception and fill the field themselves. The loaders at the end
 * check the three parts of a new widget before handing it over.
 */
#include "ui/RangeField.h"

#include "platform/core/Clock.h"
#include "ui/Button.h"
#include "ui/Field.h"
#include "ui/ImageTable.h"
#include "ui/WidgetLoaders.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

ButtonImages* arrowImages(int index) {
    return imageTable != nullptr ? imageTable->entry(index) : nullptr;
}

template <typename T>
T* checkedRange(T* widget, const char* kind, const char* name) {
    // Reads the errors of the three parts, so they must exist by now. The widget is deleted before
    // the report; kind and name are the caller's strings and outlive it.
    if (widget->field->error != nullptr || widget->right->error != nullptr ||
        widget->left->error != nullptr) {
        delete widget;
        loaderFailed(kind, name, kind);
    }
    return widget;
}

} // namespace

// Each part is held until all three exist, so a fatal hook that returns by
// unwinding leaves nothing behind.
RangeField::RangeField(const char* name, Frame* frame, Rect rect, Font* font, BitMap* cursorImage) {
    // For a text rect at x 100, y 50 and 60 wide, the left arrow covers x 84 to 98 and the right
    // one starts at 162, both at y 49.
    std::unique_ptr<Button> l(new_Button(name, frame, Rect(rect.x() - 16, rect.y() - 1, 15, 15),
                                         arrowImages(ImageTable::kRangeLeft)));
    std::unique_ptr<Button> r(new_Button(name, frame,
                                         Rect(rect.x() + rect.w() + 2, rect.y() - 1, 15, 15),
                                         arrowImages(ImageTable::kRangeRight)));
    std::unique_ptr<Field> f(new_Field(name, frame, rect, font, cursorImage));
    left = l.release();
    right = r.release();
    field = f.release();
}

// The header only declares Button and Field; deleting them needs the full types included here.
RangeField::~RangeField() {
    delete left;
    delete right;
    delete field;
}

int RangeField::Render() {
    left->Show();
    right->Show();
    return field->Show();
}

IntRangeField::IntRangeField(const char* name, Frame* frame, Rect rect, Font* font,
                             BitMap* cursorImage, std::int32_t v, std::int32_t lo, std::int32_t hi)
    : RangeField(name, frame, rect, font, cursorImage), value(v), min(lo), max(hi) {
    field->SetText(setValue(v));
}

// A value set outside the range comes back by stepping: with 1 to 12, 20 goes to 1 at once, but -5
// goes to -4. Adding 1 only below max also means the sum cannot overflow.
const char* IntRangeField::Next() {
    return setValue(value >= max ? min : value + 1);
}
const char* IntRangeField::Prev() {
    return setValue(value <= min ? max : value - 1);
}

// The longest result, "-2147483648", is 11 characters and fills text exactly with its terminator.
// The returned pointer is this buffer, so the next call overwrites it.
const char* IntRangeField::setValue(std::int32_t v) {
    value = v;
    std::snprintf(text, sizeof text, "%d", static_cast<int>(v));
    return text;
}

const char* const MonthConstField::months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// An index outside 0 to 11 becomes 0, which keeps the lookup in months within the table.
MonthConstField::MonthConstField(const char* name, Frame* frame, Rect rect, Font* font,
                                 BitMap* cursorImage, std::int32_t i)
    : RangeField(name, frame, rect, font, cursorImage), index(i < 0 || i > 11 ? 0 : i) {
    field->SetText(months[index]);
}

const char* MonthConstField::Next() {
    index = index >= 11 ? 0 : index + 1;
    return months[index];
}

const char* MonthConstField::Prev() {
    index = index <= 0 ? 11 : index - 1;
    return months[index];
}

std::time_t DateRangeField::midnightToday() {
    std::time_t now = platform::timeNow();
    std::tm t{};
    // localtime returns a shared buffer, hence the copy; on null, t stays zeroed.
    if (const std::tm* local = std::localtime(&now)) t = *local;
    t.tm_sec = t.tm_min = t.tm_hour = 0;
    // mktime ignores the week day and year day it is given. A tm_isdst of 0 matches the zeroed tm
    // in ParseDate, so "TODAY" and the same day written out give equal times, as the == tests in
    // Next and Prev need.
    t.tm_wday = t.tm_yday = t.tm_isdst = 0;
    return std::mktime(&t);
}

// Null or empty text gives 0, the value that stands for "no end" in the end member. mktime
// normalises days past the month's end: "31/2/24" becomes 2 March 2024.
std::time_t DateRangeField::ParseDate(const char* text) {
    if (text == nullptr || *text == '\0') return 0;
    std::tm t{};
    int day = 0, month = 0, year = 0;
    std::sscanf(text, "%d/%d/%d", &day, &month, &year);
    t.tm_mday = day;
    t.tm_mon = month - 1;
    // tm_year counts from 1900: 24 becomes 124, and both 96 and 1996 become 96.
    if (year >= 0 && year < 70)
        t.tm_year = year + 100;
    else if (year >= 1900)
        t.tm_year = year - 1900;
    else
        t.tm_year = year; // 70-99, and years already counted from 1900
    return std::mktime(&t);
}

std::time_t DateRangeField::fromText(const char* text) {
    if (text != nullptr && std::strcmp(text, "TODAY") == 0) return midnightToday();
    return ParseDate(text);
}

// Writes into the member text, so a returned pointer shows the newest date after another call. For
// 2005, tm_year is 105 and the remainder 5, printed as "05".
const char* DateRangeField::FormatDate(std::time_t time) {
    std::tm t{};
    if (const std::tm* local = std::localtime(&time)) t = *local;
    int year = (t.tm_year + 1900) % 100;
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", t.tm_mday, t.tm_mon + 1,
                  year < 0 ? -year : year);
    return text;
}

DateRangeField::DateRangeField(const char* name, Frame* frame, Rect rect, Font* font,
                               BitMap* cursorImage, const char* initial, const char* startText,
                               const char* endText)
    : RangeField(name, frame, rect, font, cursorImage), current(fromText(initial)),
      start(fromText(startText)), end(endText != nullptr ? fromText(endText) : 0) {
    field->SetText(FormatDate(current));
}

// The wrap needs exact equality, so it relies on start and end lying whole steps apart. A current
// beyond end just moves further on.
const char* DateRangeField::Next() {
    if (end != 0 && current == end)
        current = start;
    else
        current += step;
    return FormatDate(current);
}

// With no end there is nowhere to wrap to, so start is the lower stop, while Next has no upper
// one.
const char* DateRangeField::Prev() {
    if (current != start)
        current -= step;
    else if (end != 0)
        current = end;
    return FormatDate(current);
}

// Goes through ParseDate, not fromText, so the word TODAY has its meaning only in the constructor.
// The date is not held to start and end.
const char* DateRangeField::setDate(const char* t) {
    current = ParseDate(t);
    return FormatDate(current);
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
