/*
 * Copies the settings in theParam into theLinkConfig, starts the link setup, and supplies the hook
 * that runs during waits. The hook drains the mouse router, moves the pointer and watches for a
 * press on the cancel button.
 */
#include "shell/Link.h"

#include "framework/Messages.h"
#include "service/CommStack.h"
#include "shell/Globals.h"
#include "shell/Param.h"
#include "ui/Button.h"
#include "ui/Display.h"
#include "ui/DisplayContext.h"
#include "ui/InputRouters.h"
#include "ui/MouseQueue.h"

int openLink(int argc, char** argv) {
    idleHook = &pumpDuringConnect;
    LinkConfig& c = theLinkConfig;
    if (argc != 0) c.argc = argc;
    if (argv != nullptr) c.argv = argv;
    // The setting counts ports from 1 and the link from 0, so port 1 becomes 0.
    c.port = static_cast<std::uint16_t>(theParam->port - 1);
    c.irq = static_cast<std::uint16_t>(theParam->irq);
    c.base = static_cast<std::uint16_t>(theParam->ioAddress);
    c.speed = static_cast<std::uint32_t>(theParam->speed);
    c.timeout = 10;
    c.init = theParam->modemInit.text();
    c.prefix = "atdt";
    c.number = theParam->dialPrefix + theParam->dialNumber;
    return setupLink(c) != 0 ? -1 : 0;
}

int pumpDuringConnect() {
    if (mouseRouter == nullptr) return 0;
    MouseQueue::poll();
    while (mouseRouter->poll() > 0) {
        Message* m = mouseRouter->receive();
        if (m == nullptr) continue;
        bool cancel = false;
        if (m->kind() == Mmouse_move::Kind) {
            auto* move = static_cast<Mmouse_move*>(m);
            if (displayContext != nullptr && displayContext->display != nullptr)
                displayContext->display->MoveCursor(Point(move->x, move->y));
        } else if (m->kind() == Mmouse_ldown::Kind && connectCancelButton != nullptr) {
            auto* down = static_cast<Mmouse_ldown*>(m);
            cancel = connectCancelButton->HitTest(Point(down->x, down->y)) != 0;
        }
        // Each received message is owned here and deleted before the cancel test, so the early
        // return does not leak it. Messages behind a cancelling press stay queued.
        delete m;
        if (cancel) return -1;
    }
    return 0;
}
