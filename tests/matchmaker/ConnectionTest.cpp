// A connection at the level of line bytes: the modem front, the data link
// driven over the socket, the sequence reset before the greeting, pacing,
// holding traffic during a game, probes and the client's return.

#include "LineFixture.h"

namespace mmtest {
namespace {

class ConnectionTest : public LineTest {
protected:
    void SetUp() override {
        LineTest::SetUp();
        end = &open();
        connection = end->connection.get();
        client = &end->client;
    }

    std::string line() { return end->line(); }
    void raw(const std::string& bytes) { end->raw(bytes); }
    std::vector<std::string> toClient() { return end->toClient(); }
    void flushClient() { end->flushClient(); }
    void sendClient(Message& m) { end->sendClient(m); }
    void greet() { end->greet(); }

    // ANN on this connection and CAROL, her proposer, start CAROL's proposal; ANN asks to
    // play it in `mode`. CAROL is returned.
    Client& startGame(char mode) {
        Client& carol = login("CAROL", "CHECKMAT");
        std::int32_t pid = proposalOf("CAROL");
        sendId(carol, Plockin, pid);
        end->loginAs("ANN", "SECRET");
        NbMessage lock{};
        lock.type = Plockin;
        lock.u.id = pid;
        end->request(lock);
        toClient();
        acceptedOffer(pid, "ANN"); // CAROL has accepted ANN's offer
        NbMessage start{};
        start.type = Pstart;
        start.u.match.offer = pid;
        send(carol, start);
        toClient();
        Cplay play(pid, 0, mode);
        sendClient(play);
        return carol;
    }
    void chatTo(Client& from) {
        NbMessage chat{};
        chat.type = Pmessage;
        std::strcpy(chat.u.msg.text, "are you there?");
        send(from, chat);
    }

