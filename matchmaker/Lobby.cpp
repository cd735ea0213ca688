/*
 * Runs the rooms around proposals and the matches started in them. handle() passes each notice to
 * a method that checks it against the store, changes room or match state, and tells the members
 * through notify(). A session's `room` and the member lists in rooms_ must agree, so lockin() and
 * leaveRoom() change both together. A match goes from start() through play(), which sets the
 * session's `match`, and relay(), which passes game bytes on by that number, to returned().
 * endMatchIfOver() drops it once no player in the room still has to finish.
 */
#include "matchmaker/Lobby.h"

#include "framework/Messages.h"
#include "matchmaker/Service.h"

#include <algorithm>
#include <cstring>

namespace matchmaker {

void Lobby::handle(ClientSession& s, const NbMessage& nb) {
    switch (nb.type) {
    case Plockin:
        return lockin(s, nb.u.id);
    case Plockout:
        return lockout(s, nb.u.id);
    case Poffer:
        return offer(s, nb.u.id);
    case Pretract:
        return retract(s, nb.u.id);
    case Paccept:
        return choose(s, nb, true);
    case Preject:
        return choose(s, nb, false);
    case Pmessage:
        return message(s, nb);
    case Psetparam:
        return setParameter(s, nb);
    case Pcancel:
        return cancel(s, nb.u.id);
    case Pstart:
        return start(s, nb.u.match.offer);
    default:
        return;
    }
}

// Returns a copy, empty for an unknown room, so a caller's loop doesn't depend on the room staying
// as it was.
std::vector<SessionId> Lobby::members(std::int32_t proposal) const {
    auto it = rooms_.find(proposal);
    return it == rooms_.end() ? std::vector<SessionId>() : it->second.members;
}

char Lobby::statusOf(std::int32_t pid, const std::string& nickname) {
    Store& store = service_.store();
    ::proposal p{};
    // Being the proposer comes first and needs no offer record. Without an offer, or with one in
    // some other status, the player counts as lurking.
    if (store.first(TableProposal, {Match("id", pid)}, p) && text(p.player) == nickname) return 'A';
    ::offer o{};
    if (store.first(TableOffer, {Match("proposal", pid), Match("player", nickname)}, o) &&
        (o.status == 'P' || o.status == 'A' || o.status == 'R'))
        return o.status;
    return 'L';
}

// Builds the notices that share the proposal id and nickname layout; offer(), retract() and
// choose() differ only in the type they pass.
NbMessage Lobby::choice(std::uint8_t type, std::int32_t pid, const std::string& nick) const {
    NbMessage nb{};
    nb.type = type;
    nb.u.choice.pid = pid;
    setText(nb.u.choice.nick, nick);
    return nb;
}

// Sessions are looked up by id for each send, and ids without one are skipped. The default
// `except` of 0 leaves nobody out as long as no session has the id 0.
void Lobby::notify(std::int32_t room, const NbMessage& nb, SessionId except) {
    for (SessionId id : members(room)) {
        if (id == except) continue;
        if (ClientSession* m = service_.session(id)) service_.sendNb(*m, nb);
    }
}

void Lobby::refuse(ClientSession& s, std::uint8_t cmd, const std::string& reason) {
    // The name can be null for a type without one, and adding a null pointer to a std::string is
    // undefined, hence the fallback.
    const char* name = nbTypeName(cmd);
    service_.log(s, std::string("refused ") + (name ? name : "a notice") + " from " + s.nickname +
                        ": " + reason);
    service_.sendError(s, cmd, reason);
}

// Sends the refusal itself, so a caller only has to return on false; a second reply there would
// answer the request twice.
bool Lobby::isProposer(ClientSession& s, std::int32_t pid, std::uint8_t cmd, const char* what) {
    ::proposal p{};
    if (!service_.store().first(TableProposal, {Match("id", pid)}, p)) {
        refuse(s, cmd, "There is no such proposal");
        return false;
    }
    if (text(p.player) != s.nickname) {
        refuse(s, cmd, std::string("Only the proposer can ") + what);
        return false;
    }
    return true;
}

bool Lobby::isMember(ClientSession& s, std::int32_t pid, std::uint8_t cmd) {
    // A session outside any room has room 0, so without the test of pid a request for proposal 0
    // would pass as a member's.
    if (pid && s.room == pid) return true;
    refuse(s, cmd, "You are not in this room");
    return false;
}

// Any offer record counts, whatever its status.
bool Lobby::hasOffer(std::int32_t pid, const std::string& nickname) {
    return service_.store().count(*tableByCode(TableOffer),
                                  {Match("proposal", pid), Match("player", nickname)}) > 0;
}

void Lobby::lockin(ClientSession& s, std::int32_t pid) {
    ::proposal p{};
    if (!service_.store().first(TableProposal, {Match("id", pid)}, p))
        return service_.sendError(s, Plockin, "There is no such proposal");
    if (p.status == 'W') return service_.sendError(s, Plockin, "This proposal has been withdrawn");
    NbMessage reply{};
    reply.type = Rlockin;
    reply.u.id = pid;
    // Locking in again to the same room only repeats the reply. Going on would list the session
    // twice.
    if (s.room == pid) return service_.sendNb(s, reply);
    auto it = rooms_.find(pid);
    // A room comes into being with its first member, so one not yet in rooms_ has nothing to
    // count. With a capacity of 4, the fifth session is turned away.
    if (it != rooms_.end() && int(it->second.members.size()) >= service_.config().roomCapacity)
        return service_.sendError(s, Plockin, "This room is full");
    // The old room is left only after every check has passed, so a refused session stays where it
    // was.
    if (s.room) leaveRoom(s, "Left the room");
    rooms_[pid].members.push_back(s.id);
    s.room = pid;
    service_.sendNb(s, reply);
    NbMessage arrived{};
    arrived.type = Larrived;
    arrived.u.arrive.id = s.userId;
    arrived.u.arrive.status = statusOf(pid, s.nickname);
    setText(arrived.u.arrive.nick, s.nickname);
    // The newcomer already has his reply, so the arrival goes to the others only.
    notify(pid, arrived, s.id);
    service_.log(s, s.nickname + " locked in to proposal " + std::to_string(pid));
}

void Lobby::leaveRoom(ClientSession& s, const char* reason) {
    std::int32_t pid = s.room;
    if (!pid) return;
    // Cleared first, so a second call finds no room and sends nothing.
    s.room = 0;
    auto it = rooms_.find(pid);
    if (it == rooms_.end()) return;
    std::vector<SessionId>& m = it->second.members;
    // Removed before the notice goes out, so the leaver isn't told of his own leaving.
    m.erase(std::remove(m.begin(), m.end(), s.id), m.end());
    NbMessage left{};
    left.type = Lleft;
    left.u.leave.id = s.userId;
    setText(left.u.leave.nick, s.nickname);
    setText(left.u.leave.reason, reason);
    notify(pid, left);
    // Copied out because erasing the room below ends the life of `it`. An empty room takes its
    // match with it; otherwise the leaver may have been the last one the match was waiting for, so
    // that is checked.
    std::int32_t match = it->second.match;
    if (m.empty()) {
        rooms_.erase(it);
        matches_.erase(match);
    } else if (match) {
        endMatchIfOver(match);
    }
}

void Lobby::forget(ClientSession& s) {
    leaveRoom(s, "User disconnected");
}

void Lobby::lockout(ClientSession& s, std::int32_t roomId) {
    // The reply follows even when the session is in another room or none, so leaving twice does no
    // harm to its state.
    if (s.room == roomId) leaveRoom(s, "Left the room");
    NbMessage reply{};
    reply.type = Rlockout;
    reply.u.id = roomId;
    service_.sendNb(s, reply);
}

void Lobby::offer(ClientSession& s, std::int32_t pid) {
    ::proposal p{};
    if (!service_.store().first(TableProposal, {Match("id", pid)}, p))
        return refuse(s, Poffer, "There is no such proposal");
    if (!isMember(s, pid, Poffer)) return;
    // The notice follows the offer record the client has written.
    if (!hasOffer(pid, s.nickname)) return refuse(s, Poffer, "You have not offered to play");
    // The proposer sees it wherever he is (the Board's lamp), the room in its list.
    NbMessage notice = choice(Roffer, pid, s.nickname);
    ClientSession* proposer = service_.sessionOf(text(p.player));
    // A proposer inside the room gets the notice from notify() below; the test on his room keeps
    // him from getting it twice.
    if (proposer && proposer->room != pid) service_.sendNb(*proposer, notice);
    notify(pid, notice);
}

// Only passes the news on: the offer record is neither checked nor changed here.
void Lobby::retract(ClientSession& s, std::int32_t pid) {
    if (!isMember(s, pid, Pretract)) return;
    NbMessage reply{};
    reply.type = Rretract;
    reply.u.id = pid;
    service_.sendNb(s, reply);
    notify(pid, choice(Rretraction, pid, s.nickname), s.id);
}

// Accepting and rejecting differ only in the message types and in who hears of it. The offer
// record isn't changed here; statusOf() and start() go by the status they find in the store.
void Lobby::choose(ClientSession& s, const NbMessage& nb, bool accept) {
    std::uint8_t cmd = accept ? Paccept : Preject;
    std::int32_t pid = nb.u.choice.pid;
    if (!isProposer(s, pid, cmd, accept ? "accept offers" : "reject offers") ||
        !isMember(s, pid, cmd))
        return;
    std::string nick = text(nb.u.choice.nick);
    if (!hasOffer(pid, nick)) return refuse(s, cmd, "There is no such offer");
    NbMessage answer = choice(accept ? Raccept : Rreject, pid, nick);
    NbMessage notice = choice(accept ? Lselect : Ldeselect, pid, nick);
    service_.sendNb(s, answer);
    ClientSession* chosen = service_.sessionOf(nick);
    // The proposer gets the answer, the chosen player the answer and the notice, everyone else in
    // the room the notice alone. A chosen player who is offline is passed over, and the others are
    // still told.
    if (chosen && chosen != &s) {
        service_.sendNb(*chosen, answer);
        // An accepted player hears of it wherever he is (the Board's lamp).
        if (accept || chosen->room == pid) service_.sendNb(*chosen, notice);
    }
    for (SessionId id : members(pid)) {
        // Both have been served above, so they are skipped here.
        if (id == s.id || (chosen && id == chosen->id)) continue;
        if (ClientSession* m = service_.session(id)) service_.sendNb(*m, notice);
    }
}

void Lobby::message(ClientSession& s, const NbMessage& nb) {
    if (!s.room) return refuse(s, Pmessage, "You are not in a room");
    NbMessage notice{};
    notice.type = Lmessage;
    // The sender is who the session is, whatever nickname the message names.
    setText(notice.u.msg.nick, s.nickname);
    // Copies the whole fixed-size field, using the size of the target. notify() names no
    // exception, so the sender gets his own line back too.
    std::memcpy(notice.u.msg.text, nb.u.msg.text, sizeof notice.u.msg.text);
    notify(s.room, notice);
}

void Lobby::setParameter(ClientSession& s, const NbMessage& nb) {
    std::int32_t pid = nb.u.param.pid;
    if (!isProposer(s, pid, Psetparam, "set the parameters") || !isMember(s, pid, Psetparam))
        return;
    ::proposal p{};
    // isProposer() read this record but keeps its copy to itself, so it is read again for the
    // game's name.
    service_.store().first(TableProposal, {Match("id", pid)}, p);
    std::string name = text(nb.u.param.name), value = text(nb.u.param.value);
    // Checked before anything is stored or announced, so a refused value leaves both the record
    // and the room as they were.
    if (!service_.catalogue().allows(text(p.game), name, value))
        return refuse(s, Psetparam, "That value is not allowed");
    ::parameter row{};
    if (service_.store().first(TableParameter, {Match("proposal", pid), Match("name", name)},
                               row)) {
        // The row just read is changed and written back, which keeps its other fields.
        setText(row.value, value);
        service_.store().update(*tableByCode(TableParameter), &row);
    }
    NbMessage notice{};
    notice.type = Lsetparam;
    notice.u.param.pid = pid;
    setText(notice.u.param.name, name);
    setText(notice.u.param.value, value);
    notify(pid, notice);
}

void Lobby::cancel(ClientSession& s, std::int32_t roomId) {
    // No membership test: the proposer may cancel from outside the room. The notices go to members
    // only, so he then gets none himself.
    if (!isProposer(s, roomId, Pcancel, "cancel the game")) return;
    ::proposal p{};
    Store& store = service_.store();
    // Status 'W' is what bars later lockins and starts and takes the proposal off the lists. One
    // already withdrawn isn't written again, but the room is still told.
    if (store.first(TableProposal, {Match("id", roomId)}, p) && p.status != 'W') {
        p.status = 'W';
        store.update(*tableByCode(TableProposal), &p);
    }
    NbMessage cancelled{};
    cancelled.type = Lcancel;
    cancelled.u.id = roomId;
    NbMessage withdrawn{};
    withdrawn.type = Rwithdrawn;
    withdrawn.u.id = roomId;
    for (SessionId id : members(roomId)) {
        ClientSession* m = service_.session(id);
        if (!m) continue;
        service_.sendNb(*m, cancelled);
        // The proposer knows what he did, so he gets only the cancel notice.
        if (id != s.id) service_.sendNb(*m, withdrawn);
    }
    service_.log(s, s.nickname + " cancelled proposal " + std::to_string(roomId));
}

// Starting again is allowed and replaces the room's match. The proposer is always among the
// players, since he must be in the room and statusOf() gives him 'A'.
void Lobby::start(ClientSession& s, std::int32_t roomId) {
    if (!isProposer(s, roomId, Pstart, "start the game")) return;
    ::proposal p{};
    Store& store = service_.store();
    store.first(TableProposal, {Match("id", roomId)}, p);
    if (p.status == 'W') return refuse(s, Pstart, "This proposal has been withdrawn");
    if (!isMember(s, roomId, Pstart)) return;
    ::instance match{};
    match.proposal = roomId;
    match.status = 'S';
    // The insert returns 0 on failure, and nothing in the room has changed by then. The id in
    // `match` is used from here on as the key of the match.
    if (store.insert(*tableByCode(TableInstance), &match) == 0)
        return service_.sendError(s, Pstart, "The game could not be started");
    Room& room = rooms_[roomId];
    // The earlier match goes, along with the bytes kept for it; relay() then finds nothing for
    // sessions still on the old number.
    if (room.match) matches_.erase(room.match);
    room.match = match.id;
    Game& m = matches_[match.id];
    m.room = roomId;
    // Only members present now are entered. An accepted player who is elsewhere isn't in the set
    // and meets the test in play() when he comes.
    for (SessionId id : room.members)
        if (ClientSession* member = service_.session(id))
            if (statusOf(roomId, member->nickname) == 'A') m.players.insert(member->nickname);
    NbMessage notice{};
    notice.type = Lstart;
    notice.u.match.offer = roomId;
    notice.u.match.matchid = match.id;
    notify(roomId, notice);
    service_.log(s, s.nickname + " started match " + std::to_string(match.id) + " of proposal " +
                        std::to_string(roomId));
}

void Lobby::play(ClientSession& s, std::int32_t roomId, std::int32_t matchId, char mode) {
    if (!s.loggedIn()) {
        service_.log(s, "dropped a play request before login");
        return;
    }
    auto it = rooms_.find(roomId);
    if (s.room != roomId || it == rooms_.end())
        return service_.sendError(s, Pplay, "You are not in that room");
    // The room decides which match is played. The number the client sent is only compared for the
    // log, so an outdated one does no harm.
    std::int32_t match = it->second.match;
    auto m = matches_.find(match);
    if (!match || m == matches_.end())
        return service_.sendError(s, Pplay, "The game has not started");
    if (!m->second.players.count(s.nickname)) {
        // Every lobby asks to play when the game starts; only a game of mode 'A' or 'M' lets
        // someone join who was not accepted.
        ::proposal p{};
        service_.store().first(TableProposal, {Match("id", roomId)}, p);
        if (p.parlomexcompliant != 'A' && p.parlomexcompliant != 'M')
            return refuse(s, Pplay, "You are not a player of this game");
        m->second.players.insert(s.nickname);
    }
    // A player who came back and plays again is no longer done, so the match waits for him once
    // more.
    m->second.done.erase(s.nickname);
    if (matchId && matchId != match) service_.log(s, "plays the room's current match");
    ::instanceplayer player{};
    player.proposal = roomId;
    setText(player.player, s.nickname);
    service_.store().insert(*tableByCode(TableInstanceplayer), &player);
    // From here on relay() hands him bytes directly instead of keeping them.
    s.match = match;
    Pnowplay go;
    service_.send(s, go);
    service_.log(s, s.nickname + " plays match " + std::to_string(match) + " in mode " +
                        (mode >= 32 && mode < 127 ? std::string(1, mode) : std::to_string(mode)));
    s.peer->enterGame(mode);
    // What the others' games wrote before this one began to play.
    auto waiting = m->second.waiting.find(s.nickname);
    if (waiting != m->second.waiting.end()) {
        std::string bytes;
        // Taken out of the map before delivery, so the same bytes can't be handed over twice. In a
        // mode other than 'N' they are discarded.
        bytes.swap(waiting->second);
        m->second.waiting.erase(waiting);
        if (mode == 'N') s.peer->gameBytes(bytes.data(), bytes.size());
    }
}

void Lobby::relay(ClientSession& s, const char* bytes, std::size_t n) {
    // Bytes a player who has not begun to play is kept, up to this much.
    constexpr std::size_t kMostWaiting = 64 * 1024;
    // A session that isn't playing has match 0, which finds nothing, so its bytes go nowhere.
    auto m = matches_.find(s.match);
    if (m == matches_.end()) return;
    Game& match = m->second;
    for (const std::string& nick : match.players) {
        if (nick == s.nickname || match.done.count(nick)) continue;
        ClientSession* other = service_.sessionOf(nick);
        // Someone on this match gets the bytes at once; someone still waiting in its room has them
        // kept in order of arrival. Players who are done, offline or elsewhere get nothing.
        if (other && other->match == s.match) {
            other->peer->gameBytes(bytes, n);
        } else if (other && other->room == match.room) {
            std::string& kept = match.waiting[nick];
            // A chunk is kept whole or dropped whole: with 65000 bytes kept, 600 more would make
            // 65600, over the 65536 allowed. The drop is logged once per match, not per chunk.
            if (kept.size() + n <= kMostWaiting) {
                kept.append(bytes, n);
            } else if (!match.overflowLogged) {
                match.overflowLogged = true;
                service_.log(s, "game bytes for " + nick + " dropped: " + nick +
                                    " has not begun to play");
            }
        }
    }
}

void Lobby::endMatchIfOver(std::int32_t match) {
    auto m = matches_.find(match);
    if (m == matches_.end()) return;
    for (const std::string& nick : m->second.players) {
        ClientSession* player = service_.sessionOf(nick);
        // One player who is online, in the room and not done keeps the match alive. Those who left
        // or disconnected don't hold it up.
        if (!m->second.done.count(nick) && player && player->room == m->second.room) return;
    }
    auto room = rooms_.find(m->second.room);
    // The room may already have a newer match from another start(), and that number must not be
    // cleared.
    if (room != rooms_.end() && room->second.match == match) room->second.match = 0;
    matches_.erase(m);
}

void Lobby::returned(ClientSession& s) {
    // Match 0 means not playing, so a repeated call sends no second end notice.
    if (!s.match) return;
    NbMessage ended{};
    ended.type = Lendplay;
    ended.u.match.matchid = s.match;
    setText(ended.u.match.reason, "Match over");
    std::int32_t match = s.match;
    s.match = 0;
    service_.sendNb(s, ended);
    service_.log(s, s.nickname + " is back from the game");
    auto m = matches_.find(match);
    // The match may be gone already, replaced by a new start, so it is looked up again. Marking
    // the player as done must come before the check below, or he would hold up his own match.
    if (m != matches_.end()) m->second.done.insert(s.nickname);
    endMatchIfOver(match);
}

} // namespace matchmaker
