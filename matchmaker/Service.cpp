/*
 * Keeps a session for each connected client and decides by its state what an incoming message may
 * do. A message enters through receive, waits in the session's queue while a login is being
 * checked, then goes to dispatch, and a request packed in an A2P goes on to request, which picks
 * the handler. A login runs from arrive through the password hasher to finishLogin, which signs
 * the session on or has a timer send the refusal. Steps that finish later carry the session id and
 * look it up again, since the session may be closed by then. Delays count from the time last given
 * to tick.
 */
#include "matchmaker/Service.h"

#include "framework/Block.h"
#include "framework/MessageCatalogue.h"
#include "framework/Messages.h"
#include "matchmaker/Database.h"
#include "matchmaker/Lists.h"
#include "matchmaker/Lobby.h"
#include "matchmaker/Pages.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace matchmaker {

namespace {

// A wrong password is answered after a delay that doubles with every failure of the
// nickname or of the connection, whichever has more; a quarter of an hour without
// one forgets a nickname's.
constexpr auto kFirstLoginDelay = std::chrono::milliseconds(500);
constexpr auto kMostLoginDelay = std::chrono::milliseconds(30000);
constexpr auto kForgetFailures = std::chrono::minutes(15);

// One failure gives 500 ms, two 1000, three 2000 and six 16000; the seventh would reach 32000 and
// is cut to 30000. The loop stops once the limit is reached, so a large count cannot overflow the
// duration.
std::chrono::milliseconds loginDelay(int failures) {
    auto d = kFirstLoginDelay;
    for (int i = 1; i < failures && d < kMostLoginDelay; ++i)
        d *= 2;
    return std::min(d, kMostLoginDelay);
}

// A copy of any message, through its own encoding.
std::unique_ptr<Message> cloneMessage(const Message& m) {
    // The header written first lets readMessage create an object of the right kind; readBody then
    // fills it from the same block, so the reads must follow the order of the writes.
    Block b(Block::RouterCapacity, nullptr);
    m.writeHeader(b);
    Message::writeBody(b, m);
    std::unique_ptr<Message> copy(readMessage(b, nullptr));
    Message::readBody(b, *copy);
    return copy;
}

} // namespace

Service::Service(Store& store, PasswordHasher& hasher, ServiceConfig config, Log& log,
                 Transcript& transcript)
    : store_(store), hasher_(hasher), config_(std::move(config)), log_(log),
      transcript_(transcript) {
    // The catalogue is filled from the store before the four handlers are made, each of which gets
    // a reference to this still unfinished service.
    catalogue_.load(store_);
    database_ = std::make_unique<Database>(*this);
    lists_ = std::make_unique<Lists>(*this);
    lobby_ = std::make_unique<Lobby>(*this);
    pages_ = std::make_unique<Pages>(*this);
}

// Defined here, where the headers above make the handler types complete, as a unique_ptr needs in
// order to delete them.
Service::~Service() = default;

// The peer is kept as a plain pointer and used for each delivery, so it has to outlive the
// session, that is, until close(id).
SessionId Service::open(Peer* peer, const std::string& label, bool bot) {
    SessionId id = nextId_++;
    ClientSession& s = sessions_[id];
    s.id = id;
    s.peer = peer;
    s.bot = bot;
    log(id, "connected " + label);
    return id;
}

// Signs a player on without a password and creates its row when the nickname is new. Returns 0,
// with no session opened, when the nickname has a password, is already signed on or cannot be
// inserted.
SessionId Service::openScripted(Peer* peer, const std::string& nickname) {
    player p{};
    if (store_.first(TablePlayer, {Match("nickname", nickname)}, p)) {
        if (!store_.passwordHash(nickname).empty() || sessionOf(nickname)) return 0;
    } else {
        setText(p.nickname, nickname);
        setText(p.firstname, "Scripted");
        setText(p.lastname, "Player");
        setText(p.cv, "A scripted player of the matchmaker: it offers, accepts and starts games.");
        if (store_.insert(*tableByCode(TablePlayer), &p) == 0) return 0;
    }
    SessionId id = open(peer, "scripted player " + nickname, true);
    signOn(sessions_[id], p.id, nickname);
    return id;
}

