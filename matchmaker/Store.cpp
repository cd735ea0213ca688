/*
 * Builds SQL from the field descriptions of a record table and moves values between a record's raw
 * bytes and SQLite columns. open has to come first: it sets up the connection and creates the
 * schema when it is absent, and the other database calls then work on that connection. They get
 * their statements from one cache keyed by SQL text, bind, step, and hand the statement back
 * through a scope guard. Because the cache is shared, a statement must be finished with before the
 * same SQL is run again. SQLite's error text is kept in lastError_, while callers see false, 0 or
 * an empty result.
 */
#include "matchmaker/Store.h"

#include <sqlite3.h>

#include <cstring>

namespace matchmaker {

namespace {

// Keys that must stay unique whatever the service logic does.
struct UniqueKey {
    // Given bare; createSchema quotes it and also derives the index name from it.
    const char* table;
    // Pasted into the CREATE INDEX statement as it stands, so the quotes and commas must already
    // be in it.
    const char* columns;
};
// createSchema makes one index per entry, named after its table: "player" gives "player_key". A
// second entry for the same table would repeat that name and make the whole schema fail. A pair of
// columns is unique only as a pair: a player can be in many clubs, but once in each. A write that
// breaks a key fails at its step, so insert returns 0 and update false.
const UniqueKey uniqueKeys[] = {
    {"player", "\"nickname\""},
    {"rgame", "\"shortname\""},
    {"gameplayer", "\"player\", \"game\""},
    {"club", "\"name\""},
    {"clubmember", "\"club\", \"player\""},
    {"ladder", "\"name\""},
    {"laentrant", "\"ladder\", \"player\""},
    {"league", "\"name\""},
    {"leentrant", "\"league\", \"player\""},
    {"knockout", "\"name\""},
    {"knentrant", "\"knockout\", \"player\""},
    {"parameter", "\"proposal\", \"name\""},
    {"offer", "\"proposal\", \"player\""},
};

// Quoting lets a column or table bear a name that is an SQL keyword. The name is put in unchanged,
// so it must not contain a double quote itself.
std::string quoted(const char* name) {
    return std::string("\"") + name + "\"";
}

// The id counts only as the first field, because insert and update skip or bind it by position. A
// table without it can be inserted into and selected from, but update and remove return false.
bool hasIdField(const RecordTableRow& row) {
    return row.fieldCount > 0 && std::strcmp(row.fields[0].name, "id") == 0;
}

// Keeps the order of row.fields, which select relies on when it reads column i into field i.
std::string columnList(const RecordTableRow& row) {
    std::string s;
    for (int i = 0; i < row.fieldCount; ++i) {
        if (i) s += ", ";
        s += quoted(row.fields[i].name);
    }
    return s;
}

// `index` is an SQL parameter number and starts at 1. Numbers are copied out with memcpy, since
// the record is handled as plain bytes at an offset.
void bindField(sqlite3_stmt* s, int index, const RecordField& f, const void* record) {
    const char* p = static_cast<const char*>(record) + f.offset;
    switch (f.kind) {
    case FieldKind::Int32: {
        std::int32_t v;
        std::memcpy(&v, p, sizeof v);
        sqlite3_bind_int64(s, index, v);
        break;
    }
    case FieldKind::Int16: {
        std::int16_t v;
        std::memcpy(&v, p, sizeof v);
        sqlite3_bind_int64(s, index, v);
        break;
    }
    case FieldKind::Char:
        // Going through unsigned char keeps the stored number in 0..255: the byte 0xE9 is stored
        // as 233, not as -23 where char is signed.
        sqlite3_bind_int64(s, index, static_cast<unsigned char>(*p));
        break;
    case FieldKind::Text:
    case FieldKind::Secret:
        // Reads at most size - 1 bytes, so a field filled to the brim without a terminator is not
        // read past its end: 8 bytes give at most 7 characters. A size of 0 binds an empty text.
        // SQLITE_TRANSIENT makes SQLite take its own copy.
        sqlite3_bind_text(s, index, p, int(strnlen(p, f.size ? f.size - 1u : 0u)),
                          SQLITE_TRANSIENT);
        break;
    }
}

// The reverse of bindField, except that `column` starts at 0, as SQLite counts result columns.
void readField(sqlite3_stmt* s, int column, const RecordField& f, void* record) {
    char* p = static_cast<char*>(record) + f.offset;
    switch (f.kind) {
    case FieldKind::Int32: {
        auto v = static_cast<std::int32_t>(sqlite3_column_int64(s, column));
        std::memcpy(p, &v, sizeof v);
        break;
    }
    case FieldKind::Int16: {
        auto v = static_cast<std::int16_t>(sqlite3_column_int64(s, column));
        std::memcpy(p, &v, sizeof v);
        break;
    }
    case FieldKind::Char:
        *p = static_cast<char>(sqlite3_column_int64(s, column));
        break;
    case FieldKind::Text:
    case FieldKind::Secret: {
        // The text is fetched before its length, because fetching may convert the value and the
        // byte count must describe the converted form. A NULL counts as length 0 and becomes an
        // empty string.
        const unsigned char* text = sqlite3_column_text(s, column);
        std::size_t n = text ? std::size_t(sqlite3_column_bytes(s, column)) : 0;
        // Without room for even a terminator nothing is written; this test also keeps size - 1
        // below from wrapping around.
        if (f.size == 0) break;
        // Longer values are cut to leave room for the terminator: 20 bytes read into a 16-byte
        // field keep the first 15.
        if (n > f.size - 1u) n = f.size - 1u;
        if (n) std::memcpy(p, text, n);
        // Bytes after the terminator are not touched; they are zero because select clears the
        // record first.
        p[n] = '\0';
        break;
    }
    }
}

// Resets a cached statement when the scope ends, so it never holds a read lock.
struct Reset {
    sqlite3_stmt* s;
    ~Reset() {
        if (s) {
            sqlite3_reset(s);
            // A reset alone keeps the bound values, so they are cleared to stop one call's values
            // from reaching the next use of the statement.
            sqlite3_clear_bindings(s);
        }
    }
};

} // namespace

// An exact, case-sensitive search. select and whereClause also use it as a filter, so that only
// names the table really has get into the SQL.
const RecordField* recordField(const RecordTableRow& row, const char* name) {
    for (int i = 0; i < row.fieldCount; ++i)
        if (std::strcmp(row.fields[i].name, name) == 0) return &row.fields[i];
    return nullptr;
}

Store::~Store() {
    // Statements go before the connection: sqlite3_close refuses to close while prepared
    // statements remain.
    for (auto& [sql, s] : statements_)
        sqlite3_finalize(s);
    // After a failed open there can still be a handle, which SQLite provides for its error
    // message, and it is released here too.
    if (db_) sqlite3_close(db_);
}

// Returns false so that callers can write `return fail(...)`. Call it right after the failing
// step, before another SQLite call replaces the connection's message.
bool Store::fail(const char* what) {
    lastError_ = std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : "no database");
    return false;
}

