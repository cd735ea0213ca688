/*
 * Carries out the clients' requests on table records. handle() finds the table by name, decodes
 * the body and passes the record to the method for that table, which checks who is asking, works
 * on the store and answers through reply() or refuse(). Ownership is judged by comparing a name in
 * the record or the stored row with the session's nickname, and fields that belong to the service
 * are overwritten before a row is stored. Where a password must be hashed, the answer comes later
 * from the hasher's callback, and the session stays marked busy until then.
 */
#include "matchmaker/Database.h"

#include "matchmaker/Service.h"

#include <algorithm>
#include <cstring>

namespace matchmaker {

namespace {

// Relies on the reply codes following the request codes in the same order. The distance from
// Pcreate to Rcreate is added to the op, so Pcreate gives Rcreate, and a new operation needs its
// reply at that same distance.
constexpr std::uint8_t replyType(std::uint8_t op) {
    return std::uint8_t(op + (Rcreate - Pcreate));
}

// Text and character fields of a record by name, for the rules that several tables share.
std::string getText(const RecordTableRow& row, const void* rec, const char* name) {
    const RecordField* f = recordField(row, name);
    if (!f) return {};
    // A field filled to its last byte has no end mark, so the length is bounded by the field's
    // size.
    const char* p = static_cast<const char*>(rec) + f->offset;
    return std::string(p, strnlen(p, f->size));
}

// Writes at most size - 1 characters and an end mark: "abcdef" in a field of 5 becomes "abcd".
// Bytes after the mark keep their old content, and a table without the field is left alone.
void putText(const RecordTableRow& row, void* rec, const char* name, const std::string& value) {
    const RecordField* f = recordField(row, name);
    if (!f || f->size == 0) return;
    char* p = static_cast<char*>(rec) + f->offset;
    std::size_t n = value.size() < f->size - 1u ? value.size() : f->size - 1u;
    std::memcpy(p, value.data(), n);
    p[n] = '\0';
}

// Sets one byte and adds no end mark, so it suits single-character columns.
void putChar(const RecordTableRow& row, void* rec, const char* name, char value) {
    if (const RecordField* f = recordField(row, name)) static_cast<char*>(rec)[f->offset] = value;
}

// Copied bytewise, as the offset need not suit a direct 16-bit access. The field's size is not
// checked, so the name must be that of a two-byte column.
void putShort(const RecordTableRow& row, void* rec, const char* name, std::int16_t value) {
    if (const RecordField* f = recordField(row, name))
        std::memcpy(static_cast<char*>(rec) + f->offset, &value, sizeof value);
}

// competition() and membership() count on the same layout when they clear or copy the first four
// bytes of a record as its id.
std::int32_t getId(const void* rec) {
    std::int32_t id;
    std::memcpy(&id, rec, sizeof id); // every table written here starts with its id
    return id;
}

// The table a membership row joins, and the field naming it.
struct MembershipKind {
    TableCode member;
    TableCode target;
    // Serves twice: as the record field read with getText() and as the column matched in the
    // store.
    const char* field;
    const char* noun;
};
// membership() looks its table up here, so a member table that handle() sends there needs a row in
// this list.
const MembershipKind membershipKinds[] = {
    {TableClubmember, TableClub, "club", "club"},
    {TableLaentrant, TableLadder, "ladder", "ladder"},
    {TableLeentrant, TableLeague, "league", "league"},
    {TableKnentrant, TableKnockout, "knockout", "knockout"},
};

// Knockouts fall under the default, which holds only while handle() sends no table but these four
// to competition().
const char* nounOf(const RecordTableRow& row) {
    switch (row.code) {
    case TableClub:
        return "club";
    case TableLadder:
        return "ladder";
    case TableLeague:
        return "league";
    default:
        return "knockout";
    }
}

} // namespace

// Passes on the request's own op, not the reply code that reply() works out.
void Database::refuse(ClientSession& s, std::uint8_t op, const std::string& reason) {
    service_.sendError(s, op, reason);
}

// The answer carries a whole row, so a caller must blank whatever this client may not see before
// passing it here.
void Database::reply(ClientSession& s, std::uint8_t op, const RecordTableRow& row,
                     const void* record) {
    service_.sendRecord(s, replyType(op), row, record);
}

void Database::handle(ClientSession& s, const NbMessage& nb) {
    const RecordTableRow* row = tableByName(nb.u.obj.object);
    if (!row) {
        service_.log(s, "refused a request for an unknown table");
        refuse(s, nb.type, "There is no such table");
        return;
    }
    AnyRecord rec;
    // Zeroed first, so that a field the decoder does not fill reads as 0 or as empty text.
    std::memset(&rec, 0, sizeof rec);
    auto size = std::int32_t(nb.u.obj.size);
    // The decoder must use up exactly the stated size. A record that ends early or leaves bytes
    // over is refused, as is a size of zero or less.
    if (size <= 0 || decodeRecord(*row, nb.u.obj.body, &rec, size) != size) {
        service_.log(s, std::string("refused a ") + row->name + " record that does not decode");
        refuse(s, nb.type, "The record could not be read");
        return;
    }
    // Each case must take the member of AnyRecord that matches its table code, since the body was
    // decoded by that table's layout. The shared methods get the table's row as well and reach
    // their fields by name.
    switch (row->code) {
    case TablePlayer:
        return player(s, nb.type, rec.player);
    case TableGameplayer:
        return gameplayer(s, nb.type, rec.gameplayer);
    case TableCallback:
        return callback(s, nb.type, rec.callback);
    case TableClub:
    case TableLadder:
    case TableLeague:
    case TableKnockout:
        return competition(s, nb.type, *row, rec);
    case TableClubmember:
    case TableLaentrant:
    case TableLeentrant:
    case TableKnentrant:
        return membership(s, nb.type, *row, rec);
    case TableProposal:
        return proposal(s, nb.type, rec.proposal);
    case TableParameter:
        return parameter(s, nb.type, rec.parameter);
    case TableOffer:
        return offer(s, nb.type, rec.offer);
    case TableChat:
        return chat(s, nb.type, rec.chat);
    default:
        break;
    }
    // Games can be looked up but not changed. This reads the store, not the catalogue's copy;
    // whatever else gets this far is logged and refused.
    if (nb.type == Pfind && row->code == TableRgame) {
        ::rgame game{};
        if (service_.store().first(TableRgame, {Match("shortname", rec.rgame.shortname)}, game))
            return reply(s, nb.type, *row, &game);
        return refuse(s, nb.type, "There is no such game");
    }
    service_.log(s, std::string("refused a ") + nbTypeName(nb.type) + " of table " + row->name);
    refuse(s, nb.type, std::string("The ") + row->name + " table cannot be changed");
}

// ---- players ----

void Database::player(ClientSession& s, std::uint8_t op, ::player& rec) {
    const RecordTableRow& row = *tableByCode(TablePlayer);
    switch (op) {
    case Pfind: {
        ::player found{};
        if (!service_.store().first(TablePlayer, {Match("nickname", rec.nickname)}, found))
            return refuse(s, op, "Unknown nickname");
        // Cleared before either answer below, so even the player's own record goes out without it.
        found.password[0] = '\0';
        if (s.loggedIn() && s.nickname == text(found.nickname)) return reply(s, op, row, &found);
        // Anyone else sees what the lists and the CV show: the nickname and the CV (and the
        // id, which the login sends back).
        ::player shown{};
        shown.id = found.id;
        std::memcpy(shown.nickname, found.nickname, sizeof shown.nickname);
        std::memcpy(shown.cv, found.cv, sizeof shown.cv);
        return reply(s, op, row, &shown);
    }
    case Pcreate:
        return registerPlayer(s, rec);
    case Pupdate:
        return updatePlayer(s, rec);
    default:
        return refuse(s, op, "Players cannot be deleted");
    }
}

void Database::registerPlayer(ClientSession& s, ::player& rec) {
    std::string nickname = text(rec.nickname);
    std::string password = text(rec.password);
    // The field is emptied once its text is taken out, because `rec` is copied into the callback
    // and sent back in the reply.
    std::memset(rec.password, 0, sizeof rec.password);
    if (nickname.empty()) return refuse(s, Pcreate, "A nickname is needed");
    if (password.empty()) return refuse(s, Pcreate, "A password is needed");
    Store& store = service_.store();
    // An early check that spares the hashing. It does not settle the matter, so the callback
    // checks again.
    if (store.count(*tableByCode(TablePlayer), {Match("nickname", nickname)}) > 0) {
        wipe(password);
        return refuse(s, Pcreate, "Nickname already in use");
    }
    // The flags are the service's to set.
    rec.id = 0;
    rec.suspect = 0;
    rec.blacklisted = 0;
    // Must be set before the hashing starts; the callback clears it.
    s.busy = true;
    // The callback keeps the id and not a reference, because the session may have ended by the
    // time the hash is ready. It then finds no session and the registration is dropped before
    // anything is stored.
    SessionId id = s.id;
    ::player record = rec;
    service_.hasher().hash(
        std::move(password), [this, id, record](const std::string& hash) mutable {
            ClientSession* session = service_.session(id);
            if (!session) return;
            session->busy = false;
            Store& st = service_.store();
            std::string nick = text(record.nickname);
            // An empty hash means that hashing failed. The steps form one chain, so exactly one
            // answer is sent whichever of them stops it.
            if (hash.empty()) {
                refuse(*session, Pcreate, "The password could not be stored");
            } else if (st.count(*tableByCode(TablePlayer), {Match("nickname", nick)}) > 0) {
                // Another session may have registered the name while this password was being
                // hashed.
                refuse(*session, Pcreate, "Nickname already in use");
            } else if (!st.begin()) {
                refuse(*session, Pcreate, "The registration failed");
            } else if (st.insert(*tableByCode(TablePlayer), &record) == 0 ||
                       !st.setPasswordHash(nick, hash)) {
                // The row and its hash are stored together or not at all; otherwise a failed hash
                // would leave a player without a password and the nickname taken.
                st.rollback();
                refuse(*session, Pcreate, "The registration failed");
            } else if (!st.commit()) {
                st.rollback();
                refuse(*session, Pcreate, "The registration failed");
            } else {
                service_.log(*session, nick + " registered");
                reply(*session, Pcreate, *tableByCode(TablePlayer), &record);
            }
            // Runs after each outcome above, but only once busy is cleared and the answer has been
            // sent.
            service_.runDeferred(*session);
        });
}

void Database::updatePlayer(ClientSession& s, ::player& rec) {
    std::string nickname = text(rec.nickname);
    std::string password = text(rec.password);
    std::memset(rec.password, 0, sizeof rec.password);
    if (nickname != s.nickname) {
        wipe(password);
        return refuse(s, Pupdate, "You can only change your own details");
    }
    ::player stored{};
    if (!service_.store().first(TablePlayer, {Match("nickname", nickname)}, stored)) {
        wipe(password);
        return refuse(s, Pupdate, "Unknown nickname");
    }
    // Id, nickname and the service's flags stay as stored.
    ::player merged = rec;
    // These columns of `rec` came from the client. Taking them as sent would let a player change
    // their own flags, or aim the update at another row through its id.
    merged.id = stored.id;
    merged.suspect = stored.suspect;
    merged.blacklisted = stored.blacklisted;
    std::memcpy(merged.nickname, stored.nickname, sizeof merged.nickname);
    if (!service_.store().update(*tableByCode(TablePlayer), &merged))
        return refuse(s, Pupdate, "Your details could not be stored");
    // An empty password means that the old one stays: the details are already stored and the
    // answer can go out at once.
    if (password.empty()) return reply(s, Pupdate, *tableByCode(TablePlayer), &merged);
    // A new password: answer once its hash is stored.
    s.busy = true;
    SessionId id = s.id;
    service_.hasher().hash(std::move(password), [this, id, merged](const std::string& hash) {
        ClientSession* session = service_.session(id);
        if (!session) return;
        session->busy = false;
        // The hash is stored by nickname, which `merged` took from the stored row. The password
        // field was emptied before the copy, so the reply does not carry the new password.
        if (hash.empty() || !service_.store().setPasswordHash(text(merged.nickname), hash))
            refuse(*session, Pupdate, "The new password could not be stored");
        else
            reply(*session, Pupdate, *tableByCode(TablePlayer), &merged);
        service_.runDeferred(*session);
    });
}

void Database::gameplayer(ClientSession& s, std::uint8_t op, ::gameplayer& rec) {
    if (op != Pcreate) return refuse(s, op, "Game registrations can only be created");
    if (text(rec.player) != s.nickname)
        return refuse(s, op, "You can only register games for yourself");
    // The name must match a catalogue short name exactly, including case.
    if (!service_.catalogue().game(text(rec.game)))
        return refuse(s, op, text(rec.game) + " is not a Parlomex game");
    const RecordTableRow& row = *tableByCode(TableGameplayer);
    ::gameplayer existing{};
    // Every login registers the configured games again.
    if (service_.store().first(TableGameplayer,
                               {Match("player", rec.player), Match("game", rec.game)}, existing))
        return reply(s, op, row, &existing);
    // An id sent by the client is dropped. insert() returns 0 when it fails, and that is the only
    // sign of failure looked at here.
    rec.id = 0;
    if (service_.store().insert(row, &rec) == 0) return refuse(s, op, "database create failed");
    reply(s, op, row, &rec);
}

// Unlike gameplayer(), this does not look for an earlier row, so each accepted request goes on to
// an insert.
void Database::callback(ClientSession& s, std::uint8_t op, ::callback& rec) {
    if (op != Pcreate) return refuse(s, op, "Call-backs can only be created");
    if (text(rec.player) != s.nickname)
        return refuse(s, op, "You can only ask for your own call-back");
    rec.id = 0;
    const RecordTableRow& row = *tableByCode(TableCallback);
    if (service_.store().insert(row, &rec) == 0) return refuse(s, op, "database create failed");
    reply(s, op, row, &rec);
}

// ---- clubs, ladders, leagues and knockouts ----

void Database::competition(ClientSession& s, std::uint8_t op, const RecordTableRow& row,
                           AnyRecord& rec) {
    Store& store = service_.store();
    std::string name = getText(row, &rec, "name");
    std::string noun = nounOf(row);
    // The name is the key for every operation here, and the id in the request plays no part in
    // finding the row. An update under another name is therefore no renaming: it finds a different
    // row or none.
    std::vector<AnyRecord> found = store.select(row, {Match("name", name)});
    switch (op) {
    case Pfind: {
        if (found.empty()) return refuse(s, op, "There is no such " + noun);
        AnyRecord out = found.front();
        // The editor of the creator saves the found password back; nobody else needs it.
        if (row.code == TableClub && getText(row, &out, "creator") != s.nickname)
            putText(row, &out, "password", "");
        return reply(s, op, row, &out);
    }
    case Pcreate: {
        if (name.empty()) return refuse(s, op, "The " + noun + " needs a name");
        if (!found.empty()) return refuse(s, op, "A " + noun + " of that name already exists");
        if (row.code != TableClub) {
            // A ladder, league or knockout may leave its game empty, but a game that is given must
            // be in the catalogue. Clubs skip the check.
            std::string game = getText(row, &rec, "game");
            if (!game.empty() && !service_.catalogue().game(game))
                return refuse(s, op, game + " is not a Parlomex game");
        }
        // Clears only the id at the start of the record; the rest of what the client sent is kept.
        std::memset(&rec, 0, sizeof(std::int32_t));
        // Taken from the session and not from the request, because updates and the club password
        // are later granted by comparing this field.
        putText(row, &rec, "creator", s.nickname);
        putChar(row, &rec, "managed", 'N');
        if (store.insert(row, &rec) == 0) return refuse(s, op, "database create failed");
        service_.log(s, s.nickname + " created a " + noun);
        return reply(s, op, row, &rec);
    }
    case Pupdate: {
        if (found.empty()) return refuse(s, op, "There is no such " + noun);
        AnyRecord& stored = found.front();
        // Compared with the stored row; the creator named in the request proves nothing.
        if (getText(row, &stored, "creator") != s.nickname)
            return refuse(s, op, "Only the creator can change this " + noun);
        if (row.code != TableClub) {
            std::string game = getText(row, &rec, "game");
            if (!game.empty() && !service_.catalogue().game(game))
                return refuse(s, op, game + " is not a Parlomex game");
        }
        // The id, the name, the creator and `managed` stay as stored.
        std::memcpy(&rec, &stored, sizeof(std::int32_t));
        putText(row, &rec, "creator", s.nickname);
        // The column is one character wide, so a stored 'N' reads as "N" and its first character
        // is put back. An empty value gives the end mark, which restores the zero byte.
        putChar(row, &rec, "managed", getText(row, &stored, "managed").c_str()[0]);
        if (!store.update(row, &rec)) return refuse(s, op, "database update failed");
        return reply(s, op, row, &rec);
    }
    default:
        return refuse(s, op, "A " + noun + " cannot be deleted");
    }
}

void Database::membership(ClientSession& s, std::uint8_t op, const RecordTableRow& row,
                          AnyRecord& rec) {
    // Not null after the loop as long as membershipKinds covers the tables handle() sends here. It
    // is used below without a check.
    const MembershipKind* kind = nullptr;
    for (const MembershipKind& k : membershipKinds)
        if (k.member == row.code) kind = &k;
    Store& store = service_.store();
    const RecordTableRow& targetRow = *tableByCode(kind->target);
    std::string target = getText(row, &rec, kind->field);
    std::string noun = kind->noun;
    if (getText(row, &rec, "player") != s.nickname)
        return refuse(s, op, "You can only join or leave for yourself");
    // Looked up for both operations but required only for joining, so a player can still leave
    // when no row of that name is found.
    std::vector<AnyRecord> targets = store.select(targetRow, {Match("name", target)});
    // The pair of target and player identifies a membership. The id in the request is not used,
    // and leaving removes the row by its stored id.
    std::vector<Match> key{Match(kind->field, target), Match("player", s.nickname)};
    std::vector<AnyRecord> mine = store.select(row, key);
    if (op == Pdelete) {
        if (mine.empty()) return refuse(s, op, "You are not in this " + noun);
        // Kept after the removal, because the old position is needed to close the gap and the
        // reply sends the removed row.
        AnyRecord gone = mine.front();
        if (!store.remove(row, getId(&gone))) return refuse(s, op, "database delete failed");
        if (row.code == TableLaentrant) {
            // Everyone below moves up one place.
            for (::laentrant& e :
                 store.all<::laentrant>(TableLaentrant, {Match("ladder", target)})) {
                // Keeps the positions without gaps: when place 2 of 5 leaves, 3, 4 and 5 become 2,
                // 3 and 4, while place 1 is not touched. Joining counts on this, since it takes
                // the number of entrants plus one as the new place.
                if (e.position > gone.laentrant.position) {
                    --e.position;
                    store.update(row, &e);
                }
            }
        }
        service_.log(s, s.nickname + " left a " + noun);
        return reply(s, op, row, &gone);
    }
    if (op != Pcreate) return refuse(s, op, "Memberships can only be created or deleted");
    if (targets.empty()) return refuse(s, op, "There is no such " + noun);
    if (!mine.empty()) return refuse(s, op, "You are already in this " + noun);
    const AnyRecord& t = targets.front();
    std::int32_t entrants = store.count(row, {Match(kind->field, target)});
    // 0 means no limit. It stays so for clubs, for a `maxentry` of 0 and for a league that lacks a
    // number or a size of divisions.
    std::int32_t capacity = 0;
    if (row.code == TableLaentrant) capacity = t.ladder.maxentry;
    if (row.code == TableKnentrant) capacity = t.knockout.maxentry;
    // A league holds its divisions times their size: 3 divisions of 8 give 24 places.
    if (row.code == TableLeentrant && t.league.numdiv > 0 && t.league.sizediv > 0)
        capacity = t.league.numdiv * t.league.sizediv;
    if (capacity > 0 && entrants >= capacity) return refuse(s, op, "This " + noun + " is full");
    std::memset(&rec, 0, sizeof(std::int32_t));
    // A newcomer starts at the bottom: with 4 entrants the new position is 5.
    if (row.code == TableLaentrant) putShort(row, &rec, "position", std::int16_t(entrants + 1));
    if (row.code == TableLeentrant) {
        // The first division with room; every count starts at 0.
        std::int16_t division = 1;
        // Without a division size there is nothing to fill up, and everyone goes into division 1.
        if (t.league.sizediv > 0) {
            // With 3 divisions of 4 that hold 4, 2 and 0 players, division 1 is full and the
            // search stops at 2. If `numdiv` is 0 or less, only division 1 is tried. When none has
            // room, the last one tried is kept.
            for (std::int16_t d = 1; d <= std::max<std::int16_t>(t.league.numdiv, 1); ++d) {
                division = d;
                if (store.count(row, {Match("league", target), Match("division", d)}) <
                    t.league.sizediv)
                    break;
            }
        }
        // Set here whatever the request said, so a player cannot join with a chosen division or a
        // score.
        rec.leentrant.division = division;
        rec.leentrant.gameswon = rec.leentrant.gameslost = rec.leentrant.gamesdrawn = 0;
        rec.leentrant.points = 0;
    }
    if (store.insert(row, &rec) == 0) return refuse(s, op, "database create failed");
    service_.log(s, s.nickname + " joined a " + noun);
    reply(s, op, row, &rec);
}

// ---- proposals and their lobby records ----

void Database::proposal(ClientSession& s, std::uint8_t op, ::proposal& rec) {
    Store& store = service_.store();
    const RecordTableRow& row = *tableByCode(TableProposal);
    if (op == Pcreate) {
        if (text(rec.player) != s.nickname)
            return refuse(s, op, "You can only make proposals of your own");
        const ::rgame* game = service_.catalogue().game(text(rec.game));
        if (!game) return refuse(s, op, text(rec.game) + " is not a Parlomex game");
        if (text(rec.opponent) == s.nickname)
            return refuse(s, op, "You cannot propose a game against yourself");
        // The club is optional: an empty name skips the lookup.
        if (rec.club[0] && store.count(*tableByCode(TableClub), {Match("name", rec.club)}) == 0)
            return refuse(s, op, "There is no such club");
        // From here to the compliance flag the service's own values replace the client's; the flag
        // is copied from the catalogue's game.
        rec.id = 0;
        rec.status = 0;
        rec.online = 'I';
        rec.parlomexcompliant = game->parlomexcompliant;
        // A proposal and its default parameters belong together, so they share one transaction and
        // no proposal is left with half its parameters.
        if (!store.begin()) return refuse(s, op, "database create failed");
        // insert() also writes the new id into `rec`, and the parameter rows need it. Once one
        // insert fails, `ok` keeps the remaining ones from being tried.
        bool ok = store.insert(row, &rec) != 0;
        for (::parameter& p : service_.catalogue().defaults(rec.id, text(rec.game)))
            ok = ok && store.insert(*tableByCode(TableParameter), &p) != 0;
        // The commit is tried only if every insert worked; either kind of failure ends in the
        // rollback.
        if (!ok || !store.commit()) {
            store.rollback();
            return refuse(s, op, "database create failed");
        }
        service_.log(s, s.nickname + " proposed " + text(rec.game) + " (proposal " +
                            std::to_string(rec.id) + ")");
        reply(s, op, row, &rec);
        // The hook is optional and is called last, when the proposal is committed and the proposer
        // has been answered.
        if (service_.onProposalCreated) service_.onProposalCreated(rec);
        return;
    }
    ::proposal stored{};
    // Find and update both go by id. A find is answered for any session, while the update goes on
    // to check the proposer.
    if (!store.first(TableProposal, {Match("id", rec.id)}, stored))
        return refuse(s, op, "There is no such proposal");
    if (op == Pfind) return reply(s, op, row, &stored);
    if (op != Pupdate) return refuse(s, op, "Proposals cannot be deleted; withdraw them");
    if (text(stored.player) != s.nickname)
        return refuse(s, op, "Only the proposer can change this proposal");
    // A withdrawal carries only the id and the status; nothing else is taken from it.
    if (rec.status != 'W') return refuse(s, op, "A proposal can only be withdrawn");
    // Only the status of the stored row changes, and that row is sent back. Withdrawing a second
    // time passes the same checks and writes the same status.
    stored.status = 'W';
    if (!store.update(row, &stored)) return refuse(s, op, "database update failed");
    service_.log(s, s.nickname + " withdrew proposal " + std::to_string(stored.id));
    reply(s, op, row, &stored);
}

void Database::parameter(ClientSession& s, std::uint8_t op, ::parameter& rec) {
    if (op != Pupdate) return refuse(s, op, "Parameters can only be changed");
    Store& store = service_.store();
    ::proposal p{};
    if (!store.first(TableProposal, {Match("id", rec.proposal)}, p))
        return refuse(s, op, "There is no such proposal");
    // A parameter row names no player, so the right to change it comes from the proposal it
    // belongs to.
    if (text(p.player) != s.nickname)
        return refuse(s, op, "Only the proposer can set the parameters");
    // Also turns away a parameter name that the proposal's game does not have, since allows() is
    // false for those. The insert below therefore cannot add an unknown one.
    if (!service_.catalogue().allows(text(p.game), text(rec.name), text(rec.value)))
        return refuse(s, op, "That value is not allowed");
    const RecordTableRow& row = *tableByCode(TableParameter);
    ::parameter stored{};
    bool ok;
    // Found by proposal and name, not by the id sent. An existing row takes over only the new
    // value; a missing one is added.
    if (store.first(TableParameter, {Match("proposal", rec.proposal), Match("name", rec.name)},
                    stored)) {
        std::memcpy(stored.value, rec.value, sizeof stored.value);
        ok = store.update(row, &stored);
    } else {
        stored = rec;
        // The row is new, so the client's id must not be carried into the insert.
        stored.id = 0;
        ok = store.insert(row, &stored) != 0;
    }
    if (!ok) return refuse(s, op, "database update failed");
    reply(s, op, row, &stored);
}

void Database::offer(ClientSession& s, std::uint8_t op, ::offer& rec) {
    Store& store = service_.store();
    const RecordTableRow& row = *tableByCode(TableOffer);
    ::proposal p{};
    // Needed for every operation: creating checks the proposal's status and proposer, and
    // accepting or rejecting is the proposer's right alone.
    if (!store.first(TableProposal, {Match("id", rec.proposal)}, p))
        return refuse(s, op, "There is no such proposal");
    ::offer stored{};
    // A player has at most one offer per proposal, so this pair finds it. What a missing or
    // existing offer means depends on the operation, and each case decides after its own check of
    // who is asking.
    bool exists = store.first(
        TableOffer, {Match("proposal", rec.proposal), Match("player", rec.player)}, stored);
    switch (op) {
    case Pcreate:
        if (text(rec.player) != s.nickname)
            return refuse(s, op, "You can only offer to play yourself");
        // Only new offers are stopped by a withdrawal; the other cases do not look at the
        // proposal's status.
        if (p.status == 'W') return refuse(s, op, "This proposal has been withdrawn");
        if (text(p.player) == s.nickname)
            return refuse(s, op, "You cannot offer to play against yourself");
        if (exists) return refuse(s, op, "You have already offered to play");
        rec.id = 0;
        rec.status = 'P';
        rec.online = 'I';
        // A type sent by the client is kept; only a zero byte is replaced.
        if (!rec.type) rec.type = 'P';
        if (store.insert(row, &rec) == 0) return refuse(s, op, "database create failed");
        return reply(s, op, row, &rec);
    case Pupdate:
        if (text(p.player) != s.nickname)
            return refuse(s, op, "Only the proposer can accept or reject offers");
        if (!exists) return refuse(s, op, "There is no such offer");
        // 'P' is the status a new offer starts with, so the proposer can also take a decision
        // back.
        if (rec.status != 'A' && rec.status != 'R' && rec.status != 'P')
            return refuse(s, op, "An offer can only be accepted or rejected");
        // Only the status is taken from the request; the other columns stay as the player offered
        // them.
        stored.status = rec.status;
        if (!store.update(row, &stored)) return refuse(s, op, "database update failed");
        return reply(s, op, row, &stored);
    case Pdelete:
        if (text(rec.player) != s.nickname)
            return refuse(s, op, "You can only withdraw your own offer");
        if (!exists) return refuse(s, op, "There is no such offer");
        // Removes by the stored id, because the one in the request was never compared with
        // anything.
        if (!store.remove(row, stored.id)) return refuse(s, op, "database delete failed");
        return reply(s, op, row, &stored);
    default:
        return refuse(s, op, "Offers cannot be searched");
    }
}

void Database::chat(ClientSession& s, std::uint8_t op, ::chat& rec) {
    if (op != Pcreate) return refuse(s, op, "Chat lines can only be created");
    if (text(rec.player) != s.nickname) return refuse(s, op, "You can only chat as yourself");
    // The proposal only has to exist: its status and the players involved are not looked at, so a
    // line can be added by someone who made no offer.
    if (service_.store().count(*tableByCode(TableProposal), {Match("id", rec.proposal)}) == 0)
        return refuse(s, op, "There is no such proposal");
    rec.id = 0;
    const RecordTableRow& row = *tableByCode(TableChat);
    if (service_.store().insert(row, &rec) == 0) return refuse(s, op, "database create failed");
    reply(s, op, row, &rec);
}

} // namespace matchmaker
