// The competitions against the matchmaker program, headless, in a client
// process of its own, reached from the notice board as a person would: EVE
// joins the LIONS with their password, challenges ANN on the CHESS LADDER and
// finds the proposal on the board, steps through the GOLF LEAGUE's divisions,
// reads the RACER CUP's draw and creates a club. Screenshots go to
// <build>/shots/e2e_comp_*.png.

#include "MatchmakerRun.h"
#include "ScreenRig.h"
#include "tests/screens/board/ClientSession.h"
#include "tests/screens/board/PageViewerSetup.h"
#include "tests/screens/board/Widgets.h"

#include "competitions/CandCList.h"
#include "competitions/Clubs.h"
#include "competitions/CompetitionType.h"
#include "competitions/Editors.h"
#include "competitions/GetPassword.h"
#include "competitions/Tables.h"
#include "framework/Messages.h"
#include "html/Html.h"
#include "platform/core/Clock.h"
#include "screens/board/Board.h"
#include "screens/board/ClubsHook.h"
#include "screens/board/NoticeBoard.h"
#include "screens/board/TimeChooser.h"
#include "screens/board/Welcome.h"
#include "service/ApiState.h"
#include "service/Browser.h"
#include "service/ClientApi.h"
#include "shell/Globals.h"
#include "shell/Param.h"
#include "ui/ScrollBox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using mme2e::ClientSide;

// The search form the board makes, known to the test while it lives.
class WatchedClubs : public Clubs {
public:
    explicit WatchedClubs(Address owner) : Clubs(owner) { open = this; }
    ~WatchedClubs() override { open = nullptr; }
    static WatchedClubs* open;
};
WatchedClubs* WatchedClubs::open = nullptr;

std::string at(int x, int y) {
    return "click " + std::to_string(x) + " " + std::to_string(y) + "\n";
}
// Line i of a list whose first line is at `top`.
std::string atLine(int x, int top, int i) {
    return at(x, top + 6 + 13 * i);
}

int find(ScrollBox* box, const std::string& text) {
    for (int i = 0; i < box->GetCount(); ++i)
        if (box->GetField(i) != nullptr && text == box->GetField(i)) return i;
    return -1;
}

// The person at the client, who also reads what he was last told.
class Person : public ClientSession {
public:
    explicit Person(ClientSide& side) : ClientSession(side, "e2e_comp_") {}

    // The last thing the user was told.
    std::string told() {
        const std::vector<std::string>& got = rig.owner().got();
        for (auto it = got.rbegin(); it != got.rend(); ++it)
            if (it->rfind("Mdisperror[", 0) == 0) return *it;
        return "";
    }
    void waitToBeTold(const std::string& text) {
        until([&] { return told().find(text) != std::string::npos; }, "told: " + text);
    }
};

// The search form's arrows, its choosers' radio buttons and OK, its buttons.
const std::string kCompArrow = at(150, 207), kMemberArrow = at(150, 239), kOk = at(347, 306);
const std::string kClub = at(309, 217), kLadder = at(309, 247), kLeague = at(432, 217),
                  kKnockout = at(432, 247), kYes = at(394, 217), kNo = at(394, 247);
const std::string kSearch = at(88, 273), kNew = at(88, 298), kNotice = at(88, 326);
// The result list's buttons and the tables'.
const std::string kListContinue = at(223, 316), kJoin = at(333, 316), kTable = at(443, 316);
const std::string kTableContinue = at(307, 316), kChallenge = at(423, 316),
                  kNextDivision = at(218, 251);

