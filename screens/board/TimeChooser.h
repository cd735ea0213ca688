#pragma once
// The time choosers: when a proposal starts, now or a day, month, hour and
// minute (NewTime); when the searched proposals start, now, today or between
// two days (FilterTime). Both start from the service's date in theParam.

#include "screens/board/Chooser.h"

#include <cstdint>
#include <string>

// The start text of a chosen day (0 when its text is empty), month index,
// hour and minute: "dd/mm/yy hh:mm:ss" with the service's second, in the
// service's year or, when the day lies before the service's day in the
// calendar, the next. Two-digit year: always 17 characters.
std::string startText(int dayText, int dayValue, int monthIndex, int hour, int minute);

class NewTime : public Chooser {
public:
    explicit NewTime(Address owner);

protected:
    enum Row { Now = kOwnRows, Day, Month, Hour, Minute };
    void ok() override;
    void cancel() override;
    void otherRelease() override;
};

class FilterTime : public Chooser {
public:
    explicit FilterTime(Address owner);

protected:
    enum Row { Now = kOwnRows, Today, Between, Day1, Month1, Day2, Month2 };
    void ok() override;
    void cancel() override;
};
