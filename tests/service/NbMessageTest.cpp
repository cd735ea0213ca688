// The NB message codec against the service's byte layouts.

#include "service/NbMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes the array by reference so that the compiler supplies its size: a 21-byte nickname gets 20
// characters and the NUL. A plain pointer will not compile here.
template <std::size_t N>
void fill(char (&buf)[N], char c) {
    std::memset(buf, c, N - 1);
    buf[N - 1] = 0;
}

// Has static storage because the messages below hold only a pointer to it. The bytes all differ,
// so a shifted copy would show.
const std::uint8_t kBody[10] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

// The layouts of the service's table of types: the types that share each, how a message of
// them gets every field it carries at its longest, and the encoded length of that message from
// the byte layout (texts at n - 1 chars). Types of no layout (17, 18, 21, 40, 53 and unknown
// ones) carry no fields and encode to the type byte alone.
struct Layout {
    std::vector<int> types;
    // Written as a sum that follows the bytes: one for the type, four for a number, and for a text
    // two of length, its characters and the NUL. A 21-byte nickname is 2 + 20 + 1 = 23, a 128-byte
    // text 2 + 127 + 1 = 130.
    int length;
    // A plain function pointer, so the lambdas in the table may not capture anything.
    void (*set)(NbMessage& m);
};

// Built on the first call and kept until the program ends, so the pointers that layoutOf returns
// stay valid.
const std::vector<Layout>& layouts() {
    static const std::vector<Layout> table = {
        {{0},
         516,
         [](NbMessage& m) {
             auto& p = m.u.player;
             // A negative id, so that losing the sign would show.
             p.id = -7;
             fill(p.nickname, 'N');
             fill(p.password, 'P');
             p.suspect = 'S';
             // Does not fit a signed char. The trace test expects it to be printed as 200 and not
             // as -56.
             p.blacklisted = char(200);
             fill(p.firstname, 'F');
             fill(p.lastname, 'L');
             fill(p.address1, '1');
             fill(p.address2, '2');
             fill(p.address3, '3');
             fill(p.address4, '4');
             fill(p.postcode, 'Z');
             fill(p.cv, 'C');
             fill(p.callbacknumber, '9');
             p.sendmarketing = 'Y';
         }},
        {{1, 2, 3, 4, 24, 25, 26, 27},
         1 + 43 + 4 + 1 + 10,
         [](NbMessage& m) {
             // The sum above reads: type, object name of 2 + 40 + 1 bytes, size, one reserved
             // byte, then the ten bytes of the body.
             fill(m.u.obj.object, 'o');
             m.u.obj.size = sizeof kBody;
             m.u.obj.body = kBody;
         }},
        {{5},
         1 + 4 + 130 + 130,
         [](NbMessage& m) {
             m.u.open.fid = 3;
             fill(m.u.open.name, 'n');
             fill(m.u.open.filter, 'f');
         }},
        {{6},
         13,
         [](NbMessage& m) {
             // Three numbers after the type byte make 13. The values differ from each other, so
             // swapping count and offset would be noticed.
             m.u.io.fid = 2;
             m.u.io.count = 4096;
             m.u.io.offset = 269;
         }},
        {{7}, 5, [](NbMessage& m) { m.u.fid = 12; }},
        {{8, 9, 10, 13, 14, 32, 33, 34, 47, 52}, 5, [](NbMessage& m) { m.u.id = 123456; }},
        {{11, 12, 35, 36, 43, 44},
         1 + 4 + 23 + 130,
         [](NbMessage& m) {
             m.u.choice.pid = 44;
             fill(m.u.choice.nick, 'k');
             fill(m.u.choice.reason, 'r');
         }},
        {{31, 54},
         1 + 4 + 23,
         [](NbMessage& m) {
             // Same struct as the row above, but these two types do not send the reason, which
             // leaves 28 bytes.
             m.u.choice.pid = 45;
             fill(m.u.choice.nick, 'k');
         }},
        {{15, 38, 51},
         1 + 23 + 130,
         [](NbMessage& m) {
             fill(m.u.msg.nick, 'k');
             fill(m.u.msg.text, 't');
         }},
        {{16, 45},
         1 + 4 + 18 + 18,
         [](NbMessage& m) {
             m.u.param.pid = 5;
             fill(m.u.param.name, 'a');
             fill(m.u.param.value, 'v');
         }},
        {{19}, 5, [](NbMessage& m) { m.u.match.offer = 77; }},
        {{20, 49},
         9,
         [](NbMessage& m) {
             m.u.match.offer = 77;
             m.u.match.matchid = 78;
         }},
        {{50},
         1 + 4 + 130,
         [](NbMessage& m) {
             // Carries the match id and a reason but no offer, unlike the two rows before it.
             m.u.match.matchid = 79;
             fill(m.u.match.reason, 'r');
         }},
        {{22, 39, 41, 48},
         1 + 4 + 23 + 130,
         [](NbMessage& m) {
             m.u.leave.id = 8;
             fill(m.u.leave.nick, 'k');
             fill(m.u.leave.reason, 'r');
         }},
        {{23, 42, 46},
         1 + 4 + 4 + 23,
         [](NbMessage& m) {
             m.u.arrive.id = 9;
             // A status below zero must survive the trip as well.
             m.u.arrive.status = -1;
             fill(m.u.arrive.nick, 'k');
         }},
        {{28},
         13,
         [](NbMessage& m) {
             // The reply to an open reuses the struct of the request, with numbers in place of the
             // texts. Type 30 below sends the first two of them only.
             m.u.open.fid = 1;
             m.u.open.seq = 2;
             m.u.open.size = 3;
         }},
        {{29},
         1 + 4 + 4 + 1 + 10,
         [](NbMessage& m) {
             // Here too a reserved byte stands between the count and the data, at index 1 + 4 + 4
             // = 9.
             m.u.io.fid = 4;
             m.u.io.count = sizeof kBody;
             m.u.io.data = kBody;
         }},
        {{30},
         9,
         [](NbMessage& m) {
             m.u.open.fid = 1;
             m.u.open.seq = 2;
         }},
        {{37},
         1 + 1 + 130,
         [](NbMessage& m) {
             // The command takes a single byte; 250 would turn negative if it were read as signed.
             m.u.error.cmd = 250;
             fill(m.u.error.reason, 'r');
         }},
    };
    return table;
}

