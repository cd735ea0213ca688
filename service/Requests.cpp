/*
 * Carries the client API's requests out on router "C" and brings replies back as messages on
 * router "A". A request starts zeroed in newRequest, is filled in by its caller, and is encoded
 * and sent by sendRequest; awaitReply then loops in CAWAIT until a P2A arrives and decodes it. The
 * dispatch functions turn a reply into its answer message and return false for types they do not
 * know, so a caller can try something else. The kept message, the last wait result and
 * dbReplyRecord are shared by all callers, so a later wait or database reply replaces what an
 * earlier one left.
 */
#include "service/Requests.h"

#include "framework/LoopbackRouter.h"
#include "framework/Messages.h"
#include "framework/StreamRouter.h"
#include "platform/core/Clock.h"
#include "service/ApiState.h"
#include "service/RecordHandles.h"

#include <ctime>
#include <ostream>

AnyRecord dbReplyRecord;

namespace {

// Owned here: the next wait deletes it, so a caller of CAWAIT_message must neither delete the
// pointer nor use it after another wait has begun.
Message* keptMessage = nullptr;
int lastWaitResult = 0;

void postMproto() {
    Mproto m;
    postOnA(m);
}

void postMerror(const char* text) {
    Merror m{String(text)};
    postOnA(m);
}

// A short pause between two empty polls, so that a wait does not spin a core.
void pauseBriefly() {
    // 1,000,000 ns is 1 ms. A signal may cut the sleep short, which only brings the next poll
    // forward.
    timespec ts{0, 1000000};
    nanosleep(&ts, nullptr);
}

// Common path of the four database requests. Each way to fail leaves its own text in apiErrorText;
// success does not touch that text, so it says something only after a result of -1.
int dbRequest(std::uint8_t type, int code, const void* record, const char* failText) {
    const RecordTableRow* row = tableByCode(code);
    if (!row || !record) {
        apiErrorText = apiBadArgument;
        return -1;
    }
    NbMessage request = newRequest(type);
    // The request merely points at this local buffer, so it has to be encoded into the A2P before
    // this function returns.
    std::uint8_t body[kNbEncodeBufferSize];
    if (encodeDbRequest(*row, request, body, record) <= 0) {
        apiErrorText = failText;
        return -1;
    }
    if (sendRequest(request) < 0) {
        apiErrorText = apiOperationFailed;
        return -1;
    }
    return 0;
}

// The answer starts with a record field of 0. postDbReply sees the answer only as a Message, so it
// is also given a reference to that field and fills it in before posting.
template <class Answer>
void postDb(const NbMessage& reply) {
    Answer answer{String(reply.u.obj.object), 0};
    postDbReply(answer, answer.record, reply.u.obj.object, reply.u.obj.size, reply.u.obj.body);
}

template <class Answer>
void postChoice(const NbMessage& reply) {
    Answer answer{reply.u.choice.pid, String(reply.u.choice.nick)};
    postOnA(answer);
}

} // namespace

void postOnA(Message& m) {
    if (routerA) routerA->send(&m);
}

void postOnU(Message& m) {
    if (routerU) routerU->send(&m);
}

void traceMessage(const char* prefix, const Message& m) {
    traceLog << prefix;
    printMessage(traceLog, m);
    // endl flushes, so the line is written out before the message is handled any further.
    traceLog << std::endl;
}

void refuseUnexpected(const char* where, const Message& m) {
    traceMessage(where, m);
    postMproto();
}

int CAWAIT(std::int16_t kind, Process* owner, WaitIdle idle, WaitHandler handler) {
    // Preset for the early return below, and so that CAWAIT_result reads as failed if idle or
    // handler asks while the wait is still running.
    lastWaitResult = kWaitFailed;
    if (!routerC) return kWaitFailed;
    delete keptMessage;
    keptMessage = nullptr;
    // The limit covers the whole wait: start is not moved when other messages arrive, so a steady
    // flow of them cannot put off the time-out.
    std::int32_t start = platform::timeNow();
    for (;;) {
        // A wait that could last for ever ends on the interrupt or the time-out.
        if (apiState.has(ApiInterrupted)) return lastWaitResult = kWaitInterrupted;
        if (platform::timeNow() - start >= kServiceWaitSeconds)
            return lastWaitResult = kWaitTimedOut;
        Message* m = routerC->wait(0);
        // An error on the router outweighs a message returned by the same poll; that message is
        // deleted here because it is handed to no one.
        if (routerC->errors() && routerC->errors()->lastCode() != 0) {
            delete m;
            return lastWaitResult = kWaitFailed;
        }
        if (!m) {
            // The end counts only when the poll brought nothing, so messages the router still
            // returns are handled first.
            if (routerC->eof()) return lastWaitResult = kWaitFailed;
            if (idle) {
                int r = idle(owner);
                if (r) return lastWaitResult = r;
            }
            pauseBriefly();
            continue;
        }
        traceMessage("CAWAIT got: ", *m);
        if (m->kind() == kind) {
            keptMessage = m;
            return lastWaitResult = 0;
        }
        // The wait keeps ownership whatever the handler returns: after 0 the message is traced and
        // deleted below, after any other result it is kept for CAWAIT_message. A handler must
        // therefore not delete it or store the pointer.
        if (handler) {
            int r = handler(m, owner);
            if (r) {
                keptMessage = m;
                return lastWaitResult = r;
            }
        }
        traceMessage("CAWAIT saw unexpected message: ", *m);
        delete m;
    }
}