// Runs SQL outside the statement cache. The text may hold several statements; SQLite stops at the
// first that fails and leaves an open transaction open.
bool Store::exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        lastError_ = message ? message : "SQL error";
        // The message was allocated by SQLite and must be freed by it; a null is accepted.
        sqlite3_free(message);
        return false;
    }
    return true;
}

// The returned statement belongs to the cache, so callers reset it but never finalize it. A failed
// compile gives null and is not cached, so the next call tries again.
sqlite3_stmt* Store::prepare(const std::string& sql) {
    auto it = statements_.find(sql);
    if (it != statements_.end()) return it->second;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), int(sql.size()), &s, nullptr) != SQLITE_OK) {
        fail("prepare");
        return nullptr;
    }
    statements_.emplace(sql, s);
    return s;
}

bool Store::open(const std::string& path, std::string& error) {
    // One thread uses the store: no locking of SQLite's own on every call.
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // The handle is null only when SQLite could not allocate one, and then there is no
        // connection to ask for a message.
        error = "cannot open " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        return false;
    }
    // A lock held by another connection is waited for up to two seconds before a call gives up as
    // busy.
    sqlite3_busy_timeout(db_, 2000);
    // WAL keeps readers and the writer apart; "memory" databases answer "memory". The
    // matchmaker is the only user of its file: holding the lock for good spares every read
    // its lock and check of the file.
    if (!exec("PRAGMA locking_mode=EXCLUSIVE") || !exec("PRAGMA journal_mode=WAL") ||
        !exec("PRAGMA synchronous=NORMAL")) {
        error = lastError_;
        return false;
    }
    // The account table stands for the whole schema: createSchema makes everything in one
    // transaction, so either all of it is there or none.
    sqlite3_stmt* s = prepare("SELECT count(*) FROM sqlite_master WHERE type='table' AND "
                              "name='account'");
    if (!s) {
        error = lastError_;
        return false;
    }
    bool exists = false;
    {
        // The inner scope ends the query before createSchema starts its own transaction on the
        // same connection.
        Reset r{s};
        exists = sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) > 0;
    }
    if (!exists) {
        if (!createSchema()) {
            error = "cannot create the schema: " + lastError_;
            return false;
        }
        // Stays false for a database that already had its schema; main loads the seed only when
        // this is set.
        created_ = true;
    }
    return true;
}

