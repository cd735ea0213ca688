// The server's envelope reader and writer, and the modem front of a raw line.

#include "matchmaker/Envelope.h"
#include "framework/Block.h"
#include "framework/Messages.h"
#include "matchmaker/LineFront.h"

#include <gtest/gtest.h>

namespace mmtest {
namespace {

using namespace matchmaker;

// An envelope as a client's router writes it.
class ClientSide {
public:
    // Returns the bytes of the latest write, so it counts on the router writing an envelope in one
    // piece. The router lives as long as this object and numbers its envelopes 0, 1, 2 and so on;
    // a test that needs sequence 0 again keeps the earlier string or makes a new ClientSide.
    std::string envelope(Message& m) {
        router_.send(&m);
        return capture_.bytes;
    }

private:
    class Capture final : public ByteStream {
    public:
        explicit Capture(ErrorList* e) : ByteStream(e) {}
        std::int32_t read(char*, std::uint32_t) override { return 0; }
        std::int32_t write(const char* b, std::int32_t n) override {
            // Replaces the bytes instead of appending, or each envelope would begin with all those
            // before it.
            bytes.assign(b, std::size_t(n));
            return n;
        }
        std::int32_t available() override { return 0; }
        std::int32_t handle() override { return -1; }
        std::int32_t wait(std::int32_t) override { return 0; }
        std::string bytes;
    };
    // The order of these members matters: they are constructed from top to bottom, and each one
    // below takes the address of one above. They are destroyed in reverse, so the router goes
    // before the stream it writes to.
    ErrorList errors_;
    Capture capture_{&errors_};
    StreamRouter router_{&capture_, "C", &errors_};
};

// For tests that alter an envelope and then need a matching checksum, so that the reader gets past
// that check and reports the fault under test.
std::int16_t checksumOf(const std::string& envelope) {
    Block b(Block::RouterCapacity, nullptr);
    b.write(envelope.data(), std::uint32_t(envelope.size()));
    return StreamRouter::checksum(b);
}

// Writes the high byte first, the order of the envelope's header: 3000 is 0x0BB8 and becomes 0B
// B8. Both bytes must already exist in the string.
void setShort(std::string& s, std::size_t at, std::uint16_t v) {
    s[at] = char(v >> 8);
    s[at + 1] = char(v);
}

TEST(EnvelopeReader, ReadsWhatAClientWritesAlsoAcrossFrames) {
    ClientSide client;
    EnvelopeReader reader;
    Clogin_begin begin(String("a"), String("b"), String("7"), String("d"));
    Chello hello;
    std::string one = client.envelope(begin), two = client.envelope(hello);
    // Five bytes do not make an envelope. The reader must keep them and return null with an empty
    // error, which is how a caller tells "not yet" from "dropped".
    reader.feed(one.substr(0, 5));
    std::string error;
    EXPECT_FALSE(reader.next(error));
    EXPECT_TRUE(error.empty());
    reader.feed(one.substr(5) + two);
    std::unique_ptr<Message> m = reader.next(error);
    ASSERT_TRUE(m) << error;
    ASSERT_EQ(m->kind(), Clogin_begin::Kind);
    EXPECT_STREQ(static_cast<Clogin_begin&>(*m).text3.text(), "7");
    m = reader.next(error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->kind(), Chello::Kind);
    // Sequences 0 and 1 have been read.
    EXPECT_EQ(reader.expected(), 2);
}

TEST(EnvelopeReader, BadEnvelopesAreDroppedAndTheNextIsRead) {
    ClientSide client;
    Chello hello;
    std::string good = client.envelope(hello); // sequence 0
    struct Case {
        const char* what;
        void (*spoil)(std::string&);
        const char* error;
    } cases[] = {
        {"magic", [](std::string& e) { e[0] = 0x12; }, "bad magic"},
        {"length", [](std::string& e) { setShort(e, 2, 9); }, "bad length 9"},
        {"too long", [](std::string& e) { setShort(e, 2, 3000); }, "bad length 3000"},
        {"checksum", [](std::string& e) { setShort(e, 4, 1000); }, "bad checksum"},
        {"service kind",
         [](std::string& e) {
             // The kind is at offset 8 and the checksum at 4. The checksum is renewed after the
             // change, otherwise the error would be "bad checksum" and the kind would not be
             // tested.
             setShort(e, 8, Phello::Kind);
             setShort(e, 4, std::uint16_t(checksumOf(e)));
         },
         "kind 2053 (Phello) is not one a client sends"},
        {"unknown kind",
         [](std::string& e) {
             setShort(e, 8, 31000);
             setShort(e, 4, std::uint16_t(checksumOf(e)));
         },
         "kind 31000 is not one a client sends"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EnvelopeReader reader;
        std::string bad = good;
        k.spoil(bad);
        reader.feed(bad);
        std::string error;
        EXPECT_FALSE(reader.next(error));
        EXPECT_EQ(error, k.error);
        // The same reader goes on with an intact envelope, so nothing of the bad one may be left
        // in its buffer.
        reader.feed(good);
        std::unique_ptr<Message> m = reader.next(error);
        ASSERT_TRUE(m) << error;
        EXPECT_EQ(m->kind(), Chello::Kind);
    }
}

TEST(EnvelopeReader, ABodyThatDoesNotDecodeIsDropped) {
    ClientSide client;
    Clogin login(String("ANN"));
    std::string e = client.envelope(login);
    // One byte more in the body than the message holds.
    e.push_back('x');
    // The length comes first, because the checksum is then taken over the envelope with its final
    // length. With both correct, only the body is left to fail.
    setShort(e, 2, std::uint16_t(e.size()));
    setShort(e, 4, std::uint16_t(checksumOf(e)));
    EnvelopeReader reader;
    reader.feed(e);
    std::string error;
    EXPECT_FALSE(reader.next(error));
    EXPECT_EQ(error, "a Clogin whose body does not decode");
}

TEST(EnvelopeReader, SequenceZeroRestartsAndAGapIsReported) {
    ClientSide client;
    Chello hello;
    std::string e0 = client.envelope(hello), e1 = client.envelope(hello),
                e2 = client.envelope(hello), e3 = client.envelope(hello);
    EnvelopeReader reader;
    std::string error;
    // Envelope 1 is left out, as if it had been lost. The first call returns e0; the second
    // reports the gap and returns no message, but moves the count on to 3, so e3 is accepted.
    reader.feed(e0 + e2);
    EXPECT_TRUE(reader.next(error));
    EXPECT_FALSE(reader.next(error));
    EXPECT_EQ(error, "sequence 2 where 1 was due");
    reader.feed(e3);
    EXPECT_TRUE(reader.next(error)) << "counting goes on from the gap";
    // Sequence 0 is accepted although 4 was due, and counting starts afresh, so 1 is right after
    // it.
    reader.feed(e0 + e1);
    EXPECT_TRUE(reader.next(error));
    EXPECT_TRUE(reader.next(error)) << error;
}

TEST(EnvelopeWriter, NumbersEnvelopesAsTheClientExpects) {
    EnvelopeWriter writer;
    Plogin_ack ack(1, 100);
    Phello hello(1, String(""));
    // One writer encodes both, in this order, so the low bytes of their sequence numbers, at
    // offset 7, are 0 and 1.
    std::string a = writer.encode(ack), b = writer.encode(hello);
    ASSERT_GE(a.size(), 14u);
    EXPECT_EQ(std::uint8_t(a[0]), 0x7E);
    EXPECT_EQ(std::uint8_t(a[1]), 0xAF);
    EXPECT_EQ(a[7], 0);
    EXPECT_EQ(b[7], 1);
    // The length field, high byte first, counts the whole envelope with its header.
    EXPECT_EQ(std::size_t(std::uint8_t(a[2]) << 8 | std::uint8_t(a[3])), a.size());
}

TEST(LineFront, AnswersTheModemScriptAndSwitchesToTheLink) {
    LineFront front;
    auto feed = [&front](const std::string& s) { return front.feed(s.data(), s.size()); };
    EXPECT_EQ(feed("ATZ\r").reply, "\r\nOK\r\n");
    EXPECT_EQ(feed("at\r").reply, "\r\nOK\r\n");
    // A command may arrive in pieces: nothing is answered until the carriage return ends it.
    LineFront::Result dial = feed("atdt01234");
    EXPECT_EQ(dial.reply, "");
    dial = feed("5\r");
    EXPECT_NE(dial.reply.find("CONNECT"), std::string::npos);
    EXPECT_NE(dial.reply.find("ascend%"), std::string::npos);
    // The length is given because the text ends in a zero byte that a plain C string would lose:
    // 18 characters of command, the carriage return and 3 bytes of the link make 22. Those 3 must
    // come back in rest, or the first frame would lose its start.
    LineFront::Result open = feed(std::string("tcp 127.0.0.1 7018\r\x10\x02\x00", 22));
    EXPECT_TRUE(open.online);
    EXPECT_EQ(open.command, "tcp 127.0.0.1 7018");
    EXPECT_EQ(open.rest, std::string("\x10\x02\x00", 3));
}

TEST(LineFront, FramesFromTheFirstByteMeanTheClientDialledItself) {
    LineFront front;
    std::string frame("\x10\x02\x00xyz", 6);
    LineFront::Result r = front.feed(frame.data(), frame.size());
    EXPECT_TRUE(r.online);
    // Nothing was a command, so the frame is handed on whole, including the two bytes that gave it
    // away.
    EXPECT_EQ(r.rest, frame);
    EXPECT_EQ(r.reply, "");
}

TEST(LineFront, HangUpAndBackOnline) {
    LineFront front;
    std::string s = "tcp h 1\r";
    ASSERT_TRUE(front.feed(s.data(), s.size()).online);
    // escape() goes back to command mode without hanging up, which is why ATO can resume the line
    // and ATH can end it.
    EXPECT_EQ(front.escape(), "\r\nOK\r\n");
    s = "ATO\r";
    EXPECT_TRUE(front.feed(s.data(), s.size()).online);
    EXPECT_EQ(front.escape(), "\r\nOK\r\n");
    s = "ATH\r";
    LineFront::Result r = front.feed(s.data(), s.size());
    EXPECT_TRUE(r.hangUp);
    EXPECT_EQ(r.reply, "\r\nOK\r\n");
    s = "hello\r";
    // A new LineFront, since the other one has hung up; a line that is no known command gets
    // ERROR.
    EXPECT_EQ(LineFront().feed(s.data(), s.size()).reply, "\r\nERROR\r\n");
}

} // namespace
} // namespace mmtest
