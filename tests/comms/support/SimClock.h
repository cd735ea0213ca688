#pragma once
// Virtual time for the stack's tests: microseconds that move on by a step at every read of the
// platform clock (so every busy wait makes time pass), which then reads their whole seconds.
// Installs itself as the platform clock while alive.

#include "platform/core/Clock.h"

#include <cstdint>

class SimClock {
public:
    explicit SimClock(std::int64_t stepMicros = 50, std::int32_t startSeconds = 1000)
        : stepMicros_(stepMicros), startSeconds_(startSeconds) {
        platform::setClockSource([this] {
            micros_ += stepMicros_;
            return static_cast<std::int32_t>(startSeconds_ + micros_ / 1000000);
        });
    }
    ~SimClock() { platform::setClockSource({}); }
    SimClock(const SimClock&) = delete;
    SimClock& operator=(const SimClock&) = delete;

    std::int64_t micros() const { return micros_; }
    std::int64_t ms() const { return micros_ / 1000; }
    // What the platform clock reads now, without moving it.
    std::int32_t seconds() const {
        return static_cast<std::int32_t>(startSeconds_ + micros_ / 1000000);
    }
    void advanceMs(std::int64_t ms) { micros_ += ms * 1000; }
    void setStep(std::int64_t micros) { stepMicros_ = micros; }

private:
    std::int64_t micros_ = 0;
    std::int64_t stepMicros_;
    std::int32_t startSeconds_;
};
