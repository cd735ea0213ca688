/*
 * Passes lobby traffic between the screens and the service and controls the Room's lifetime.
 * Offers and page traffic go to shared helpers first; what they refuse reaches the switch, and the
 * rest goes to aservice. An Rlockin reply creates the Room, and Mroom_end removes it.
 */
#include "service/Player.h"

#include "framework/LoopbackRouter.h"
#include "framework/Messages.h"
#include "framework/Port.h"
#include "framework/StreamRouter.h"
#include "service/ApiState.h"
#include "service/LobbyRequests.h"
#include "service/PageTraffic.h"
#include "service/Requests.h"
#include "service/Room.h"

#include <cstring>
#include <ostream>

Player::Player(Address parent_) : ApiProcess("player", "Player", OnI | OnC | OnU, parent_) {}

Player::~Player() {
    traceLine("~Player");
    // The Room is the Player's; it goes with it.
    delete room;
    room = nullptr;
    stop();
}

void Player::service(Message* m) {
    if (sendOfferRequest(m) || passPageTraffic(m, portC.get())) return;
    switch (m->kind()) {
    case Ulockin::Kind: {
        NbMessage r = newRequest(Plockin);
        r.u.id = static_cast<Ulockin*>(m)->id;
        sendRequest(r);
        return;
    }
    case Udisconnect::Kind: {
        Mplayer_end end;
        leaveWith(end, true);
        return;
    }
    case Mroom_end::Kind:
        delete room;
        room = nullptr;
        // A nonzero code ends the Player along with its Room; with 0 the Player stays in the
        // lobby.
        if (static_cast<Mroom_end*>(m)->code != 0) {
            Mplayer_end end;
            tellParent(end);
        }
        return;
    case P2A::Kind: {
        NbMessage* r = lobbyReply(m);
        if (r && r->type == Rlockin) {
            // Copied because r is the shared reply record, which the next decode overwrites.
            std::int32_t id = r->u.id;
            Alockin a{id};
            postOnA(a);
            // A repeated lock-in replaces the Room instead of leaking the earlier one.
            delete room;
            room = new Room(portI->address(), id);
        }
        return;
    }
    default:
        aservice(m, this);
        return;
    }
}
