/*
 * Asks for the start time of a proposal or the time filter of a search. Both choosers copy their
 * widget table, put the service's current date from theParam into the copy and build from that, so
 * theParam has to be filled before they are constructed. On ok NewTime sends a finished start text
 * with a flag for now, while FilterTime sends its three button states with plain day and month
 * values.
 */
#include "screens/board/TimeChooser.h"

#include "framework/Messages.h"
#include "screens/board/SearchKey.h"
#include "shell/Globals.h"
#include "shell/Param.h"
#include "ui/Button.h"
#include "ui/Field.h"
#include "ui/RangeField.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

const WidgetRow kNewTimeRows[] = {
    button("now", Rect(393, 195, 15, 15), "rbyellon", PanelList::Radio1),
    intRange("day", Rect(287, 257, 29, 13), 1, 1, 31),
    monthConst("month", Rect(353, 257, 29, 13), 0),
    intRange("hour", Rect(421, 257, 29, 13), 0, 0, 23),
    intRange("minute", Rect(487, 257, 29, 13), 0, 0, 59),
};

const WidgetRow kFilterTimeRows[] = {
    button("now", Rect(364, 195, 15, 15), "rbyellon", PanelList::Radio1),
    button("today", Rect(425, 195, 15, 15), "rbyellon", PanelList::Radio1),
    button("between", Rect(396, 235, 15, 15), "rbyellon", PanelList::Radio1),
    intRange("day1f", Rect(275, 266, 29, 13), 1, 1, 31),
    monthConst("month1f", Rect(341, 266, 29, 13), 0),
    intRange("day2f", Rect(433, 266, 29, 13), 1, 1, 31),
    monthConst("month2f", Rect(499, 266, 29, 13), 0),
};

constexpr ChooserLook kFilterTimeLook = {"timfp", "ok", Rect(296, 293, 99, 22), "canc",
                                         Rect(412, 293, 99, 22)};

// A copy of a chooser's rows, to be given the service's date.
template <std::size_t N>
struct Rows {
    // The tables are const, so the date is written into this copy; the array size N is deduced
    // from the table passed in.
    explicit Rows(const WidgetRow (&from)[N]) { std::copy(std::begin(from), std::end(from), row); }
    // The row of a widget by its row index on the screen.
    WidgetRow& operator[](int screenRow) { return row[screenRow - Chooser::kOwnRows]; }
    WidgetRow row[N];
};

bool down(const Button* b) {
    return b->GetState() != kButtonUp;
}

} // namespace

std::string startText(int dayText, int dayValue, int monthIndex, int hour, int minute) {
    // The form has no year, so a day before the service's current date is taken to be in the next
    // one. On 20 December 2025, 5 January becomes 05/01/26, while 20 December itself stays in 2025
    // whatever the hour.
    int year = theParam->serviceYear;
    if (monthIndex < theParam->serviceMonth ||
        (monthIndex == theParam->serviceMonth && dayValue < theParam->serviceDay))
        ++year;
    char text[64];
    // The printed day comes from dayText, while dayValue above only settles the year. The seconds
    // are those of the service clock, as the form does not ask for them.
    std::snprintf(text, sizeof text, "%s %02d:%02d:%02d",
                  filterDate(dayText, monthIndex + 1, year).c_str(), hour, minute,
                  int(theParam->serviceSecond));
    return text;
}

NewTime::NewTime(Address owner) : Chooser(owner, {.name = "NewTime"}, chooserLook("timfo")) {
    Rows rows(kNewTimeRows);
    rows[Day].a = theParam->serviceDay;
    rows[Month].a = theParam->serviceMonth;
    rows[Hour].a = theParam->serviceHour;
    rows[Minute].a = theParam->serviceMinute;
    build(rows.row);
}

void NewTime::ok() {
    IntRangeField* day = intRange(Day);
    // The day is passed twice, once as the field's text and once as its value. An emptied field
    // reads as 0 through atoi.
    std::string text =
        startText(std::atoi(day->field->GetText()), day->GetValue(), monthConst(Month)->GetValue(),
                  intRange(Hour)->GetValue(), intRange(Minute)->GetValue());
    // The flag goes along with the text, so the receiver can tell a start of now from a chosen
    // time.
    Mnew_time_ok answer(text.c_str(), down(button(Now)) ? 1 : 0);
    post(answer);
}

void NewTime::cancel() {
    notify<Mnew_time_cancel>();
}

void NewTime::otherRelease() {
    // Once now is chosen the day and time mean nothing; the fields say so.
    if (!down(button(Now))) return;
    intRange(Day)->field->SetText("");
    monthConst(Month)->field->SetText("");
    intRange(Hour)->field->SetText("");
    intRange(Minute)->field->SetText("");
}

FilterTime::FilterTime(Address owner) : Chooser(owner, {.name = "FilterTime"}, kFilterTimeLook) {
    Rows rows(kFilterTimeRows);
    // Both ends of the range start on the service's current day, so an untouched range covers that
    // one day.
    rows[Day1].a = rows[Day2].a = theParam->serviceDay;
    rows[Month1].a = rows[Month2].a = theParam->serviceMonth;
    build(rows.row);
}

void FilterTime::ok() {
    // The button states become 0 or 1, and a sum of 0 means that none is down. The chooser then
    // reports this and posts no answer.
    std::int32_t now = down(button(Now)), today = down(button(Today));
    std::int32_t between = down(button(Between));
    if (now + today + between == 0) {
        report("You must select one of Now, Today or Date Range", 1);
        return;
    }
    // The months go out as indexes from 0, the form SearchKey::chooseTime expects; it adds the 1
    // itself.
    Mfilter_time_ok answer(now, today, between, intRange(Day1)->GetValue(),
                           monthConst(Month1)->GetValue(), intRange(Day2)->GetValue(),
                           monthConst(Month2)->GetValue());
    post(answer);
}

void FilterTime::cancel() {
    notify<Mfilter_time_cancel>();
}