const Layout* layoutOf(int type) {
    for (const Layout& l : layouts())
        for (int t : l.types)
            if (t == type) return &l;
    // Null means that the type carries no fields, which full() and expectedLength() rely on.
    return nullptr;
}

// A message of the type with every field it carries at its longest.
NbMessage full(int type) {
    NbMessage m{};
    m.type = std::uint8_t(type);
    // Without a layout the message stays empty apart from its type, which is just what such a type
    // should encode.
    if (const Layout* l = layoutOf(type)) l->set(m);
    return m;
}

int expectedLength(int type) {
    const Layout* l = layoutOf(type);
    return l ? l->length : 1;
}

Bytes encode(const NbMessage& m) {
    // encodeMessage returns the number of bytes written, or 0 when it refuses the message. The
    // result is shrunk to that, so a refusal shows up as empty Bytes.
    Bytes b(kNbEncodeBufferSize);
    int n = encodeMessage(m, b.data());
    b.resize(std::size_t(n));
    return b;
}

std::string format(const NbMessage& m) {
    char text[kNbTextSize];
    int n = formatMessage(m, text);
    // Every trace made through this helper also checks that the returned count matches the text.
    EXPECT_EQ(n, int(std::strlen(text)));
    return text;
}

// Decodes from an exact-size copy, so any read past the end is caught.
int decodeExact(const Bytes& b, NbMessage& m) {
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[b.size() + 1]);
    // The data pointer of an empty vector may be null, which memcpy must not be given.
    if (!b.empty()) std::memcpy(copy.get(), b.data(), b.size());
    return decodeMessage(copy.get(), m, std::int32_t(b.size()));
}

} // namespace

