#pragma once
// The matchmaker's records in one SQLite file: a table per service record type
// (columns named after the record's fields), the accounts with their password
// hashes, and the catalogue of game parameters. The schema is created on first
// open; every statement is prepared and every value bound.

#include "service/Records.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace matchmaker {

// One equality test of a select: a field of the record and the value it must hold.
struct Match {
    Match(const char* f, const char* text) : field(f), isText(true), text(text ? text : "") {}
    Match(const char* f, const std::string& text) : field(f), isText(true), text(text) {}
    Match(const char* f, std::int64_t number) : field(f), isText(false), number(number) {}
    Match(const char* f, int number) : field(f), isText(false), number(number) {}

    const char* field;
    bool isText;
    std::string text;
    std::int64_t number = 0;
};

// The allowed values of one parameter of a game; the first default is used when none is marked.
struct GameParameter {
    std::string game;
    std::string name;
    std::string defaultValue;
    std::vector<std::string> values;
};

class Store {
public:
    Store() = default;
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens (and on first use creates) the database; ":memory:" for a private one.
    bool open(const std::string& path, std::string& error);
    // True when this open created the schema.
    bool created() const { return created_; }
    const std::string& lastError() const { return lastError_; }

    // Inserts the record with a new id (written into the record's `id`); the id, or 0.
    std::int32_t insert(const RecordTableRow& row, void* record);
    // Replaces the stored record with the record's `id`; false when none was changed.
    bool update(const RecordTableRow& row, const void* record);
    bool remove(const RecordTableRow& row, std::int32_t id);
    // Records whose fields equal every match, ordered by a field (ascending) and then by id.
    std::vector<AnyRecord> select(const RecordTableRow& row, const std::vector<Match>& where,
                                  const char* orderBy = nullptr);
    std::int32_t count(const RecordTableRow& row, const std::vector<Match>& where);

    // Typed forms: T is the record struct of `code`.
    template <class T>
    std::vector<T> all(TableCode code, const std::vector<Match>& where = {},
                       const char* orderBy = nullptr) {
        std::vector<T> out;
        for (const AnyRecord& r : select(*tableByCode(code), where, orderBy)) {
            T t;
            std::memcpy(&t, &r, sizeof t);
            out.push_back(t);
        }
        return out;
    }
    template <class T>
    bool first(TableCode code, const std::vector<Match>& where, T& out) {
        std::vector<AnyRecord> found = select(*tableByCode(code), where);
        if (found.empty()) return false;
        std::memcpy(&out, &found.front(), sizeof out);
        return true;
    }

    // Accounts: the password hash of a nickname ("" when there is none).
    bool setPasswordHash(const std::string& nickname, const std::string& hash);
    std::string passwordHash(const std::string& nickname);

    bool addGameParameter(const GameParameter& parameter);
    std::vector<GameParameter> gameParameters();

    // One transaction around many writes (the seed load).
    bool begin();
    bool commit();
    void rollback();

private:
    sqlite3_stmt* prepare(const std::string& sql);
    bool exec(const char* sql);
    bool createSchema();
    bool fail(const char* what);
    std::string whereClause(const RecordTableRow& row, const std::vector<Match>& where) const;
    void bindMatches(sqlite3_stmt* s, const std::vector<Match>& where, int first);

    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*> statements_;
    bool created_ = false;
    std::string lastError_;
};

// The row's field of that name; null when it has none.
const RecordField* recordField(const RecordTableRow& row, const char* name);

} // namespace matchmaker
