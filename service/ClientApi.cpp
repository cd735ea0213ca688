/*
 * Implements the client's calls on top of the message routers. A call posts a message on "U" or
 * hands on a list or database request. Connecting, logging in, registering and disconnecting then
 * pump until an answer is on router "A"; the other requests return at once and their answers come
 * through pxGetEvent. pumpEvents moves the messages in both cases. pxInit has to come first. Once
 * pxGetEvent has fetched an Aplay, gameMode hands the interface to the game calls, and ordinary
 * calls are refused until the game ends or is left.
 */
#include "service/ClientApi.h"

#include "comms/ErrorOutput.h"
#include "framework/Dispatch.h"
#include "framework/LoopbackRouter.h"
#include "framework/Messages.h"
#include "framework/RecordHandle.h"
#include "framework/StreamRouter.h"
#include "framework/TimerRouter.h"
#include "platform/dos/DosFiles.h"
#include "platform/dos/DosPath.h"
#include "service/ClientIo.h"
#include "service/CommStack.h"
#include "service/NbMessage.h"
#include "service/RecordHandles.h"
#include "service/Requests.h"
#include "service/Root.h"

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>

void* recordOfAnswer(const char* table, std::int32_t handle) {
    const RecordTableRow* row = tableByName(table);
    return row ? recordOfHandle(row->code, handle) : nullptr;
}