TEST(NbMessage, TypeNames) {
    const char* names[kNbMessageTypes] = {
        "Parrive",    "Pcreate", "Pupdate",   "Pfind",     "Pdelete",    "Popen",
        "Pread",      "Pclose",  "Pcancel",   "Poffer",    "Pretract",   "Paccept",
        "Preject",    "Plockin", "Plockout",  "Pmessage",  "Psetparam",  "Pselect",
        "Pdeselect",  "Pstart",  "Pplay",     "Pwatch",    "Pleave",     "Rarrived",
        "Rcreate",    "Rupdate", "Rfind",     "Rdelete",   "Ropen",      "Rread",
        "Rclose",     "Roffer",  "Rretract",  "Rlockin",   "Rlockout",   "Raccept",
        "Rreject",    "Rerror",  "Rmessage",  "Rleft",     "Rwatch",     "Rdisconnect",
        "Lnewplayer", "Lselect", "Ldeselect", "Lsetparam", "Larrived",   "Lcancel",
        "Lleft",      "Lstart",  "Lendplay",  "Lmessage",  "Rwithdrawn", "Rnotify",
        "Rretraction"};
    // The position in the list is the type number, so inserting or moving a name would shift all
    // that follow. 55 is the first number past the end.
    for (int t = 0; t < kNbMessageTypes; ++t)
        EXPECT_STREQ(nbTypeName(t), names[t]);
    EXPECT_EQ(nbTypeName(55), nullptr);
    EXPECT_EQ(Rretraction, 54);
    EXPECT_EQ(Rerror, 37);
}

TEST(NbMessage, GoldenBytes) {
    NbMessage m{};
    m.type = Pclose;
    m.u.fid = 3;
    // Numbers go out with the highest byte first, four bytes each.
    EXPECT_EQ(encode(m), (Bytes{0x07, 0, 0, 0, 3}));

    m = {};
    m.type = Pread;
    m.u.io.fid = 2;
    m.u.io.offset = 0;
    m.u.io.count = 4096;
    EXPECT_EQ(encode(m), (Bytes{6, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0x10, 0}));
    EXPECT_EQ(format(m), "Pread u.io.fid=2 u.io.offset=0 u.io.count=4096");

    m = {};
    m.type = Popen;
    m.u.open.fid = 1;
    std::strcpy(m.u.open.name, "playing");
    // The text length counts the NUL: "playing" is 7 characters and goes out as 8. The filter was
    // left empty and still takes three bytes, a length of 1 and the NUL.
    EXPECT_EQ(encode(m),
              (Bytes{5, 0, 0, 0, 1, 0, 8, 'p', 'l', 'a', 'y', 'i', 'n', 'g', 0, 0, 1, 0}));
}

TEST(NbMessage, ReadRequestCarriesOffsetBeforeCount) {
    // 0x010D is 269 and 0x1000 is 4096. On the wire the offset comes first, although the table
    // above sets the count first.
    const Bytes b = {6, 0, 0, 0, 2, 0, 0, 0x01, 0x0D, 0, 0, 0x10, 0};
    NbMessage m{};
    ASSERT_EQ(decodeExact(b, m), 13);
    EXPECT_EQ(m.u.io.fid, 2);
    EXPECT_EQ(m.u.io.offset, 269);
    EXPECT_EQ(m.u.io.count, 4096u);
}

TEST(NbMessage, EveryTypeRoundTripsAtItsFullLength) {
    std::set<int> listed;
    for (const Layout& l : layouts())
        for (int t : l.types)
            EXPECT_TRUE(listed.insert(t).second) << t << " has two layouts";
    // Runs over every value the type byte can have, so the types without a layout are held to
    // their length of 1 too.
    for (int t = 0; t < 256; ++t) {
        SCOPED_TRACE(t);
        NbMessage m = full(t);
        Bytes b = encode(m);
        ASSERT_EQ(int(b.size()), expectedLength(t));
        NbMessage back{};
        // Decodes from b itself, which lives as long as back. decodeExact frees its copy on
        // return, so a body pointer into that copy could not be encoded again below.
        ASSERT_EQ(decodeMessage(b.data(), back, std::int32_t(b.size())), int(b.size()));
        EXPECT_EQ(back.type, t);
        // Comparing the bytes of a second encoding covers each carried field without naming them
        // one by one.
        EXPECT_EQ(encode(back), b);
        EXPECT_EQ(format(back), format(m));
    }
}

TEST(NbMessage, CutShortOrOverlongIsRejected) {
    for (int t = 0; t < 256; ++t) {
        Bytes b = encode(full(t));
        // Tries every proper prefix, cutting inside numbers and texts as well as between them. It
        // starts at 1 because without a type byte there is nothing to compare; the empty input has
        // its own check at the end.
        for (std::size_t len = 1; len < b.size(); ++len) {
            NbMessage m{};
            EXPECT_EQ(decodeExact(Bytes(b.begin(), b.begin() + long(len)), m), 0)
                << t << " " << len;
            EXPECT_EQ(m.type, t); // the type byte is stored before anything is tested
        }
        // One spare byte is enough for a refusal: a message must use up its input exactly.
        b.push_back(0);
        NbMessage m{};
        EXPECT_EQ(decodeExact(b, m), 0) << t;
    }
    NbMessage m{};
    EXPECT_EQ(decodeExact(Bytes{}, m), 0);
}

