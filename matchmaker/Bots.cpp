/*
 * Runs scripted players inside the service, driven by the messages it delivers to them. Bots
 * starts them and picks one to answer a person's new proposal. Each Bot sends encoded requests
 * through its session; deliver decodes the answers and either sends the follow-up request or
 * passes them to react, which tracks the room and match. Most replies go through later, so the
 * state may have changed by the time they run, and many actions check it again. Creating or
 * updating an offer takes two steps: the record is stored first, and its answer triggers the
 * request that announces it.
 */
#include "matchmaker/Bots.h"

#include "framework/Messages.h"

#include <cstring>

namespace matchmaker {

namespace {

// A nickname without a session counts as not scripted.
bool isScripted(Service& service, const std::string& nickname) {
    ClientSession* s = service.sessionOf(nickname);
    return s && s->bot;
}

} // namespace

Bots::Bots(Service& service, int count, std::chrono::milliseconds delay)
    : service_(service), count_(count), delay_(delay) {}

// The hook captures this object, so it is removed before the players are destroyed.
Bots::~Bots() {
    service_.onProposalCreated = nullptr;
}

// Names run from BOT1 while the index passed on starts at 0. A refused nickname is logged and
// skipped, so the result can be lower than count_.
int Bots::start() {
    for (int i = 1; i <= count_; ++i) {
        auto bot = std::make_unique<Bot>(service_, "BOT" + std::to_string(i), i - 1, delay_);
        if (bot->start())
            bots_.push_back(std::move(bot));
        else
            service_.log(0, "BOT" + std::to_string(i) + " belongs to a person: not started");
    }
    service_.onProposalCreated = [this](const proposal& p) { proposed(p); };
    return int(bots_.size());
}

void Bots::proposed(const proposal& p) {
    std::string proposer = text(p.player), opponent = text(p.opponent);
    // Proposals by scripted players are passed over, so that they do not answer each other, and so
    // are those with a club.
    if (isScripted(service_, proposer) || p.club[0]) return;
    for (auto& bot : bots_) {
        // A scripted player named as the opponent answers only if it is free.
        if (bot->nickname() == opponent && bot->free()) return bot->challenge(p.id);
    }
    // A proposal for one particular opponent is not given to anybody else. With an empty name or
    // "ANYONE", the first free player in starting order takes it, and only that one.
    if (!opponent.empty() && opponent != "ANYONE") return;
    for (auto& bot : bots_)
        if (bot->free()) return bot->challenge(p.id);
}

Bot::Bot(Service& service, std::string nickname, int index, std::chrono::milliseconds delay)
    : service_(service), nickname_(std::move(nickname)), index_(index), delay_(delay) {}

// The flag is cleared before the session is closed, so actions already waiting, and any that
// closing adds, find it false or gone and do nothing.
Bot::~Bot() {
    *token_ = false;
    if (session_) service_.close(session_);
}

// Proposals with status 'W' are not taken up again; if several others remain, the last one
// returned becomes its own.
bool Bot::start() {
    session_ = service_.openScripted(this, nickname_);
    if (!session_) return false;
    // Its open proposal from an earlier run, if any.
    for (const proposal& p :
         service_.store().all<proposal>(TableProposal, {Match("player", nickname_)}))
        if (p.status != 'W') own_ = p.id;
    // An existing proposal only needs its room entered. A new one gets its id later, when deliver
    // sees the answer to the creation.
    if (own_)
        home();
    else
        propose();
    return true;
}

// Runs the action after steps times the delay. The weak pointer lets the queue outlive the player:
// the action is dropped once the token has gone or been cleared.
void Bot::later(std::function<void()> action, int steps) {
    std::weak_ptr<bool> alive = token_;
    service_.schedule(delay_ * steps, [alive, action = std::move(action)] {
        if (auto a = alive.lock(); a && *a) action();
    });
}

// Hands the request to the service as if it had come from a client. A message that cannot be
// encoded is dropped without notice.
void Bot::request(NbMessage& nb) {
    DataBlock block;
    int n = encodeBlock(nb, block);
    if (n <= 0) return;
    A2P message(block, n);
    service_.receive(session_, message);
}

// The record must be the struct that belongs to the table, and the table code must exist, since
// the row is used unchecked. The body points into a local array, which is enough because request
// encodes it before returning.
void Bot::requestRecord(std::uint8_t op, TableCode table, const void* record) {
    const RecordTableRow& row = *tableByCode(table);
    std::uint8_t bytes[kNbMaxBody];
    int n = encodeRecord(row, record, bytes);
    NbMessage nb{};
    nb.type = op;
    std::strncpy(nb.u.obj.object, row.name, sizeof nb.u.obj.object - 1);
    nb.u.obj.size = std::uint32_t(n);
    nb.u.obj.body = bytes;
    request(nb);
}

void Bot::propose() {
    const std::vector<rgame>& games = service_.catalogue().games();
    if (games.empty()) return;
    proposal p{};
    setText(p.player, nickname_);
    // The index spreads the players over the catalogue and wraps round: with three games, index 4
    // takes the game at position 1.
    std::memcpy(p.game, games[std::size_t(index_) % games.size()].shortname, sizeof p.game);
    p.number = 2;
    p.minskill = 1;
    p.maxskill = 10;
    setText(p.start, "NOW");
    requestRecord(Pcreate, TableProposal, &p);
}

void Bot::leaveVisit() {
    // The room is remembered now because home clears guestOf_. Until the action runs guestOf_
    // stays set, so the player does not count as free and gets no new challenge from Bots.
    std::int32_t pid = guestOf_;
    later([this, pid] {
        NbMessage out{};
        out.type = Plockout;
        out.u.id = pid;
        request(out);
        home();
    });
}

// Clearing guestOf_ makes the player free again. Without a proposal of its own it opens one;
// otherwise it asks to lock in to its own room.
void Bot::home() {
    guestOf_ = 0;
    offered_ = false;
    if (!own_) return propose();
    NbMessage nb{};
    nb.type = Plockin;
    nb.u.id = own_;
    request(nb);
}

void Bot::challenge(std::int32_t pid) {
    // Set at once, not after the delay, so that a second proposal arriving meanwhile goes to
    // another player. The offer itself waits until react sees the lock-in confirmed.
    guestOf_ = pid;
    offered_ = false;
    later([this, pid] {
        // The visit may have been given up or replaced during the delay.
        if (guestOf_ != pid) return;
        NbMessage nb{};
        nb.type = Plockin;
        nb.u.id = pid;
        request(nb);
    });
}

void Bot::say(const std::string& words) {
    // Lines are sent after a delay, by which time the player may have left the room.
    if (!room_) return;
    chat line{};
    line.proposal = room_;
    setText(line.player, nickname_);
    setText(line.message, words);
    // The line is stored as a chat record and also sent as a message to the room.
    requestRecord(Pcreate, TableChat, &line);
    NbMessage nb{};
    nb.type = Pmessage;
    setText(nb.u.msg.nick, nickname_);
    setText(nb.u.msg.text, words);
    request(nb);
}

void Bot::deliver(Message& m) {
    if (m.kind() != P2A::Kind) return;
    auto& p = static_cast<P2A&>(m);
    NbMessage nb{};
    // The decoded size must equal the stated length exactly; anything else is ignored.
    if (p.length != p.record.length() || decodeMessage(p.record.data(), nb, p.length) != p.length)
        return;
    // A record the answer carries is read now; the bytes go with the message.
    AnyRecord record{};
    bool hasRecord = false;
    // The record is copied out here and the body pointer cleared, because the scheduled function
    // runs after the message's bytes may be gone.
    if (nb.type >= Rcreate && nb.type <= Rdelete) {
        const RecordTableRow* row = tableByName(nb.u.obj.object);
        hasRecord =
            row && decodeRecord(*row, nb.u.obj.body, &record, std::int32_t(nb.u.obj.size)) > 0;
        nb.u.obj.body = nullptr;
    }
    if (nb.type == Rread) nb.u.io.data = nullptr;
    // Handled after the request that caused it has returned.
    std::weak_ptr<bool> alive = token_;
    service_.schedule(std::chrono::milliseconds(0), [this, alive, nb, record, hasRecord] {
        auto a = alive.lock();
        if (!a || !*a) return;
        // Only a proposal under its own nickname sets own_. If it is visiting someone at that
        // moment, it stays there and goes home afterwards.
        if (hasRecord && nb.type == Rcreate && std::strcmp(nb.u.obj.object, "proposal") == 0 &&
            text(record.proposal.player) == nickname_) {
            own_ = record.proposal.id;
            if (!guestOf_) home();
            return;
        }
        // Its offer is now stored, so it can be announced to the proposal's room.
        if (hasRecord && nb.type == Rcreate && std::strcmp(nb.u.obj.object, "offer") == 0) {
            NbMessage o{};
            o.type = Poffer;
            o.u.id = record.offer.proposal;
            request(o);
            return;
        }
        // Follows acceptLater: the stored decision is passed on as an accept or a reject, and the
        // match is then prepared.
        if (hasRecord && nb.type == Rupdate && std::strcmp(nb.u.obj.object, "offer") == 0) {
            NbMessage o{};
            o.type = record.offer.status == 'A' ? Paccept : Preject;
            o.u.choice.pid = record.offer.proposal;
            std::memcpy(o.u.choice.nick, record.offer.player, sizeof o.u.choice.nick);
            request(o);
            // Then a parameter, then the start.
            std::int32_t pid = record.offer.proposal;
            later([this, pid] {
                proposal p{};
                // The proposal is read again to learn its game. If it has gone, neither the
                // parameter nor the start is sent.
                if (!service_.store().first(TableProposal, {Match("id", pid)}, p)) return;
                auto params = service_.catalogue().parameters(text(p.game));
                // A parameter with a single value leaves nothing to choose. Otherwise the first
                // parameter is given its last value.
                if (!params.empty() && params.front()->values.size() > 1) {
                    parameter row{};
                    row.proposal = pid;
                    setText(row.name, params.front()->name);
                    setText(row.value, params.front()->values.back());
                    requestRecord(Pupdate, TableParameter, &row);
                }
                // A further delay leaves time for the parameter's answer to come back and be
                // passed on before the start. Leaving the room in between cancels the start.
                later([this, pid] {
                    if (room_ != pid) return;
                    NbMessage s{};
                    s.type = Pstart;
                    s.u.match.offer = pid;
                    request(s);
                });
            });
            return;
        }
        // The stored parameter is now announced with the values from the record.
        if (hasRecord && nb.type == Rupdate && std::strcmp(nb.u.obj.object, "parameter") == 0) {
            NbMessage sp{};
            sp.type = Psetparam;
            sp.u.param.pid = record.parameter.proposal;
            std::memcpy(sp.u.param.name, record.parameter.name, sizeof sp.u.param.name);
            std::memcpy(sp.u.param.value, record.parameter.value, sizeof sp.u.param.value);
            request(sp);
            return;
        }
        react(nb);
    });
}

// Room and match are updated at once, while replies wait for later; a delayed reply therefore sees
// the newest state.
void Bot::react(const NbMessage& nb) {
    switch (nb.type) {
    case Rlockin:
        room_ = nb.u.id;
        if (room_ == own_) {
            // Offers made while it was away are taken up now that it is back in its room.
            for (const offer& o :
                 service_.store().all<offer>(TableOffer, {Match("proposal", own_)}))
                if (o.status == 'P') acceptLater(own_, text(o.player));
        }
        // offered_ keeps a repeated lock-in answer from making a second offer in the same visit.
        if (room_ == guestOf_ && !offered_) {
            offered_ = true;
            later([this] {
                if (!guestOf_ || room_ != guestOf_) return;
                offer o{};
                o.proposal = guestOf_;
                setText(o.player, nickname_);
                o.type = 'P';
                requestRecord(Pcreate, TableOffer, &o);
            });
        }
        return;
    case Rlockout:
        room_ = 0;
        return;
    case Larrived:
        // Greets people who enter its own room, but neither itself nor other scripted players.
        if (room_ == own_ && text(nb.u.arrive.nick) != nickname_ &&
            !isScripted(service_, text(nb.u.arrive.nick))) {
            std::string who = text(nb.u.arrive.nick);
            later([this, who] { say("Hello " + who + "! Offer to play and I will accept."); });
        }
        return;
    case Roffer: {
        std::string who = text(nb.u.choice.nick);
        std::int32_t pid = nb.u.choice.pid;
        // Choices are made in the room; away, it takes the offer up when it is back.
        if (pid != own_ || who == nickname_ || room_ != own_) return;
        acceptLater(pid, who);
        return;
    }
    case Raccept:
        // Thanks the host only when the accepted offer is its own and for the proposal it is
        // visiting.
        if (text(nb.u.choice.nick) == nickname_ && nb.u.choice.pid == guestOf_)
            later([this] { say("Thank you! I am ready when you are."); });
        return;
    case Lstart:
        if (nb.u.match.offer != room_) return;
        // The mode comes from the proposal when that has one; otherwise mode_ keeps its value,
        // which is 'A' at first.
        match_ = nb.u.match.matchid;
        {
            proposal p{};
            if (service_.store().first(TableProposal, {Match("id", room_)}, p) &&
                p.parlomexcompliant)
                mode_ = p.parlomexcompliant;
        }
        later([this] {
            // If the match ends during the delay, match_ is 0 and no play request is sent.
            if (!room_ || !match_) return;
            Cplay play(room_, match_, mode_);
            service_.receive(session_, play);
        });
        return;
    case Lendplay:
        match_ = 0;
        // A guest leaves after the match, while a host stays in its own room for the next player.
        if (guestOf_) {
            leaveVisit();
        }
        return;
    case Lmessage: {
        std::string who = text(nb.u.msg.nick);
        // Without this test two scripted players in one room would answer each other's lines
        // without end.
        if (who == nickname_ || isScripted(service_, who)) return;
        later([this, who] { say("Good luck, " + who + "!"); });
        return;
    }
    case Lcancel:
    case Rwithdrawn:
        // Only the end of the proposal it is visiting matters here; its own is not handled.
        if (nb.u.id == guestOf_) {
            leaveVisit();
        }
        return;
    // Only a refused lock-in ends a visit; other errors change nothing.
    case Rerror:
        // A refused step of a challenge: back to its own room.
        if (guestOf_ && nb.u.error.cmd == Plockin) home();
        return;
    default:
        return;
    }
}

// Marks the offer accepted in the store; the answer to this update makes deliver send the accept.
// If the player has left the room by then, nothing is written, and an offer still at 'P' is picked
// up at its next lock-in.
void Bot::acceptLater(std::int32_t pid, const std::string& who) {
    later([this, pid, who] {
        if (room_ != pid) return;
        offer o{};
        o.proposal = pid;
        setText(o.player, who);
        o.type = 'P';
        o.status = 'A';
        requestRecord(Pupdate, TableOffer, &o);
    });
}

void Bot::enterGame(char) {
    SessionId id = session_;
    // The game is only pretended: after four delays, 3.2 seconds at the default 800 ms, the
    // service is told that the session is back.
    later([this, id] { service_.returned(id); }, 4);
}

} // namespace matchmaker
