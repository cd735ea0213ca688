// The logged-in phase against the matchmaker program, headless, in a client
// process of its own: the welcome page, the seeded proposals on the board, a
// filter that narrows them, a proposal composed and then found on the board
// and in the diary, a CV, and a quit with a call-back request. Screenshots go
// to <build>/shots/e2e_*.png.

#include "ClientSession.h"
#include "MatchmakerRun.h"
#include "PageViewerSetup.h"
#include "ScreenRig.h"
#include "Widgets.h"

#include "framework/Messages.h"
#include "html/Html.h"
#include "platform/core/Clock.h"
#include "screens/board/BaseFilter.h"
#include "screens/board/Board.h"
#include "screens/board/CallBack.h"
#include "screens/board/MyDiary.h"
#include "screens/board/NewProposal.h"
#include "screens/board/NoticeBoard.h"
#include "screens/board/PlayerCV.h"
#include "screens/board/Welcome.h"
#include "service/ApiState.h"
#include "service/Browser.h"
#include "service/ClientApi.h"
#include "shell/Globals.h"
#include "shell/Param.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using mme2e::ClientSide;

// Walks one player through the board by fixed click positions while a real matchmaker answers.
// boardSession is the body run in the client process: a step plays a script, then waits with until
// for its result, because replies only arrive over later turns. The steps build on one another:
// the filter stays on CHESS, so the new CHESS proposal adds exactly one row, and later waits rely
// on that count. The test at the end starts the matchmaker, runs the session under a time limit
// and searches its output.
std::string lineOf(ScrollBox* b, int i) {
    const char* t = b->GetField(i);
    return t != nullptr ? t : "";
}

// Returns the first row whose whole text matches, or -1. Check for -1 before passing the result to
// clickRow, which would otherwise click 13 pixels above the first line.
int rowOf(ScrollBox* b, const char* text) {
    for (int i = 0; i < b->GetCount(); ++i)
        if (lineOf(b, i) == text) return i;
    return -1;
}

// The closing newline lets several clicks be joined with + into one script.
std::string click(int x, int y) {
    return "click " + std::to_string(x) + " " + std::to_string(y) + "\n";
}
// A line of the game (x 200) or proposer (x 330) column.
std::string clickRow(int x, int row) {
    // Rows are 13 pixels apart, starting at y 203, so row 2 is clicked at y 229. Scrolling is not
    // taken into account.
    return click(x, 203 + 13 * row);
}

constexpr int kEditX = 80, kEditY = 297; // edit, search, create, back to the board
constexpr int kProposeX = 80, kProposeY = 325;
constexpr int kGameArrowX = 170, kGameArrowY = 175;
constexpr int kFirstGameX = 400, kFirstGameY = 193;
constexpr int kChooserOkX = 347, kChooserOkY = 306;

// No browser on the file id is taken to mean that its list has been read. That also holds when no
// list was started, so callers pair it with a check on the rows.
bool listRead(int fid) {
    return fidTable[fid].browser == nullptr;
}

