/*
 * Checks how messages turn into bytes and back, and how they print. Encoding puts a six-byte
 * header of kind, sender and receiver in front of the fields; decoding first builds the object
 * from the header, then fills its fields from the same Block. Printing follows its own rules:
 * receiver before sender, some values masked, and record carriers shown through a formatter that
 * is shared global state. Tests that install a formatter must remove it again.
 */
#include "framework/Block.h"
#include "framework/Messages.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// A message of a kind the catalogue does not have.
class Stray : public Message {
public:
    // 1234 is 0x04D2, the same kind number that the hand-written bytes in UnknownKinds carry.
    Stray() : Message(1234) {}
};

// The header has to go first, since decode needs the kind before it can choose a class. No error
// list is attached, so failures here are judged by the resulting bytes.
Bytes encode(const Message& m) {
    Block b(Block::RouterCapacity, nullptr);
    m.writeHeader(b);
    Message::writeBody(b, m);
    return blockBytes(b);
}

// readMessage consumes the header and returns a new object, owned here by the unique_ptr; readBody
// then continues at the read position it left. The object is used at once, so the input must hold
// a complete header.
std::unique_ptr<Message> decode(const Bytes& bytes, ErrorList* errors) {
    Block b(Block::RouterCapacity, errors);
    b.write(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    std::unique_ptr<Message> m(readMessage(b, errors));
    Message::readBody(b, *m);
    return m;
}
} // namespace

TEST(Codec, HeaderBytes) {
    Malarm m;
    m.setFrom(Address(5));
    m.setTo(Address(2));
    // Kind 1003 is 03 EB, followed by sender 5 and receiver 2, two bytes each.
    EXPECT_EQ(encode(m), (Bytes{0x03, 0xEB, 0x00, 0x05, 0x00, 0x02}));
    ErrorList errors;
    auto back = decode(encode(m), &errors);
    EXPECT_EQ(back->kind(), Malarm::Kind);
    EXPECT_EQ(back->from().value(), 5);
    EXPECT_EQ(back->to().value(), 2);
    // The kind number alone does not prove the class, because any subclass can pass that number to
    // Message.
    EXPECT_NE(dynamic_cast<Malarm*>(back.get()), nullptr);
}

// Addresses travel as 16 bits and are read back signed: 40000 is 9C 40, which becomes -25536. The
// printed form shows them as unsigned 32-bit numbers, so -25536 appears as 4294941760.
TEST(Codec, WideAddressesComeBackNegative) {
    Mshow m;
    m.setFrom(Address(40000));
    m.setTo(Address(-1));
    ErrorList errors;
    auto back = decode(encode(m), &errors);
    EXPECT_EQ(back->from().value(), 40000 - 65536);
    EXPECT_EQ(back->to().value(), -1);
    EXPECT_EQ(printed(*back), "Mshow[4294967295,4294941760][]");
}

TEST(Codec, DisperrorBodyAndPrintedForm) {
    Mdisperror m(String("Club created"), 5, 0);
    m.setFrom(Address(5));
    m.setTo(Address(3));
    // The body is the count 12, the 12 letters, then sender 5 and level 0 as longs: 2 + 12 + 4 + 4
    // = 22 bytes. In print the receiver 3 comes before the sender 5.
    Bytes expected = concat(
        {{0x13, 0xD2, 0, 5, 0, 3, 0, 12}, textBytes("Club created"), {0, 0, 0, 5, 0, 0, 0, 0}});
    EXPECT_EQ(encode(m), expected);
    EXPECT_EQ(encode(m).size() - 6, 22u);
    EXPECT_EQ(printed(m), "Mdisperror[3,5][Club created,5,0]");
    Mshow show;
    show.setFrom(Address(2));
    show.setTo(Address(2));
    EXPECT_EQ(printed(show), "Mshow[2,2][]");
}

