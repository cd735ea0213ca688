#pragma once
// The two clocks of the logged-in phase: how long the user has been
// connected, and the service's time of day. Both run on the whole-second
// clock of platform/core/Clock.h, from the marks the login left in theParam.

#include <cstdint>
#include <ctime>
#include <string>

class Field;

// "     %2dh   %2dm": whole hours and the minutes left over.
std::string connectClockText(std::int32_t elapsedSeconds);
// 13 characters: " Mmm dd hh:mm", the day right-aligned.
std::string serviceClockText(const std::tm& time);

// The clock update of each tick: refreshes theParam's broken-down service
// date and time and writes both texts into the fields (either may be null).
void updateClocks(Field* connectClock, Field* serviceClock);
