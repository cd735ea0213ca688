/*
 * Fills a store from a folder of text files, one per table, within a single transaction. loadSeed
 * walks the tables in a fixed order: readTable gives header and rows, setField turns cells into
 * record bytes, checkReferences looks up names, and the store inserts. The Catalogue is reloaded
 * after the game tables because later rows need it for checks and defaults. A missing file is
 * skipped, while the first error in a file comes back with path and line through Reader and rolls
 * everything back.
 */
#include "matchmaker/Seed.h"

#include "matchmaker/Catalogue.h"
#include "matchmaker/Passwords.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace matchmaker {

namespace {

// Tables that others refer to come first.
const char* const loadOrder[] = {
    "rgame",      "gameparameter", "player",    "gameplayer", "callback",      "club",
    "clubmember", "ladder",        "laentrant", "league",     "leentrant",     "knockout",
    "knentrant",  "kndraw",        "proposal",  "parameter",  "offer",         "chat",
    "user",       "echo",          "logevent",  "instance",   "instanceplayer"};

// Carries the position for error messages through one file. `line` follows the reading; the
// loaders then set it back to the header's or a row's line, so a fault found after reading still
// names the right place.
struct Reader {
    std::string path;
    int line = 0;
    int headerLine = 0;
    std::string error;

    // Returns false so that a caller can report and leave in one statement; the text has the form
    // "seed/club.txt:7: reason".
    bool fail(const std::string& why) {
        error = path + ":" + std::to_string(line) + ": " + why;
        return false;
    }
};

// The range is tested on the long, before the caller narrows it. An empty cell skips the test and
// gives 0.
bool parseNumber(const std::string& s, long min, long max, long& out) {
    if (s.empty()) {
        out = 0;
        return true;
    }
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (errno || *end || v < min || v > max) return false;
    out = v;
    return true;
}

bool setField(const RecordField& f, const std::string& value, void* record, std::string& why) {
    char* p = static_cast<char*>(record) + f.offset;
    long v;
    switch (f.kind) {
    case FieldKind::Int32: {
        // A break goes to the shared number message after the switch; 40000 for an Int16 field
        // ends there.
        if (!parseNumber(value, INT32_MIN, INT32_MAX, v)) break;
        auto n = static_cast<std::int32_t>(v);
        std::memcpy(p, &n, sizeof n);
        return true;
    }
    case FieldKind::Int16: {
        if (!parseNumber(value, INT16_MIN, INT16_MAX, v)) break;
        auto n = static_cast<std::int16_t>(v);
        std::memcpy(p, &n, sizeof n);
        return true;
    }
    case FieldKind::Char:
        if (value.size() > 1) {
            why = std::string(f.name) + " takes one character";
            return false;
        }
        *p = value.empty() ? '\0' : value[0];
        return true;
    case FieldKind::Text:
    case FieldKind::Secret:
        // The field's size counts the terminator, so a size of 16 takes 15 characters.
        if (value.size() + 1 > f.size || value.find('\0') != std::string::npos) {
            why = std::string(f.name) + " is longer than " + std::to_string(f.size - 1) +
                  " characters";
            return false;
        }
        std::memcpy(p, value.data(), value.size());
        p[value.size()] = '\0';
        return true;
    }
    why = std::string(f.name) + " is not a number in range: \"" + value + "\"";
    return false;
}

// Reads the data lines of a seed file: the header's cells, then each row's.
bool readTable(Reader& r, std::vector<std::string>& header,
               std::vector<std::pair<int, std::vector<std::string>>>& rows, bool& found) {
    std::ifstream in(r.path);
    // A file that cannot be opened counts as not found and not as an error, which makes each seed
    // file optional.
    found = bool(in);
    if (!found) return true;
    std::string line;
    while (std::getline(in, line)) {
        ++r.line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t start = line.find_first_not_of(" \t");
        // A hash starts a comment only as the first visible character; later in a line it is
        // ordinary text.
        if (start == std::string::npos || line[start] == '#') continue;
        std::vector<std::string> cells;
        if (!splitSeedLine(line, cells)) return r.fail("bad escape");
        // A split line has at least one cell, so the header is no longer empty after the first
        // data line and the rest are taken as rows.
        if (header.empty()) {
            header = cells;
            r.headerLine = r.line;
            continue;
        }
        if (cells.size() != header.size())
            return r.fail(std::to_string(cells.size()) + " values for " +
                          std::to_string(header.size()) + " columns");
        // The line number travels with the cells because comments and blank lines make it differ
        // from the row's index.
        rows.emplace_back(r.line, std::move(cells));
    }
    return true;
}

bool exists(Store& store, TableCode code, const char* field, const char* value) {
    return store.count(*tableByCode(code), {Match(field, value)}) > 0;
}

// Checks that the names a row refers to are there.
bool checkReferences(Store& store, const Catalogue& games, const RecordTableRow& row,
                     const AnyRecord& rec, std::string& why) {
    auto needPlayer = [&](const char* nick) {
        if (exists(store, TablePlayer, "nickname", nick)) return true;
        why = std::string("unknown player \"") + nick + "\"";
        return false;
    };
    auto need = [&](TableCode code, const char* value) {
        if (exists(store, code, "name", value)) return true;
        why = std::string("unknown ") + tableByCode(code)->name + " \"" + value + "\"";
        return false;
    };
    // Games are looked up in the Catalogue and the other names in the store, so the tables
    // referred to must be loaded already. A break leads to the "unknown game" answer; tables
    // without a case pass with no lookup.
    switch (row.code) {
    case TableGameplayer:
        if (!games.game(rec.gameplayer.game)) break;
        return needPlayer(rec.gameplayer.player);
    case TableClubmember:
        return need(TableClub, rec.clubmember.club) && needPlayer(rec.clubmember.player);
    case TableLaentrant:
        return need(TableLadder, rec.laentrant.ladder) && needPlayer(rec.laentrant.player);
    case TableLeentrant:
        return need(TableLeague, rec.leentrant.league) && needPlayer(rec.leentrant.player);
    case TableKnentrant:
        return need(TableKnockout, rec.knentrant.knockout) && needPlayer(rec.knentrant.player);
    case TableKndraw:
        return need(TableKnockout, rec.kndraw.knockout);
    case TableProposal:
        if (!games.game(rec.proposal.game)) break;
        return needPlayer(rec.proposal.player);
    default:
        return true;
    }
    why = "unknown game";
    return false;
}

bool loadGameParameters(Store& store, Reader& r) {
    std::vector<std::string> header;
    std::vector<std::pair<int, std::vector<std::string>>> rows;
    bool found;
    if (!readTable(r, header, rows, found)) return false;
    if (!found) return true;
    // Reading has left the counter at the end of the file, so it goes back for faults in the
    // header.
    r.line = r.headerLine;
    // The cells are used by position below, so the order of the columns is fixed as well. A file
    // with no data lines passes.
    if (!header.empty() && header != std::vector<std::string>{"game", "name", "default", "values"})
        return r.fail("the columns must be game|name|default|values");
    for (auto& [line, cells] : rows) {
        r.line = line;
        GameParameter p{cells[0], cells[1], cells[2], {}};
        std::stringstream values(cells[3]);
        std::string v;
        // Empty pieces are dropped: "30,,60" gives two values.
        while (std::getline(values, v, ','))
            if (!v.empty()) p.values.push_back(v);
        if (p.name.empty() || p.name.size() > 15) return r.fail("a name of 1 to 15 characters");
        if (p.values.empty()) return r.fail("no values");
        // A parameter may go without a default, but a given one must equal a listed value exactly.
        bool hasDefault = p.defaultValue.empty();
        for (const std::string& value : p.values) {
            if (value.size() > 15) return r.fail("value \"" + value + "\" is too long");
            if (value == p.defaultValue) hasDefault = true;
        }
        if (!hasDefault) return r.fail("the default is not one of the values");
        if (!exists(store, TableRgame, "shortname", p.game.c_str()))
            return r.fail("unknown game \"" + p.game + "\"");
        if (!store.addGameParameter(p)) return r.fail(store.lastError());
    }
    return true;
}

bool loadRecords(Store& store, Catalogue& games, const RecordTableRow& row, Reader& r,
                 HashCost cost) {
    std::vector<std::string> header;
    std::vector<std::pair<int, std::vector<std::string>>> rows;
    bool found;
    if (!readTable(r, header, rows, found)) return false;
    if (!found) return true;
    bool isPlayer = row.code == TablePlayer;
    r.line = r.headerLine;
    std::vector<const RecordField*> columns;
    for (const std::string& name : header) {
        const RecordField* f = recordField(row, name.c_str());
        if (!f) return r.fail("no column \"" + name + "\" in " + row.name);
        if (name == "id") return r.fail("ids are given out by the store");
        columns.push_back(f);
    }
    // The column counts, not the cell: when the column is present, an empty cell keeps its own
    // value and the game's is not copied in.
    bool modeGiven = false;
    for (const std::string& name : header)
        if (name == "parlomexcompliant") modeGiven = true;
    for (auto& [line, cells] : rows) {
        r.line = line;
        AnyRecord rec;
        // Columns the header leaves out thus read as zero or empty text.
        std::memset(&rec, 0, sizeof rec);
        std::string password;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            std::string why;
            // The plain password stays out of the record; it is held back until the row exists and
            // is then stored as a hash.
            if (isPlayer && std::strcmp(columns[i]->name, "password") == 0) {
                password = cells[i];
                continue;
            }
            if (!setField(*columns[i], cells[i], &rec, why)) return r.fail(why);
        }
        std::string why;
        if (!checkReferences(store, games, row, rec, why)) return r.fail(why);
        // checkReferences has already found this game, so the lookup can be dereferenced.
        if (row.code == TableProposal && !modeGiven)
            rec.proposal.parlomexcompliant = games.game(rec.proposal.game)->parlomexcompliant;
        // An entrant without a position goes to the end of its ladder: with three already stored
        // it gets 4.
        if (row.code == TableLaentrant && rec.laentrant.position == 0)
            rec.laentrant.position =
                std::int16_t(store.count(row, {Match("ladder", rec.laentrant.ladder)}) + 1);
        if (store.insert(row, &rec) == 0) return r.fail(store.lastError());
        if (isPlayer) {
            if (password.empty()) return r.fail("a player needs a password");
            // The hash is attached by nickname, so the player's row has to be inserted first. A
            // failure from here on leaves that row to the rollback in loadSeed.
            std::string hash = hashPassword(password, cost);
            wipe(password);
            if (hash.empty() || !store.setPasswordHash(rec.player.nickname, hash))
                return r.fail("cannot store the password");
        }
        // The defaults are tied to the proposal's id, which the store gives out, so they can only
        // follow the insert.
        if (row.code == TableProposal)
            for (parameter p : games.defaults(rec.proposal.id, rec.proposal.game))
                if (store.insert(*tableByCode(TableParameter), &p) == 0)
                    return r.fail(store.lastError());
    }
    if (row.code == TableRgame) games.load(store);
    return true;
}

} // namespace

