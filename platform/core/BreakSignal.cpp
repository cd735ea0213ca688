/*
 * Routes SIGINT to a caller's handler, or back to the default action, through one sigaction call
 * that blocks no extra signals and restarts interrupted system calls.
 */
#include "platform/core/BreakSignal.h"

#include <csignal>

static_assert(platform::kBreakSignal == SIGINT);

namespace platform {
namespace {

bool install(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(SIGINT, &action, nullptr) == 0;
}

} // namespace

bool installBreakHandler(SignalHandler handler) {
    return install(handler);
}

void restoreBreakDefault() {
    install(SIG_DFL);
}

} // namespace platform
