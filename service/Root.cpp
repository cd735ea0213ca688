#include "service/Root.h"

#include "framework/LoopbackRouter.h"
#include "framework/Messages.h"
#include "framework/StreamRouter.h"
#include "service/ApiState.h"
#include "service/Browser.h"
#include "service/CommStack.h"
#include "service/Init.h"
#include "service/Requests.h"

#include <ostream>

Root::Root() : ApiProcess("", "Root", OnI | OnU) {}

Root::~Root() {
    traceLine("~Root");
    stop();
    // The chain goes first, while the routers its ports are on still exist.
    delete init;
    init = nullptr;
    CommStack::stop();
    routerC = nullptr;
}

bool Root::connectionOpen() const {
    return init || CommStack::started();
}

void Root::endConnection(bool announce) {
    delete init;
    init = nullptr;
    if (!apiState.has(ApiEofSeen)) CommStack::sendDisconnect();
    CommStack::stop();
    routerC = nullptr;
    // No reply for an open list can come any more.
    releaseBrowsers();
    if (announce) {
        Adisconnect m{String("")};
        postOnA(m);
    }
}

void Root::connect(Message* m) {
    auto* u = static_cast<Uconnect*>(m);
    // A connection left over (a cancelled login) goes before the new one, and
    // an earlier failed start must not stop the new router "C".
    if (connectionOpen()) endConnection(false);
    releaseBrowsers();
    errors.init();
    routerC = CommStack::start(errors);
    if (!routerC) {
        Merror e{String(apiConnectFailed)};
        postOnA(e);
        return;
    }
    apiState.clear(ApiEofSeen);
    routerC->setDefault(this);
    Clogin_begin begin{u->text1, u->text2, u->text3, u->text4};
    routerC->send(&begin);
}

void Root::service(Message* m) {
    switch (m->kind()) {
    case Uconnect::Kind:
        connect(m);
        break;
    case Plogin_ack::Kind:
        CommStack::online();
        postOnA(*m);
        init = new Init(portI->address());
        break;
    case Plogin_nak::Kind:
        postOnA(*m);
        // A refused login leaves nothing running, so the next connect starts afresh.
        endConnection(false);
        break;
    case Pdisconnect::Kind: {
        Merror e{static_cast<Pdisconnect*>(m)->reason};
        postOnA(e);
        break;
    }
    case Udisconnect::Kind:
        endConnection(true);
        break;
    case Minit_end::Kind:
        endConnection(true);
        break;
    default: {
        refuseUnexpected("Root got unexpected message ", *m);
        break;
    }
    }
}
