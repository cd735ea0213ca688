// A match of play mode 'N' over two lines: from the play signal until each
// player's line comes back (its run of 'W'), what one game writes reaches the
// other raw, and nothing else is written on those lines.

#include "LineFixture.h"

namespace mmtest {
namespace {

class RelayTest : public LineTest {
protected:
    // The frames a line carries over a few turns of the clock, its client acknowledging them.
    std::vector<std::string> framesOf(End& e, std::size_t atLeast) {
        std::vector<std::string> frames;
        for (int i = 0; i < 40 && frames.size() < atLeast; ++i) {
            for (const std::string& f : e.toClient())
                frames.push_back(f);
            if (frames.size() < atLeast) later(500ms);
        }
        return frames;
    }
    static bool holds(const std::vector<std::string>& frames, std::uint8_t type) {
        for (const std::string& f : frames)
            if (kindOf(f) == P2A::Kind && replyOf(f).type() == type) return true;
        return false;
    }
};

TEST_F(RelayTest, TheTwoGamesOfAMatchTalkRawUntilEachLineComesBack) {
    End& ann = open();
    End& carol = open();
    ann.greet();
    carol.greet();
    ann.loginAs("ANN", "SECRET");
    carol.loginAs("CAROL", "CHECKMAT");
    const std::int32_t pid = proposalOf("CAROL"); // CHESS: the game takes the line
    NbMessage lock{};
    lock.type = Plockin;
    lock.u.id = pid;
    carol.request(lock);
    ann.request(lock);
    acceptedOffer(pid, "ANN"); // CAROL has accepted ANN's offer
    NbMessage start{};
    start.type = Pstart;
    start.u.match.offer = pid;
    carol.request(start);
    std::int32_t match = 0;
    for (End* e : {&ann, &carol})
        for (const std::string& f : framesOf(*e, 1))
            if (replyOf(f).type() == Lstart) match = replyOf(f).nb.u.match.matchid;
    ASSERT_GT(match, 0);

    // ANN plays first; her client takes the play signal and acknowledges it.
    Cplay play(pid, match, 'N');
    ann.sendClient(play);
    ASSERT_EQ(kinds(ann.toClient()), std::vector<int>{Pnowplay::Kind});
    // Her game writes before CAROL's has begun: a message that looks like a frame is
    // still the game's.
    const std::string first = std::string("\x10\x02", 2) + "ANN: e2e4";
    ann.raw(first);
    EXPECT_EQ(carol.line(), "") << "CAROL's line is still the link's";
    // CAROL asks to play; her client has the signal but its acknowledgement is late.
    carol.sendClient(play);
    std::string bytes = carol.line();
    carol.client.feed(bytes.data(), bytes.size(), sec());
    std::string signal;
    ASSERT_TRUE(carol.client.receive(signal));
    EXPECT_EQ(kindOf(signal), Pnowplay::Kind);
    EXPECT_EQ(bytes.find("ANN"), std::string::npos) << "nothing of the game before its turn";
    carol.flushClient(); // the acknowledgement: from now on her game owns the line
    EXPECT_EQ(carol.line(), first);

    // Both ways, raw, with 'W' that is the game's own.
    carol.raw("CAROL: e7e5");
    EXPECT_EQ(ann.line(), "CAROL: e7e5");
    ann.raw("WWW!");
    EXPECT_EQ(carol.line(), "WWW!");
    ann.raw("XW");
    EXPECT_EQ(carol.line(), "X");
    later(150ms);
    EXPECT_EQ(carol.line(), "W") << "a 'W' at the end goes on after a moment";

    // The room goes on meanwhile; none of it is written on the players' lines.
    Client& bob = login("BOB", "PASSWORD");
    sendId(bob, Plockin, pid);
    NbMessage chat{};
    chat.type = Pmessage;
    std::strcpy(chat.u.msg.text, "good game?");
    send(bob, chat);
    later(3s);
    EXPECT_EQ(ann.line(), "");
    EXPECT_EQ(carol.line(), "");

    // ANN's line comes back: her run of 'W' is not relayed, her link takes up again.
    ann.raw(std::string(1024, 'W'));
    EXPECT_EQ(carol.line(), "");
    std::vector<std::string> frames = framesOf(ann, 3);
    EXPECT_TRUE(holds(frames, Lendplay));
    EXPECT_TRUE(holds(frames, Lmessage)) << "what waited for her";
    // What CAROL's game writes now reaches nobody.
    carol.raw("CAROL: are you there?");
    later(1s);
    EXPECT_EQ(ann.line().find("are you there"), std::string::npos);

    // CAROL's line comes back too, in the four writes her client makes.
    for (int i = 0; i < 4; ++i)
        carol.raw(std::string(256, 'W'));
    frames = framesOf(carol, 3);
    EXPECT_TRUE(holds(frames, Lendplay));
    for (End* e : {&ann, &carol})
        EXPECT_FALSE(e->connection->finished()) << logText.str();
    EXPECT_EQ(logText.str().find("gave up"), std::string::npos) << logText.str();
    EXPECT_EQ(logText.str().find("dropped an envelope"), std::string::npos) << logText.str();
}

} // namespace
} // namespace mmtest