// Overwrites whatever entry the nickname had, so callers first make sure with sessionOf that no
// other session holds it.
void Service::signOn(ClientSession& s, std::int32_t userId, const std::string& nickname) {
    s.state = SessionState::LoggedIn;
    s.userId = userId;
    s.nickname = nickname;
    signedOn_[nickname] = s.id;
}

// The id is compared because a session can carry a nickname it does not hold. If sessions 7 and 9
// are both checking "ann" and 7 gets through first, closing 9 must leave the entry of 7 in place.
void Service::signOff(ClientSession& s) {
    auto it = signedOn_.find(s.nickname);
    if (it != signedOn_.end() && it->second == s.id) signedOn_.erase(it);
}

// Null once the session is closed; the callbacks of the hasher and the timers depend on this to
// notice that their client has gone.
ClientSession* Service::session(SessionId id) {
    auto it = sessions_.find(id);
    return it == sessions_.end() ? nullptr : &it->second;
}

ClientSession* Service::sessionOf(const std::string& nickname) {
    auto it = signedOn_.find(nickname);
    if (it == signedOn_.end()) return nullptr;
    ClientSession* s = session(it->second);
    return s && s->loggedIn() ? s : nullptr;
}

void Service::log(const ClientSession& s, const std::string& text) {
    log_.line(s.id, text);
}

// Takes an id without looking up the session, so it also serves lines that belong to none: the
// server logs its own under id 0.
void Service::log(SessionId id, const std::string& text) {
    log_.line(id, text);
}

void Service::send(ClientSession& s, Message& m) {
    transcript_.record(s.id, false, m);
    s.peer->deliver(m);
}

void Service::sendPaced(ClientSession& s, Message& m) {
    transcript_.record(s.id, false, m);
    s.peer->deliverPaced(m);
}

// When encoding fails nothing is sent, and the client gets no answer to its request; only the log
// shows it.
void Service::sendNb(ClientSession& s, const NbMessage& nb) {
    DataBlock block;
    int n = encodeBlock(nb, block);
    if (n <= 0) {
        log(s, std::string("cannot encode a ") + (nbTypeName(nb.type) ? nbTypeName(nb.type) : "?"));
        return;
    }
    P2A reply(block, n);
    send(s, reply);
}

void Service::sendRecord(ClientSession& s, std::uint8_t type, const RecordTableRow& row,
                         const void* record) {
    // The message only points at this local buffer. That holds because sendNb encodes it into its
    // own block before this method returns.
    std::uint8_t bytes[kNbMaxBody];
    int n = encodeRecord(row, record, bytes);
    NbMessage nb{};
    nb.type = type;
    std::strncpy(nb.u.obj.object, row.name, sizeof nb.u.obj.object - 1);
    nb.u.obj.size = std::uint32_t(n);
    nb.u.obj.body = bytes;
    sendNb(s, nb);
}

void Service::sendError(ClientSession& s, std::uint8_t cmd, const std::string& reason) {
    NbMessage nb{};
    nb.type = Rerror;
    nb.u.error.cmd = cmd;
    // A reason longer than the field is cut short, with the last byte left for the terminator.
    std::strncpy(nb.u.error.reason, reason.c_str(), sizeof nb.u.error.reason - 1);
    sendNb(s, nb);
}

void Service::receive(SessionId id, Message& m) {
    ClientSession* s = session(id);
    if (!s) return;
    transcript_.record(id, true, m);
    // While a password is checked or hashed the client waits for that answer
    // alone; what it sends meanwhile is handled after the answer.
    if (s->state == SessionState::LoggingIn || !s->deferred.empty() || s->busy) {
        // Copied because the message is only lent for this call. A queue that is not yet empty
        // also sends new messages here, so that none overtakes an older one.
        s->deferred.push_back(cloneMessage(m));
        return;
    }
    dispatch(*s, m);
}

