/*
 * Opens the connection with the service: the constructor blocks in CAWAIT until a Phello arrives,
 * while aservice judges other messages, then answers with Chello and hands over to a Session.
 * After that, service() waits for Msession_end, deletes the Session and ends the process with
 * Minit_end.
 */
#include "service/Init.h"

#include "framework/LoopbackRouter.h"
#include "framework/Messages.h"
#include "framework/Port.h"
#include "framework/StreamRouter.h"
#include "service/ApiState.h"
#include "service/Requests.h"
#include "service/Session.h"

#include <ostream>

Init::Init(Address parent_) : ApiProcess("init", "Init", OnI | OnC, parent_) {
    int r = CAWAIT(Phello::Kind, this, aidle, aservice);
    if (r != 0) {
        // Only a timeout is reported here; on a disconnect aservice has already posted the reason,
        // so a second Merror would repeat it.
        if (r == kWaitTimedOut) {
            Merror e{String(apiNoAnswer)};
            postOnA(e);
        }
        Minit_end end;
        endWith(end);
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
    // Still null when the greeting never came, which delete accepts.
    delete session;
    session = nullptr;
    stop();
}

int Init::aservice(Message* m, Process* owner) {
    if (m->kind() == Pdisconnect::Kind) {
        Merror e{static_cast<Pdisconnect*>(m)->reason};
        postOnA(e);
        return 1;
    }
    return ApiProcess::aservice(m, owner);
}

void Init::service(Message* m) {
    if (m->kind() == Msession_end::Kind) {
        delete session;
        session = nullptr;
        Minit_end end;
        endWith(end);
        return;
    }
    traceMessage("Init got unexpected message: ", *m);
}
