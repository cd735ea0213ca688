#include "framework/Dispatch.h"

#include "framework/Message.h"
#include "framework/Messages.h"
#include "framework/Process.h"
#include "framework/Router.h"
#include "framework/Trace.h"

#include <ostream>

void dispatchOne(Router* router) {
    if (!router || router->poll() <= 0) return;
    Message* m = router->receive();
    if (!m) return;
    Process* p = router->route(m);
    std::ostream* os = traceStream();
    if (os && m->kind() != Mmouse_move::Kind) {
        printMessage(*os, *m);
        if (p && p->name().length() > 0) *os << '(' << p->name() << ')';
        *os << std::endl;
    }
    // The router may be gone once service returns (a process can stop the stack).
    if (p) p->service(m);
    delete m;
}
