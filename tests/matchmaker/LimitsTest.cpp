// What a connection may cost the server: its output waiting to be sent is
// capped, a line that never goes online is closed, and the link gives up on
// a peer that keeps asking for frames again without ever acknowledging them.

#include "LineFixture.h"

namespace mmtest {
namespace {

class LimitsTest : public LineTest {
protected:
    // A frame as a client's link writes it, with a sequence number of the test's choosing:
    // a peer that never reads the acknowledgements cannot use a link of its own.
    static std::string frame(int seq, const std::string& payload) {
        std::string out = {0x10, 0x02, char(seq)};
        std::uint16_t crc = std::uint16_t(seq);
        for (char c : payload) {
            crc = linkCrc(crc, std::uint8_t(c));
            out += c;
            if (c == 0x10) out += c;
        }
        out += {0x10, 0x03, char(crc & 0xFF), char(crc >> 8)};
        return out;
    }
    static std::string nak() { return std::string("\x10\x15", 2); }
};

TEST_F(LimitsTest, AClientThatNeverReadsIsClosedAtTheCapAndGivesItsMemoryBack) {
    ConnectionConfig cc;
    cc.maxPending = 64 * 1024;
    // Before the login: a dial in a loop, every reply left on the line. Logged in: a picture
    // asked for again and again, with a NAK after every request so that nothing is ever
    // taken as delivered.
    struct Case {
        const char* what;
        bool online;
    } cases[] = {{"dials in a loop", false}, {"asks for a picture in a loop", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        End& e = open(cc);
        int seq = 0;
        if (c.online) {
            e.greet();
            seq = e.client.core().sendSequence();
        }
        std::size_t most = 0;
        for (int i = 0; i < 5000 && !e.connection->finished(); ++i) {
            if (c.online) {
                CrequestChunk ask(String("http:///logo.img"), i);
                e.raw(frame(seq, e.encoder.encode(ask)) + nak());
                seq = (seq + 1) % 128;
            } else {
                e.raw("ATD5551234\r");
            }
            later(1ms);
            most = std::max(most, e.connection->pending());
        }
        ASSERT_TRUE(e.connection->finished()) << "pending " << e.connection->pending();
        EXPECT_LE(most, cc.maxPending);
        EXPECT_EQ(e.connection->pending(), 0u) << "what it held is freed";
        EXPECT_NE(logText.str().find("bytes wait to be sent and the client does not read them"),
                  std::string::npos)
            << logText.str();
    }
}

TEST_F(LimitsTest, ALineThatNeverGoesOnlineIsClosedAfterTheCommandLimit) {
    End& idle = open();
    End& busy = open();
    idle.raw("AT\r");
    busy.raw("ATD5551234\r");
    busy.raw("tcp 127.0.0.1 7018\r");
    busy.greet();
    later(59s);
    EXPECT_FALSE(idle.connection->finished());
    later(2s);
    EXPECT_TRUE(idle.connection->finished());
    EXPECT_NE(logText.str().find("closed: it did not go online within 60 s"), std::string::npos);
    EXPECT_FALSE(busy.connection->finished()) << "online, the limit is not the line's";
}

TEST_F(LimitsTest, TheLinkGivesUpOnAPeerThatOnlyEverAsksForFramesAgain) {
    End& e = open();
    e.greet();
    NbMessage list{};
    list.type = Popen;
    list.u.open.fid = 1;
    e.request(list);
    e.line(); // the Ropen frame, never acknowledged
    // A NAK every two seconds: each retransmission restarts the link's own timer.
    for (int i = 0; i < 60 && !e.connection->finished(); ++i) {
        e.raw(nak());
        e.line();
        later(2s);
    }
    EXPECT_TRUE(e.connection->finished());
    EXPECT_NE(logText.str().find("the data link gave up"), std::string::npos) << logText.str();
}

TEST_F(LimitsTest, ABurstOfNaksFromAClientShortOfRoomIsNotTakenForADeadLine) {
    End& e = open();
    e.greet();
    NbMessage list{};
    list.type = Popen;
    list.u.open.fid = 1;
    for (int round = 0; round < 10; ++round) {
        e.request(list);
        // Twenty NAKs within a second, then the client takes the frame.
        for (int i = 0; i < 20; ++i) {
            e.raw(nak());
            later(50ms);
        }
        ASSERT_FALSE(e.toClient().empty());
        later(1s);
    }
    EXPECT_FALSE(e.connection->finished()) << logText.str();
}

} // namespace
} // namespace mmtest
