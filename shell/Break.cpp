/*
 * Turns a break signal, a window break and a script's quit into exit requests on theError.
 */
#include "shell/Break.h"

#include "platform/core/BreakSignal.h"
#include "platform/input/InputHooks.h"
#include "service/ClientApi.h"
#include "shell/Error.h"
#include "shell/Globals.h"

namespace {

void breakFromWindow() {
    onBreak(platform::kBreakSignal);
}

// Runs in the main thread, from an input poll.
void quitFromScript() {
    if (theError != nullptr) theError->exit(0);
}

} // namespace

void onBreak(int) {
    platform::installBreakHandler(&onBreak);
    pxBreak();
    // clientMain installs the handlers before it creates theError, so a break that early gets no
    // further than pxBreak.
    if (theError != nullptr) theError->setExit(2);
}

void installBreakHandlers() {
    platform::installBreakHandler(&onBreak);
    platform::setBreakHook(&breakFromWindow);
    platform::setQuitHook(&quitFromScript);
}
