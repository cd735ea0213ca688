/*
 * Checks that reads of the platform clock come from a fake while one is in scope and reach an
 * installed hook.
 */
#include "platform/core/Clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

int hookCalls = 0;
void countHook() { ++hookCalls; }

TEST(Clock, FakeClockReplacesTheRealOneWhileAlive) {
    {
        platform::FakeClock fake(50);
        EXPECT_EQ(platform::timeNow(), 50);
        fake.advance(3);
        EXPECT_EQ(platform::timeNow(), 53);
    }
    std::int32_t real = static_cast<std::int32_t>(std::time(nullptr));
    // One second of slack, as the second may turn between the two reads.
    EXPECT_LE(std::abs(platform::timeNow() - real), 1);
}

TEST(Clock, ReadHookRunsOnEveryRead) {
    platform::FakeClock fake;
    hookCalls = 0;
    platform::setClockReadHook(countHook);
    platform::timeNow();
    platform::timeNow();
    // The read after this must leave the count at 2.
    platform::setClockReadHook(nullptr);
    platform::timeNow();
    EXPECT_EQ(hookCalls, 2);
}

} // namespace