TEST(NbMessage, UnknownTypeIsTheTypeByteAlone) {
    for (int t : {55, 100, 255}) {
        NbMessage m{};
        ASSERT_EQ(decodeExact(Bytes{std::uint8_t(t)}, m), 1);
        EXPECT_EQ(format(m), "unknown(" + std::to_string(t) + ")");
        EXPECT_EQ(decodeExact(Bytes{std::uint8_t(t), 0}, m), 0);
    }
}

TEST(NbMessage, TextLengthBounds) {
    // Pmessage: nick text(21), text text(128).
    auto msg = [](std::uint16_t nickLen, std::uint8_t last) {
        // Writes the type 15, the length as two bytes, nickLen - 1 times 'k' and the chosen last
        // byte, then an empty text. With nickLen 5 and 'X' the nickname is "kkkkX".
        Bytes b = {15, std::uint8_t(nickLen >> 8), std::uint8_t(nickLen)};
        for (int i = 0; i + 1 < nickLen; ++i)
            b.push_back('k');
        if (nickLen) b.push_back(last);
        b.insert(b.end(), {0, 1, 0});
        return b;
    };
    NbMessage m{};
    // Zero is refused because even an empty text counts its NUL, and 22 because the field has only
    // 21 bytes.
    EXPECT_EQ(decodeExact(msg(0, 0), m), 0);
    EXPECT_EQ(decodeExact(msg(22, 0), m), 0);
    ASSERT_GT(decodeExact(msg(1, 0), m), 0);
    EXPECT_STREQ(m.u.msg.nick, "");
    ASSERT_GT(decodeExact(msg(21, 0), m), 0);
    EXPECT_EQ(std::strlen(m.u.msg.nick), 20u);
    ASSERT_GT(decodeExact(msg(5, 'X'), m), 0); // last byte not a NUL: cut
    // The last byte becomes the terminator whatever was sent, so "kkkkX" loses its X and is not
    // refused.
    EXPECT_STREQ(m.u.msg.nick, "kkkk");

    NbMessage e{};
    e.type = Pmessage;
    // The encoder writes empty texts with length 1, never the length 0 that the decoder turns
    // down.
    EXPECT_EQ(encode(e), (Bytes{15, 0, 1, 0, 0, 1, 0}));
}

TEST(NbMessage, BodyOfAtMost4096Bytes) {
    // One byte more than the limit, so that the attempt with 4097 below still points at bytes that
    // exist.
    std::vector<std::uint8_t> body(4097, 0xAB);
    // Covers both structs that carry a body, a record in a request and in a reply, and the data of
    // a read.
    for (std::uint8_t type : {Pcreate, Rfind, Rread}) {
        NbMessage m{};
        m.type = type;
        if (type == Rread) {
            m.u.io.count = 4096;
            m.u.io.data = body.data();
        } else {
            std::strcpy(m.u.obj.object, "proposal");
            m.u.obj.size = 4096;
            m.u.obj.body = body.data();
        }
        Bytes b = encode(m);
        ASSERT_FALSE(b.empty()) << int(type);
        NbMessage back{};
        ASSERT_EQ(decodeMessage(b.data(), back, std::int32_t(b.size())), int(b.size()));
        const std::uint8_t* data = type == Rread ? back.u.io.data : back.u.obj.body;
        EXPECT_EQ(std::memcmp(data, body.data(), 4096), 0);

        if (type == Rread)
            m.u.io.count = 4097;
        else
            m.u.obj.size = 4097;
        std::uint8_t out[kNbEncodeBufferSize];
        // The encoder refuses a body that is too long altogether; it does not cut it as texts are
        // cut.
        EXPECT_EQ(encodeMessage(m, out), 0);
        // The same length on the wire is refused by the decoder.
        std::size_t at = type == Rread ? 5 : 1 + 2 + 9;
        // at is where the four-byte length starts: after type and fid in Rread, 1 + 4 = 5, or
        // after the type and "proposal" with its length and NUL, 1 + 2 + 9 = 12. The lowest byte
        // is at at + 3.
        b[at + 3] = 0x01; // 0x1000 -> 0x1001
        // The extra byte makes the input as long as the changed length says, so that the limit is
        // the only reason left to refuse it.
        b.push_back(0xAB);
        EXPECT_EQ(decodeExact(b, back), 0);
    }
    // The read request's count is a plain number, not checked.
    NbMessage pread{};
    pread.type = Pread;
    // Pread only asks for bytes and carries none, so the limit on bodies does not apply to it.
    pread.u.io.count = 100000;
    EXPECT_EQ(encode(pread).size(), 13u);
}

