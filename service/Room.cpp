/*
 * Translates in both directions for one game room: user messages become requests to the service,
 * and replies arriving as P2A become answers on router "A". Offer requests and page traffic are
 * tried before the room's own kinds. The match id is 0 until Lstart brings one, and Uplay passes
 * on whatever is stored, so the start has to come before the play signal for Cplay to name the
 * match.
 */
#include "service/Room.h"

#include "framework/LoopbackRouter.h"
#include "framework/Messages.h"
#include "framework/Port.h"
#include "framework/StreamRouter.h"
#include "service/ApiState.h"
#include "service/LobbyRequests.h"
#include "service/PageTraffic.h"
#include "service/Requests.h"

#include <cstring>
#include <ostream>

Room::Room(Address parent_, std::int32_t roomId_)
    : ApiProcess("room", "Room", OnI | OnC | OnU, parent_), roomId(roomId_) {}

// The Room alone writes no "~Room" line.
Room::~Room() {
    stop();
}

void Room::service(Message* m) {
    // A helper that returns true has dealt with the message, so the kinds these two take never
    // reach the switch.
    if (sendOfferRequest(m) || passPageTraffic(m, portC.get())) return;
    switch (m->kind()) {
    case Ulockout::Kind: {
        NbMessage r = newRequest(Plockout);
        r.u.id = roomId;
        sendRequest(r);
        return;
    }
    case Ucancel::Kind: {
        NbMessage r = newRequest(Pcancel);
        r.u.id = roomId;
        sendRequest(r);
        return;
    }
    case Umessage::Kind: {
        auto* u = static_cast<Umessage*>(m);
        NbMessage r = newRequest(Pmessage);
        copyText(r.u.msg.nick, u->nickname.text());
        copyText(r.u.msg.text, u->text.text());
        sendRequest(r);
        return;
    }
    case Usetparam::Kind: {
        auto* u = static_cast<Usetparam*>(m);
        NbMessage r = newRequest(Psetparam);
        r.u.param.pid = roomId;
        copyText(r.u.param.name, u->name.text());
        copyText(r.u.param.value, u->value.text());
        sendRequest(r);
        return;
    }
    case Ustart::Kind: {
        NbMessage r = newRequest(Pstart);
        r.u.match.offer = roomId;
        sendRequest(r);
        return;
    }
    case Uplay::Kind: {
        // Only the low byte of the mode is kept: 0x141 becomes 0x41. The cast to signed char in
        // the next line gives the same value whether plain char is signed or not, so 0xFF is sent
        // as -1.
        playMode = char(static_cast<Uplay*>(m)->mode & 0xFF);
        Cplay c{roomId, matchId, static_cast<signed char>(playMode)};
        if (portC) portC->send(&c);
        return;
    }
    case Udisconnect::Kind: {
        Mroom_end end{1};
        leaveWith(end, true);
        return;
    }
    case Pnowplay::Kind: {
        Aplay a;
        postOnA(a);
        return;
    }
    // Listed so that outgoing requests end here instead of falling to aservice in the default
    // case.
    case A2P::Kind:
        return;
    case P2A::Kind: {
        NbMessage* r = lobbyReply(m);
        if (!r) return;
        switch (r->type) {
        case Rlockout: {
            Alockout a;
            postOnA(a);
            // The parent is told with 0 after a lock-out, while a disconnect by the user gives 1.
            // The application's answer is posted first.
            Mroom_end end{0};
            tellParent(end);
            break;
        }
        case Lsetparam: {
            Asetparam a{String(r->u.param.name), String(r->u.param.value)};
            postOnA(a);
            break;
        }
        case Larrived: {
            Aarrived a{r->u.arrive.id, r->u.arrive.status, String(r->u.arrive.nick)};
            postOnA(a);
            break;
        }
        case Lcancel: {
            Acancel a;
            postOnA(a);
            break;
        }
        case Lleft: {
            Aleft a{r->u.leave.id, String(r->u.leave.nick), String(r->u.leave.reason)};
            postOnA(a);
            break;
        }
        case Lstart: {
            // Stored before Astart is posted, so that a Uplay sent in response already carries the
            // new match id.
            matchId = r->u.match.matchid;
            Astart a;
            postOnA(a);
            break;
        }
        case Lendplay: {
            Aendplay a;
            postOnA(a);
            break;
        }
        case Lmessage: {
            Amessage a{String(r->u.msg.nick), String(r->u.msg.text)};
            postOnA(a);
            break;
        }
        case Rwithdrawn: {
            Awithdrawn a;
            postOnA(a);
            break;
        }
        // Other reply types are dropped without a trace line or an Mproto.
        default:
            break;
        }
        return;
    }
    default:
        aservice(m, this);
        return;
    }
}
