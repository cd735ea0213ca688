// Checks the generated message classes against the transcribed catalogue:
// numbers, names and field lists, through the generated code itself.

#include "framework/Block.h"
#include "framework/MessageCatalogue.h"
#include "framework/Messages.h"

#include "CatalogueFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>

namespace {

// One field of a catalogue row, with its type spelled as in the fixture text.
struct FixtureField {
    std::string type;
    std::string name;
};

// Splits text such as "String text, int32 sender" on white space into type and name pairs. The
// comma sticks to the name and is stripped; the word "none" stands for an empty list.
std::vector<FixtureField> fixtureFields(const CatalogueRow& row) {
    std::vector<FixtureField> out;
    std::string s = row.fields;
    if (s == "none") return out;
    std::istringstream in(s);
    std::string type, name;
    while (in >> type >> name) {
        if (!name.empty() && name.back() == ',') name.pop_back();
        out.push_back({type, name});
    }
    return out;
}

// The spellings must equal those in the fixture, since infoFields output is compared with it as
// plain text. The "?" matches none of the types that sampleBody accepts.
const char* typeName(FieldType t) {
    switch (t) {
    case FieldType::Int16:
        return "int16";
    case FieldType::Int32:
        return "int32";
    case FieldType::String:
        return "String";
    case FieldType::DataBlock:
        return "DataBlock";
    }
    return "?";
}

// Rebuilds the fixture's notation from the generated table, including "none" for an empty list, so
// order, types, names and separators are all checked by one string comparison.
std::string infoFields(const MessageKindInfo& info) {
    if (info.fieldCount == 0) return "none";
    std::string out;
    for (int32_t i = 0; i < info.fieldCount; ++i) {
        if (i) out += ", ";
        out += std::string(typeName(info.fields[i].type)) + " " + info.fields[i].name;
    }
    return out;
}

// Writes the two bytes by hand, high byte first, so the expected wire form does not depend on
// Block's own encoder. For example, 300 gives 01 2C.
void putShort(Bytes& b, int v) {
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    b.push_back(static_cast<uint8_t>(v & 0xFF));
}

// The shifts run on the unsigned value, which keeps the bit pattern of negatives: INT32_MIN gives
// 80 00 00 00.
void putLong(Bytes& b, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<uint8_t>(u >> shift));
}

// A body for the row built from the fixture's field types, with the text the
// printer must give for it.
struct Sample {
    // Wire bytes of the fields alone, without a message header.
    Bytes body;
    std::string print;
};

// Walks the fields once and builds bytes and printed text side by side. Each value is picked by
// variant plus field position, so neighbouring fields differ and a swapped pair tends to show.
// With variants 0 to 2, a string field at any position goes through all three of its forms.
Sample sampleBody(const CatalogueRow& row, int variant) {
    Sample s;
    std::vector<FixtureField> fields = fixtureFields(row);
    s.print = "[";
    for (size_t i = 0; i < fields.size(); ++i) {
        const FixtureField& f = fields[i];
        int v = variant + static_cast<int>(i);
        std::string shown;
        if (f.type == "int16") {
            int16_t values[] = {-1, 32767, -32768, 5};
            int16_t x = values[v % 4];
            putShort(s.body, x);
            shown = std::to_string(x);
        } else if (f.type == "int32") {
            int32_t values[] = {-1, 0x12345678, INT32_MIN, 0};
            int32_t x = values[v % 4];
            putLong(s.body, x);
            shown = std::to_string(x);
        } else if (f.type == "String") {
            // The forms are empty, 300 equal letters and the field name with "!". The 300 letters
            // need both bytes of the count; for v = 1 the letter is 'b'.
            std::string text = v % 3 == 0   ? ""
                               : v % 3 == 1 ? std::string(300, 'a' + v % 26)
                                            : f.name + "!";
            putShort(s.body, static_cast<int>(text.size()));
            s.body.insert(s.body.end(), text.begin(), text.end());
            shown = text;
        } else if (f.type == "DataBlock") {
            // Odd v gives 12 bytes and even v an empty block, so both occur within three
            // successive variants.
            int n = v % 2 ? 12 : 0;
            putShort(s.body, n);
            for (int k = 0; k < n; ++k)
                s.body.push_back(static_cast<uint8_t>(k * 37));
            shown = "<block size=" + std::to_string(n) + ">";
        } else {
            // The failure does not stop the function; the field adds no bytes and prints as empty
            // text.
            ADD_FAILURE() << "unknown type " << f.type << " in fixture row " << row.kind;
        }
        // Secrets and typed keys never reach a trace.
        if ((row.kind == Ulogin::Kind && f.name == "password") || row.kind == Mkey::Kind)
            shown = "*";
        // An empty value still gets its comma, so the number of fields stays visible in the text.
        s.print += (i ? "," : "") + shown;
    }
    s.print += "]";
    return s;
}

