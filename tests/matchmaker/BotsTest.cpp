// The scripted players take the other roles of a lobby.

#include "ServiceFixture.h"

#include "matchmaker/Bots.h"
#include "matchmaker/Lobby.h"

namespace mmtest {
namespace {

using namespace std::chrono_literals;

// Runs the service with scripted players on a clock that the tests move by hand, and watches them
// through the replies of one real client and through the log. Bots must be started and settled
// before a test reads their proposals or waits for their offers. The clock is then run for a
// stretch, and the collected replies are searched for the expected kinds. The tests cover a bot as
// proposer, as the one who offers, in a whole game, and the protection of names.
class BotsTest : public ServiceTest {
protected:
    // Runs the clock in small steps and collects what the client got.
    std::vector<Reply> run(Client& c, std::chrono::milliseconds total) {
        // Replies are taken at each 100 ms step, so after a run the client's queue is empty and a
        // following only() sees just the answer to the next request.
        std::vector<Reply> all;
        for (auto t = 0ms; t < total; t += 100ms) {
            advance(100ms);
            settle();
            for (Reply& r : c.replies())
                all.push_back(r);
        }
        return all;
    }
    static bool has(const std::vector<Reply>& r, std::uint8_t type, const char* nick = nullptr) {
        for (const Reply& x : r) {
            if (x.type() != type) continue;
            if (!nick) return true;
            // The nickname lies in a different part of the message for chat than for the other
            // types. Pass one only for Lmessage or for types that carry a choice, such as Raccept
            // and Roffer.
            const char* who = type == Lmessage ? x.nb.u.msg.nick : x.nb.u.choice.nick;
            if (std::strcmp(who, nick) == 0) return true;
        }
        return false;
    }
};

TEST_F(BotsTest, ABotAcceptsAnOfferSetsAParameterAndStarts) {
    Bots bots(*service, 1, 200ms);
    ASSERT_EQ(bots.start(), 1);
    settle();
    // The bot has made this proposal by itself, so its id must be asked for; a value above 0 shows
    // that it exists.
    std::int32_t pid = bots.players()[0]->ownProposal();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(service->lobby().members(pid).size(), 1u) << "the bot waits in its room";

    Client& ann = login("ANN", "SECRET");
    sendId(ann, Plockin, pid);
    std::vector<Reply> got = run(ann, 1000ms);
    EXPECT_TRUE(has(got, Rlockin));
    EXPECT_TRUE(has(got, Lmessage, "BOT1")) << "a greeting";
    offer o{};
    o.proposal = pid;
    std::strcpy(o.player, "ANN");
    o.type = 'P';
    // An offer takes two requests: the record is stored first, then Poffer tells the room. The bot
    // reacts to it by accepting, setting a parameter and starting.
    sendRecord(ann, Pcreate, TableOffer, o);
    ASSERT_EQ(ann.only().type(), Rcreate);
    sendId(ann, Poffer, pid);
    got = run(ann, 2000ms);
    EXPECT_TRUE(has(got, Raccept, "ANN"));
    EXPECT_TRUE(has(got, Lsetparam));
    ASSERT_TRUE(has(got, Lstart));
    Cplay play(pid, 0, 'N');
    service->receive(ann.id, play);
    EXPECT_EQ(ann.games, 1);
    // The bot played too, and is back from its game after a while.
    run(ann, 1500ms);
    EXPECT_NE(logText.str().find("BOT1 plays match"), std::string::npos);
    EXPECT_NE(logText.str().find("BOT1 is back from the game"), std::string::npos);
}

TEST_F(BotsTest, AProposalOpenToAnyoneGetsAnOfferFromAFreeBot) {
    Bots bots(*service, 2, 200ms);
    ASSERT_EQ(bots.start(), 2);
    settle();
    Client& ann = login("ANN", "SECRET");
    sendRecord(ann, Pcreate, TableProposal, newProposal("ANN", "RACER"));
    // The service assigns the id, so it is read from the record in the reply and not from the one
    // sent.
    std::int32_t pid = ann.only().record<proposal>().id;
    sendId(ann, Plockin, pid);
    std::vector<Reply> got = run(ann, 1500ms);
    EXPECT_TRUE(has(got, Larrived));
    EXPECT_TRUE(has(got, Roffer, "BOT1"));
    EXPECT_FALSE(has(got, Roffer, "BOT2")) << "one bot is enough";
    // Accepted, the bot says so.
    offer o{};
    o.proposal = pid;
    std::strcpy(o.player, "BOT1");
    o.status = 'A';
    sendRecord(ann, Pupdate, TableOffer, o);
    // Empties the queue of the answer to the update, so that it is not mixed with the replies to
    // the acceptance.
    ann.replies();
    sendChoice(ann, Paccept, pid, "BOT1");
    got = run(ann, 1000ms);
    EXPECT_TRUE(has(got, Lmessage, "BOT1"));
    // A bot does not answer a bot's chat, but it answers a person's once.
    NbMessage chat{};
    chat.type = Pmessage;
    std::strcpy(chat.u.msg.text, "ready?");
    send(ann, chat);
    got = run(ann, 1000ms);
    // The bot's earlier message was collected by the run before, so this counts only what it says
    // in the second after the question.
    int lines = 0;
    for (const Reply& r : got)
        if (r.type() == Lmessage && std::strcmp(r.nb.u.msg.nick, "BOT1") == 0) ++lines;
    EXPECT_EQ(lines, 1);
}

TEST_F(BotsTest, ABotPlaysAPersonsProposalFromTheOfferToTheGameAndLeaves) {
    Bots bots(*service, 1, 200ms);
    ASSERT_EQ(bots.start(), 1);
    settle();
    Client& ann = login("ANN", "SECRET");
    // A game that others may join while it runs.
    sendRecord(ann, Pcreate, TableProposal, newProposal("ANN", "RACER"));
    proposal made = ann.only().record<proposal>();
    // The later play request uses the same letter as its mode, and the bot's log line must name it
    // too.
    ASSERT_EQ(made.parlomexcompliant, 'A');
    sendId(ann, Plockin, made.id);
    ASSERT_TRUE(has(run(ann, 1500ms), Roffer, "BOT1"));
    // ANN accepts as her lobby does: the offer record, then the notice; then she starts.
    offer o{};
    o.proposal = made.id;
    std::strcpy(o.player, "BOT1");
    o.type = 'P';
    o.status = 'A';
    sendRecord(ann, Pupdate, TableOffer, o);
    ASSERT_EQ(ann.only().type(), Rupdate);
    sendChoice(ann, Paccept, made.id, "BOT1");
    ASSERT_TRUE(has(run(ann, 1000ms), Lmessage, "BOT1"));
    NbMessage start{};
    start.type = Pstart;
    start.u.match.offer = made.id;
    send(ann, start);
    std::vector<Reply> got = ann.replies();
    ASSERT_TRUE(has(got, Lstart));
    // The match number is known only from the start notice. It cannot stay 0 unnoticed by the
    // check above, which demands that notice.
    std::int32_t match = 0;
    for (const Reply& r : got)
        if (r.type() == Lstart) match = r.nb.u.match.matchid;
    Cplay play(made.id, match, 'A');
    service->receive(ann.id, play);
    EXPECT_EQ(ann.games, 1);
    EXPECT_EQ(ann.gameMode, 'A');
    got = run(ann, 1000ms);
    EXPECT_NE(logText.str().find("BOT1 plays match " + std::to_string(match) + " in mode A"),
              std::string::npos)
        << logText.str();
    // Both come back; the bot then leaves the room and goes home.
    service->returned(ann.id);
    got = run(ann, 5000ms);
    EXPECT_TRUE(has(got, Lendplay));
    EXPECT_TRUE(has(got, Lleft));
    EXPECT_NE(logText.str().find("BOT1 is back from the game"), std::string::npos);
    // The whole log is searched, so this also shows that no request of the bot was refused at any
    // step.
    EXPECT_EQ(logText.str().find("refused"), std::string::npos) << logText.str();
    // ANN alone is left in the room.
    EXPECT_EQ(service->lobby().members(made.id).size(), 1u);
}

TEST_F(BotsTest, NobodyLogsInAsABotAndABotNeverTakesAPersonsName) {
    Client& c = connect();
    player person{};
    std::strcpy(person.nickname, "BOT2");
    std::strcpy(person.password, "MINE");
    // The person must register before the bots start. BOT2 is then taken, so start() brings up
    // only one of the two bots.
    sendRecord(c, Pcreate, TablePlayer, person);
    ASSERT_EQ(c.only().type(), Rcreate);
    Bots bots(*service, 2, 200ms);
    EXPECT_EQ(bots.start(), 1);
    // An empty password does not open a bot's account either. The same connection may try again,
    // as the next arrival shows.
    arrive(c, "BOT1", "");
    EXPECT_EQ(c.only().type(), Rerror);
    arrive(c, "BOT2", "MINE");
    EXPECT_EQ(c.only().type(), Rarrived) << "the person's account is untouched";
}

} // namespace
} // namespace mmtest
