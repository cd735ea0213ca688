/*
 * Checks that a pause marks its loop as paced for a limited time, and that a break handler stays
 * installed until the default is restored.
 */
#include "platform/core/IdlePause.h"
#include "platform/core/BreakSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace {

TEST(IdlePauseTest, ALoopThatPausedPacesItselfForAWhile) {
    EXPECT_FALSE(platform::pacedByLoop()); // nothing has paused in this program yet
    unsigned long before = platform::idlePauses();
    platform::idlePause(10);
    EXPECT_EQ(platform::idlePauses(), before + 1);
    EXPECT_TRUE(platform::pacedByLoop());
    // Outlasts the paced period, which has to end without another call.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(platform::pacedByLoop());
}

std::atomic<int> breaks{0};
void countBreak(int signal) {
    if (signal == platform::kBreakSignal) ++breaks;
}

TEST(BreakSignalTest, TheHandlerTakesEveryBreak) {
    ASSERT_TRUE(platform::installBreakHandler(&countBreak));
    // raise returns only after the handler has run, so the count needs no waiting.
    std::raise(SIGINT);
    std::raise(SIGINT);
    EXPECT_EQ(breaks.load(), 2);
    platform::restoreBreakDefault();
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

} // namespace
