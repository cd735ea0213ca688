// The record codec against the record table as the service defines it.

#include "service/Records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Transcribed by hand, independently of Records.def: code order, field names,
// kinds (i32, i16, c, tN = text buffer of N, pN = password of N).
const char* const kExpected[kRecordTypes][2] = {
    {"user", "id:i32 nickname:t21 online:c status:c"},
    {"echo", "mid:i32 text:t129"},
    {"logevent", "id:i32 player:t21 event:c reference:t101"},
    {"player", "id:i32 nickname:t21 password:p9 suspect:c blacklisted:c firstname:t29 "
               "lastname:t57 address1:t36 address2:t36 address3:t36 address4:t36 postcode:t9 "
               "cv:t201 callbacknumber:t16 sendmarketing:c"},
    {"callback", "id:i32 player:t21 available:i16 from:i16"},
    {"rgame", "id:i32 name:t41 shortname:t16 version:t11 cdrequired:c parlomexcompliant:c"},
    {"gameplayer", "id:i32 player:t21 game:t16 skilllevel:i16 ranking:i16"},
    {"club", "id:i32 name:t41 managed:c creator:t21 prospectus:t101 password:p9"},
    {"clubmember", "id:i32 club:t41 player:t21"},
    {"ladder", "id:i32 name:t21 managed:c creator:t21 game:t16 prospectus:t101 club:t41 "
               "maxentry:i16 challenge:i16 period:i16 drop:i16"},
    {"laentrant", "id:i32 ladder:t41 player:t21 position:i16"},
    {"league", "id:i32 name:t41 managed:c creator:t21 game:t16 prospectus:t101 club:t41 "
               "numdiv:i16 sizediv:i16 places:i16 win:i16 draw:i16 lose:i16 start:t9 "
               "length:i16 numgame:i16"},
    {"leentrant", "id:i32 league:t41 player:t21 division:i16 gameswon:i16 gameslost:i16 "
                  "gamesdrawn:i16 points:i16"},
    {"knockout", "id:i32 name:t41 managed:c creator:t21 game:t16 prospectus:t101 club:t41 "
                 "maxentry:i16 drawdate:t9 length:i16"},
    {"knentrant", "id:i32 knockout:t41 player:t21"},
    {"kndraw", "id:i32 knockout:t41 round:i16 match:i16 player1:t21 player2:t21"},
    {"proposal", "id:i32 player:t21 game:t16 club:t41 opponent:t21 number:i16 minskill:i16 "
                 "maxskill:i16 ladder:t41 league:t41 knockout:t41 start:t18 status:c online:c "
                 "parlomexcompliant:c"},
    {"parameter", "id:i32 proposal:i32 name:t16 value:t16"},
    {"offer", "id:i32 proposal:i32 player:t21 type:c status:c online:c"},
    {"chat", "id:i32 proposal:i32 player:t21 message:t81"},
    {"instance", "id:i32 proposal:i32 status:c"},
    {"instanceplayer", "id:i32 proposal:i32 player:t21 result:c"},
};

// Renders a table row in the notation of kExpected, so one string comparison checks the names,
// order, kinds and sizes of its fields, and a mismatch shows the whole row. The echo record, for
// example, gives "mid:i32 text:t129".
std::string describe(const RecordTableRow& row) {
    std::string s;
    for (int i = 0; i < row.fieldCount; ++i) {
        const RecordField& f = row.fields[i];
        if (i) s += ' ';
        s += f.name;
        switch (f.kind) {
        case FieldKind::Int32:
            s += ":i32";
            break;
        case FieldKind::Int16:
            s += ":i16";
            break;
        case FieldKind::Char:
            s += ":c";
            break;
        case FieldKind::Text:
            // The size is that of the buffer with its terminator: t21 holds at most 20 characters.
            s += ":t" + std::to_string(f.size);
            break;
        case FieldKind::Secret:
            s += ":p" + std::to_string(f.size);
            break;
        }
    }
    return s;
}