std::string printedBody(const Message& m) {
    std::ostringstream os;
    Message::printBody(os, m);
    return os.str();
}

} // namespace

TEST(Catalogue, FixtureIsWhole) {
    // Together with the strict ordering below, this proves 207 distinct kinds, which the count of
    // unknown kinds in the factory test relies on.
    EXPECT_EQ(std::size(catalogueRows), 207u);
    for (size_t i = 1; i < std::size(catalogueRows); ++i)
        EXPECT_LT(catalogueRows[i - 1].kind, catalogueRows[i].kind);
}

TEST(Catalogue, NumbersNamesAndFieldsMatch) {
    // With equal totals and each distinct fixture row found in the table, the generated side
    // cannot hold an extra kind that the fixture lacks.
    ASSERT_EQ(messageKindTotal, 207);
    for (const CatalogueRow& row : catalogueRows) {
        const MessageKindInfo* info = messageKindInfo(row.kind);
        ASSERT_NE(info, nullptr) << row.kind;
        EXPECT_STREQ(info->name, row.name) << row.kind;
        EXPECT_EQ(infoFields(*info), row.fields) << row.name;
        EXPECT_STREQ(messageName(row.kind), row.name);
    }
}

// Every 16-bit kind: the catalogued ones build their own class without an
// error, every other one an Munknown and one "unknown message".
TEST(Catalogue, FactoryKnowsExactlyTheCatalogue) {
    std::set<int> known;
    for (const CatalogueRow& row : catalogueRows)
        known.insert(row.kind);
    int unknown = 0;
    // The counter is an int because an int16_t could never exceed 32767 and the loop would not
    // end.
    for (int k = -32768; k <= 32767; ++k) {
        // A fresh list for each kind keeps the count and last code from carrying over from the
        // previous one.
        ErrorList errors;
        std::unique_ptr<Message> m(Message::create(static_cast<int16_t>(k), &errors));
        ASSERT_NE(m, nullptr);
        if (known.count(k)) {
            // The created object has to report the requested kind, which catches a factory entry
            // that builds the wrong class.
            ASSERT_EQ(m->kind(), k);
            ASSERT_EQ(errors.count(), 0) << k;
            ASSERT_NE(messageKindInfo(static_cast<int16_t>(k)), nullptr);
        } else {
            ++unknown;
            ASSERT_EQ(m->kind(), Munknown::Kind);
            ASSERT_EQ(errorTexts(errors), std::vector<std::string>{"unknown message"}) << k;
            ASSERT_EQ(errors.lastCode(), -7);
            ASSERT_EQ(messageKindInfo(static_cast<int16_t>(k)), nullptr);
        }
    }
    EXPECT_EQ(unknown, 65536 - 207);
    EXPECT_EQ(messageName(1000), nullptr);
}

// Bytes built from the fixture's field list decode into the kind's object,
// print as the fixture says and encode back to the same bytes.
TEST(Catalogue, EveryKindDecodesPrintsAndEncodesItsFields) {
    for (const CatalogueRow& row : catalogueRows) {
        // Three variants give strings and blocks their empty and filled forms, so the length
        // handling is tested at both ends.
        for (int variant = 0; variant < 3; ++variant) {
            Sample s = sampleBody(row, variant);
            ErrorList errors;
            Block in(4096, &errors);
            in.write(reinterpret_cast<const char*>(s.body.data()),
                     static_cast<uint32_t>(s.body.size()));
            in.write("~", 1); // a following byte that must stay unread
            std::unique_ptr<Message> m(Message::create(row.kind, &errors));
            Message::readBody(in, *m);
            ASSERT_EQ(errors.count(), 0) << row.name;
            // Exactly the "~" must remain. Zero unread bytes would mean the body read too far,
            // more than one that it stopped early.
            ASSERT_EQ(in.unread(), 1) << row.name << ": the body reads a different length";
            EXPECT_EQ(printedBody(*m), std::string(row.fields) == "none" ? "[]" : s.print)
                << row.name;
            Block out(4096, &errors);
            Message::writeBody(out, *m);
            EXPECT_EQ(blockBytes(out), s.body) << row.name;
            // bodyLength is computed from the object without encoding it, so it has to agree with
            // what writeBody really produced.
            EXPECT_EQ(Message::bodyLength(*m), static_cast<int32_t>(s.body.size())) << row.name;
        }
    }
}
