// The SQLite store: a table per record type, every field kept exactly.

#include "matchmaker/Store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace mmtest {
namespace {

using namespace matchmaker;
namespace fs = std::filesystem;

// A record of the row with a different value in every field.
AnyRecord filled(const RecordTableRow& row, int seed) {
    AnyRecord rec;
    // Clears padding and unused bytes as well, because the tests compare whole records with
    // memcmp.
    std::memset(&rec, 0, sizeof rec);
    char* base = reinterpret_cast<char*>(&rec);
    for (int i = 0; i < row.fieldCount; ++i) {
        const RecordField& f = row.fields[i];
        char* p = base + f.offset;
        // Seed and field index both go into the value: field 3 gives 103 for seed 1 and 203 for
        // seed 2.
        int v = seed * 100 + i;
        switch (f.kind) {
        case FieldKind::Int32: {
            // A leading integer stays 0 because the store hands out the id. Other integers are
            // negative, such as -103000 for v = 103, so the sign is tested too.
            std::int32_t n = i == 0 ? 0 : -v * 1000;
            std::memcpy(p, &n, sizeof n);
            break;
        }
        case FieldKind::Int16: {
            auto n = std::int16_t(-v);
            std::memcpy(p, &n, sizeof n);
            break;
        }
        // Depends on the field index alone, so field 2 holds 0x82 whatever the seed.
        case FieldKind::Char:
            *p = char(0x80 + i); // not ASCII
            break;
        case FieldKind::Text:
        case FieldKind::Secret: {
            // The quote characters would break a statement that pasted the text into its SQL
            // unescaped.
            std::string s = std::string(f.name) + "'\"" + std::to_string(v);
            // Pads a short text and cuts a long one to one byte less than the field, leaving the
            // cleared last byte as terminator.
            s.resize(f.size - 1u, 'x'); // the whole buffer
            std::memcpy(p, s.data(), s.size());
            break;
        }
        }
    }
    return rec;
}

TEST(Store, KeepsEveryFieldOfEveryTable) {
    Store store;
    std::string error;
    ASSERT_TRUE(store.open(":memory:", error)) << error;
    EXPECT_TRUE(store.created());
    // Walks the record table itself, so a newly added record type is covered without a change
    // here.
    for (const RecordTableRow& row : recordTable) {
        SCOPED_TRACE(row.name);
        AnyRecord a = filled(row, 1), b = filled(row, 2);
        // Insert writes the new id into the record passed in, which is why the stored copy can be
        // compared with it byte for byte below.
        std::int32_t ida = store.insert(row, &a);
        std::int32_t idb = store.insert(row, &b);
        ASSERT_GT(ida, 0) << store.lastError();
        ASSERT_GT(idb, ida);
        std::vector<AnyRecord> all = store.select(row, {});
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(std::memcmp(&all[0], &a, row.recordSize), 0);
        EXPECT_EQ(std::memcmp(&all[1], &b, row.recordSize), 0);
        // Update and remove find their row by id, so tables that do not begin with one are done at
        // this point.
        if (std::strcmp(row.fields[0].name, "id") != 0) continue;
        std::int32_t stored;
        std::memcpy(&stored, &a, sizeof stored);
        EXPECT_EQ(stored, ida) << "the new id is written into the record";
        // Update and delete by id.
        AnyRecord c = filled(row, 3);
        // The filled record has id 0; it takes the first row's id so that the update replaces that
        // row.
        std::memcpy(&c, &ida, sizeof ida);
        EXPECT_TRUE(store.update(row, &c));
        std::vector<AnyRecord> one = store.select(row, {Match("id", ida)});
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(std::memcmp(&one[0], &c, row.recordSize), 0);
        EXPECT_TRUE(store.remove(row, ida));
        // The second removal finds no row and reports that; the count of 1 then shows the other
        // record was left alone.
        EXPECT_FALSE(store.remove(row, ida));
        EXPECT_EQ(store.count(row, {}), 1);
    }
}

TEST(Store, KeysStayUniqueAndUnknownFieldsMatchNothing) {
    Store store;
    std::string error;
    ASSERT_TRUE(store.open(":memory:", error)) << error;
    const RecordTableRow& row = *tableByCode(TablePlayer);
    player p{};
    std::strcpy(p.nickname, "SAME");
    EXPECT_GT(store.insert(row, &p), 0);
    // The first insert stored its id in the record. Clearing it leaves the nickname as the only
    // clash.
    p.id = 0;
    EXPECT_EQ(store.insert(row, &p), 0);
    EXPECT_FALSE(store.lastError().empty());
    EXPECT_EQ(store.count(row, {Match("nickname", "SAME")}), 1);
    // An unknown field must not be dropped from the condition, as the count would then take in the
    // whole table.
    EXPECT_EQ(store.count(row, {Match("no such field", "SAME")}), 0);
    EXPECT_EQ(store.count(row, {Match("nickname", "same")}), 0) << "compared exactly";
}

TEST(Store, CreatesTheFileOnceInWalModeAndKeepsItsRecords) {
    fs::path path = fs::path(::testing::TempDir()) / "mm_store_test.db";
    // SQLite keeps its log and shared memory in files beside the database; leftovers from an
    // earlier run would make created() false.
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(path.string() + suffix);
    std::string error;
    {
        // The inner scope closes this store before the second one opens the same file.
        Store store;
        ASSERT_TRUE(store.open(path.string(), error)) << error;
        EXPECT_TRUE(store.created());
        club k{};
        std::strcpy(k.name, "KEPT");
        ASSERT_GT(store.insert(*tableByCode(TableClub), &k), 0);
        ASSERT_TRUE(store.setPasswordHash("ANN", "$hash$"));
        // Checked while the store is open, since SQLite normally deletes the log when the last
        // connection closes.
        EXPECT_TRUE(fs::exists(path.string() + "-wal")) << "write-ahead log";
    }
    Store again;
    ASSERT_TRUE(again.open(path.string(), error)) << error;
    EXPECT_FALSE(again.created());
    EXPECT_EQ(again.count(*tableByCode(TableClub), {Match("name", "KEPT")}), 1);
    EXPECT_EQ(again.passwordHash("ANN"), "$hash$");
    // A player without a stored hash gives an empty string.
    EXPECT_EQ(again.passwordHash("BOB"), "");
}

TEST(Store, GameParametersKeepTheirOrder) {
    Store store;
    std::string error;
    ASSERT_TRUE(store.open(":memory:", error)) << error;
    // Names and values are both in descending order, so sorting anywhere on the way would show.
    ASSERT_TRUE(store.addGameParameter({"G", "ZETA", "2", {"3", "2", "1"}}));
    ASSERT_TRUE(store.addGameParameter({"G", "ALPHA", "", {"b", "a"}}));
    std::vector<GameParameter> all = store.gameParameters();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].name, "ZETA");
    EXPECT_EQ(all[0].values, (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_EQ(all[0].defaultValue, "2");
    EXPECT_EQ(all[1].name, "ALPHA");
    EXPECT_EQ(all[1].defaultValue, "b") << "the first value when none is marked";
}

} // namespace
} // namespace mmtest