// Sets every text of a record to its longest content and every number and
// character to a distinct non-zero value.
void fillFull(const RecordTableRow& row, void* rec, char letter = 'A') {
    // Clears the padding between fields too, so that whole records can be compared with memcmp.
    std::memset(rec, 0, row.recordSize);
    char* base = static_cast<char*>(rec);
    for (int i = 0; i < row.fieldCount; ++i) {
        const RecordField& f = row.fields[i];
        switch (f.kind) {
        case FieldKind::Int32: {
            // Adding the field index makes the values differ within a record, so two swapped
            // fields would show up. The value is large enough to use all four bytes.
            std::int32_t v = -2000000000 + i;
            // Fields are reached by byte offset; memcpy writes them without a cast to the field's
            // type.
            std::memcpy(base + f.offset, &v, 4);
            break;
        }
        case FieldKind::Int16: {
            std::int16_t v = std::int16_t(-30000 + i);
            std::memcpy(base + f.offset, &v, 2);
            break;
        }
        case FieldKind::Char:
            // The remainder keeps the value within 26 letters from the start letter, even in a
            // record with more fields than that.
            base[f.offset] = char(letter + i % 26);
            break;
        case FieldKind::Text:
        case FieldKind::Secret:
            // Fills all but the last byte: a buffer of 21 gets 20 letters and a terminator, the
            // longest content it can hold.
            std::memset(base + f.offset, letter + i % 26, f.size - 1u);
            base[f.offset + f.size - 1] = 0;
            break;
        }
    }
}

} // namespace

TEST(RecordTable, MatchesTheServiceTables) {
    for (int code = 0; code < kRecordTypes; ++code) {
        const RecordTableRow& row = recordTable[code];
        SCOPED_TRACE(kExpected[code][0]);
        // A row's code must equal its index in the table. Both lookups are compared by address,
        // since they return the table's own row and not a copy.
        EXPECT_EQ(row.code, code);
        EXPECT_STREQ(row.name, kExpected[code][0]);
        EXPECT_EQ(describe(row), kExpected[code][1]);
        EXPECT_EQ(tableByCode(code), &row);
        EXPECT_EQ(tableByName(kExpected[code][0]), &row);
    }
}

TEST(RecordTable, SlotSizesOfTheBrowsedRecords) {
    // A slot is the encoded size of a record with all its texts full. A text costs its buffer size
    // plus a two-byte length, so user takes 4 + (2 + 21) + 1 + 1 = 29.
    const std::pair<int, int> slots[] = {{0, 29},  {7, 185},  {8, 70},  {9, 223},
                                         {10, 72}, {11, 262}, {12, 80}, {13, 250},
                                         {15, 97}, {16, 269}, {17, 44}, {18, 34}};
    for (auto [code, size] : slots)
        EXPECT_EQ(recordTable[code].slotSize, size) << code;
    EXPECT_EQ(recordTable[TablePlayer].slotSize, 515);
}

TEST(RecordTable, LookupsRejectUnknownCodesAndNames) {
    EXPECT_EQ(tableByCode(22), nullptr);
    EXPECT_EQ(tableByCode(255), nullptr);
    EXPECT_EQ(tableByCode(256 + 3), &recordTable[3]); // one byte compared
    // As a single byte -1 is 255, which is past the last code, 21.
    EXPECT_EQ(tableByCode(-1), nullptr);
    // Names are matched in full and with their case, and an empty or null name finds nothing.
    EXPECT_EQ(tableByName("Player"), nullptr);
    EXPECT_EQ(tableByName("players"), nullptr);
    EXPECT_EQ(tableByName(""), nullptr);
    EXPECT_EQ(tableByName(nullptr), nullptr);
}

TEST(RecordCodec, UserGoldenBytes) {
    user u{};
    u.id = 5;
    std::strcpy(u.nickname, "BOB");
    std::uint8_t out[64];
    ASSERT_EQ(encodeUser(&u, out), 12);
    // Numbers go out high byte first. The text's length 4 counts "BOB" and its terminator, so the
    // record takes 4 + 2 + 4 + 1 + 1 = 12 bytes.
    const std::uint8_t expected[] = {0, 0, 0, 5, 0, 4, 'B', 'O', 'B', 0, 0, 0};
    EXPECT_EQ(std::memcmp(out, expected, 12), 0);

    user back;
    // The filler proves that the decoder writes the zero bytes as well: a field it skipped would
    // still hold 0x55.
    std::memset(&back, 0x55, sizeof back);
    ASSERT_EQ(decodeUser(expected, &back, 12), 12);
    EXPECT_EQ(back.id, 5);
    EXPECT_STREQ(back.nickname, "BOB");
    EXPECT_EQ(back.online, 0);
    EXPECT_EQ(back.status, 0);
}