void boardSession(ClientSide& side) {
    side.connectAndLogin("ANN", "SECRET");
    // Remembered before ClientSession is built, so that the session can return here whatever
    // directory that setup leaves current.
    std::string folder = std::filesystem::current_path().string();
    ClientSession s(side, "e2e_");
    // The resources are open now; pages and downloads land in the client's folder.
    std::filesystem::current_path(folder);
    theParam = new Param();
    theParam->currentNickname = "ANN";
    theParam->callbackNumber = "01234 567890";
    // These two readings belong together: they tie the local clock to the service's time.
    theParam->localClockAtLogin = platform::timeNow();
    theParam->serviceClockAtLogin = serviceTime;
    // CHESS goes in first because the later clicks on the first line of the game chooser expect to
    // pick it.
    for (const char* g : {"CHESS", "GOLF", "RACER"})
        appendGame(theParam->games, new GameEntry(g, "C:\\GAMES\\X"));

    fillPageViewerResources();
    auto phase = std::make_unique<NoticeBoard>(s.rig.owner().address());
    // The welcome screen can exist before its page is shown, so both are tested, the pointer
    // first.
    s.until(
        [&] {
            return phase->welcome() != nullptr &&
                   phase->welcome()->viewer()->shownPage() != nullptr;
        },
        "the welcome page shows");
    s.shot("welcome");
    s.play(click(357, 432)); // the viewer's exit
    s.until([&] { return phase->board() != nullptr; }, "the board opens");
    // This pointer and the two columns below are borrowed from the phase. They must not be used
    // once the board has quit.
    Board* board = phase->board();
    ScrollBox* games = board->column(Board::Game);
    ScrollBox* proposers = board->column(Board::Proposer);
    s.until([&] { return listRead(Board::kFid) && games->GetCount() > 0; },
            "the board lists the seeded proposals");
    side.check(rowOf(proposers, "CAROL") >= 0 && rowOf(proposers, "BOB") >= 0 &&
                   rowOf(proposers, "DAVE") >= 0,
               "CAROL's, BOB's and DAVE's proposals");
    // An absent row proves something only because the wait above has seen the list read to its
    // end.
    side.check(rowOf(proposers, "EVE") < 0, "EVE's proposal is for BOB only");
    s.until([&] { return textOf(*board, "server_timef") != ""; }, "the clocks run");
    s.shot("board");

    // A filter of CHESS only.
    s.play(click(kEditX, kEditY));
    s.until([&] { return board->child<BaseFilter>() != nullptr; }, "the search form opens");
    s.play(click(kGameArrowX, kGameArrowY));
    // One script picks the first game and then confirms it with the chooser's OK button.
    s.play(click(kFirstGameX, kFirstGameY) + click(kChooserOkX, kChooserOkY));
    s.until([&] { return board->child<BaseFilter>()->filter().gameKey == "CHESS"; },
            "the game chooser answers");
    s.shot("filter");
    s.play(click(kEditX, kEditY)); // search
    s.until([&] { return board->child<BaseFilter>() == nullptr; }, "the form closes");
    s.until([&] { return listRead(Board::kFid) && games->GetCount() > 0; },
            "the board searches again");
    // Only the game field differs from an unlimited key: NOW, skill 1 to 10, and * for proposer
    // and club.
    side.check(board->searchKey() == "ANN,NOW,1,10,CHESS,*,*", "the key " + board->searchKey());
    for (int i = 0; i < games->GetCount(); ++i)
        side.check(lineOf(games, i) == "CHESS", "only CHESS listed, not " + lineOf(games, i));
    side.check(rowOf(proposers, "BOB") < 0, "BOB's RACER filtered out");
    // Counted under the CHESS filter, which the new proposal also passes, so the board should then
    // show before + 1 rows.
    int before = games->GetCount();

    // A proposal of CHESS.
    s.play(click(kProposeX, kProposeY));
    s.until([&] { return board->child<NewProposal>() != nullptr; }, "the composer opens");
    s.play(click(kGameArrowX, kGameArrowY));
    s.play(click(kFirstGameX, kFirstGameY) + click(kChooserOkX, kChooserOkY));
    s.until([&] { return textOf(*board->child<NewProposal>(), "gamef") == "CHESS"; },
            "the game is chosen");
    s.shot("newproposal");
    s.play(click(kEditX, kEditY)); // create
    s.until([&] { return board->child<NewProposal>() == nullptr; }, "the proposal is created");
    s.until([&] { return listRead(Board::kFid) && games->GetCount() == before + 1; },
            "the new proposal on the board");
    side.check(rowOf(proposers, "ANN") >= 0, "ANN's proposal listed");
    s.shot("board_with_proposal");

    // The diary holds it.
    s.play(click(350, 403));
    s.until([&] { return board->child<MyDiary>() != nullptr; }, "the diary opens");
    // Valid only until the diary closes below; the later steps go back to the board's own columns.
    MyDiary* diary = board->child<MyDiary>();
    s.until(
        [&] {
            // The diary reads its list under its own file id, so the board's would not tell when
            // this one is finished.
            return listRead(MyDiary::kFid) && rowOf(diary->column(MyDiary::Proposer), "ANN") >= 0;
        },
        "the proposal in the diary");
    s.shot("mydiary");
    s.play(click(kEditX, kEditY)); // back to the board
    s.until([&] { return board->child<MyDiary>() == nullptr; }, "the diary closes");
    s.until([&] { return listRead(Board::kFid) && games->GetCount() == before + 1; },
            "the board reads its list again");

    // CAROL's CV.
    int carol = rowOf(proposers, "CAROL");
    side.check(carol >= 0, "CAROL listed");
    // The first click selects CAROL's line, the second opens the CV of the selected player.
    s.play(clickRow(330, carol) + click(470, 309));
    s.until(
        [&] {
            return board->playerCv() != nullptr && textOf(*board->playerCv(), "name") == "CAROL";
        },
        "CAROL's CV shows");
    // The text belongs to the CV screen, so it is checked before the click that closes it.
    const char* cv = textBoxNamed(*board->playerCv(), "cv")->GetField(0);
    side.check(cv != nullptr && std::string(cv) == "Club captain of the Lions.",
               std::string("the CV: ") + (cv ? cv : "(none)"));
    s.shot("playercv");
    s.play(click(357, 293));
    s.until([&] { return board->playerCv() == nullptr; }, "the CV closes");

    // Quit, asking for a call-back until three hours from now.
    s.play(click(580, 60));
    s.until([&] { return board->child<CallBack>() != nullptr; }, "the call-back screen opens");
    // Three clicks on the same spot, one for each hour.
    s.play(click(471, 252) + click(471, 252) + click(471, 252));
    s.shot("callback");
    s.play(click(440, 311));
    // The test below searches the output for this description, so the two strings must stay the
    // same word for word.
    s.until([&] { return s.rig.owner().count(Mnotice_end::Kind) == 1; },
            "the call-back is stored and the board quits");
    side.check(phase->board() == nullptr, "the board has gone");
    // Creating the proposal accounts for the single notice; one more sent to the owner at any step
    // would fail this check.
    side.check(s.rig.owner().count(Mdisperror::Kind) == 1, "only the proposal's notice shown");
    // The screens go before the page viewer's resources are cleared, and the spare turns run
    // before the connection is closed. theParam is deleted last, after everything that may still
    // read it.
    phase.reset();
    clearPageViewerResources();
    for (int i = 0; i < 50; ++i)
        s.turn();
    pxDisconnect();
    delete theParam;
    theParam = nullptr;
}

} // namespace

TEST(BoardEndToEnd, ALoggedInPlayerOnTheBoard) {
    mme2e::MatchmakerRun run("board");
    ASSERT_TRUE(run.running());
    std::string text;
    // On failure the client's output and the matchmaker's log are both printed, since either side
    // may have caused it.
    EXPECT_TRUE(mme2e::runClient(run, boardSession, text, std::chrono::seconds(150)))
        << text << "\nmatchmaker log:\n"
        << run.log();
    // Shows that the session got as far as its last wait, not merely that the client ended well.
    EXPECT_NE(text.find("the call-back is stored and the board quits"), std::string::npos) << text;
}