void Service::dispatch(ClientSession& s, Message& m) {
    // Until the login begins, the session takes one kind of message; the others are dropped
    // without a reply.
    if (s.state == SessionState::Connected && m.kind() != Clogin_begin::Kind) {
        log(s, std::string("dropped ") + messageName(m.kind()) + " before the login began");
        return;
    }
    switch (m.kind()) {
    case Clogin_begin::Kind: {
        if (s.state != SessionState::Connected) {
            log(s, "dropped a second Clogin_begin");
            return;
        }
        Plogin_ack ack(1, std::int32_t(std::time(nullptr)));
        send(s, ack);
        Phello hello(1, String(config_.helloName.c_str()));
        // Recorded by hand because the hello bypasses send(): it goes out by another delivery
        // call, after the acknowledgement.
        transcript_.record(s.id, false, hello);
        s.peer->deliverAfterLinkReset(hello);
        s.state = SessionState::Greeted;
        log(s, "login begun");
        return;
    }
    case Chello::Kind:
    case Clogin::Kind:
        return;
    case Cdisconnect::Kind:
        // The room is left while the session is still signed on. The session itself stays in the
        // table, in state Left, until close() removes it.
        leave(s, "User disconnected");
        log(s, "disconnect requested");
        signOff(s);
        s.state = SessionState::Left;
        return;
    case Cplay::Kind: {
        auto& play = static_cast<Cplay&>(m);
        lobby_->play(s, play.roomId, play.matchId, char(play.mode));
        return;
    }
    case CrequestChunk::Kind: {
        auto& request = static_cast<CrequestChunk&>(m);
        pages_->chunk(s, request.url.text(), request.chunk);
        return;
    }
    case CsubmitForm::Kind: {
        auto& form = static_cast<CsubmitForm&>(m);
        pages_->form(s, form.action.text(), form.data.text());
        return;
    }
    case A2P::Kind:
        break;
    default:
        log(s, std::string("dropped an unexpected ") + messageName(m.kind()));
        return;
    }
    if (s.state == SessionState::Left) {
        log(s, "dropped a request after the disconnect");
        return;
    }
    auto& a = static_cast<A2P&>(m);
    std::int32_t size = a.record.length();
    // Both the stated length and the actual one must agree and be at least 1, which is also what
    // allows the first byte to be read as the type further down.
    if (size < 1 || a.length != size) {
        log(s, "dropped a request whose length " + std::to_string(a.length) +
                   " does not match its " + std::to_string(size) + " bytes");
        return;
    }
    NbMessage nb{};
    // The decoder must use up exactly the whole record: 40 bytes of which it consumes 38 are
    // refused just like a malformed request.
    if (decodeMessage(a.record.data(), nb, size) != size) {
        // Taken from the raw bytes, since a failed decode may not have set the type in nb.
        std::uint8_t type = a.record.data()[0];
        log(s, "refused a request that does not decode (type " + std::to_string(type) + ")");
        // A list request without its file id cannot be answered at all.
        if (type != Popen && type != Pread && type != Pclose && type != Pleave && type < Rarrived)
            sendError(s, type, "The request could not be read");
        return;
    }
    request(s, nb);
}

