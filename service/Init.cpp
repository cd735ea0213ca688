#include "service/Init.h"

#include "framework/LoopbackRouter.h"
#include "framework/Messages.h"
#include "framework/Port.h"
#include "framework/StreamRouter.h"
#include "service/ApiState.h"
#include "service/Requests.h"
#include "service/Session.h"

#include <ostream>

Init::Init(Address parent_) : Process("init"), parent(parent_) {
    traceLine("Init");
    portI = new Port(routerI, this);
    portC = new Port(routerC, this);
    int r = CAWAIT(Phello::Kind, this, aidle, aservice);
    if (r != 0) {
        if (r == kWaitTimedOut) {
            Merror e{String(apiNoAnswer)};
            postOnA(e);
        }
        Minit_end end;
        portI->sendTo(&end, parent);
        stop();
        return;
    }
    // Copied before anything else can replace the kept message.
    auto* hello = static_cast<Phello*>(CAWAIT_message());
    apiState.helloName = String(hello->name.text());
    if (hello->status == 0)
        apiState.set(ApiUnavailable);
    else
        apiState.clear(ApiUnavailable);
    Chello reply;
    portC->send(&reply);
    session = new Session(portI->address());
}

Init::~Init() {
    traceLine("~Init");
    delete session;
    session = nullptr;
    stop();
}

int Init::aidle(Process*) {
    return 0;
}

int Init::aservice(Message* m, Process*) {
    if (m->kind() == Pdisconnect::Kind) {
        Merror e{static_cast<Pdisconnect*>(m)->reason};
        postOnA(e);
        return 1;
    }
    refuseUnexpected("Init::aservice got unexpected message: ", *m);
    return 0;
}

void Init::service(Message* m) {
    if (m->kind() == Msession_end::Kind) {
        delete session;
        session = nullptr;
        Minit_end end;
        portI->sendTo(&end, parent);
        stop();
        return;
    }
    traceMessage("Init got unexpected message: ", *m);
}

void Init::stop() {
    traceLine("Init::stop()");
    if (portI) {
        delete portI;
        portI = nullptr;
        delete portC;
        portC = nullptr;
    }
}