TEST(NbMessage, ReservedByteIsIgnored) {
    NbMessage m = full(Rread);
    Bytes b = encode(m);
    // Index 9 is the byte between the count and the data, after 1 + 4 + 4 bytes.
    b[9] = 0xFF;
    NbMessage back{};
    ASSERT_EQ(decodeMessage(b.data(), back, std::int32_t(b.size())), int(b.size()));
    EXPECT_EQ(std::memcmp(back.u.io.data, kBody, sizeof kBody), 0);
}

TEST(NbMessage, FieldsATypeDoesNotCarryKeepTheirValue) {
    NbMessage m{};
    std::strcpy(m.u.choice.reason, "earlier");
    // 28 is 1 + 4 + 23: an Roffer ends after the nickname, so the reason set beforehand is left
    // alone. Whoever reuses a message must not read fields its type does not carry.
    ASSERT_EQ(decodeExact(encode(full(Roffer)), m), 28);
    EXPECT_STREQ(m.u.choice.reason, "earlier");

    m.u.match.offer = 99;
    ASSERT_GT(decodeExact(encode(full(Lendplay)), m), 0);
    EXPECT_EQ(m.u.match.offer, 99);
    EXPECT_EQ(m.u.match.matchid, 79);
}

TEST(NbMessage, TraceTexts) {
    NbMessage m = full(Parrive);
    std::string t = format(m);
    // Four in a row, since a single P already occurs in the name Parrive.
    EXPECT_EQ(t.find("PPPP"), std::string::npos); // the password
    EXPECT_EQ(t.find("password"), std::string::npos);
    // rfind with position 0 can match only at the start, so this asks whether the text begins this
    // way. 83 is the code of 'S', and the char 200 is printed unsigned.
    EXPECT_EQ(t.rfind("Parrive id=-7 nickname='NNNNNNNNNNNNNNNNNNNN' suspect=83 blacklisted=200 "
                      "firstname='",
                      0),
              0u);
    EXPECT_NE(t.find(" callbacknumber='999999999999999' sendmarketing=89"), std::string::npos);

    NbMessage e{};
    e.type = Rerror;
    e.u.error.cmd = 200;
    std::strcpy(e.u.error.reason, "bad password");
    EXPECT_EQ(format(e), "Rerror u.error.cmd=200 u.error.reason='bad password'");

    NbMessage r = full(Rread);
    // The trace gives the length of the data but not its bytes, and leaves out the offset, which
    // this type does not carry.
    EXPECT_EQ(format(r), "Rread u.io.fid=4 u.io.count=10");
    NbMessage o = full(Rfind);
    EXPECT_EQ(format(o), "Rfind u.obj.object='" + std::string(40, 'o') + "' u.obj.size=10");
    NbMessage w{};
    w.type = Rwatch;
    // A type without fields is traced as its bare name.
    EXPECT_EQ(format(w), "Rwatch");
    NbMessage a = full(Larrived);
    EXPECT_EQ(format(a), "Larrived u.arrive.id=9 u.arrive.status=-1 u.arrive.nick='" +
                             std::string(20, 'k') + "'");
}

TEST(NbMessage, LongestTraceFitsItsBuffer) {
    NbMessage m = full(Parrive);
    // The lowest int, written as a difference because 2147483648 does not fit an int. With its
    // sign it is 11 characters, the longest an id can print.
    m.u.player.id = -2147483647 - 1;
    char text[kNbTextSize];
    int n = formatMessage(m, text);
    // A text that stops short of the buffer's end cannot have been cut off there.
    EXPECT_LT(n, int(kNbTextSize) - 1);
    for (int t = 1; t < kNbMessageTypes; ++t) {
        NbMessage o = full(t);
        // No other type prints more than the full player record of type 0, so a buffer that holds
        // that one holds them all. A new, longer layout would fail here.
        EXPECT_LE(formatMessage(o, text), n) << t;
    }
}