// All tables and indexes are built as one text and run in one transaction, so a failure halfway
// leaves no partial schema that a later open would meet.
bool Store::createSchema() {
    std::string sql = "BEGIN;\n";
    for (const RecordTableRow& row : recordTable) {
        sql += "CREATE TABLE " + quoted(row.name) + " (";
        for (int i = 0; i < row.fieldCount; ++i) {
            const RecordField& f = row.fields[i];
            if (i) sql += ", ";
            sql += quoted(f.name);
            // INTEGER PRIMARY KEY makes the column SQLite's own rowid. That is why insert can
            // leave the id out and read it back afterwards.
            if (i == 0 && hasIdField(row))
                sql += " INTEGER PRIMARY KEY";
            else if (f.kind == FieldKind::Text || f.kind == FieldKind::Secret)
                sql += " TEXT NOT NULL DEFAULT ''";
            else
                sql += " INTEGER NOT NULL DEFAULT 0";
        }
        sql += ");\n";
    }
    for (const UniqueKey& k : uniqueKeys)
        sql += std::string("CREATE UNIQUE INDEX ") +
               quoted((std::string(k.table) + "_key").c_str()) + " ON " + quoted(k.table) + " (" +
               k.columns + ");\n";
    // The key of gameparameter includes the value, so a parameter has one row per allowed value
    // and no value twice.
    sql += "CREATE TABLE \"account\" (\"nickname\" TEXT PRIMARY KEY, \"hash\" TEXT NOT NULL);\n"
           "CREATE TABLE \"gameparameter\" (\"game\" TEXT NOT NULL, \"name\" TEXT NOT NULL, "
           "\"ordinal\" INTEGER NOT NULL, \"position\" INTEGER NOT NULL, \"value\" TEXT NOT NULL, "
           "\"isdefault\" INTEGER NOT "
           "NULL, PRIMARY KEY (\"game\", \"name\", \"value\"));\n"
           "COMMIT;\n";
    if (!exec(sql.c_str())) {
        // The failed batch never reached its COMMIT, so the transaction is still open and has to
        // be ended here.
        exec("ROLLBACK");
        return false;
    }
    return true;
}

// Any id already in the record is ignored and overwritten on success. For the fields id, nickname
// and age the statement reads INSERT INTO "t" ("nickname", "age") VALUES (?, ?).
std::int32_t Store::insert(const RecordTableRow& row, void* record) {
    bool withId = hasIdField(row);
    std::string sql = "INSERT INTO " + quoted(row.name) + " (";
    std::string values;
    int first = withId ? 1 : 0;
    for (int i = first; i < row.fieldCount; ++i) {
        if (i > first) {
            sql += ", ";
            values += ", ";
        }
        sql += quoted(row.fields[i].name);
        values += "?";
    }
    sql += ") VALUES (" + values + ")";
    sqlite3_stmt* s = prepare(sql);
    if (!s) return 0;
    Reset r{s};
    // Parameters start at 1 whether or not the id was skipped: with an id, field 1 goes to
    // parameter 1; without one, field 0 does.
    for (int i = first; i < row.fieldCount; ++i)
        bindField(s, i - first + 1, row.fields[i], record);
    if (sqlite3_step(s) != SQLITE_DONE) {
        fail("insert");
        return 0;
    }
    // For a table without an id field this is the hidden rowid; it is returned as a sign of
    // success, but the record stays as it was.
    auto id = static_cast<std::int32_t>(sqlite3_last_insert_rowid(db_));
    if (withId) std::memcpy(static_cast<char*>(record) + row.fields[0].offset, &id, sizeof id);
    return id;
}

bool Store::update(const RecordTableRow& row, const void* record) {
    if (!hasIdField(row)) return false;
    std::string sql = "UPDATE " + quoted(row.name) + " SET ";
    // Every field but the id is written, so the caller must pass a complete record, usually one it
    // has just selected.
    for (int i = 1; i < row.fieldCount; ++i) {
        if (i > 1) sql += ", ";
        sql += quoted(row.fields[i].name) + " = ?";
    }
    sql += " WHERE \"id\" = ?";
    sqlite3_stmt* s = prepare(sql);
    if (!s) return false;
    Reset r{s};
    for (int i = 1; i < row.fieldCount; ++i)
        bindField(s, i, row.fields[i], record);
    // The id's placeholder comes last. With four fields, fields 1 to 3 take parameters 1 to 3 and
    // the id takes parameter 4.
    bindField(s, row.fieldCount, row.fields[0], record);
    if (sqlite3_step(s) != SQLITE_DONE) return fail("update");
    // SQLite counts the rows the WHERE matched, even if their values did not change. False here
    // means there is no such id, and lastError_ is not set for it.
    return sqlite3_changes(db_) > 0;
}