TEST(Codec, FieldEncodings) {
    Mbadnickname longText(String(std::string(300, 'n').c_str()));
    Bytes bytes = encode(longText);
    ASSERT_EQ(bytes.size(), 6u + 2 + 300);
    // The count 300 is 0x012C, so both of its bytes matter.
    EXPECT_EQ(bytes[6], 0x01);
    EXPECT_EQ(bytes[7], 0x2C);
    ErrorList errors;
    auto back = decode(bytes, &errors);
    EXPECT_EQ(static_cast<Mbadnickname*>(back.get())->reason.length(), 300);

    // The same -1 takes two bytes in Mkey and four in Mabout, as the width comes from the field
    // type.
    Mkey key(-1);
    EXPECT_EQ(encode(key), (Bytes{0x03, 0xED, 0, 0, 0, 0, 0xFF, 0xFF}));
    EXPECT_EQ(printed(key), "Mkey[0,0][*]"); // typed keys are never traced
    Mabout owner(-1);
    EXPECT_EQ(encode(owner), (Bytes{0x13, 0x8D, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(printed(owner), "Mabout[0,0][-1]");

    Adisconnect empty;
    EXPECT_EQ(encode(empty), (Bytes{0x08, 0x06, 0, 0, 0, 0, 0, 0}));
    auto emptyBack = decode(encode(empty), &errors);
    EXPECT_EQ(static_cast<Adisconnect*>(emptyBack.get())->text.length(), 0);
    AloadFile file(String("f"), DataBlock(), 0);
    auto fileBack = decode(encode(file), &errors);
    EXPECT_EQ(static_cast<AloadFile*>(fileBack.get())->data.length(), 0);
    EXPECT_EQ(errors.count(), 0);
}

TEST(Codec, FieldConstructors) {
    // Narrow fields keep the low 16 bits: 0x12345 becomes 0x2345, and 70000 becomes 70000 - 65536
    // = 4464.
    Mkey wide(0x12345);
    EXPECT_EQ(wide.key, 0x2345);
    Mmouse_move neg(70000, -70000);
    EXPECT_EQ(neg.x, 4464);
    EXPECT_EQ(neg.y, -4464);
    String shared("nick");
    Aoffer offer(9, shared);
    // A String field shares the representation of its argument, whereas a DataBlock field gets
    // bytes of its own. Writing through the original block therefore does not alter the message.
    EXPECT_EQ(offer.nickname.rep(), shared.rep());
    DataBlock bytes("abc", 3);
    PloadChunk chunk(1, bytes, 3);
    EXPECT_NE(chunk.data.data(), bytes.data());
    EXPECT_EQ(chunk.data.length(), 3);
    Mnewproposal_create blank;
    EXPECT_EQ(encode(blank).size(), 6u + 6 * 2);
}

TEST(Codec, UnknownKinds) {
    Stray stray;
    stray.setFrom(Address(1));
    // Without a known kind there is no name or field list, so the number is printed in place of
    // the usual brackets, and only the header is encoded.
    EXPECT_EQ(printed(stray), "An unrecognised message - m.kind = 1234 --- ");
    EXPECT_EQ(Message::bodyLength(stray), 0);
    Bytes bytes = encode(stray);
    EXPECT_EQ(bytes.size(), 6u);

    // An unknown kind's bytes stay where they are: Munknown reads no body.
    ErrorList errors;
    Block b(64, &errors);
    Bytes wire = {0x04, 0xD2, 0, 1, 0, 0, 0xAA, 0xBB};
    b.write(reinterpret_cast<const char*>(wire.data()), static_cast<uint32_t>(wire.size()));
    std::unique_ptr<Message> m(readMessage(b, &errors));
    Message::readBody(b, *m);
    EXPECT_EQ(m->kind(), Munknown::Kind);
    EXPECT_EQ(m->from().value(), 1);
    // The two leftover bytes would be taken for the next header if more were read from this block.
    EXPECT_EQ(b.unread(), 2);
    EXPECT_EQ(errorTexts(errors), std::vector<std::string>{"unknown message"});
    EXPECT_EQ(printed(*m), "Munknown[0,1][]");
}

TEST(Codec, FilteredKindsReadAsUnknown) {
    // Mdisperror is a catalogued kind, but the predicate accepts just Phello, so it gets the same
    // Munknown and the same error as a number nobody knows.
    Mdisperror forged(String("x"), 1, 2);
    Bytes bytes = encode(forged);
    ErrorList errors;
    Block b(64, &errors);
    b.write(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    std::unique_ptr<Message> m(
        readMessage(b, &errors, [](int16_t k) { return k == Phello::Kind; }));
    EXPECT_EQ(m->kind(), Munknown::Kind);
    EXPECT_EQ(errorTexts(errors), std::vector<std::string>{"unknown message"});
}

TEST(Codec, PasswordIsNeverPrinted) {
    Ulogin login(String("NICK"), String("SECRET"), 42);
    EXPECT_EQ(printed(login), "Ulogin[0,0][NICK,*,42]");
    // An empty password prints the same star, so a trace does not reveal whether one was given.
    Ulogin blank;
    EXPECT_EQ(printed(blank), "Ulogin[0,0][,*,0]");
}

namespace {
// Returning false means the record is not recognised and out is left alone. The declared length
// must equal the real one and not be zero, which also protects the access to the first byte.
bool fakeFormatter(const DataBlock& record, int32_t length, std::string& out) {
    if (length != record.length() || length == 0) return false;
    out = "Pread fid=" + std::to_string(record.data()[0]);
    return true;
}
} // namespace

TEST(Codec, RecordCarriersPrintTheirRecord) {
    DataBlock bytes("\x07\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b", 12);
    A2P request(bytes, 12);
    request.setFrom(Address(1));
    std::ostringstream body;
    // printBody shows the plain fields; only the full printed form goes through the record
    // formatter, with a fixed text when none is set or it declines.
    Message::printBody(body, request);
    EXPECT_EQ(body.str(), "[<block size=12>,12]");
    EXPECT_EQ(printed(request), "A2P[0,1][Unrecognised NB message]");
    setRecordFormatter(fakeFormatter);
    EXPECT_EQ(printed(request), "A2P[0,1][Pread fid=7]");
    // The declared 99 does not match the 12 bytes held, so the formatter declines.
    P2A reply(bytes, 99);
    EXPECT_EQ(printed(reply), "P2A[0,0][Unrecognised NB message]");
    // The formatter outlives the test, so leaving it set would change what later tests print.
    setRecordFormatter(nullptr);
    EXPECT_EQ(recordFormatter(), nullptr);
}

TEST(Codec, TruncatedBodiesReportAndYieldZero) {
    Mdisperror m(String("abc"), 7, 8);
    Bytes bytes = encode(m);
    bytes.erase(bytes.end() - 6, bytes.end()); // level and half of sender missing
    ErrorList errors;
    // Two bytes of sender remain. The failed read leaves them unconsumed, level then finds too few
    // as well, and so there are two errors, while the text read earlier is kept.
    auto back = decode(bytes, &errors);
    auto* d = static_cast<Mdisperror*>(back.get());
    EXPECT_STREQ(d->text.text(), "abc");
    EXPECT_EQ(d->sender, 0);
    EXPECT_EQ(d->level, 0);
    EXPECT_EQ(errorTexts(errors), (std::vector<std::string>{"read underflow", "read underflow"}));
}