    End* end = nullptr;
    Connection* connection = nullptr;
    BufferedDataLink* client = nullptr;
};

TEST_F(ConnectionTest, TheModemScriptIsAnsweredOnARawLine) {
    raw("ATZ\r");
    EXPECT_EQ(line(), "\r\nOK\r\n");
    raw("atdt5551234\r");
    std::string shown = line();
    EXPECT_NE(shown.find("CONNECT"), std::string::npos);
    EXPECT_NE(shown.find("ascend%"), std::string::npos);
    raw("tcp 127.0.0.1 7018\r");
    EXPECT_EQ(line(), "");
    greet();
    EXPECT_NE(logText.str().find("terminal server: tcp 127.0.0.1 7018"), std::string::npos);
}

TEST_F(ConnectionTest, TheGreetingGoesOutAsFrameZeroHalfASecondAfterTheAcknowledgement) {
    Clogin_begin begin(String(""), String(""), String("7"), String(""));
    sendClient(begin);
    std::string bytes = line();
    // The ACK of the client's frame 0, then Plogin_ack as the service's frame 0; the Phello waits.
    EXPECT_EQ(bytes.find(std::string("\x10\x06\x00\x10\x02\x00", 6)), 0u);
    client->feed(bytes.data(), bytes.size(), sec());
    std::string p;
    ASSERT_TRUE(client->receive(p));
    EXPECT_EQ(kindOf(p), Plogin_ack::Kind);
    EXPECT_FALSE(client->receive(p));
    client->core().resetSequence();
    later(100ms);
    EXPECT_EQ(line(), "") << "nothing before the acknowledgement is through";
    flushClient(); // the ACK of frame 0
    later(400ms);
    EXPECT_EQ(line(), "") << "and not within half a second of it";
    later(200ms);
    bytes = line();
    EXPECT_EQ(bytes.find(std::string("\x10\x02\x00", 3)), 0u) << "numbered from 0 again";
    client->feed(bytes.data(), bytes.size(), sec());
    ASSERT_TRUE(client->receive(p)) << "the client takes it as the next frame";
    EXPECT_EQ(kindOf(p), Phello::Kind);
    // The client's next frame is its frame 0 too.
    Chello hello;
    sendClient(hello);
    EXPECT_EQ(client->core().sendSequence(), 1);
    toClient();
    EXPECT_TRUE(client->drained()) << "the service acknowledged the Chello as frame 0";
}

TEST_F(ConnectionTest, BadFramesAreRefusedByTheLinkAndBadEnvelopesDropped) {
    greet();
    // A frame with a broken CRC gets a NAK.
    raw(std::string("\x10\x02\x01"
                    "abc"
                    "\x10\x03\x00\x00",
                    10));
    EXPECT_EQ(line(), std::string("\x10\x15", 2));
    EXPECT_NE(logText.str().find("refused a frame: bad check sum"), std::string::npos)
        << logText.str();
    // A good frame that holds no envelope is dropped with a log line.
    std::string junk = "not an envelope";
    ASSERT_GT(client->send(junk.data(), std::int32_t(junk.size()), sec()), 0);
    flushClient();
    toClient();
    EXPECT_NE(logText.str().find("dropped an envelope: bad magic"), std::string::npos)
        << logText.str();
    // The connection goes on.
    NbMessage find{};
    find.type = Pfind;
    std::strcpy(find.u.obj.object, "player");
    player p{};
    std::strcpy(p.nickname, "ANN");
    std::uint8_t bytes[kNbMaxBody];
    find.u.obj.size = std::uint32_t(encodeRecord(*tableByCode(TablePlayer), &p, bytes));
    find.u.obj.body = bytes;
    DataBlock block;
    int n = encodeBlock(find, block);
    A2P a(block, n);
    sendClient(a);
    std::vector<std::string> frames = toClient();
    EXPECT_EQ(kinds(frames), std::vector<int>{P2A::Kind});
}

TEST_F(ConnectionTest, BulkDataIsPacedByAcknowledgements) {
    greet();
    CrequestChunk request(String("http:///logo.img"), 1); // 8018 bytes: eight chunks and the end
    sendClient(request);
    int chunks = 0;
    for (int turn = 0; turn < 100 && chunks < 9; ++turn) {
        std::vector<std::string> frames = toClient();
        EXPECT_LE(frames.size(), 2u) << "one chunk (two frames at most) at a time";
        for (const std::string& f : frames)
            if (kindOf(f) == PloadChunk::Kind) ++chunks;
        later(25ms);
    }
    EXPECT_EQ(chunks, 9);
}

TEST_F(ConnectionTest, NothingGoesToAPlayerDuringTheGameAndProbesFindHisReturn) {
    greet();
    Client& carol = startGame('A');
    std::vector<std::string> frames = toClient();
    ASSERT_EQ(kinds(frames), std::vector<int>{Pnowplay::Kind});
    // While the client plays, the room's chat waits.
    chatTo(carol);
    later(1000ms);
    std::string quiet = line();
    EXPECT_EQ(quiet, "") << "no frame while the client plays";
    later(1100ms);
    EXPECT_EQ(line(), std::string("\x10\x05", 2)) << "an ENQ probe";
    // The game is still running: the client answers nothing. Then it is back.
    later(2000ms);
    EXPECT_EQ(line(), std::string("\x10\x05", 2));
    std::string answer = std::string("\x10\x06", 2) + char(client->core().expected() - 1);
    raw(answer);
    later(1ms);
    frames = toClient();
    ASSERT_EQ(kinds(frames), (std::vector<int>{P2A::Kind, P2A::Kind}));
    EXPECT_NE(logText.str().find("back from the game: answered a probe"), std::string::npos);
}

// The client does not run its link during a game, so the play signal's acknowledgement may
// still be owed when the game starts; a game of minutes must not make the link give up.
class ConnectionGameTest : public ConnectionTest, public ::testing::WithParamInterface<char> {};

TEST_P(ConnectionGameTest, AFrameStillUnacknowledgedWhenTheGameStartsOutlastsALongGame) {
    const char mode = GetParam();
    greet();
    Client& carol = startGame(mode);
    std::string bytes = line();
    client->feed(bytes.data(), bytes.size(), sec());
    std::string p;
    ASSERT_TRUE(client->receive(p));
    EXPECT_EQ(kindOf(p), Pnowplay::Kind);
    client->takeOutput(); // its acknowledgement never left: the game had taken over
    chatTo(carol);
    std::string during;
    for (int i = 0; i < 1200 && !connection->finished(); ++i) {
        later(500ms);
        during += line();
    }
    ASSERT_FALSE(connection->finished()) << logText.str();
    if (mode == 'N')
        EXPECT_EQ(during, "") << "the game owns the line";
    else
        EXPECT_NE(during.find(std::string("\x10\x05", 2)), std::string::npos) << "probes";
    // The client runs again and reads what waited on the line.
    client->feed(during.data(), during.size(), sec());
    flushClient();
    if (mode == 'N') raw(std::string(1024, 'W'));
    // Back, it takes a few seconds before it reads the line: no frame is overdue for the game.
    std::string waiting;
    for (int i = 0; i < 10; ++i) {
        later(500ms);
        waiting += line();
    }
    ASSERT_FALSE(connection->finished()) << logText.str();
    std::vector<std::string> frames;
    client->feed(waiting.data(), waiting.size(), sec());
    for (std::string f; client->receive(f);)
        frames.push_back(f);
    flushClient();
    for (int i = 0; i < 40 && frames.size() < 2; ++i) {
        later(500ms);
        for (const std::string& f : toClient())
            frames.push_back(f);
    }
    EXPECT_FALSE(connection->finished()) << logText.str();
    EXPECT_EQ(kinds(frames), (std::vector<int>{P2A::Kind, P2A::Kind})) << "the chat, the end";
    EXPECT_NE(logText.str().find("back from the game"), std::string::npos);
    EXPECT_EQ(logText.str().find("gave up"), std::string::npos) << logText.str();
}

INSTANTIATE_TEST_SUITE_P(Modes, ConnectionGameTest, ::testing::Values('A', 'N'),
                         [](const ::testing::TestParamInfo<char>& info) {
                             return std::string("Mode") + info.param;
                         });

TEST_F(ConnectionTest, AfterALineModeGameTheBurstOfWMarksTheReturn) {
    greet();
    connection->enterGame('N');
    later(5000ms);
    EXPECT_EQ(line(), "") << "no probes while the game owns the line";
    raw(std::string(10, 'W'));
    EXPECT_EQ(logText.str().find("back from the game"), std::string::npos);
    raw(std::string(1014, 'W'));
    EXPECT_NE(logText.str().find("back from the game: released the line"), std::string::npos);
}

TEST_F(ConnectionTest, TheEscapeAndATHHangUp) {
    greet();
    later(300ms);
    raw("+++");
    EXPECT_EQ(line(), "") << "too soon after the last bytes: noise on the link";
    later(600ms); // the client's guard can be little over a second, read late
    raw("+");
    raw("++"); // as the line happened to carry it
    EXPECT_EQ(line(), "\r\nOK\r\n");
    raw("ATH\r");
    EXPECT_EQ(line(), "\r\nOK\r\n");
    later(1ms);
    EXPECT_TRUE(connection->finished());
    EXPECT_NE(logText.str().find("hung up"), std::string::npos);
}

TEST_F(ConnectionTest, AShutdownTellsTheClientWhy) {
    greet();
    connection->shutdown("the matchmaker stopped");
    EXPECT_TRUE(connection->finished());
    std::vector<std::string> frames = toClient();
    ASSERT_EQ(kinds(frames), std::vector<int>{Pdisconnect::Kind});
    EXPECT_NE(frames[0].find("the matchmaker stopped"), std::string::npos);
}

TEST_F(ConnectionTest, ALinkThatIsNeverAcknowledgedDies) {
    greet();
    NbMessage find{};
    find.type = Popen;
    find.u.open.fid = 1;
    DataBlock block;
    int n = encodeBlock(find, block);
    A2P a(block, n);
    sendClient(a);
    line(); // the Ropen frame, never acknowledged
    for (int i = 0; i < 40 && !connection->finished(); ++i)
        later(1000ms);
    EXPECT_TRUE(connection->finished());
    EXPECT_NE(logText.str().find("the data link gave up"), std::string::npos);
}

} // namespace
} // namespace mmtest