TEST(RecordCodec, EveryRecordRoundTripsAtFullLengthAndFillsItsSlot) {
    for (const RecordTableRow& row : recordTable) {
        SCOPED_TRACE(row.name);
        AnyRecord in, out;
        fillFull(row, &in);
        // The buffer is exactly one slot long, so a full record has to end at its last byte.
        std::vector<std::uint8_t> bytes(row.slotSize);
        ASSERT_EQ(encodeRecord(row, &in, bytes.data()), row.slotSize);
        std::memset(&out, 0, sizeof out); // padding compares equal; every field is non-zero
        ASSERT_EQ(decodeRecord(row, bytes.data(), &out, row.slotSize), row.slotSize);
        // Only recordSize bytes are compared, since AnyRecord has room for any of the records and
        // the rest of it is not set by fillFull.
        EXPECT_EQ(std::memcmp(&in, &out, row.recordSize), 0);
    }
}

// An empty text is sent as length 1 and a terminator, 2 + 1 bytes, whatever the size of its
// buffer. An empty user therefore takes 4 + 1 + 1 for the fixed fields and 3 for the nickname, 9
// in all.
TEST(RecordCodec, EmptyTextsCostThreeBytesEach) {
    for (const RecordTableRow& row : recordTable) {
        AnyRecord rec{};
        int fixed = 0, texts = 0;
        for (int i = 0; i < row.fieldCount; ++i) {
            FieldKind k = row.fields[i].kind;
            if (k == FieldKind::Text || k == FieldKind::Secret)
                ++texts;
            else
                fixed += row.fields[i].size;
        }
        std::uint8_t out[600];
        EXPECT_EQ(encodeRecord(row, &rec, out), fixed + 3 * texts) << row.name;
    }
}

TEST(RecordCodec, EveryCutShortRecordIsRejectedWithoutOverread) {
    for (const RecordTableRow& row : recordTable) {
        AnyRecord rec;
        fillFull(row, &rec);
        std::vector<std::uint8_t> bytes(row.slotSize);
        int n = encodeRecord(row, &rec, bytes.data());
        // Tries each shorter length from 0 up, so the cut falls in turn inside numbers, length
        // prefixes and texts. A cut record gives 0, never the count of bytes that could be read.
        for (int len = 0; len < n; ++len) {
            // An exact-size copy, so a read past the end trips the sanitizer.
            std::unique_ptr<std::uint8_t[]> cut(new std::uint8_t[std::size_t(len) + 1]);
            std::memcpy(cut.get(), bytes.data(), std::size_t(len));
            AnyRecord back;
            EXPECT_EQ(decodeRecord(row, cut.get(), &back, len), 0) << row.name << " " << len;
        }
    }
}

TEST(RecordCodec, DecoderStopsAfterOneRecord) {
    user a{}, b{};
    a.id = 1;
    std::strcpy(a.nickname, "ANN");
    b.id = 2;
    std::strcpy(b.nickname, "BEN");
    std::uint8_t buf[128];
    int n1 = encodeUser(&a, buf);
    int n2 = encodeUser(&b, buf + n1);
    user back;
    // Both records lie in the buffer, 12 bytes each, and 24 are offered. The decoder takes the
    // first and returns 12, which is the step to the next record.
    ASSERT_EQ(decodeUser(buf, &back, n1 + n2), n1);
    EXPECT_STREQ(back.nickname, "ANN");
    ASSERT_EQ(decodeUser(buf + n1, &back, n2), n2);
    EXPECT_STREQ(back.nickname, "BEN");
}

