#include "shell/MainLoop.h"

#include "framework/Dispatch.h"
#include "framework/ErrorList.h"
#include "framework/LoopbackRouter.h"
#include "framework/StreamRouter.h"
#include "framework/TimerRouter.h"
#include "platform/core/IdlePause.h"
#include "platform/input/InputHooks.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"
#include "service/ApiState.h"
#include "service/ClientApi.h"
#include "service/CommStack.h"
#include "shell/Error.h"
#include "shell/Globals.h"
#include "ui/InputRouters.h"
#include "ui/MouseQueue.h"

namespace {

// An idle turn pauses briefly at first, and longer once the client has been
// idle for a while: waking a thousand times a second costs a few per cent of
// a core by itself. While a connection runs, the serial line's 16-byte FIFO is
// still served in less than its fill time at 57600 bit/s.
constexpr int kQuickPauses = 50;
constexpr int kQuickPauseMicroseconds = 1000;
constexpr int kConnectedPauseMicroseconds = 2000;
constexpr int kOfflinePauseMicroseconds = 10000;

int longPause() {
    return CommStack::started() ? kConnectedPauseMicroseconds : kOfflinePauseMicroseconds;
}

bool failed(const Router* r) {
    return r->errors() != nullptr && r->errors()->lastCode() != 0;
}

bool apiAnswersHeld() {
    return routerA == nullptr || apiState.has(ApiInterrupted) || failed(routerA);
}

// True when something that the loop or the API's pump serves waits now, so
// the next turn has work.
bool workWaiting() {
    if (platform::keysPending() > 0 || platform::mouseChangesPending() || MouseQueue::pending())
        return true;
    if (!failed(loopbackRouter) && loopbackRouter->poll() > 0) return true;
    if (!apiAnswersHeld() && routerA->poll() > 0) return true;
    if (!apiState.has(ApiInitialised) || apiState.has(ApiInterrupted)) return false;
    Router* pumped[] = {routerI, routerU, routerT, routerC};
    for (Router* r : pumped)
        if (r != nullptr && !failed(r) && r->poll() > 0) return true;
    return false;
}

} // namespace

bool pumpApiReplies() {
    if (apiAnswersHeld() || routerA->poll() <= 0) return false;
    dispatchOne(routerA);
    return true;
}

void runMainLoop() {
    Router* const halves[2] = {keyboardRouter, mouseRouter};
    int idleTurns = 0;
    for (;;) {
        std::uint64_t inputBefore = platform::inputChanges();
        bool delivered = false;
        for (Router* router : halves) {
            int bits = pumpEvents();
            if (connectionLost == 0 && (bits & PumpEof) != 0) connectionLost = 1;
            if (serviceUnavailable == 0 && (bits & PumpUnavailable) != 0) serviceUnavailable = 1;

            if (pumpApiReplies()) delivered = true;

            MouseQueue::poll();

            while (loopbackRouter->poll() > 0 && !failed(loopbackRouter)) {
                delivered = true;
                dispatchOne(loopbackRouter);
            }

            if (failed(router) || theError->exitRequested()) return;
            // Input queued before this turn: a key, or mouse events beyond the
            // move that every poll leaves.
            if (router == keyboardRouter ? platform::keysPending() > 0 : MouseQueue::count() > 1)
                delivered = true;
            dispatchOne(router);
        }
        if (delivered || platform::inputChanges() != inputBefore || workWaiting()) {
            idleTurns = 0;
            continue;
        }
        if (idleTurns <= kQuickPauses) ++idleTurns;
        platform::idlePause(idleTurns <= kQuickPauses ? kQuickPauseMicroseconds : longPause());
    }
}
