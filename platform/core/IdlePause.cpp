#include "platform/core/IdlePause.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {
std::atomic<unsigned long> pauses{0};
} // namespace

void idlePause(int microseconds) {
    ++pauses;
    std::this_thread::sleep_for(std::chrono::microseconds(std::max(microseconds, 1)));
}

unsigned long idlePauses() {
    return pauses.load();
}

} // namespace platform