Message* CAWAIT_message() {
    return keptMessage;
}

int CAWAIT_result() {
    return lastWaitResult;
}

NbMessage newRequest(std::uint8_t type) {
    NbMessage m;
    std::memset(&m, 0, sizeof m);
    m.type = type;
    return m;
}

int sendRequest(const NbMessage& request) {
    A2P a2p;
    // Encoding comes before the router test, so a request that cannot be encoded posts Mproto even
    // when there is no connection.
    a2p.length = encodeBlock(request, a2p.record);
    if (a2p.length == 0) {
        postMproto();
        return -1;
    }
    if (!routerC) return -1;
    routerC->send(&a2p);
    return 0;
}

NbMessage* awaitReply(Process* owner, WaitIdle idle, WaitHandler handler) {
    int r = CAWAIT(P2A::Kind, owner, idle, handler);
    if (r != 0) {
        if (r == kWaitInterrupted) return nullptr;
        // CAWAIT gives the same kWaitFailed for an error, a missing router and the end of the
        // stream, so the router itself is asked in order to report a lost connection.
        if (routerC && routerC->eof())
            postMerror("Connection Lost");
        else if (r == kWaitTimedOut)
            postMerror(apiNoAnswer);
        else
            postMproto();
        return nullptr;
    }
    auto* p2a = static_cast<P2A*>(CAWAIT_message());
    NbMessage* reply = decodeBlock(p2a->record, p2a->length);
    if (!reply) postMproto();
    return reply;
}

int sendUserDisconnected() {
    NbMessage request = newRequest(Pleave);
    request.u.leave.id = apiState.userId;
    copyText(request.u.leave.nick, apiState.nickname.text());
    copyText(request.u.leave.reason, "User disconnected");
    return sendRequest(request) < 0 ? -1 : 0;
}

int encodeDbRequest(const RecordTableRow& row, NbMessage& request, std::uint8_t* body,
                    const void* record) {
    int n = encodeRecord(row, record, body);
    if (n == 0) return 0;
    request.u.obj.size = std::uint32_t(n);
    request.u.obj.body = body;
    copyText(request.u.obj.object, row.name);
    return n;
}

int dbCreate(int code, const void* record) {
    return dbRequest(Pcreate, code, record, apiCreateFailed);
}
int dbUpdate(int code, const void* record) {
    return dbRequest(Pupdate, code, record, apiUpdateFailed);
}
int dbFind(int code, const void* record) {
    return dbRequest(Pfind, code, record, apiFindFailed);
}
int dbDelete(int code, const void* record) {
    return dbRequest(Pdelete, code, record, apiDeleteFailed);
}

bool dispatchDbReply(const NbMessage& reply) {
    switch (reply.type) {
    case Rcreate:
        postDb<Acreate>(reply);
        return true;
    case Rupdate:
        postDb<Aupdate>(reply);
        return true;
    case Rfind:
        postDb<Afind>(reply);
        return true;
    case Rdelete:
        postDb<Adelete>(reply);
        return true;
    default:
        return false;
    }
}

void postDbReply(Message& answer, std::int32_t& recordField, const char* table, std::uint32_t size,
                 const std::uint8_t* body) {
    const RecordTableRow* row = tableByName(table);
    if (!row) {
        postMproto();
        return;
    }
    // Decoded aside first, so that a reply that does not decode leaves the
    // record of the previous answer as it was.
    AnyRecord decoded;
    // Fields the decoder does not write stay zero instead of holding leftover stack bytes, which
    // the copy below would pass on.
    std::memset(&decoded, 0, sizeof decoded);
    if (decodeRecord(*row, body, &decoded, std::int32_t(size)) == 0) {
        postMproto();
        return;
    }
    std::memcpy(&dbReplyRecord, &decoded, sizeof decoded);
    // Made from the shared buffer and not from the local copy, which is gone when this function
    // returns.
    recordField = handleOfRecord(row->code, &dbReplyRecord);
    postOnA(answer);
}

bool dispatchNotice(const NbMessage& reply) {
    switch (reply.type) {
    case Roffer:
        postChoice<Aoffer>(reply);
        return true;
    // This notice carries just an id, while the others carry a pid and a nickname and can share
    // postChoice.
    case Rretract: {
        Aretract answer{reply.u.id};
        postOnA(answer);
        return true;
    }
    case Raccept:
        postChoice<Aaccept>(reply);
        return true;
    case Rreject:
        postChoice<Areject>(reply);
        return true;
    case Lselect:
        postChoice<Aselect>(reply);
        return true;
    case Ldeselect:
        postChoice<Adeselect>(reply);
        return true;
    case Rretraction:
        postChoice<Aretraction>(reply);
        return true;
    default:
        return false;
    }
}
