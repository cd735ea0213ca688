/*
 * Answers a client's list requests: handle() passes an open, a read or a close to its method,
 * which sends one reply. open() has collect() turn a path and filter into encoded records and
 * keeps them in the session under the client's file id. read() and close() look them up by that
 * id, so later changes in the store don't reach a list already open. collect() draws on the store,
 * the lobby and the game catalogue, and narrows the proposal board with startMatches(), which
 * compares days read by parseServiceDay(). The slot size set by collect() links the steps, since
 * read() turns offsets into record indexes with it.
 */
#include "matchmaker/Lists.h"

#include "matchmaker/Lobby.h"
#include "matchmaker/Service.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace matchmaker {

namespace {

// The most record bytes one Rread can carry inside one envelope.
constexpr std::int32_t kMaxReadBytes = 2068;
// Lists one session may hold open at once.
constexpr std::size_t kMaxOpenLists = 32;

// Returns at least one part, so element 0 can be read unchecked: "" gives one empty part, and
// "a,,b" gives "a", "" and "b". Empty parts are kept because collect() tells filters apart by
// their number of fields.
std::vector<std::string> split(const std::string& s, char separator) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : s) {
        if (c == separator) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

// Nine digits at most, so the largest value, 999999999, still fits the 32-bit int that std::atoi
// returns. Signs, spaces and the empty string fail.
bool isNumber(const std::string& s) {
    return !s.empty() && s.size() < 10 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The record must be the struct that belongs to the code; the untyped pointer leaves nothing here
// to check it by.
std::vector<std::uint8_t> encoded(TableCode code, const void* record) {
    std::uint8_t bytes[kNbMaxBody];
    int n = encodeRecord(*tableByCode(code), record, bytes);
    return std::vector<std::uint8_t>(bytes, bytes + n);
}

// A key of a board filter: "*" matches anything.
bool keyMatches(const std::string& key, const std::string& value) {
    return key == "*" || key == value;
}

// Works in local time. tm_year already counts from 1900, as ServiceDay does, while tm_mon starts
// at 0 and needs the added 1.
ServiceDay dayOf(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return ServiceDay{tm.tm_year, tm.tm_mon + 1, tm.tm_mday,
                      tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec};
}

// Gives each month 31 places, which keeps days in calendar order without a table of month lengths:
// 31/12/99 is (99 * 12 + 11) * 31 + 30 = 37199 and 01/01/00, held as year 100, is 37200.
long dayNumber(const ServiceDay& d) {
    return (long(d.year) * 12 + (d.month - 1)) * 31 + (d.day - 1);
}

} // namespace

// The date goes into `out` before the time part is checked, so after a false return `out` may hold
// a day that must not be used.
bool parseServiceDay(const std::string& text, ServiceDay& out) {
    int day, month, year, yearAt = 0, consumed = 0;
    // %n stores a position and isn't counted as a conversion, so 3 means that day, month and year
    // were all read. For "05/03/24" yearAt is 6 and consumed is 8, a two-digit year, and 24
    // becomes 124; "05/03/124" has three digits and keeps its 124.
    if (std::sscanf(text.c_str(), "%2d/%2d/%n%4d%n", &day, &month, &yearAt, &year, &consumed) != 3)
        return false;
    if (day < 0 || day > 31 || month < 1 || month > 12 || year < 0) return false;
    // The client writes two digits, 00-69 for 2000-2069; longer years count from 1900.
    if (consumed - yearAt == 2 && text[std::size_t(yearAt)] != ' ' && year < 70) year += 100;
    out = ServiceDay{year, month, day, 0};
    std::string rest = text.substr(std::size_t(consumed));
    if (rest.empty()) return true;
    int h, m, sec, more = 0;
    // The time must use up the whole rest of the text, so anything after the seconds fails. "
    // 18:30:00" gives 66600 seconds.
    if (std::sscanf(rest.c_str(), " %2d:%2d:%2d%n", &h, &m, &sec, &more) != 3 ||
        std::size_t(more) != rest.size())
        return false;
    out.seconds = h * 3600 + m * 60 + sec;
    return true;
}

bool startMatches(const std::string& start, const std::string& when, const std::string& from,
                  const std::string& to, std::time_t now) {
    ServiceDay today = dayOf(now);
    ServiceDay at;
    // A start text that can't be read counts as starting now. Setting `at` to today then replaces
    // whatever a failed parse left in it.
    bool startsNow = start == "NOW" || !parseServiceDay(start, at);
    if (startsNow) at = today;
    if (when == "NOW") {
        if (startsNow) return true;
        // Only an upper bound is tested, so starts already past match too. At 17:30 the bound is
        // 63000 + 3600 = 66600 seconds into the day: an 18:00 start (64800) matches and a 19:00
        // start (68400) doesn't.
        long late = dayNumber(at) * 86400L + at.seconds;
        long soon = dayNumber(today) * 86400L + today.seconds + 3600;
        return late <= soon;
    }
    if (when == "TODAY") return dayNumber(at) == dayNumber(today);
    ServiceDay first, last;
    // Reached with any other `when`, including the empty one that collect() passes along with a
    // from and a to. Both ends count as inside, times of day are ignored, and an unreadable end
    // matches nothing.
    if (!parseServiceDay(from, first) || !parseServiceDay(to, last)) return false;
    return dayNumber(first) <= dayNumber(at) && dayNumber(at) <= dayNumber(last);
}

void Lists::handle(ClientSession& s, const NbMessage& nb) {
    switch (nb.type) {
    case Popen:
        return open(s, nb);
    case Pread:
        return read(s, nb);
    // Every type other than Popen and Pread is taken as a close, so the caller must send only list
    // messages here.
    default:
        return close(s, nb);
    }
}

void Lists::open(ClientSession& s, const NbMessage& nb) {
    OpenList list;
    // Each open takes a new number, even on a file id used before; the replies to the open and to
    // the close carry it.
    list.seq = ++s.listSeq;
    // Before the login every list is empty.
    if (s.loggedIn())
        list.records = collect(s, text(nb.u.open.name), text(nb.u.open.filter), list.slot);
    std::int32_t fid = nb.u.open.fid;
    // The client has 20 file ids; a peer that opens more gets empty lists
    // rather than a snapshot each.
    if (s.lists.size() >= kMaxOpenLists && !s.lists.count(fid)) {
        service_.log(s, "too many open lists: an empty one for file " + std::to_string(fid));
        list.records.clear();
    }
    NbMessage r{};
    r.type = Ropen;
    r.u.open.fid = fid;
    r.u.open.seq = list.seq;
    // The size counts whole slots, not encoded bytes, to agree with the offsets in read(). It must
    // be worked out before the list is moved away below.
    r.u.open.size = std::int32_t(list.records.size()) * list.slot;
    // Opening a file id again replaces its old list and is allowed at the limit. A new id over the
    // limit isn't stored, and reads on it then find no list and answer with zero bytes.
    if (s.lists.size() < kMaxOpenLists || s.lists.count(fid)) s.lists[fid] = std::move(list);
    service_.sendNb(s, r);
}

void Lists::read(ClientSession& s, const NbMessage& nb) {
    std::int32_t fid = nb.u.io.fid;
    std::vector<std::uint8_t> data;
    auto it = s.lists.find(fid);
    if (it != s.lists.end()) {
        const OpenList& list = it->second;
        std::int32_t cap = std::clamp(service_.config().chunkBytes, std::int32_t(1), kMaxReadBytes);
        // Division rounds down, so an offset inside a slot names that slot's record: with slots of
        // 100, offset 250 gives index 2. Zero and negative offsets start at the first record.
        std::size_t index = nb.u.io.offset > 0 ? std::size_t(nb.u.io.offset / list.slot) : 0;
        for (; index < list.records.size(); ++index) {
            const std::vector<std::uint8_t>& rec = list.records[index];
            // At least one record goes out, so a small cap cannot stall the list.
            if (!data.empty() && std::int32_t(data.size() + rec.size()) > cap) break;
            // This limit holds for the first record too, unlike the configured cap above. With a
            // cap of 500 and records of 200 bytes, two go out, as a third would make 600.
            if (std::int32_t(data.size() + rec.size()) > kMaxReadBytes) break;
            data.insert(data.end(), rec.begin(), rec.end());
        }
    }
    NbMessage r{};
    r.type = Rread;
    r.u.io.fid = fid;
    // The count stays 0 for an unknown file id or an offset past the last record, which tells the
    // client that the list has ended.
    r.u.io.count = std::uint32_t(data.size());
    // The message only points into `data`, so the vector has to live until sendNb() returns.
    r.u.io.data = data.data();
    service_.sendNb(s, r);
}

void Lists::close(ClientSession& s, const NbMessage& nb) {
    std::int32_t fid = nb.u.fid;
    NbMessage r{};
    r.type = Rclose;
    r.u.open.fid = fid;
    // A close for a file id that isn't open still gets its reply; only the sequence number is left
    // unset.
    auto it = s.lists.find(fid);
    if (it != s.lists.end()) {
        r.u.open.seq = it->second.seq;
        s.lists.erase(it);
    }
    service_.sendNb(s, r);
}

std::vector<std::vector<std::uint8_t>> Lists::collect(const ClientSession& s,
                                                      const std::string& path,
                                                      const std::string& filter,
                                                      std::int32_t& slot) {
    std::vector<std::vector<std::uint8_t>> out;
    Store& store = service_.store();
    const std::string& me = s.nickname;
    std::vector<std::string> parts = split(path, '/');
    auto slotOf = [&slot](TableCode code) { slot = tableByCode(code)->slotSize; };
    // read() divides by the slot, so a path that matches nothing below still needs a value other
    // than 0.
    slot = 1;

    if (parts.size() == 2 && parts[0] == "room" && isNumber(parts[1])) {
        slotOf(TableUser);
        std::int32_t pid = std::atoi(parts[1].c_str());
        for (SessionId id : service_.lobby().members(pid)) {
            const ClientSession* m = service_.session(id);
            // The lobby hands out ids, not sessions, so an id without a session is skipped.
            if (!m) continue;
            ::user u{};
            u.id = m->userId;
            setText(u.nickname, m->nickname);
            u.online = 'I';
            u.status = service_.lobby().statusOf(pid, m->nickname);
            out.push_back(encoded(TableUser, &u));
        }
        return out;
    }
    if (parts.size() < 2 || parts[0] != "registry") return out;
    const std::string& table = parts[1];

    if (table == "proposal" && parts.size() == 2) {
        slotOf(TableProposal);
        std::vector<std::string> f = split(filter, ',');
        // The number of fields tells the filters apart. Seven hold a time word in f[1], eight hold
        // a first and last day in f[1] and f[2], and k marks where the shared fields start: lowest
        // skill, highest skill, game, proposer, club. The last index, k + 4, is 6 or 7 and so in
        // range. f[0] isn't used.
        bool diary = f.size() == 2 && f[1] == "MYDIARY";
        std::string when, from, to;
        std::size_t k = 0;
        if (f.size() == 7) {
            when = f[1];
            k = 2;
        } else if (f.size() == 8) {
            from = f[1];
            to = f[2];
            k = 3;
        } else if (!diary) {
            return out;
        }
        int lo = 0, hi = 0;
        if (!diary) {
            lo = std::atoi(f[k].c_str());
            hi = std::atoi(f[k + 1].c_str());
        }
        std::vector<std::string> myClubs;
        for (const ::clubmember& m :
             store.all<::clubmember>(TableClubmember, {Match("player", me)}))
            myClubs.push_back(text(m.club));
        // Read once before the loop, so that all proposals are measured against the same moment.
        std::time_t now = std::time(nullptr);
        for (::proposal p : store.all<::proposal>(TableProposal)) {
            if (p.status == 'W') continue;
            std::string proposer = text(p.player), opponent = text(p.opponent), club = text(p.club);
            // The diary holds what concerns this player: proposals he made, was named in or has an
            // offer on, whatever that offer's status. The skill, key and time tests apply only to
            // the board.
            if (diary) {
                bool offered = store.count(*tableByCode(TableOffer),
                                           {Match("proposal", p.id), Match("player", me)}) > 0;
                if (proposer != me && opponent != me && !offered) continue;
            } else {
                bool visible;
                // The order matters: a player sees his own proposals, then a club decides, and the
                // opponent counts only when there is no club. A club proposal that names this
                // player stays hidden unless he belongs to the club.
                if (proposer == me)
                    visible = true;
                else if (!club.empty())
                    visible = std::find(myClubs.begin(), myClubs.end(), club) != myClubs.end();
                else
                    visible = opponent.empty() || opponent == "ANYONE" || opponent == me;
                if (!visible) continue;
                // Passes when the two skill ranges overlap, ends included. For a filter of 3 to 5,
                // a proposal of 5 to 8 passes and one of 6 to 8 doesn't.
                if (p.minskill > hi || p.maxskill < lo) continue;
                if (!keyMatches(f[k + 2], text(p.game)) || !keyMatches(f[k + 3], proposer) ||
                    !keyMatches(f[k + 4], club))
                    continue;
                if (!startMatches(text(p.start), when, from, to, now)) continue;
            }
            // Worked out from the sessions at the time of the open and set on the loop's own copy,
            // so the store isn't changed.
            p.online = service_.sessionOf(proposer) ? 'I' : 'O';
            out.push_back(encoded(TableProposal, &p));
        }
        return out;
    }

    // Ties a competition's table to the table of its members; `field` is the member column that
    // holds the competition's name.
    struct Competition {
        const char* table;
        TableCode code;
        TableCode members;
        const char* field;
    };
    static const Competition competitions[] = {
        {"club", TableClub, TableClubmember, "club"},
        {"ladder", TableLadder, TableLaentrant, "ladder"},
        {"league", TableLeague, TableLeentrant, "league"},
        {"knockout", TableKnockout, TableKnentrant, "knockout"},
    };
    for (const Competition& c : competitions) {
        if (table != c.table || parts.size() != 2) continue;
        slotOf(c.code);
        std::vector<std::string> f = split(filter, ',');
        std::string membership = f.size() == 2 ? f[1] : std::string();
        const RecordTableRow& row = *tableByCode(c.code);
        const RecordTableRow& memberRow = *tableByCode(c.members);
        const RecordField* name = recordField(row, "name");
        // A copy of each row, typed only by `row`. The name is therefore read through the field's
        // offset, and `n` points into this copy.
        for (AnyRecord r : store.select(row, {}, "name")) {
            const char* n = reinterpret_cast<const char*>(&r) + name->offset;
            bool member = store.count(memberRow, {Match(c.field, n), Match("player", me)}) > 0;
            // Any membership word other than these two, or a filter without exactly two fields,
            // lets every row through.
            if ((membership == "Member" && !member) || (membership == "NonMember" && member))
                continue;
            // Blanked in the copy before it is encoded, so the club goes out without its password
            // while the store keeps it.
            if (c.code == TableClub && !service_.config().sendClubPasswords)
                r.club.password[0] = '\0';
            out.push_back(encoded(c.code, &r));
        }
        return out;
    }

    if (table == "clubmember" && parts.size() == 2) {
        slotOf(TableClubmember);
        for (const ::clubmember& m :
             store.all<::clubmember>(TableClubmember, {Match("club", filter)}))
            out.push_back(encoded(TableClubmember, &m));
    } else if (table == "offer" && parts.size() == 3 && isNumber(parts[2])) {
        // The slot is set before any row is looked up, so an empty result still reports the slot
        // size of its table.
        slotOf(TableOffer);
        for (::offer o :
             store.all<::offer>(TableOffer, {Match("proposal", std::atoi(parts[2].c_str()))})) {
            o.online = service_.sessionOf(text(o.player)) ? 'I' : 'O';
            out.push_back(encoded(TableOffer, &o));
        }
    } else if (table == "parameter" && parts.size() == 3 && parts[2] == "proposal") {
        slotOf(TableParameter);
        if (isNumber(filter))
            for (const ::parameter& p : store.all<::parameter>(
                     TableParameter, {Match("proposal", std::atoi(filter.c_str()))}))
                out.push_back(encoded(TableParameter, &p));
    } else if (table == "parameter" && parts.size() == 3 && parts[2] == "game") {
        slotOf(TableParameter);
        std::vector<std::string> f = split(filter, ',');
        // One row for each value the catalogue lists, all under the same parameter name. An
        // unknown game or parameter gives an empty list.
        if (f.size() == 2)
            if (const GameParameter* gp = service_.catalogue().parameter(f[0], f[1]))
                for (const std::string& v : gp->values) {
                    ::parameter p{};
                    setText(p.name, gp->name);
                    setText(p.value, v);
                    out.push_back(encoded(TableParameter, &p));
                }
    } else if (table == "laentrant" && parts.size() == 2) {
        slotOf(TableLaentrant);
        for (const ::laentrant& e :
             store.all<::laentrant>(TableLaentrant, {Match("ladder", filter)}, "position"))
            out.push_back(encoded(TableLaentrant, &e));
    } else if (table == "leentrant" && parts.size() == 2) {
        slotOf(TableLeentrant);
        std::vector<std::string> f = split(filter, ',');
        // A missing or non-numeric division means the first.
        int division = f.size() >= 2 && isNumber(f[1]) ? std::atoi(f[1].c_str()) : 1;
        std::vector<::leentrant> rows = store.all<::leentrant>(
            TableLeentrant, {Match("league", f[0]), Match("division", division)});
        // A league table: the most points first.
        std::stable_sort(rows.begin(), rows.end(), [](const ::leentrant& a, const ::leentrant& b) {
            return a.points > b.points;
        });
        for (const ::leentrant& e : rows)
            out.push_back(encoded(TableLeentrant, &e));
    } else if (table == "kndraw" && parts.size() == 2) {
        slotOf(TableKndraw);
        std::vector<::kndraw> rows =
            store.all<::kndraw>(TableKndraw, {Match("knockout", filter)}, "match");
        // The rows were asked for by "match", and a stable sort keeps that order within each
        // round; std::sort could mix the matches of a round.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const ::kndraw& a, const ::kndraw& b) { return a.round < b.round; });
        for (const ::kndraw& d : rows)
            out.push_back(encoded(TableKndraw, &d));
    }
    return out;
}

} // namespace matchmaker
