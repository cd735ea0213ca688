/*
 * Answers each time request from the installed source or, when that is empty, from the C library.
 */
#include "platform/core/Clock.h"

#include <ctime>

namespace platform {

namespace {
ClockSource& source() {
    static ClockSource s;
    return s;
}
void (*readHook)() = nullptr;
} // namespace

std::int32_t timeNow() {
    // The hook runs before the source is looked at, so a source it installs already answers this
    // read.
    if (readHook) readHook();
    if (source()) return source()();
    return static_cast<std::int32_t>(std::time(nullptr));
}

void setClockSource(ClockSource s) {
    source() = std::move(s);
}

void setClockReadHook(void (*hook)()) {
    readHook = hook;
}

FakeClock::FakeClock(std::int32_t start) : now_(start) {
    setClockSource([this] { return now_; });
}

FakeClock::~FakeClock() {
    setClockSource({});
}

} // namespace platform
