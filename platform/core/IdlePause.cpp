/*
 * Sleeps on behalf of idle loops and remembers when the last sleep ended, so that other code can
 * tell whether a loop paces itself.
 */
#include "platform/core/IdlePause.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPacedFor = std::chrono::milliseconds(100);

std::atomic<unsigned long> pauses{0};
Clock::time_point lastPause{};

} // namespace

void idlePause(int microseconds) {
    ++pauses;
    std::this_thread::sleep_for(std::chrono::microseconds(std::max(microseconds, 1)));
    lastPause = Clock::now();
}

bool pacedByLoop() {
    // Without the count, lastPause's initial epoch value could pass for a real pause.
    return pauses.load() != 0 && Clock::now() - lastPause < kPacedFor;
}

unsigned long idlePauses() {
    return pauses.load();
}

} // namespace platform