void Service::request(ClientSession& s, const NbMessage& nb) {
    switch (nb.type) {
    // Arriving, the list requests and leaving branch off before the login check below, so they are
    // handled for sessions that are not logged in too.
    case Parrive:
        arrive(s, nb);
        return;
    case Popen:
    case Pread:
    case Pclose:
        lists_->handle(s, nb);
        return;
    case Pleave:
        // The client is on its way out and waits for nothing.
        leave(s, "User disconnected");
        if (s.loggedIn()) log(s, s.nickname + " left");
        signOff(s);
        s.state = SessionState::Left;
        return;
    default:
        break;
    }
    const char* name = nbTypeName(nb.type);
    // Types from Rarrived upwards are replies of the service, so a client sending one is turned
    // down whether or not it is logged in.
    if (nb.type >= Rarrived) {
        log(s, std::string("refused a ") + (name ? name : "message of an unknown type") +
                   " sent as a request");
        sendError(s, nb.type, "That is not a request");
        return;
    }
    // Finding and creating a player must work before login, or a newcomer could never register.
    // The type is tested first because only object requests fill u.obj. A Pfind on "game" or a
    // Pupdate on "player" still needs a login.
    bool playerTable =
        (nb.type == Pfind || nb.type == Pcreate) && std::strcmp(nb.u.obj.object, "player") == 0;
    if (!s.loggedIn() && !playerTable) {
        log(s, std::string("refused ") + name + " before login");
        sendError(s, nb.type, "You must log in first");
        return;
    }
    switch (nb.type) {
    case Pcreate:
    case Pupdate:
    case Pfind:
    case Pdelete:
        database_->handle(s, nb);
        return;
    case Pcancel:
    case Poffer:
    case Pretract:
    case Paccept:
    case Preject:
    case Plockin:
    case Plockout:
    case Pmessage:
    case Psetparam:
    case Pstart:
        lobby_->handle(s, nb);
        return;
    default:
        log(s, std::string("refused an unsupported ") + name);
        sendError(s, nb.type, "That request is not supported");
        return;
    }
}

// Starts a login and returns without its result. Refusals made here are answered at once and count
// as no failure; the local copy of the password is wiped on each of these paths and otherwise
// moved to the hasher.
void Service::arrive(ClientSession& s, const NbMessage& nb) {
    std::string nickname = text(nb.u.player.nickname);
    std::string password = text(nb.u.player.password);
    if (s.loggedIn()) {
        wipe(password);
        sendError(s, Parrive, "You are already logged in");
        return;
    }
    player p{};
    if (nickname.empty() || !store_.first(TablePlayer, {Match("nickname", nickname)}, p)) {
        wipe(password);
        log(s, "login refused: unknown nickname");
        sendError(s, Parrive, "Unknown nickname");
        return;
    }
    // Only a session that has proved its password holds the nickname: a login still being
    // checked holds nothing, or anyone could keep the owner out by trying one.
    if (sessionOf(nickname)) {
        wipe(password);
        log(s, "login as " + nickname + " refused: signed on elsewhere");
        sendError(s, Parrive, "already signed on elsewhere");
        return;
    }
    // Set before the check starts: finishLogin ignores an answer for a session in any other state,
    // and receive queues further messages because of it.
    s.state = SessionState::LoggingIn;
    s.nickname = nickname;
    SessionId id = s.id;
    hasher_.verify(store_.passwordHash(nickname), std::move(password),
                   [this, id, nickname](bool ok) { finishLogin(id, nickname, ok); });
}

void Service::finishLogin(SessionId id, const std::string& nickname, bool ok) {
    ClientSession* s = session(id);
    if (!s || s->state != SessionState::LoggingIn) return;
    player p{};
    // The player is read again because its row may have changed or gone during the check; a
    // missing one is treated like a wrong password.
    if (ok && !store_.first(TablePlayer, {Match("nickname", nickname)}, p)) ok = false;
    // The queue is not run on this path; the timer set by refuseLogin does that once the refusal
    // has been sent.
    if (!ok) return refuseLogin(id, nickname);
    if (sessionOf(nickname)) {
        // Another login of the nickname was through first.
        s->state = SessionState::Greeted;
        s->nickname.clear();
        log(*s, "login as " + nickname + " refused: signed on elsewhere");
        sendError(*s, Parrive, "already signed on elsewhere");
    } else {
        signOn(*s, p.id, nickname);
        // A success clears the failures of both the nickname and the connection, so the next
        // mistake starts again at the shortest delay.
        loginFailures_.erase(nickname);
        s->failedLogins = 0;
        NbMessage r{};
        r.type = Rarrived;
        r.u.arrive.id = p.id;
        r.u.arrive.status = 0;
        setText(r.u.arrive.nick, nickname);
        sendNb(*s, r);
        log(*s, nickname + " logged in");
    }
    // Comes last, after the reply: a queued message may depend on the login and may also end the
    // session.
    runDeferred(*s);
}