TEST(RecordCodec, TextLengthPrefixBounds) {
    struct Case {
        std::uint16_t len;
        bool accepted;
        const char* text; // what the nickname holds afterwards
    };
    // nickname is char[21]: L may be 1..21.
    const Case cases[] = {
        {0, false, nullptr},
        {1, true, ""},
        {21, true, "BBBBBBBBBBBBBBBBBBBB"},
        {22, false, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> b = {0, 0, 0, 9, std::uint8_t(c.len >> 8), std::uint8_t(c.len)};
        // Adds one letter less than the length, since the terminator is the last of the counted
        // bytes: 21 gives 20 letters and a zero.
        for (int i = 0; i + 1 < c.len; ++i)
            b.push_back('B');
        if (c.len) b.push_back(0);
        // Two distinct characters follow the text. Finding them in online and status shows that
        // decoding went on at the right byte. They also keep the case of length 22 complete, so it
        // is refused for its length and not for missing bytes.
        b.push_back('I');
        b.push_back('A');
        user u{};
        int got = decodeUser(b.data(), &u, std::int32_t(b.size()));
        if (c.accepted) {
            EXPECT_EQ(got, int(b.size())) << c.len;
            EXPECT_STREQ(u.nickname, c.text);
            EXPECT_EQ(u.online, 'I');
            EXPECT_EQ(u.status, 'A');
        } else {
            EXPECT_EQ(got, 0) << c.len;
        }
    }
    // The last of the L bytes is not a NUL: it is replaced by one.
    const std::uint8_t noNul[] = {0, 0, 0, 1, 0, 3, 'X', 'Y', 'Z', 'P', 'A'};
    user u{};
    // All 11 bytes count as read, although 'Z' gave way to the terminator.
    ASSERT_EQ(decodeUser(noNul, &u, sizeof noNul), int(sizeof noNul));
    EXPECT_STREQ(u.nickname, "XY");
}

TEST(RecordCodec, UnterminatedTextIsCutNotOverrun) {
    user u;
    // Leaves the nickname without a terminator in its 21 bytes. The encoder has to stop at the
    // buffer's size and not run on into the next fields.
    std::memset(&u, 'Q', sizeof u);
    u.id = 1;
    std::uint8_t out[64];
    // 20 characters and a terminator are written, the same as for the longest proper text, so the
    // record takes its full slot.
    EXPECT_EQ(encodeUser(&u, out), recordTable[0].slotSize);
    user back;
    ASSERT_GT(decodeUser(out, &back, sizeof out), 0);
    EXPECT_EQ(std::strlen(back.nickname), 20u);
}

TEST(RecordCodec, Int16AboveThe15BitRangeComesBackNegative) {
    // The id takes 4 bytes and the empty player 3. Then 80 00 is read as the signed value -32768,
    // and 05 46 as 5 * 256 + 70 = 1350.
    const std::uint8_t b[] = {0, 0, 0, 1, 0, 1, 0, 0x80, 0x00, 0x05, 0x46};
    callback c{};
    ASSERT_EQ(decodeCallback(b, &c, sizeof b), 11);
    EXPECT_EQ(c.available, -32768);
    EXPECT_EQ(c.from, 1350);
    char text[kRecordTextSize];
    formatCallback(&c, text);
    EXPECT_STREQ(text, " id=1 player='' available=-32768 from=1350");
}

TEST(RecordTrace, CharsTextsAndPasswords) {
    club c{};
    c.id = 7;
    std::strcpy(c.name, "Chess");
    c.managed = 'Y';
    std::strcpy(c.creator, "ANN");
    std::strcpy(c.password, "SECRET");
    char text[kRecordTextSize];
    int n = formatClub(&c, text);
    // Texts and characters are quoted, numbers are not. The password has been set but is left out
    // together with its field name.
    EXPECT_STREQ(text, " id=7 name='Chess' managed='Y' creator='ANN' prospectus=''");
    EXPECT_EQ(n, int(std::strlen(text)));
    // A zero character must print as '' and not as a zero byte, which would end the text at that
    // point.
    c.managed = 0;
    formatClub(&c, text);
    EXPECT_NE(std::strstr(text, " managed=''"), nullptr);
    EXPECT_EQ(std::strstr(text, "SECRET"), nullptr);

    player p{};
    std::strcpy(p.password, "HUSH");
    formatPlayer(&p, text);
    EXPECT_EQ(std::strstr(text, "HUSH"), nullptr);
    // Even the field name is missing, so the trace does not show that there is a password.
    EXPECT_EQ(std::strstr(text, "password"), nullptr);
}

TEST(RecordTrace, LongestTextFitsItsBuffer) {
    // A full player with the widest id is the longest text of any record.
    int longest = 0;
    for (const RecordTableRow& row : recordTable) {
        AnyRecord rec;
        fillFull(row, &rec);
        // Far larger than any record's text needs, so the measured length is the full one and not
        // cut by the buffer.
        char text[2048];
        int n = formatRecord(row, &rec, text, sizeof text);
        EXPECT_EQ(n, int(std::strlen(text)));
        longest = std::max(longest, n);
    }
    player p;
    fillFull(recordTable[TablePlayer], &p);
    // Written as a difference because 2147483648 does not fit an int, so its negative cannot be
    // written as a plain int literal. It prints in 11 characters, as wide as the id set by
    // fillFull.
    p.id = -2147483647 - 1;
    char text[kRecordTextSize];
    EXPECT_EQ(formatPlayer(&p, text), 649);
    // No other record's text may be longer than the player's, so a buffer that takes this one
    // takes them all.
    EXPECT_LE(longest, 649);
}
