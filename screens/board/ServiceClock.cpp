/*
 * Computes the connection time and the service's time of day from two marks taken at login,
 * without asking the service again. updateClocks also stores the broken-down service time in
 * theParam, where the time choosers read it, so their dates are as recent as its last call.
 */
#include "screens/board/ServiceClock.h"

#include "platform/core/Clock.h"
#include "shell/Globals.h"
#include "shell/Param.h"
#include "ui/Field.h"

#include <cstdio>

namespace {

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

std::string connectClockText(std::int32_t elapsed) {
    // A local clock set back after the login must not show negative time.
    if (elapsed < 0) elapsed = 0;
    // 3725 seconds give 1 hour and, from the 125 left over, 2 minutes; the odd seconds are
    // dropped.
    char text[32];
    std::snprintf(text, sizeof text, "     %2dh   %2dm", int(elapsed / 3600),
                  int(elapsed % 3600 / 60));
    return text;
}

std::string serviceClockText(const std::tm& t) {
    // A month outside 0 to 11 falls back to January rather than reading past the name table.
    int month = t.tm_mon >= 0 && t.tm_mon < 12 ? t.tm_mon : 0;
    char text[32];
    std::snprintf(text, sizeof text, " %s %2d %02d:%02d", kMonths[month], t.tm_mday, t.tm_hour,
                  t.tm_min);
    return text;
}

void updateClocks(Field* connectClock, Field* serviceClock) {
    if (theParam == nullptr) return;
    std::int32_t now = platform::timeNow();
    std::int32_t elapsed = now - theParam->localClockAtLogin;
    // The gap between the two clocks at login is added to the local time: with marks of 1000 for
    // the service and 900 here, a local 960 gives 1060.
    std::time_t service =
        std::time_t(now) + theParam->serviceClockAtLogin - theParam->localClockAtLogin;
    std::tm t{};
    tzset(); // TZ may have been set since the last tick
    localtime_r(&service, &t);
    // Stored as tm gives them: the year counts from 1900 and the month from 0, which is what
    // filterDate and the choosers' month indexes build on.
    theParam->serviceYear = t.tm_year;
    theParam->serviceMonth = t.tm_mon;
    theParam->serviceDay = t.tm_mday;
    theParam->serviceHour = t.tm_hour;
    theParam->serviceMinute = t.tm_min;
    theParam->serviceSecond = t.tm_sec;
    if (connectClock != nullptr) connectClock->SetText(connectClockText(elapsed).c_str());
    if (serviceClock != nullptr) serviceClock->SetText(serviceClockText(t).c_str());
}