// Splits at bars and undoes escapes in the same pass, so an escaped bar does not end a cell: "a\|b
// | c" gives "a|b" and "c". An empty line gives one empty cell. An unknown escape or a backslash
// at the end of the line returns false.
bool splitSeedLine(const std::string& line, std::vector<std::string>& cells) {
    cells.assign(1, std::string());
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '|') {
            cells.emplace_back();
        } else if (c == '\\') {
            if (++i >= line.size()) return false;
            switch (line[i]) {
            case 'n':
                cells.back() += '\n';
                break;
            case '|':
            case '\\':
                cells.back() += line[i];
                break;
            default:
                return false;
            }
        } else {
            cells.back() += c;
        }
    }
    // Trimming comes after the unescaping and takes only blanks and tabs, so an escaped newline at
    // the edge of a cell survives.
    for (std::string& cell : cells) {
        std::size_t a = cell.find_first_not_of(" \t");
        std::size_t b = cell.find_last_not_of(" \t");
        cell = a == std::string::npos ? std::string() : cell.substr(a, b - a + 1);
    }
    return true;
}

bool loadSeed(Store& store, const std::string& folder, std::string& error, HashCost cost) {
    if (!store.begin()) {
        error = store.lastError();
        return false;
    }
    Catalogue games;
    // A name added to loadOrder has to be one that tableByName knows, since the result is
    // dereferenced at once; gameparameter is the exception, with a loader of its own.
    for (const char* name : loadOrder) {
        Reader r{folder + "/" + name + ".txt", 0, 0, {}};
        bool ok = std::strcmp(name, "gameparameter") == 0
                      ? loadGameParameters(store, r)
                      : loadRecords(store, games, *tableByName(name), r, cost);
        if (!ok) {
            error = r.error;
            store.rollback();
            return false;
        }
        // This load lets defaults() draw on the parameters just added, and it runs even when the
        // rgame or gameparameter file is missing.
        if (std::strcmp(name, "gameparameter") == 0) games.load(store);
    }
    if (!store.commit()) {
        error = store.lastError();
        store.rollback();
        return false;
    }
    return true;
}

} // namespace matchmaker
