// What a connection may cost the server: its output waiting to be sent is
// capped, a line that never goes online is closed, and the link gives up on
// a peer that keeps asking for frames again without ever acknowledging them.

#include "LineFixture.h"

namespace mmtest {
namespace {

class LimitsTest : public LineTest {
protected:
    // The frame of a message from a client that never reads the line: its link takes the
    // acknowledgement as given, or its window would close after three frames.
    std::string unheard(End& e, Message& m) {
        std::string payload = e.encoder.encode(m);
        e.client.send(payload.data(), std::int32_t(payload.size()), sec());
        std::string frame = e.client.takeOutput();
        const char ack[3] = {0x10, 0x06, char((e.client.core().sendSequence() + 127) % 128)};
        e.client.feed(ack, sizeof ack, sec());
        e.client.takeOutput();
        return frame;
    }
    static std::string nak() { return std::string("\x10\x15", 2); }
    void openList(End& e) {
        NbMessage list{};
        list.type = Popen;
        list.u.open.fid = 1;
        e.request(list);
    }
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
        if (c.online) e.greet();
        std::size_t most = 0;
        for (int i = 0; i < 5000 && !e.connection->finished(); ++i) {
            if (c.online) {
                CrequestChunk ask(String("http:///logo.img"), i);
                e.raw(unheard(e, ask) + nak());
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

TEST_F(LimitsTest, AClientGoneWhileItsPageIsSentEndsOnceTheRequestIsDone) {
    End& e = open();
    e.greet();
    close(e.far); // hung up: the first chunk's write fails in the middle of the answer
    e.far = -1;
    CrequestChunk ask(String("http:///logo.img"), 1);
    e.sendClient(ask);
    EXPECT_TRUE(e.connection->finished());
    std::string log = logText.str();
    EXPECT_NE(log.find("write failed"), std::string::npos) << log;
    const std::string line = "#" + std::to_string(e.connection->session()) + " disconnected";
    std::size_t gone = log.find(line);
    ASSERT_NE(gone, std::string::npos) << log;
    EXPECT_EQ(log.find(line, gone + line.size()), std::string::npos) << "once";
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
    openList(e);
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
    for (int round = 0; round < 10; ++round) {
        openList(e);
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