bool Store::remove(const RecordTableRow& row, std::int32_t id) {
    if (!hasIdField(row)) return false;
    sqlite3_stmt* s = prepare("DELETE FROM " + quoted(row.name) + " WHERE \"id\" = ?");
    if (!s) return false;
    Reset r{s};
    sqlite3_bind_int64(s, 1, id);
    if (sqlite3_step(s) != SQLITE_DONE) return fail("delete");
    // Removing an id that does not exist gives false without an error text.
    return sqlite3_changes(db_) > 0;
}

// Two matches give WHERE "club" = ? AND "player" = ?. An empty list gives no clause at all, so the
// query covers the whole table.
std::string Store::whereClause(const RecordTableRow& row, const std::vector<Match>& where) const {
    std::string sql;
    for (std::size_t i = 0; i < where.size(); ++i) {
        // Field names come from the program, never from a peer; an unknown one matches nothing.
        const RecordField* f = recordField(row, where[i].field);
        sql += i ? " AND " : " WHERE ";
        // The constant 0 is false and makes the whole AND chain false. It has no placeholder,
        // which the callers allow for when they bind.
        sql += f ? quoted(f->name) + " = ?" : std::string("0");
    }
    return sql;
}

// Binds in list order from parameter `first`. The list must hold just the matches that whereClause
// gave a placeholder.
void Store::bindMatches(sqlite3_stmt* s, const std::vector<Match>& where, int first) {
    int index = first;
    for (const Match& m : where) {
        if (m.isText)
            sqlite3_bind_text(s, index, m.text.data(), int(m.text.size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_int64(s, index, m.number);
        ++index;
    }
}

std::vector<AnyRecord> Store::select(const RecordTableRow& row, const std::vector<Match>& where,
                                     const char* orderBy) {
    std::vector<AnyRecord> out;
    std::string sql =
        "SELECT " + columnList(row) + " FROM " + quoted(row.name) + whereClause(row, where);
    std::string order;
    // An unknown order field is dropped instead of reaching the SQL. Ordering by "name" becomes
    // "name", "id", so equal names still come in a fixed order; a table without an id and without
    // an order field falls back to rowid.
    if (orderBy && recordField(row, orderBy)) order = quoted(orderBy);
    if (hasIdField(row)) order += order.empty() ? "\"id\"" : ", \"id\"";
    if (order.empty()) order = "rowid";
    sql += " ORDER BY " + order;
    sqlite3_stmt* s = prepare(sql);
    if (!s) return out;
    Reset r{s};
    // Matches on unknown fields were written as a constant and bind nothing.
    std::vector<Match> bound;
    // Keeps values and placeholders in step. Matches on club, an unknown field and player produce
    // two placeholders, so two values are bound; binding all three would shift player out of
    // place.
    for (const Match& m : where)
        if (recordField(row, m.field)) bound.push_back(m);
    bindMatches(s, bound, 1);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        AnyRecord record;
        // Clears padding, unused tail bytes and whatever follows short texts, as readField writes
        // only the fields themselves.
        std::memset(&record, 0, sizeof record);
        for (int i = 0; i < row.fieldCount; ++i)
            readField(s, i, row.fields[i], &record);
        out.push_back(record);
    }
    // The loop ends on an error as well as on the last row; rows read before an error are still
    // returned, and lastError_ tells of it.
    if (rc != SQLITE_DONE) fail("select");
    return out;
}

// Uses the same clause and binding as select, without building the records. 0 also stands for a
// query that failed.
std::int32_t Store::count(const RecordTableRow& row, const std::vector<Match>& where) {
    sqlite3_stmt* s = prepare("SELECT count(*) FROM " + quoted(row.name) + whereClause(row, where));
    if (!s) return 0;
    Reset r{s};
    std::vector<Match> bound;
    for (const Match& m : where)
        if (recordField(row, m.field)) bound.push_back(m);
    bindMatches(s, bound, 1);
    return sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : 0;
}

// One statement both adds an account and changes its password: when the nickname exists, its row
// takes the new hash, which SQL calls `excluded`.
bool Store::setPasswordHash(const std::string& nickname, const std::string& hash) {
    sqlite3_stmt* s =
        prepare("INSERT INTO \"account\" (\"nickname\", \"hash\") VALUES (?, ?) "
                "ON CONFLICT(\"nickname\") DO UPDATE SET \"hash\" = excluded.\"hash\"");
    if (!s) return false;
    Reset r{s};
    sqlite3_bind_text(s, 1, nickname.data(), int(nickname.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, hash.data(), int(hash.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(s) != SQLITE_DONE) return fail("account");
    return true;
}

std::string Store::passwordHash(const std::string& nickname) {
    sqlite3_stmt* s = prepare("SELECT \"hash\" FROM \"account\" WHERE \"nickname\" = ?");
    if (!s) return {};
    Reset r{s};
    sqlite3_bind_text(s, 1, nickname.data(), int(nickname.size()), SQLITE_TRANSIENT);
    // No row and a failed step both give the empty string, so callers cannot tell the two apart
    // here.
    if (sqlite3_step(s) != SQLITE_ROW) return {};
    const unsigned char* text = sqlite3_column_text(s, 0);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              std::size_t(sqlite3_column_bytes(s, 0)))
                : std::string();
}

// Writes one row per value. A failure midway leaves the earlier rows in place unless the caller
// has put begin and rollback around the call.
bool Store::addGameParameter(const GameParameter& p) {
    // Parameters keep the order in which they were added to their game.
    sqlite3_stmt* c = prepare("SELECT count(DISTINCT \"name\") FROM \"gameparameter\" WHERE "
                              "\"game\" = ? AND \"name\" <> ?");
    if (!c) return false;
    // The ordinal is the number of other parameters the game has: after two of them, the third
    // gets 2. Leaving out the parameter's own name keeps its stored rows from raising the number.
    int ordinal = 0;
    {
        Reset r{c};
        sqlite3_bind_text(c, 1, p.game.data(), int(p.game.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(c, 2, p.name.data(), int(p.name.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(c) == SQLITE_ROW) ordinal = sqlite3_column_int(c, 0);
    }
    sqlite3_stmt* s = prepare("INSERT OR REPLACE INTO \"gameparameter\" (\"game\", \"name\", "
                              "\"ordinal\", \"position\", \"value\", \"isdefault\") VALUES (?, ?, "
                              "?, ?, ?, ?)");
    if (!s) return false;
    for (std::size_t i = 0; i < p.values.size(); ++i) {
        // The guard sits inside the loop because a statement must be reset before it can be bound
        // and run for the next value.
        Reset r{s};
        sqlite3_bind_text(s, 1, p.game.data(), int(p.game.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, p.name.data(), int(p.name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 3, ordinal);
        sqlite3_bind_int64(s, 4, std::int64_t(i));
        sqlite3_bind_text(s, 5, p.values[i].data(), int(p.values[i].size()), SQLITE_TRANSIENT);
        // A default that is not among the values marks no row, and gameParameters then takes the
        // first value instead.
        sqlite3_bind_int(s, 6, p.values[i] == p.defaultValue ? 1 : 0);
        if (sqlite3_step(s) != SQLITE_DONE) return fail("gameparameter");
    }
    return true;
}

std::vector<GameParameter> Store::gameParameters() {
    std::vector<GameParameter> out;
    sqlite3_stmt* s = prepare("SELECT \"game\", \"name\", \"value\", \"isdefault\" FROM "
                              "\"gameparameter\" ORDER BY \"game\", \"ordinal\", \"position\"");
    if (!s) return out;
    Reset r{s};
    auto text = [s](int column) {
        const unsigned char* t = sqlite3_column_text(s, column);
        return t ? std::string(reinterpret_cast<const char*>(t),
                               std::size_t(sqlite3_column_bytes(s, column)))
                 : std::string();
    };
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::string game = text(0), name = text(1), value = text(2);
        // The rows come sorted, so a change of game or name starts a new entry and the rows that
        // follow add their values to it.
        if (out.empty() || out.back().game != game || out.back().name != name)
            out.push_back(GameParameter{game, name, {}, {}});
        out.back().values.push_back(value);
        if (sqlite3_column_int(s, 3)) out.back().defaultValue = value;
    }
    // With no marked value the first by position becomes the default: values 5, 10 and 15 without
    // a mark give 5.
    for (GameParameter& p : out)
        if (p.defaultValue.empty() && !p.values.empty()) p.defaultValue = p.values.front();
    return out;
}

// SQLite does not nest BEGIN, so a second call before commit or rollback returns false.
bool Store::begin() {
    return exec("BEGIN");
}

bool Store::commit() {
    return exec("COMMIT");
}

void Store::rollback() {
    exec("ROLLBACK");
}

} // namespace matchmaker