void competitionsSession(ClientSide& side) {
    side.connectAndLogin("EVE", "GOLF18");
    std::string folder = std::filesystem::current_path().string();
    Person eve(side);
    std::filesystem::current_path(folder);
    theParam = new Param();
    theParam->currentNickname = "EVE";
    theParam->localClockAtLogin = platform::timeNow();
    theParam->serviceClockAtLogin = serviceTime;
    for (const char* g : {"CHESS", "GOLF", "RACER"})
        appendGame(theParam->games, new GameEntry(g, "C:\\GAMES\\X"));
    clubsFactory = [](Address owner) -> Screen* { return new WatchedClubs(owner); };
    fillPageViewerResources();

    auto phase = std::make_unique<NoticeBoard>(eve.rig.owner().address());
    eve.until(
        [&] {
            return phase->welcome() != nullptr &&
                   phase->welcome()->viewer()->shownPage() != nullptr;
        },
        "the welcome page shows");
    eve.play(at(357, 432));
    eve.until([&] { return phase->board() != nullptr; }, "the board opens");
    Board* board = phase->board();
    eve.until([&] { return textOf(*board, "server_timef") != ""; }, "the clocks run");

    eve.play(at(352, 372));
    eve.until([&] { return WatchedClubs::open != nullptr; }, "the competitions open");
    Clubs* clubs = WatchedClubs::open;
    auto search = [&](const std::string& typeRadio, const std::string& memberRadio,
                      const std::string& name) {
        eve.play(kCompArrow + typeRadio + kOk + kMemberArrow + memberRadio + kOk + kSearch);
        eve.until(
            [&] { return clubs->list() != nullptr && find(clubs->list()->names(), name) >= 0; },
            "the list holds " + name);
        return find(clubs->list()->names(), name);
    };
    auto openTable = [&](int type, int row) {
        eve.play(atLine(300, 164, row) + kTable);
        eve.until([&] { return clubs->list()->table(type) != nullptr; }, "the table opens");
        return clubs->list()->table(type);
    };

    // The LIONS, joined with their password.
    int lions = search(kClub, kNo, "LIONS");
    eve.play(atLine(300, 164, lions) + kJoin);
    eve.until([&] { return clubs->list()->prompt() != nullptr; }, "the password is asked");
    eve.play("text \"ROAR\"\n");
    eve.shot("password");
    eve.play("key 13\n");
    eve.waitToBeTold("You have joined this club");
    side.check(find(clubs->list()->names(), "LIONS") < 0, "the LIONS leave the list");
    eve.play(kListContinue);

    // ANN challenged on the CHESS LADDER: EVE is third, two places below.
    int chess = search(kLadder, kYes, "CHESS LADDER");
    CompetitionTable* ladder = openTable(LADDER, chess);
    ScrollBox* entrants = ladder->column("entrant");
    eve.until([&] { return fidTable[12].browser == nullptr && entrants->GetCount() == 3; },
              "the ladder's ranking");
    side.check(find(entrants, "ANN") == 1 && find(entrants, "EVE") == 2, "CAROL, ANN, EVE");
    eve.shot("ladder");
    eve.play(atLine(400, 197, 1) + kChallenge);
    eve.until([&] { return ladder->timeChooser() != nullptr; }, "the start time is asked");
    eve.play(kOk);
    eve.waitToBeTold("Proposal created");
    const proposal& sent = ladder->pendingProposal();
    side.check(std::string(sent.opponent) == "ANN" && std::string(sent.ladder) == "CHESS LADDER",
               "the proposal is EVE's to ANN on the ladder");
    side.check(std::strlen(sent.start) == 17 && sent.start[2] == '/' && sent.start[8] == ' ',
               std::string("a start of dd/mm/yy hh:mm:ss: ") + sent.start);
    eve.play(kTableContinue + kListContinue);

    // The GOLF LEAGUE's two divisions.
    int golf = search(kLeague, kYes, "GOLF LEAGUE");
    auto* league = static_cast<LeagueTable*>(openTable(LEAGUE, golf));
    ScrollBox* players = league->column("entrant");
    eve.until([&] { return !league->searching() && players->GetCount() == 3; },
              "division 1 of the league");
    side.check(find(players, "EVE") == 0, "EVE leads division 1");
    eve.play(kNextDivision);
    eve.until([&] { return !league->searching() && find(players, "CAROL") >= 0; },
              "division 2 of the league");
    side.check(players->GetCount() == 2 && textOf(*league, "division") == "2",
               "CAROL and DAVE in division 2");
    eve.shot("league");
    eve.play(kTableContinue + kListContinue);

    // The RACER CUP's draw.
    int cup = search(kKnockout, kYes, "RACER CUP");
    CompetitionTable* draw = openTable(KNOCKOUT, cup);
    eve.until([&] { return draw->column("round")->GetCount() == 3; }, "the cup's draw");
    side.check(std::string(draw->column("player1")->GetField(1)) == "EVE" &&
                   std::string(draw->column("player2")->GetField(1)) == "DAVE",
               "EVE plays DAVE in round 1");
    eve.shot("draw");
    eve.play(kTableContinue + kListContinue);

    // A club of EVE's own, which she is not a member of until she joins it.
    eve.play(kCompArrow + kClub + kOk + kNew);
    eve.until([&] { return clubs->editor(CLUB) != nullptr; }, "the club editor opens");
    eve.play("text \"GOLFERS\"\nkey 9\ntext \"Golf on Sundays.\"\nkey 9\ntext \"PUTT\"\n");
    eve.shot("newclub");
    eve.play(at(307, 316));
    eve.waitToBeTold("Club created");
    eve.play(at(423, 316));
    search(kClub, kNo, "GOLFERS");
    eve.play(kListContinue + kNotice);
    eve.until([&] { return WatchedClubs::open == nullptr; }, "back on the board");

    // The challenge on the board.
    eve.play(at(367, 310));
    ScrollBox* proposers = board->column(Board::Proposer);
    eve.until(
        [&] { return fidTable[Board::kFid].browser == nullptr && find(proposers, "EVE") >= 0; },
        "EVE's challenge on the board");
    eve.shot("board");

    phase.reset();
    clearPageViewerResources();
    for (int i = 0; i < 50; ++i)
        eve.turn();
    pxDisconnect();
    delete theParam;
    theParam = nullptr;
}

} // namespace

TEST(CompetitionsEndToEnd, JoinChallengeBrowseAndCreate) {
    mme2e::MatchmakerRun run("competitions");
    ASSERT_TRUE(run.running());
    std::string text;
    EXPECT_TRUE(mme2e::runClient(run, competitionsSession, text, std::chrono::seconds(150)))
        << text << "\nmatchmaker log:\n"
        << run.log();
    EXPECT_NE(text.find("EVE's challenge on the board"), std::string::npos) << text;
    // The club's password travelled in its record, and no log holds it.
    EXPECT_EQ(run.log().find("ROAR"), std::string::npos);
}
