#pragma once
// The one clock that every wait and every alarm reads, in whole seconds on the
// scale of the C library's time(). Tests install their own source.

#include <cstdint>
#include <functional>

namespace platform {

using ClockSource = std::function<std::int32_t()>;

// Current time in seconds. Runs the read hook first (interrupt delivery).
std::int32_t timeNow();

// Replaces the clock; an empty source restores the real one.
void setClockSource(ClockSource source);

// Called at each clock read, before the time is taken; null for none.
void setClockReadHook(void (*hook)());

// A settable clock for tests; installs itself while alive.
class FakeClock {
public:
    explicit FakeClock(std::int32_t start = 1000);
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    std::int32_t now() const { return now_; }
    void set(std::int32_t t) { now_ = t; }
    void advance(std::int32_t seconds) { now_ += seconds; }

private:
    std::int32_t now_;
};

} // namespace platform
