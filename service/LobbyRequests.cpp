/*
 * Translates between the screens' lobby messages and the service's records: sendOfferRequest
 * builds and sends a request, and lobbyReply unpacks an answer and passes it along a chain of
 * dispatchers.
 */
#include "service/LobbyRequests.h"

#include "framework/Messages.h"
#include "service/Browser.h"
#include "service/NbMessage.h"
#include "service/Requests.h"

#include <cstring>

bool sendOfferRequest(Message* m) {
    switch (m->kind()) {
    case Uoffer::Kind: {
        NbMessage r = newRequest(Poffer);
        r.u.id = static_cast<Uoffer*>(m)->id;
        sendRequest(r);
        return true;
    }
    case Uretract::Kind: {
        NbMessage r = newRequest(Pretract);
        r.u.id = static_cast<Uretract*>(m)->id;
        sendRequest(r);
        return true;
    }
    case Uaccept::Kind: {
        auto* u = static_cast<Uaccept*>(m);
        NbMessage r = newRequest(Paccept);
        r.u.choice.pid = u->id;
        copyText(r.u.choice.nick, u->nickname.text());
        sendRequest(r);
        return true;
    }
    case Ureject::Kind: {
        auto* u = static_cast<Ureject*>(m);
        NbMessage r = newRequest(Preject);
        r.u.choice.pid = u->id;
        copyText(r.u.choice.nick, u->nickname.text());
        sendRequest(r);
        return true;
    }
    default:
        return false;
    }
}

NbMessage* lobbyReply(Message* m) {
    auto* p = static_cast<P2A*>(m);
    NbMessage* r = decodeBlock(p->record, p->length);
    if (!r) {
        Mproto e;
        postOnA(e);
        return nullptr;
    }
    // The chain stops at the first dispatcher that takes the reply, and Rerror is tested only
    // afterwards, so an error taken by a dispatcher is not posted as Merror too.
    if (dispatchDbReply(*r) || dispatchFileReply(*r) || dispatchNotice(*r)) return nullptr;
    if (r->type == Rerror) {
        Merror e{String(r->u.error.reason)};
        postOnA(e);
        return nullptr;
    }
    // This is decodeBlock's shared record: callers must take what they need before another reply
    // is decoded.
    return r;
}
