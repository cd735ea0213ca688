/*
 * Performs the login as one blocking exchange and then acts as parent of the Player it creates.
 * The login sends Parrive and reads replies until its own Rarrived, an Rerror or a failed wait;
 * only the first of these fills apiState and creates the player. Replies that reach the session as
 * messages are sorted by type to the database or file dispatcher. When the player reports its end,
 * the session deletes it and passes on its own end.
 */
#include "service/Session.h"

#include "comms/ErrorOutput.h"
#include "framework/LoopbackRouter.h"
#include "framework/Messages.h"
#include "framework/Port.h"
#include "framework/StreamRouter.h"
#include "framework/Trace.h"
#include "platform/dos/DosFiles.h"
#include "platform/dos/DosPath.h"
#include "service/ApiState.h"
#include "service/Browser.h"
#include "service/PageTraffic.h"
#include "service/Player.h"
#include "service/Requests.h"

#include <cstring>
#include <ostream>

Session::Session(Address parent_) : ApiProcess("session", "Session", OnI | OnC | OnU, parent_) {
    // Only the id is reset here; nickname and status keep their old values until a login succeeds.
    apiState.userId = 0;
}

Session::~Session() {
    traceLine("~Session");
    stop();
    delete player;
    player = nullptr;
}

void Session::login(Message* m) {
    auto* u = static_cast<Ulogin*>(m);
    NbMessage request = newRequest(Parrive);
    request.u.player.id = u->userId;
    copyText(request.u.player.nickname, u->nickname.text());
    copyText(request.u.player.password, u->password.text());
    int sent = sendRequest(request);
    std::memset(&request, 0, sizeof request); // the password is not kept
    if (sent < 0) {
        Merror e{String("Unable to Login")};
        postOnA(e);
        return;
    }
    // Replies that are neither accepted nor an error are skipped, and each round is a new wait
    // with its own full time limit.
    for (;;) {
        NbMessage* r = awaitReply(this, aidle, aservice);
        // awaitReply has already posted the matching error, or nothing after an interrupt.
        if (!r) return;
        if (r->type == Rarrived && std::strcmp(r->u.arrive.nick, u->nickname.text()) == 0) {
            // The state is filled in before Alogin is posted, so that an application reacting to
            // it finds the new user.
            apiState.userId = r->u.arrive.id;
            apiState.nickname = String(r->u.arrive.nick);
            apiState.userStatus = r->u.arrive.status;
            Alogin done;
            postOnA(done);
            Clogin c{apiState.nickname};
            if (routerC) routerC->send(&c);
            if (apiState.nickname == apiState.helloName) switchDebugLogsOn();
            player = new Player(portI->address());
            return;
        }
        if (r->type == Rerror) {
            Merror e{String(r->u.error.reason)};
            postOnA(e);
            return;
        }
    }
}

void Session::service(Message* m) {
    switch (m->kind()) {
    case Ulogin::Kind:
        login(m);
        return;
    case Udisconnect::Kind: {
        // Unlike Player and Room, the Session announces only a leave request that did not go.
        Msession_end end;
        leaveWith(end, false);
        return;
    }
    case Mplayer_end::Kind: {
        // Set to null after the delete because the destructor deletes player as well.
        delete player;
        player = nullptr;
        Msession_end end;
        endWith(end);
        return;
    }
    case P2A::Kind: {
        auto* p = static_cast<P2A*>(m);
        // The tests below go by range, so the type constants from Rcreate to Rdelete and from
        // Ropen to Rclose must stay contiguous.
        NbMessage* r = decodeBlock(p->record, p->length);
        if (!r) {
            Mproto e;
            postOnA(e);
        } else if (r->type >= Rcreate && r->type <= Rdelete) {
            dispatchDbReply(*r);
        } else if (r->type >= Ropen && r->type <= Rclose) {
            dispatchFileReply(*r);
        } else if (r->type == Rerror) {
            Merror e{String(r->u.error.reason)};
            postOnA(e);
        }
        return;
    }
    default:
        if (passPageTraffic(m, portC.get())) return;
        traceMessage("Session got unexpected message: ", *m);
        aservice(m, this);
        return;
    }
}

void switchDebugLogsOn() {
    FILE* old = errorOutput();
    if (old != stderr) std::fclose(old);
    FILE* err = platform::openFile("api.err", "w");
    // Unbuffered, so that error text is not lost in a buffer if the process dies.
    if (err) std::setvbuf(err, nullptr, _IONBF, 0);
    setErrorOutput(err);
    traceLog.close();
    // Closing a log that was not open sets its fail state; this removes it before the reopening.
    traceLog.clear();
    traceLog.open(platform::hostPath("api.log"));
    setTraceStream(&traceLog); // typed keys and passwords are masked by the printer
}