namespace {

// Keeps the text of the last PxError taken from a message, since that message is deleted before
// pxGetEvent returns. The next such event replaces it.
String eventText;
// A game packet event points into this buffer, so its data holds only until the next packet is
// read.
std::uint8_t gameBuffer[2048];
// Learned from the packet that pxGetEvent reports as PxGameId, and used there to recognise the end
// of the user's own game.
std::int16_t ownGameId = 0;

bool usable() {
    // Game mode shuts out the ordinary calls because pumpEvents dispatches nothing then, so no
    // answer to them would arrive.
    return apiState.has(ApiInitialised) && gameMode == 0;
}

int refuse() {
    apiErrorText = apiOperationFailed;
    return -1;
}

void failWith(const char* fixed) {
    apiErrorText = fixed;
}

void failWithCopy(const String& text) {
    // The text belongs to a message the caller is about to delete, hence the copy. apiErrorText is
    // set after the assignment, as the copy's storage may have moved.
    lastErrorCopy = String(text.text());
    apiErrorText = lastErrorCopy.text();
}

bool routerOk(Router* r) {
    // A null router counts as failed, which is how pumpEvents passes over "C" while there is no
    // connection. The routers "I", "A", "U" and "T" share one error list, so an error on one of
    // them stops them together.
    return r && (!r->errors() || r->errors()->lastCode() == 0);
}

enum class WaitEnd { Answer, Interrupted, Unavailable, Broken };

// Pumps until an answer is on router "A" and takes it into `m`. The login's
// waits also end when the service is marked unavailable.
WaitEnd waitForAnswer(bool loginWait, Message*& m) {
    // Set first, so the caller finds null, not an old pointer, when the wait ends without an
    // answer.
    m = nullptr;
    while (!apiState.has(ApiInterrupted)) {
        int bits = pumpEvents();
        // An interrupt during the pump (inside a wait for the service) ends
        // the call too, whatever the pump left on "A".
        if (bits & PumpInterrupted || apiState.has(ApiInterrupted)) return WaitEnd::Interrupted;
        if (loginWait && (bits & PumpUnavailable)) return WaitEnd::Unavailable;
        // The received message now belongs to the caller, who deletes it.
        if (routerA && routerA->poll() > 0 && (m = routerA->receive())) return WaitEnd::Answer;
        // A router "A" that can deliver nothing more would keep the call for ever.
        if (!routerOk(routerA) || !routerOk(routerI) || !routerOk(routerU)) {
            apiErrorText = apiOperationFailed;
            return WaitEnd::Broken;
        }
    }
    return WaitEnd::Interrupted;
}

template <std::size_t N>
void copyField(char (&to)[N], const String& from) {
    copyText(to, from.text());
}

std::string upperCase(const char* s) {
    std::string out = s ? s : "";
    // toupper is undefined for negative values, which a plain char above 127 can be, so each
    // character goes through unsigned char.
    for (char& c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

void upperCaseInPlace(char* s, std::size_t n) {
    // The bound matters for a field filled to its last byte, which has no terminating zero.
    for (std::size_t i = 0; i < n && s[i]; ++i)
        s[i] = char(std::toupper(static_cast<unsigned char>(s[i])));
}

// Text for a U-message field, cut to what the request will carry anyway, so
// that no text from a screen can overflow router "U".
String cut(const char* text, std::size_t chars) {
    // strnlen never looks past the limit, so the text need not end within it: "abcdef" cut to 3
    // gives "abc". A null text becomes an empty one.
    return String(text ? text : "", std::int32_t(text ? strnlen(text, chars) : 0));
}

int post(Message& m) {
    // The result tells only whether the message was posted; what the service makes of it comes
    // later as an event.
    if (!usable()) return refuse();
    postOnU(m);
    return 0;
}

// The connection ended while the connect waited (no greeting, the service
// went away): the rest of the chain's messages are taken off router "A", the
// first error text is kept.
int connectEndedEarly() {
    // This text stands unless the chain left an Merror, whose text then replaces it. Later errors
    // are dropped, since they tend to follow from the first.
    apiErrorText = apiConnectFailed;
    bool haveText = false;
    while (routerA && routerA->poll() > 0) {
        Message* m = routerA->receive();
        if (!m) break;
        // Noted before the delete, because the message can't be read afterwards. Adisconnect ends
        // the loop, so anything behind it stays on "A".
        bool last = m->kind() == Adisconnect::Kind;
        if (m->kind() == Merror::Kind && !haveText) {
            failWithCopy(static_cast<Merror*>(m)->text);
            haveText = true;
        }
        delete m;
        if (last) break;
    }
    return -1;
}

template <class Answer>
void fillDb(PxEvent& e, Message* m, std::uint8_t code) {
    auto* a = static_cast<Answer*>(m);
    // Clears the whole group first, so the bytes behind a short table name are zero.
    std::memset(&e.u.db, 0, sizeof e.u.db);
    copyField(e.u.db.table, a->table);
    // The handle is resolved here, because the event carries a pointer; it is null when the table
    // name is unknown.
    e.u.db.record = recordOfAnswer(a->table.text(), a->record);
    e.code = code;
}

template <class Notice>
void fillChoice(PxEvent& e, Message* m, std::uint8_t code) {
    auto* a = static_cast<Notice*>(m);
    std::memset(&e.u.choice, 0, sizeof e.u.choice);
    e.u.choice.id = a->id;
    copyField(e.u.choice.nick, a->nickname);
    e.code = code;
}

void openNul() {
    FILE* old = errorOutput();
    // Standard error is not the API's to close; only a file opened earlier is.
    if (old != stderr) std::fclose(old);
    setErrorOutput(platform::openFile("nul", "w"));
    if (traceLog.is_open()) traceLog.close();
    // An earlier failed write leaves an error state behind, which would make the new log swallow
    // its lines.
    traceLog.clear();
    traceLog.open(platform::hostPath("nul"));
}

} // namespace

int pxInit() {
    if (apiState.has(ApiInitialised)) return refuse();
    openNul();
    installNbTraceFormatter();
    // A new API starts with a list that no earlier run's errors stop.
    apiErrors.init();
    routerI = new LoopbackRouter("I", &apiErrors);
    routerA = new LoopbackRouter("A", &apiErrors);
    routerU = new LoopbackRouter("U", &apiErrors);
    routerT = new TimerRouter("T", &apiErrors);
    // Root is built after the routers, because the processes of the chain open their ports on them
    // while being constructed.
    root = new Root;
    apiState.clear(ApiEofSeen | ApiUnavailable | ApiInterrupted);
    apiState.set(ApiInitialised);
    return 0;
}

int pxExit() {
    if (!apiState.has(ApiInitialised)) return refuse();
    // The chain goes before the routers, since the ports it closes are attached to them.
    delete root;
    root = nullptr;
    delete routerT;
    routerT = nullptr;
    delete routerU;
    routerU = nullptr;
    delete routerA;
    routerA = nullptr;
    delete routerI;
    routerI = nullptr;
    // Only the pointer is dropped: the stream router belongs to CommStack and must not be deleted
    // here.
    routerC = nullptr;
    // Errors are written out after the routers are gone, so those reported while they were being
    // taken down are in the log too.
    if (apiErrors.lastCode() != 0) {
        String text;
        while (apiErrors.nextText(text))
            traceLog << "Error: " << text.text() << std::endl;
    }
    apiState.clear(ApiInitialised);
    return 0;
}

void pxBreak() {
    // Does nothing but set an atomic bit, because it can run from the Ctrl-C handler at any
    // moment. The waits and the pump notice the bit themselves.
    apiState.set(ApiInterrupted);
}

int pumpEvents() {
    if (!apiState.has(ApiInitialised)) return 0;
    if (routerC && routerC->eof()) {
        // The flag is tested before it is set, so the end of the stream is traced once and not on
        // every pump.
        if (!apiState.has(ApiEofSeen)) traceLine("Detected EOF on C");
        apiState.set(ApiEofSeen);
    }
    // Taken before anything is dispatched, so a state that changes during this pump shows in the
    // bits of the next one. That is why waitForAnswer tests the interrupt flag again itself.
    int result = (apiState.has(ApiInterrupted) ? PumpInterrupted : 0) |
                 (apiState.has(ApiUnavailable) ? PumpUnavailable : 0) |
                 (apiState.has(ApiEofSeen) ? PumpEof : 0);
    if (apiState.has(ApiInterrupted) || gameMode != 0) return result;
    pollBrowsers();
    // The rounds serve "C", "T" and "U" in turn with one dispatch each, and "I" is emptied before
    // each of them, so the chain has handled what one router set off before the next gets its
    // turn. What the "U" round puts on "I" waits for the next pump.
    for (int round = 0; round < 3; ++round) {
        while (!apiState.has(ApiInterrupted) && routerOk(routerI) && routerI->poll() > 0)
            dispatchOne(routerI);
        if (apiState.has(ApiInterrupted)) break;
        Router* other = round == 0   ? static_cast<Router*>(routerC)
                        : round == 1 ? static_cast<Router*>(routerT)
                                     : static_cast<Router*>(routerU);
        if (routerOk(other)) dispatchOne(other);
    }
    return result;
}

int pxConnect() {
    if (!usable()) return refuse();
    // A login left open (a cancelled registration) is closed first, so the
    // connect request reaches Root and the new stack starts cleanly.
    if (root && root->connectionOpen()) root->endConnection(false);
    Uconnect request{String(""), String(""), String(connectText3), String("")};
    postOnU(request);
    Message* m;
    switch (waitForAnswer(false, m)) {
    case WaitEnd::Answer:
        break;
    case WaitEnd::Broken:
        return -1;
    // In practice an interrupt, as this wait doesn't end for an unavailable service. It returns 1,
    // apart from the -1 of a failure.
    default:
        return 1;
    }
    int result = -1;
    switch (m->kind()) {
    case Plogin_ack::Kind:
        serviceTime = static_cast<Plogin_ack*>(m)->serviceTime;
        // A login acknowledgement counts only while the stream router still exists. If the
        // connection went down in the meantime, the chain's remaining messages are collected and
        // the connect fails.
        result = routerC ? 0 : connectEndedEarly();
        break;
    case Plogin_nak::Kind:
        failWith(apiConnectFailed);
        break;
    case Merror::Kind:
        failWithCopy(static_cast<Merror*>(m)->text);
        break;
    default:
        failWith(apiProtocolError);
        break;
    }
    delete m;
    // The connected flag and the game stream are set only on success, so the page requests that
    // test the flag stay refused after a failed connect.
    if (result == 0) {
        apiState.set(ApiConnected);
        setGameStream(CommStack::stream());
    }
    return result;
}

int pxDisconnect() {
    if (!usable()) return refuse();
    Udisconnect request;
    postOnU(request);
    Message* m;
    WaitEnd end = waitForAnswer(false, m);
    // Without an answer the result is 1 for an interrupt and -1 for a broken router.
    int result = end == WaitEnd::Broken ? -1 : 1;
    if (end == WaitEnd::Answer) {
        // The next message on "A" has to be the Adisconnect. Any other kind, even a late answer to
        // an earlier request, makes the call fail.
        result = m->kind() == Adisconnect::Kind ? 0 : -1;
        if (result) failWith(apiProtocolError);
        delete m;
    }
    // Cleared whatever the result, so a disconnect that failed or was interrupted also ends the
    // use of the connection.
    apiState.clear(ApiConnected);
    return result;
}

// Logs in with two exchanges: a find by nickname brings the player's id, then Ulogin sends the
// nickname, password and that id. The caller's record is filled from the find, so it can hold data
// even when the login itself fails.
int pxLogin(const char* nickname, const char* password, player* record) {
    if (!usable()) return refuse();
    std::string nick = upperCase(nickname);
    std::string pass = upperCase(password);
    // Every field but the nickname stays zero, so the nickname is all the query holds.
    player query{};
    copyText(query.nickname, nick.c_str());
    if (pxFind(TablePlayer, &query) < 0) return -1;

    Message* m;
    WaitEnd end = waitForAnswer(true, m);
    if (end != WaitEnd::Answer) {
        if (end == WaitEnd::Unavailable) failWith(apiServiceUnavailable);
        return -1;
    }
    std::int32_t id = 0;
    bool found = false;
    if (m->kind() == Afind::Kind) {
        // The handle may no longer resolve, and null then counts as a protocol error. The record
        // is copied at once, so the caller holds no pointer into the API's own.
        if (player* p = recordFromHandle<player>(static_cast<Afind*>(m)->record)) {
            id = p->id;
            if (record) *record = *p;
            found = true;
        } else {
            failWith(apiProtocolError);
        }
    } else if (m->kind() == Merror::Kind) {
        failWithCopy(static_cast<Merror*>(m)->text);
    } else {
        failWith(apiProtocolError);
    }
    delete m;
    if (!found) return -1;

    Ulogin login{String(nick.c_str()), String(pass.c_str()), id};
    postOnU(login);
    std::fill(pass.begin(), pass.end(), '\0');
    end = waitForAnswer(true, m);
    // An interrupt at this point returns 1, whereas one during the find above returns -1.
    if (end == WaitEnd::Interrupted) return 1;
    if (end != WaitEnd::Answer) {
        if (end == WaitEnd::Unavailable) failWith(apiServiceUnavailable);
        return -1;
    }
    int result = -1;
    if (m->kind() == Alogin::Kind) {
        result = 0;
    } else if (m->kind() == Merror::Kind) {
        const String& text = static_cast<Merror*>(m)->text;
        // This text is mapped back to its fixed constant, so that callers can recognise the case
        // by comparing the pointer; other texts are copied.
        if (std::strcmp(text.text(), apiSignedOnElsewhere) == 0)
            failWith(apiSignedOnElsewhere);
        else
            failWithCopy(text);
    } else {
        failWith(apiProtocolError);
    }
    delete m;
    return result;
}

int pxRegister(player* record) {
    if (!usable()) return refuse();
    if (!record) {
        failWith(apiBadArgument);
        return -1;
    }
    // This changes the caller's own record, which holds the upper-case texts afterwards even when
    // the registration fails.
    upperCaseInPlace(record->nickname, sizeof record->nickname);
    upperCaseInPlace(record->password, sizeof record->password);
    if (pxCreate(TablePlayer, record) < 0) return -1;
    Message* m;
    // An interrupt returns -1 here as well and leaves apiErrorText as it was.
    if (waitForAnswer(false, m) != WaitEnd::Answer) return -1;
    // Any Merror is reported as the fixed registration text; what the service wrote in it isn't
    // passed on.
    int result = -1;
    if (m->kind() == Acreate::Kind)
        result = 0;
    else if (m->kind() == Merror::Kind)
        failWith(apiRegistrationFailed);
    else
        failWith(apiProtocolError);
    delete m;
    return result;
}

int pxFileOpen(int type, int fid, const char* name, const char* filter) {
    // A result of 0 means that the request was taken on; the outcome arrives as a PxOpen event.
    // The read, close and database calls below work the same way.
    return usable() ? apiFileOpen(type, fid, name, filter) : refuse();
}
int pxFileRead(int fid) {
    return usable() ? apiFileRead(fid) : refuse();
}
int pxFileClose(int fid) {
    return usable() ? apiFileClose(fid) : refuse();
}

int pxCreate(int code, const void* record) {
    return usable() ? dbCreate(code, record) : refuse();
}
int pxFind(int code, const void* record) {
    return usable() ? dbFind(code, record) : refuse();
}
int pxUpdate(int code, const void* record) {
    return usable() ? dbUpdate(code, record) : refuse();
}
int pxDelete(int code, const void* record) {
    return usable() ? dbDelete(code, record) : refuse();
}

int pxOffer(std::int32_t id) {
    Uoffer m{id};
    return post(m);
}
int pxRetract(std::int32_t id) {
    Uretract m{id};
    return post(m);
}
int pxAccept(std::int32_t id, const char* nickname) {
    Uaccept m{id, cut(nickname, 20)};
    return post(m);
}
int pxReject(std::int32_t id, const char* nickname) {
    Ureject m{id, cut(nickname, 20)};
    return post(m);
}
int pxLockin(std::int32_t id) {
    Ulockin m{id};
    return post(m);
}
int pxLockout() {
    Ulockout m;
    return post(m);
}
int pxCancel() {
    Ucancel m;
    return post(m);
}
int pxMessage(const char* nickname, const char* text) {
    // The nickname is cut to 20 characters and the text to 127, so a text of 200 loses its last
    // 73.
    Umessage m{cut(nickname, 20), cut(text, 127)};
    return post(m);
}
int pxSetParam(const char* name, const char* value) {
    Usetparam m{cut(name, 15), cut(value, 15)};
    return post(m);
}
int pxStart() {
    Ustart m;
    return post(m);
}
int pxPlay(char mode) {
    Uplay m{static_cast<signed char>(mode)};
    return post(m);
}

int pxGetEvent(PxEvent* event) {
    // Set before any return, so the caller can rely on the code even when nothing happened.
    event->code = PxNone;
    if (apiState.has(ApiInterrupted) || !apiState.has(ApiInitialised)) return 0;
    if (gameMode == 0) {
        // Pumps once without waiting, so a program that keeps calling this function keeps the API
        // running.
        pumpEvents();
        if (!routerA || routerA->poll() <= 0) return 0;
        Message* m = routerA->receive();
        if (!m) return 0;
        auto& u = event->u;
        auto clear = [](auto& group) { std::memset(&group, 0, sizeof group); };
        switch (m->kind()) {
        case Merror::Kind:
            eventText = String(static_cast<Merror*>(m)->text.text());
            u.error.text = eventText.text();
            event->code = PxError;
            break;
        case Aopen::Kind: {
            auto* a = static_cast<Aopen*>(m);
            u.open = {a->fid, a->seq, a->size};
            event->code = PxOpen;
            break;
        }
        case Anext::Kind: {
            auto* a = static_cast<Anext*>(m);
            u.next.fid = a->fid;
            // Handle 0 marks the end of the list and gives a null record. So does a handle whose
            // record was deleted since the message was posted.
            u.next.record = a->record ? browsedRecord(a->fid, a->record) : nullptr;
            event->code = PxNext;
            break;
        }
        case Aclose::Kind: {
            auto* a = static_cast<Aclose*>(m);
            u.close = {a->fid, a->seq};
            event->code = PxClose;
            break;
        }
        case Acreate::Kind:
            fillDb<Acreate>(*event, m, PxCreate);
            break;
        case Afind::Kind:
            fillDb<Afind>(*event, m, PxFind);
            break;
        case Aupdate::Kind:
            fillDb<Aupdate>(*event, m, PxUpdate);
            break;
        case Adelete::Kind:
            fillDb<Adelete>(*event, m, PxDelete);
            break;
        case Aoffer::Kind:
            fillChoice<Aoffer>(*event, m, PxOffer);
            break;
        case Aretraction::Kind:
            fillChoice<Aretraction>(*event, m, PxRetraction);
            break;
        case Aaccept::Kind:
            fillChoice<Aaccept>(*event, m, PxAccept);
            break;
        case Aselect::Kind:
            fillChoice<Aselect>(*event, m, PxSelect);
            break;
        case Areject::Kind:
            fillChoice<Areject>(*event, m, PxReject);
            break;
        case Adeselect::Kind:
            fillChoice<Adeselect>(*event, m, PxDeselect);
            break;
        case Aretract::Kind:
            u.retract.id = static_cast<Aretract*>(m)->id;
            event->code = PxRetract;
            break;
        case Alockin::Kind:
            u.lockin.roomId = static_cast<Alockin*>(m)->roomId;
            event->code = PxLockin;
            break;
        case Alockout::Kind:
            event->code = PxLockout;
            break;
        case Awithdrawn::Kind:
            event->code = PxWithdrawn;
            break;
        case Acancel::Kind:
            event->code = PxCancel;
            break;
        case Aleft::Kind: {
            auto* a = static_cast<Aleft*>(m);
            clear(u.left);
            u.left.id = a->id;
            copyField(u.left.nick, a->nickname);
            copyField(u.left.reason, a->reason);
            event->code = PxLeft;
            break;
        }
        case Aarrived::Kind: {
            auto* a = static_cast<Aarrived*>(m);
            clear(u.arrived);
            u.arrived.id = a->id;
            u.arrived.status = a->status;
            copyField(u.arrived.nick, a->nickname);
            event->code = PxArrived;
            break;
        }
        case Amessage::Kind: {
            auto* a = static_cast<Amessage*>(m);
            clear(u.message);
            copyField(u.message.nick, a->nickname);
            copyField(u.message.text, a->text);
            event->code = PxMessage;
            break;
        }
        case Asetparam::Kind: {
            auto* a = static_cast<Asetparam*>(m);
            clear(u.param);
            copyField(u.param.name, a->name);
            copyField(u.param.value, a->value);
            event->code = PxSetparam;
            break;
        }
        case Astart::Kind:
            event->code = PxStart;
            break;
        case Aplay::Kind:
            event->code = PxPlay;
            // From the next call on, events are read from the game stream. Messages still on "A"
            // wait there until game mode ends.
            gameMode = 1;
            break;
        case Aendplay::Kind:
            event->code = PxEndplay;
            break;
        default:
            // A message of an unknown kind is taken off and deleted but reported as PxNone, so 0
            // doesn't prove that the router is empty.
            break;
        }
        delete m;
        return event->code;
    }
    if (gameDataAvailable() <= 0) return 0;
    auto& p = event->u.packet;
    event->code = PxGamePacket;
    p.data = gameBuffer;
    int destination = 0, source = 0;
    int n = readGamePacket(gameBuffer, sizeof gameBuffer, &destination, &source);
    p.destination = std::int16_t(destination);
    p.source = std::int16_t(source);
    if (n < 0) {
        // Game mode stays on after a read error, so the next call tries the stream again.
        event->code = PxError;
        event->u.error.text = "problem reading game data";
        return event->code;
    }
    p.length = n;
    // One byte from source 0 is a control packet. A byte 0 sent to destination 5 makes 5 the
    // user's own id; another value reports the id already known. The tests use the local variables
    // because writing u.game overwrites parts of the packet in the same union.
    if (source == 0 && n == 1) {
        if (gameBuffer[0] == 0) ownGameId = std::int16_t(destination);
        event->code = PxGameId;
        event->u.game.id = ownGameId;
    }
    if (n == 0) {
        event->code = PxGameEnded;
        event->u.game.id = source;
        // An empty packet ends the game of its source. With own id 2, one from source 3 is
        // reported while play goes on; one from 2 or 0 switches back to ordinary messages.
        if (source == ownGameId || source == 0) gameMode = 0;
    }
    return event->code;
}

int pxGameWrite(const void* data, int length, int destination) {
    if (!apiState.has(ApiInitialised) || gameMode == 0) return refuse();
    // An empty packet means the end of a game to the reader, so it can't be sent as data;
    // pxGameEnd writes it on purpose.
    if (length == 0) return -1;
    writeGamePacket(static_cast<const std::uint8_t*>(data), length, destination, 0);
    return 0;
}

int pxGameEnd() {
    if (!apiState.has(ApiInitialised) || gameMode == 0) return refuse();
    // Game mode stays on here. It ends when pxGetEvent reads an empty packet from the user's own
    // id or from 0, so the caller goes on fetching events until then.
    return writeGamePacket(nullptr, 0, 0, 0);
}

int pxGameLeave() {
    if (!apiState.has(ApiInitialised) || gameMode == 0) return refuse();
    // Unlike pxGameEnd, this leaves at once without waiting for a packet, and the ordinary calls
    // work again straight away.
    gameMode = 0;
    setGameDataMode(0);
    return 0;
}

int setGameDataMode(int mode) {
    // Only the lowest bit counts: 3 acts as 1, and 2 as 0.
    return CommStack::setMode(mode & 1);
}