void Service::refuseLogin(SessionId id, const std::string& nickname) {
    // Not checked for null, so this may only be called with a session that exists, as finishLogin
    // has just made sure.
    ClientSession& s = *session(id);
    LoginFailures& f = loginFailures_[nickname];
    if (now_ - f.last > kForgetFailures) f.count = 0;
    ++f.count;
    f.last = now_;
    ++s.failedLogins;
    // With three failures for the nickname and one on this connection the larger count, 3, applies
    // and the answer waits 2000 ms. Changing nicknames does not reset the connection's count, nor
    // does reconnecting reset the nickname's.
    std::chrono::milliseconds delay = loginDelay(std::max(f.count, s.failedLogins));
    log(s, "login as " + nickname + " refused: bad password (" + std::to_string(f.count) +
               " for the nickname, " + std::to_string(s.failedLogins) +
               " on this connection); answered in " + std::to_string(delay.count()) + " ms");
    // The session stays busy with its login meanwhile: what it sends waits.
    schedule(delay, [this, id, nickname] {
        ClientSession* later = session(id);
        if (!later || later->state != SessionState::LoggingIn) return;
        later->state = SessionState::Greeted;
        later->nickname.clear();
        sendError(*later, Parrive, "bad password");
        runDeferred(*later);
    });
    // Old entries go once there are many.
    if (loginFailures_.size() > 4096)
        std::erase_if(loginFailures_,
                      [this](const auto& e) { return now_ - e.second.last > kForgetFailures; });
}

// Looks the session up again on each round, as a dispatched message may have removed it. If the
// queue holds a Parrive and then a Popen, the first can start a login; the loop then stops and the
// Popen waits for that answer.
void Service::runDeferred(ClientSession& s) {
    SessionId id = s.id;
    while (ClientSession* current = session(id)) {
        if (current->deferred.empty() || current->busy || current->state == SessionState::LoggingIn)
            return;
        // Taken off the queue before it is dispatched, since the queue may no longer exist
        // afterwards.
        std::unique_ptr<Message> m = std::move(current->deferred.front());
        current->deferred.erase(current->deferred.begin());
        dispatch(*current, *m);
    }
}

void Service::leave(ClientSession& s, const char* reason) {
    lobby_->leaveRoom(s, reason);
}

// The lobby and the log still need the session, so it is erased last and s must not be used after
// that. An unknown id is ignored, which makes a second call harmless.
void Service::close(SessionId id) {
    ClientSession* s = session(id);
    if (!s) return;
    leave(*s, "User disconnected");
    lobby_->forget(*s);
    log(id, s->loggedIn() ? s->nickname + " disconnected" : "disconnected");
    signOff(*s);
    sessions_.erase(id);
}

void Service::returned(SessionId id) {
    if (ClientSession* s = session(id)) lobby_->returned(*s);
}

void Service::relay(SessionId id, const char* bytes, std::size_t n) {
    if (ClientSession* s = session(id)) lobby_->relay(*s, bytes, n);
}

void Service::schedule(std::chrono::milliseconds delay, std::function<void()> action) {
    // Counted from the last tick, not from the moment of the call. The server ticks before it runs
    // the hasher's answers, so a login delay starts from the current turn.
    timers_.emplace(now_ + delay, std::move(action));
}

void Service::tick(Clock::time_point now) {
    // Updated before the actions run, so that what they schedule counts from this tick; an action
    // scheduled with no delay still runs within this loop.
    now_ = now;
    while (!timers_.empty() && timers_.begin()->first <= now) {
        // Moved out and erased before the call, because the action may add timers of its own.
        std::function<void()> action = std::move(timers_.begin()->second);
        timers_.erase(timers_.begin());
        action();
    }
}

Service::Clock::time_point Service::nextTimer() const {
    // With no timer the result is the latest possible time, so the server can take the minimum
    // with its other deadlines without a special case.
    return timers_.empty() ? Clock::time_point::max() : timers_.begin()->first;
}

} // namespace matchmaker
