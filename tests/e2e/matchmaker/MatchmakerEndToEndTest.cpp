// Whole client stacks against the matchmaker program: registration and
// login, a proposal taken through offer, acceptance, start and play by two
// connections, a club with members, a list longer than one read, pages and a
// download, the scripted players, and the hang-up.

#include "MatchmakerRun.h"

#include "framework/LoopbackRouter.h"
#include "framework/Messages.h"
#include "service/ApiState.h"
#include "service/ClientApi.h"
#include "service/CommStack.h"
#include "service/Records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

namespace mme2e {
namespace {

using namespace std::chrono_literals;

// Copies a record's bytes into a T. Bytes beyond the size of T are cut off, and a shorter record
// leaves the remaining fields zero; T must be a plain struct for the copy to be valid.
template <class T>
T as(const std::vector<unsigned char>& bytes) {
    T t{};
    std::memcpy(&t, bytes.data(), std::min(sizeof t, bytes.size()));
    return t;
}

// Binary mode keeps line ends as they are, so the text can be compared byte for byte with what was
// downloaded. A file that cannot be opened gives an empty string.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pipe a child reports through: fds[0] is read by the test, fds[1] is written by the child. A
// test that closes the write end early sets it to -1, so that the destructor does not close the
// same number twice.
struct Report {
    int fds[2] = {-1, -1};
    Report() {
        if (pipe(fds) != 0) std::abort();
    }
    ~Report() {
        close(fds[0]);
        if (fds[1] >= 0) close(fds[1]);
    }
};

// Runs one client to its end; its report on failure.
void runClient(const MatchmakerRun& run, const std::function<void(ClientSide&)>& body,
               std::string* textOut = nullptr, bool viaModem = false) {
    std::string text;
    // The qualified name reaches the runner of the enclosing namespace, which this wrapper would
    // otherwise hide. A failure is only recorded, so the caller still gets the text and goes on to
    // its log checks.
    EXPECT_TRUE(mme2e::runClient(run, body, text, std::chrono::seconds(40), viaModem))
        << text << "\nmatchmaker log:\n"
        << run.log();
    if (textOut) *textOut = text;
}

// The proposer's side of taking an offer up: the proposal made and locked in to, the offer
// heard, accepted in the record and then to the room. The proposal as the service made it.
proposal proposeAndAccept(ClientSide& me, const char* proposer, const char* game, const char* guest,
                          const std::function<void(std::int32_t)>& made) {
    proposal p{};
    std::strcpy(p.player, proposer);
    std::strcpy(p.game, game);
    std::strcpy(p.opponent, "ANYONE");
    std::strcpy(p.start, "NOW");
    p.number = 2;
    p.minskill = 1;
    p.maxskill = 10;
    me.check(pxCreate(TableProposal, &p) == 0, "pxCreate proposal");
    // From here on the service's copy counts, not p: the id and the play mode are filled in there.
    proposal stored = as<proposal>(me.waitFor(PxCreate).record);
    me.check(stored.id > 0, "the proposal record");
    me.check(pxLockin(stored.id) == 0, "pxLockin");
    me.check(me.waitFor(PxLockin).id == stored.id, "the room id");
    // Called only once the lock-in is confirmed, so a guest who learns the id through it finds the
    // proposer already in the room. An empty function is skipped.
    if (made) made(stored.id);
    me.check(me.waitFor(PxArrived).nick == guest, std::string(guest) + " arrives");
    me.check(me.waitFor(PxOffer).nick == guest, std::string(guest) + " offers");
    // The proposal id and the player name the guest's offer; status 'A' marks it accepted. The
    // update is answered before pxAccept tells the room, so the record is settled by the time the
    // guest hears of it.
    offer o{};
    o.proposal = stored.id;
    std::strcpy(o.player, guest);
    o.type = 'P';
    o.status = 'A';
    me.check(pxUpdate(TableOffer, &o) == 0, "accept the offer");
    me.waitFor(PxUpdate);
    me.check(pxAccept(stored.id, guest) == 0, "pxAccept");
    me.check(me.waitFor(PxAccept).nick == guest, "the acceptance");
    return stored;
}

// Host and guest run at the same time in two child processes. The host passes the proposal's id to
// the guest through the channel; everything else between them goes through the matchmaker, and
// each side waits for the event that the other's last step causes.
TEST(MatchmakerEndToEnd, TwoConnectionsTakeAProposalFromOfferToPlay) {
    MatchmakerRun run("play");
    ASSERT_TRUE(run.running());
    Channel channel;
    Report hostReport, guestReport;

    // startClient is used instead of runClient, which would run the host to its end before the
    // guest existed, while the host waits for BOB to arrive.
    pid_t host = startClient(run, hostReport.fds[1], [&](ClientSide& me) {
        me.check(pxConnect() == 0, "pxConnect");
        player fresh{};
        // Registered in lower case, yet the records, the events and the log are all expected to
        // carry HOSTESS.
        std::strcpy(fresh.nickname, "hostess");
        std::strcpy(fresh.password, "pw1");
        std::strcpy(fresh.firstname, "Hester");
        me.check(pxRegister(&fresh) == 0, "pxRegister");
        player found{};
        me.check(pxLogin("hostess", "pw1", &found) == 0, "pxLogin");
        // The player record that login hands back must have its password field blank.
        me.check(std::strcmp(found.password, "") == 0, "the find sent a password");
        gameplayer g{};
        std::strcpy(g.player, "HOSTESS");
        std::strcpy(g.game, "CHESS");
        me.check(pxCreate(TableGameplayer, &g) == 0, "register the game");
        me.waitFor(PxCreate);

        // The id travels as decimal text, which the guest turns back into a number with stoi.
        proposal made = proposeAndAccept(me, "HOSTESS", "CHESS", "BOB", [&](std::int32_t id) {
            me.send(channel.toB[1], std::to_string(id));
        });
        me.check(made.parlomexcompliant == 'N', "the play mode");

        parameter t{};
        t.proposal = made.id;
        std::strcpy(t.name, "TIME");
        std::strcpy(t.value, "30");
        me.check(pxUpdate(TableParameter, &t) == 0, "update the parameter");
        // The room is given the echoed record's name and value, not those of t, so the "30" in the
        // notice has been through the service's answer.
        parameter echoed = as<parameter>(me.waitFor(PxUpdate).record);
        me.check(pxSetParam(echoed.name, echoed.value) == 0, "pxSetParam");
        me.check(me.waitFor(PxSetparam).text == "30", "the parameter notice");
        me.check(pxMessage("HOSTESS", "good luck") == 0, "pxMessage");
        // A chat line comes back to its sender too, under the same event the guest waits for.
        me.check(me.waitFor(PxMessage).text == "good luck", "own chat line");

        me.check(pxStart() == 0, "pxStart");
        me.waitFor(PxStart);
        me.check(pxPlay('N') == 0, "pxPlay");
        me.waitFor(PxPlay);
        me.note("host plays");
    });
    pid_t guest = startClient(run, guestReport.fds[1], [&](ClientSide& me) {
        me.connectAndLogin("bob", "password");
        // Without the id the guest has no room to enter, so this wait also holds it back until the
        // host has locked in.
        std::int32_t id = std::stoi(me.receive(channel.toB[0]));
        me.check(pxLockin(id) == 0, "pxLockin");
        me.waitFor(PxLockin);
        // The status stays zero here; it is the host who sets it to 'A' when accepting.
        offer o{};
        o.proposal = id;
        std::strcpy(o.player, "BOB");
        o.type = 'P';
        me.check(pxCreate(TableOffer, &o) == 0, "create the offer");
        me.waitFor(PxCreate);
        me.check(pxOffer(id) == 0, "pxOffer");
        // The acceptance names the guest, not the host, on both sides of the room.
        me.check(me.waitFor(PxAccept).nick == "BOB", "accepted");
        // Parameter, chat line and start are awaited in the order in which the host sends them.
        me.check(me.waitFor(PxSetparam).text == "30", "the parameter");
        ClientSide::Event said = me.waitFor(PxMessage);
        me.check(said.nick == "HOSTESS" && said.text == "good luck", "the chat line");
        me.waitFor(PxStart);
        me.check(pxPlay('N') == 0, "pxPlay");
        me.waitFor(PxPlay);
        me.note("guest plays");
    });
    // A pipe reader sees the end only when every write end is closed, so the parent gives up its
    // own copies before it reads the reports.
    close(hostReport.fds[1]);
    close(guestReport.fds[1]);
    hostReport.fds[1] = guestReport.fds[1] = -1;
    std::string hostText, guestText;
    // Both children are finished before either result is judged, so a failure on one side still
    // shows the report of the other.
    bool hostOk = finishClient(host, hostReport.fds[0], hostText);
    bool guestOk = finishClient(guest, guestReport.fds[0], guestText);
    EXPECT_TRUE(hostOk) << hostText;
    EXPECT_TRUE(guestOk) << guestText;
    std::string log = run.logWith({"HOSTESS plays match", "BOB plays match"});
    EXPECT_NE(log.find("HOSTESS registered"), std::string::npos) << log;
    EXPECT_NE(log.find("HOSTESS plays match"), std::string::npos) << log;
    EXPECT_NE(log.find("BOB plays match"), std::string::npos) << log;
    // A direct connection leaves this line in the log; the client that comes through its own modem
    // is expected to leave none.
    EXPECT_NE(log.find("terminal server: tcp 127.0.0.1 7018"), std::string::npos) << log;
    // Neither the log nor the transcript holds a password.
    for (const std::string& text : {log, run.transcript()}) {
        EXPECT_EQ(text.find("PW1"), std::string::npos);
        EXPECT_EQ(text.find("PASSWORD"), std::string::npos);
    }
    EXPECT_EQ(log.find("good luck"), std::string::npos) << "typed text stays out of the log";
    EXPECT_EQ(log.find("dropped"), std::string::npos) << log;
}

// Two clients run one after the other, so whatever BOB sees of the club has been kept by the
// service after ANN's client ended.
TEST(MatchmakerEndToEnd, AClubWithMembers) {
    MatchmakerRun run("club");
    ASSERT_TRUE(run.running());
    runClient(run, [](ClientSide& me) {
        me.connectAndLogin("ann", "secret");
        club k{};
        std::strcpy(k.name, "E2E CLUB");
        std::strcpy(k.prospectus, "Made by a test");
        me.check(pxCreate(TableClub, &k) == 0, "pxCreate club");
        club made = as<club>(me.waitFor(PxCreate).record);
        // The creator was left blank in k; the service has to fill it in from the login.
        me.check(std::strcmp(made.creator, "ANN") == 0, "the creator");
        // ANN joins by a record of her own, as BOB does later; the member list then has to hold
        // each of them once.
        clubmember m{};
        std::strcpy(m.club, "E2E CLUB");
        std::strcpy(m.player, "ANN");
        me.check(pxCreate(TableClubmember, &m) == 0, "join");
        me.waitFor(PxCreate);
    });
    runClient(run, [](ClientSide& me) {
        me.connectAndLogin("bob", "password");
        clubmember m{};
        std::strcpy(m.club, "E2E CLUB");
        std::strcpy(m.player, "BOB");
        me.check(pxCreate(TableClubmember, &m) == 0, "join");
        me.waitFor(PxCreate);
        bool listed = false;
        // The club may stand anywhere in the list, since one match is enough.
        for (const auto& r : me.browse(4, 2, "", "BOB,Member", sizeof(club)))
            listed = listed || std::strcmp(as<club>(r).name, "E2E CLUB") == 0;
        me.check(listed, "the club among BOB's clubs");
        std::vector<std::string> members;
        for (const auto& r : me.browse(5, 6, "", "E2E CLUB", sizeof(clubmember)))
            members.push_back(as<clubmember>(r).player);
        // The comparison is exact: ANN before BOB, and nobody else.
        me.check(members == std::vector<std::string>{"ANN", "BOB"}, "the members");
        // The hang-up goes through the modem's escape and ATH once the chain has ended.
        me.check(pxDisconnect() == 0, "pxDisconnect");
        auto deadline = std::chrono::steady_clock::now() + 20s;
        // pxDisconnect only begins the hang-up. The stack stops while events are pumped, so the
        // loop goes on until it has, or for 20 seconds at most.
        while (CommStack::started() && std::chrono::steady_clock::now() < deadline) {
            pumpEvents();
            std::this_thread::sleep_for(1ms);
        }
        me.check(!CommStack::started(), "the stack stopped");
    });
    // ANN's client made the first connection to this matchmaker, so BOB's is #2.
    std::string log = run.logWith({"#2 disconnect requested", "#2 hung up"});
    EXPECT_NE(log.find("#2 disconnect requested"), std::string::npos) << log;
    EXPECT_NE(log.find("#2 hung up"), std::string::npos) << log;
}

TEST(MatchmakerEndToEnd, AListLongerThanOneReadAndThePages) {
    MatchmakerRun run("lists");
    ASSERT_TRUE(run.running());
    std::string pages = std::string(MATCHMAKER_ASSETS) + "/pages";
    runClient(run, [&](ClientSide& me) {
        me.connectAndLogin("eve", "golf18");
        // Even rounds propose DOGFIGHT and odd ones GOLF, which gives 13 and 12. Each answer is
        // awaited before the next record is sent.
        for (int i = 0; i < 25; ++i) {
            proposal p{};
            std::strcpy(p.player, "EVE");
            std::strcpy(p.game, i % 2 ? "GOLF" : "DOGFIGHT");
            std::strcpy(p.start, "NOW");
            p.minskill = 1;
            p.maxskill = 10;
            me.check(pxCreate(TableProposal, &p) == 0, "pxCreate");
            me.waitFor(PxCreate);
        }
        std::size_t seen = me.browse(14, 1, "", "EVE,NOW,1,10,*,*,*", sizeof(proposal)).size();
        // The 25, EVE's own seed proposal and the two open ones of CAROL and BOB.
        me.check(seen == 28, "28 proposals, got " + std::to_string(seen));

        // The welcome page and its image, in chunks.
        static std::string page;
        // The handler captures nothing, so the page and its end flag are static to be within its
        // reach.
        static bool ended = false;
        setChunkHandler([](std::int32_t n, const std::uint8_t* data, std::int32_t length) {
            // 5 is the number given to pxRequestChunk below; chunks under any other number are
            // turned down. A null data pointer marks the end of the page and adds no bytes.
            if (n != 5) return -1;
            if (!data)
                ended = true;
            else
                page.append(reinterpret_cast<const char*>(data), std::size_t(length));
            return 0;
        });
        me.check(pxRequestChunk("http:///welcome.htm", 5) == 0, "pxRequestChunk");
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            pumpEvents();
            std::this_thread::sleep_for(1ms);
        }
        me.check(ended, "the page ended");
        // Equality with the file on disk shows that no chunk was lost, repeated or put out of
        // order.
        me.check(page == fileText(pages + "/welcome.htm"), "the page's bytes");

        // A form on the news page downloads a file.
        me.check(pxSubmitForm("/download", "file=readme.txt\n") == 0, "pxSubmitForm");
        std::string file, name;
        bool done = false, submitted = false;
        deadline = std::chrono::steady_clock::now() + 10s;
        while (!done && std::chrono::steady_clock::now() < deadline) {
            pumpEvents();
            // The answer to the form and the pieces of the file share one queue, so both are
            // handled in the same loop and other kinds are passed over. The queue is emptied even
            // after the last piece, so a form answer lying behind it still counts.
            while (routerA->poll() > 0) {
                std::unique_ptr<Message> m(routerA->receive());
                if (!m) break;
                if (m->kind() == AsubmitForm::Kind) submitted = true;
                if (m->kind() != AloadFile::Kind) continue;
                auto& f = static_cast<AloadFile&>(*m);
                name = f.name.text();
                // A piece of length 0 ends the file; the append after it then adds nothing.
                if (f.length == 0) done = true;
                file.append(reinterpret_cast<const char*>(f.data.data()), std::size_t(f.length));
            }
            std::this_thread::sleep_for(1ms);
        }
        me.check(submitted && done, "the download ended");
        me.check(name == "readme.txt", "the file's name");
        me.check(file == fileText(pages + "/files/readme.txt"), "the file's bytes");
    });
}

// The matchmaker's own player BOT1 is the proposer here and the client is the guest. The client
// sends neither a parameter nor a start, yet waits for both, so they have to come from BOT1.
TEST(MatchmakerEndToEnd, AScriptedPlayerAcceptsAndStartsTheGame) {
    MatchmakerRun run("bots", {"--bots", "1"});
    ASSERT_TRUE(run.running());
    runClient(run, [](ClientSide& me) {
        me.connectAndLogin("dave", "tanks1");
        // BOT1's open proposal.
        std::int32_t id = 0;
        // With several matches the last one's id is kept; with none the id stays 0 and the check
        // below fails.
        for (const auto& r : me.browse(14, 1, "", "DAVE,NOW,1,10,*,BOT1,*", sizeof(proposal)))
            id = as<proposal>(r).id;
        me.check(id > 0, "BOT1 has a proposal");
        me.check(pxLockin(id) == 0, "pxLockin");
        me.waitFor(PxLockin);
        me.check(me.waitFor(PxMessage).nick == "BOT1", "BOT1 says hello");
        offer o{};
        o.proposal = id;
        std::strcpy(o.player, "DAVE");
        o.type = 'P';
        me.check(pxCreate(TableOffer, &o) == 0, "create the offer");
        me.waitFor(PxCreate);
        me.check(pxOffer(id) == 0, "pxOffer");
        me.check(me.waitFor(PxAccept).nick == "DAVE", "BOT1 accepts");
        me.waitFor(PxSetparam);
        me.waitFor(PxStart);
        me.check(pxPlay('N') == 0, "pxPlay");
        me.waitFor(PxPlay);
    });
}

// The roles are turned round: BOB proposes and BOT1 arrives and offers of its own accord. The test
// then follows the match past the game to its end and BOT1's departure.
TEST(MatchmakerEndToEnd, AScriptedPlayerTakesUpAPersonsProposalAndPlaysItInModeA) {
    MatchmakerRun run("botguest", {"--bots", "1"});
    ASSERT_TRUE(run.running());
    runClient(run, [](ClientSide& me) {
        me.connectAndLogin("bob", "password");
        // RACER is of play mode A: the stack stays as it is while the game runs.
        proposal made = proposeAndAccept(me, "BOB", "RACER", "BOT1", nullptr);
        me.check(made.parlomexcompliant == 'A', "the play mode");
        // BOB starts only after this line, when the guest has said it is ready.
        me.check(me.waitFor(PxMessage).nick == "BOT1", "BOT1 says it is ready");
        me.check(pxStart() == 0, "pxStart");
        me.waitFor(PxStart);
        me.check(pxPlay('A') == 0, "pxPlay");
        me.waitFor(PxPlay);
        // The game has run (the launcher leaves game-data mode behind it); the client pumps
        // again, answers the probe, and the match ends.
        pxGameLeave();
        // The end of the match and BOT1's leaving depend on steps after the game, so each wait is
        // given 20 seconds of its own.
        me.waitFor(PxEndplay, 20s);
        me.check(me.waitFor(PxLeft, 20s).nick == "BOT1", "BOT1 goes home");
    });
    std::string log = run.logWith({"BOT1 is back from the game", "BOB is back from the game"});
    EXPECT_NE(log.find("BOT1 plays match"), std::string::npos) << log;
    EXPECT_NE(log.find("BOB is back from the game"), std::string::npos) << log;
    // A match may end and still have had a request turned down on the way; this rules that out.
    EXPECT_EQ(log.find("refused"), std::string::npos) << log;
}

// The last argument of runClient sends the client through a modem of its own. The login, a lookup
// and the hang-up must work as before, but the log must show no terminal server.
TEST(MatchmakerEndToEnd, AClientThroughItsOwnModemGoesStraightToTheLink) {
    MatchmakerRun run("modem");
    ASSERT_TRUE(run.running());
    runClient(
        run,
        [](ClientSide& me) {
            me.connectAndLogin("carol", "checkmat");
            // Only the nickname is set; it is the key by which the record is looked up.
            player key{};
            std::strcpy(key.nickname, "ANN");
            me.check(pxFind(TablePlayer, &key) == 0, "pxFind");
            player ann = as<player>(me.waitFor(PxFind).record);
            // Someone else's record: the nickname and the CV, nothing more.
            me.check(std::strcmp(ann.nickname, "ANN") == 0 && ann.cv[0] != '\0',
                     "ANN's nickname and CV");
            me.check(ann.firstname[0] == '\0' && ann.callbacknumber[0] == '\0',
                     "ANN's names and telephone are hers");
            me.check(pxDisconnect() == 0, "pxDisconnect");
            auto deadline = std::chrono::steady_clock::now() + 20s;
            while (CommStack::started() && std::chrono::steady_clock::now() < deadline) {
                pumpEvents();
                std::this_thread::sleep_for(1ms);
            }
            me.check(!CommStack::started(), "the stack stopped");
        },
        nullptr, true);
    // This run has a single client, so its connection is #1.
    std::string log = run.logWith({"CAROL logged in", "#1 closed by the client"});
    EXPECT_EQ(log.find("terminal server:"), std::string::npos) << "the modem spoke for it";
    EXPECT_NE(log.find("CAROL logged in"), std::string::npos) << log;
    EXPECT_NE(log.find("#1 closed by the client"), std::string::npos) << log;
}

// The first matchmaker registers a player and ends; a second one under the same name has to find
// that player and must not load the seed again.
TEST(MatchmakerEndToEnd, TheStoreOutlivesARestartAndIsSeededOnce) {
    {
        // The inner block destroys the first run before the second starts, so the two never use
        // the folder at the same time. keepFolder() leaves the store behind for the second.
        MatchmakerRun first("again");
        ASSERT_TRUE(first.running());
        first.keepFolder();
        runClient(first, [](ClientSide& me) {
            me.check(pxConnect() == 0, "pxConnect");
            player fresh{};
            std::strcpy(fresh.nickname, "keeper");
            std::strcpy(fresh.password, "kept");
            me.check(pxRegister(&fresh) == 0, "pxRegister");
        });
    }
    MatchmakerRun second("again", {}, false);
    ASSERT_TRUE(second.running());
    EXPECT_NE(second.log().find("exists: the seed files are not loaded again"), std::string::npos)
        << second.log();
    runClient(second, [](ClientSide& me) {
        // Logging in with the account made in the first run shows that the store was kept.
        me.connectAndLogin("keeper", "kept");
        // The seed's proposals are there once, not twice.
        std::size_t seen = me.browse(14, 1, "", "KEEPER,NOW,1,10,*,*,*", sizeof(proposal)).size();
        // These are the open proposals of CAROL and BOB; a seed loaded twice would give four.
        me.check(seen == 2, "two open proposals, got " + std::to_string(seen));
    });
}

} // namespace
} // namespace mme2e
