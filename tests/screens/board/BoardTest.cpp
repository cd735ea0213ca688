// The notice board: its first search, the list in parallel columns, the
// clocks and the connection watch on the tick, the lamps, the lock-in, and
// its children.

#include "BoardFixture.h"

#include "platform/core/Clock.h"
#include "screens/board/Board.h"
#include "screens/board/ProposalScreen.h"
#include "service/ApiState.h"
#include "ui/Display.h"
#include "ui/DisplayContext.h"
#include "ui/Field.h"
#include "ui/Panel.h"
#include "ui/ScrollBox.h"

#include <gmock/gmock.h>

#include <cstdlib>

using ::testing::HasSubstr;

namespace {

// Points inside the board's widgets.
constexpr const char* kClickQuit = "click 580 60\n";
constexpr const char* kClickEdit = "click 80 297\n";
constexpr const char* kClickPropose = "click 80 325\n";
constexpr const char* kClickRefresh = "click 360 309\n";
constexpr const char* kClickDiary = "click 350 403\n";
constexpr const char* kClickLockIn = "click 250 309\n";
constexpr const char* kClickCv = "click 470 309\n";

// The line of row `row` in the game (x 200) or proposer (x 330) column.
std::string clickRow(int x, int row) {
    // Rows are 13 units apart and row 0 is hit at y 203, so clickRow(200, 1) gives "click 200
    // 216".
    return "click " + std::to_string(x) + " " + std::to_string(203 + 13 * row) + "\n";
}

// Reads the kind from the one shared display, so it reports whatever screen set the cursor last,
// not the board alone.
int cursor() {
    return displayContext->display->cursorKind;
}

class BoardTest : public BoardFixture {
protected:
    // The fixture's hook for destroying the screen under test; reset() on an empty pointer does
    // nothing, so a test that never called open() is fine here too.
    void closeScreens() override { board.reset(); }

    // Builds the board with the test's owner as its parent and pumps, which leaves the first
    // search asked for but not answered. A test then plays the service itself with answer, deliver
    // or list. Whatever the first search depends on, such as gameMode, has to be set before this
    // call.
    void open() {
        board = std::make_unique<Board>(rig.owner().address());
        rig.pump();
    }
    // A null row text becomes "(none)", because building a std::string from a null pointer is
    // undefined; a missing row then shows up as a plain mismatch in the test's output.
    std::string line(int column, int row) {
        const char* t = board->column(column)->GetField(row);
        return t != nullptr ? t : "(none)";
    }
    // Searches the board's shown fields by name and takes the first match. An unknown name yields
    // "(no field)", so a renamed field fails the comparison readably instead of crashing.
    std::string text(const char* name) {
        for (Field* f : board->shownFields)
            if (std::strcmp(f->name, name) == 0) return f->GetText();
        return "(no field)";
    }
    // The board with two rows: CAROL's CHESS (id 7) and BOB's RACER (id 9).
    void openWithTwoRows() {
        // CAROL's proposal becomes row 0 and BOB's row 1, the order that the clickRow calls in the
        // tests rely on. The list is complete on return, so the board is no longer waiting.
        open();
        list(Board::kFid, {&offer(7, "CAROL", "CHESS"), &offer(9, "BOB", "RACER")});
    }

    // Null until open() has run; line() and text() dereference it unchecked.
    std::unique_ptr<Board> board;
};

TEST_F(BoardTest, ListsTheProposalsOfItsFirstSearch) {
    open();
    // The key holds the nickname, the time, the lowest and highest skill, then the game and the
    // proposer's parts. The fields checked below show the same search to the user: the stars
    // appear as ALL and ANYONE, and 1 and 10 as "1-10".
    EXPECT_EQ(board->searchKey(), "JOE,NOW,1,10,*,*,*");
    EXPECT_EQ(rig.owner().count(Mgrey::Kind), 0) << "its owner is a process";
    EXPECT_EQ(text("gamef"), "ALL");
    EXPECT_EQ(text("propf"), "ANYONE");
    EXPECT_EQ(text("timef"), "NOW");
    EXPECT_EQ(text("skillf"), "1-10");
    // Nothing has answered the search yet, so the wait cursor stays until list() below brings the
    // rows and their end.
    EXPECT_EQ(cursor(), kCursorWait);
    // Both proposals are kept by reference and filled in after further calls of offer, so offer
    // must return storage that does not move when another one is made.
    proposal& a = offer(7, "CAROL", "CHESS");
    proposal& b = offer(9, "BOB", "RACER", "05/07/25 18:00:00");
    // Ladder and league are both set on purpose: the row must still show "L", since the ladder
    // outranks the league.
    std::strcpy(b.ladder, "FAST");
    std::strcpy(b.league, "ALSO");
    b.number = 4;
    b.minskill = 3;
    b.maxskill = 8;
    b.online = 'O';
    b.parlomexcompliant = 'N';
    list(Board::kFid, {&a, &b});
    EXPECT_EQ(cursor(), kCursorPointer);
    EXPECT_EQ(text("total"), "2");
    ASSERT_EQ(board->column(Board::Game)->GetCount(), 2);
    // This runs over the hidden columns as well. One proposal adds one line to each column, and
    // that shared row index is what ties the columns together; a column that missed a line would
    // pair a game with another proposal's id.
    for (int c = 0; c < ProposalScreen::kColumns; ++c)
        EXPECT_EQ(board->column(c)->GetCount(), 2) << "column " << c;
    EXPECT_EQ(line(Board::Kind, 1), "L");
    EXPECT_EQ(line(Board::Game, 1), "RACER");
    EXPECT_EQ(line(Board::Presence, 1), "O");
    EXPECT_EQ(line(Board::Proposer, 1), "BOB");
    EXPECT_EQ(line(Board::Start, 1), "05/07/25 18:00:00");
    EXPECT_EQ(line(Board::Places, 1), "4");
    EXPECT_EQ(line(Board::Skill, 1), "3-8");
    EXPECT_EQ(line(Board::Id, 1), "9");
    EXPECT_EQ(line(Board::PlayMode, 1), "N");
    // Row 0 was given no ladder, league or knockout here, so it falls through to "F".
    EXPECT_EQ(line(Board::Kind, 0), "F");
    // The hidden columns are never drawn or hit.
    EXPECT_EQ(board->scrollBoxes.count(), ProposalScreen::kVisibleColumns);
    expectMatchesGolden(rig.shot("board"), "tests/screens/board/golden/board.png");
}

TEST_F(BoardTest, TheArrowsScrollTheVisibleColumnsTogether) {
    open();
    // Pointers are collected first because the rows are delivered only after the open has been
    // answered.
    std::vector<proposal*> rows;
    for (int i = 0; i < 9; ++i)
        rows.push_back(&offer(i + 1, "BOB", "RACER"));
    // The list is opened and fed by hand and no end is sent, so the scrolling below happens while
    // the search is still loading.
    Aopen opened(Board::kFid, 1, 0);
    answer(opened);
    for (proposal* p : rows)
        deliver(Board::kFid, *p);
    // Each click on the lower arrow moves the top line by one, so two clicks take it from 0 to 2;
    // the upper arrow then takes it back to 1. Columns that moved separately would show parts of
    // different proposals on one line.
    play("click 186 301\nclick 186 301\n");
    for (int c = 0; c < ProposalScreen::kVisibleColumns; ++c)
        EXPECT_EQ(board->column(c)->top, 2) << "column " << c;
    play("click 186 180\n");
    for (int c = 0; c < ProposalScreen::kVisibleColumns; ++c)
        EXPECT_EQ(board->column(c)->top, 1) << "column " << c;
}

// The names are added and never cleared, so each step also proves the precedence: ladder before
// league, league before knockout, and "F" when all three are empty.
TEST_F(BoardTest, KindLetters) {
    // Value initialisation makes the three names empty strings, which the first check needs.
    proposal p{};
    EXPECT_STREQ(proposalKind(p), "F");
    std::strcpy(p.knockout, "CUP");
    EXPECT_STREQ(proposalKind(p), "K");
    std::strcpy(p.league, "LG");
    EXPECT_STREQ(proposalKind(p), "E");
    std::strcpy(p.ladder, "LD");
    EXPECT_STREQ(proposalKind(p), "L");
}

TEST_F(BoardTest, AnEmptyResultShowsNoRowsAndTheTotalZero) {
    open();
    Aopen opened(Board::kFid, 1, 0);
    answer(opened);
    // The answer to the open alone does not end the wait, as rows could still follow.
    EXPECT_EQ(cursor(), kCursorWait);
    // A next-answer carrying 0 ends the list. The pointer comes back at this point, before the
    // close has been answered.
    Anext end(Board::kFid, 0);
    answer(end);
    EXPECT_EQ(cursor(), kCursorPointer);
    Aclose closed(Board::kFid, 1);
    answer(closed);
    EXPECT_EQ(text("total"), "0");
    EXPECT_EQ(board->column(Board::Game)->GetCount(), 0);
}

TEST_F(BoardTest, SearchRefusals) {
    struct {
        const char* api;
        const char* shown;
        // Level 1 goes with a search that is already running, level 2 with the other refusals.
        int level;
    } cases[] = {{apiObjectInUse, "Search in progress", 1},
                 {apiFidRange, "BAD FID", 2},
                 {apiOperationFailed, "Unexpected return from pxFileOpen", 2},
                 {nullptr, "Unexpected return from pxFileOpen", 2}};
    // The last case passes a null text, which has to give the general message and must not be read
    // as a string.
    for (const auto& c : cases) {
        SearchRefusal r = searchRefusal(c.api);
        EXPECT_STREQ(r.text, c.shown);
        EXPECT_EQ(r.level, c.level);
    }
    // The texts are compared, not only the API's pointers.
    EXPECT_STREQ(searchRefusal(std::string("object in use").c_str()).text, "Search in progress");
}

TEST_F(BoardTest, ARefreshWhileTheListLoadsKeepsTheRowsShown) {
    open();
    Aopen opened(Board::kFid, 1, 0);
    answer(opened);
    // One row has arrived but no end, so the list still holds its file id and the refresh below is
    // refused.
    deliver(Board::kFid, offer(7, "CAROL", "CHESS"));
    rig.play(kClickRefresh);
    EXPECT_THAT(rig.owner().last(Mdisperror::Kind), HasSubstr("Search in progress"));
    // The refusal must come before the rows are cleared; otherwise the user would lose the list
    // and get no new one.
    EXPECT_EQ(board->column(Board::Game)->GetCount(), 1);
    // Once the list is closed, a refresh clears the rows and searches again.
    releaseBrowsers();
    rig.play(kClickRefresh);
    EXPECT_EQ(board->column(Board::Game)->GetCount(), 0);
    EXPECT_EQ(text("total"), "0");
    // The second search was accepted and awaits its answer, hence no rows, a total of zero and the
    // wait cursor at the same time.
    EXPECT_EQ(cursor(), kCursorWait);
}

TEST_F(BoardTest, ARefusedFirstSearchBringsThePointerBack) {
    // Set before open(), because the board starts its first search while it opens, and put back
    // straight afterwards so that only that search is refused.
    gameMode = 1; // the API refuses every call
    open();
    gameMode = 0;
    EXPECT_THAT(rig.owner().last(Mdisperror::Kind), HasSubstr("Unexpected return from pxFileOpen"));
    // No answer will ever come for a refused search, so the refusal itself has to end the wait
    // cursor.
    EXPECT_EQ(cursor(), kCursorPointer);
}

TEST_F(BoardTest, ClocksRunOnTheWholeSecondClock) {
    // The local clock and its value at login start out equal, so the connect time begins at zero
    // and each advance below is the connect time in seconds.
    clock.set(1000000);
    theParam->localClockAtLogin = 1000000;
    // The service's clock at the login: 2025-06-20 14:03:05 UTC.
    theParam->serviceClockAtLogin = 1750428185;
    open();
    // 3599 seconds are 59 minutes 59 seconds. The connect time drops the seconds and shows 0h 59m,
    // while the service clock goes from 14:03:05 to 15:03:04.
    clock.advance(3599);
    Mtime tick;
    rig.owner().send(tick, board->address());
    rig.pump();
    EXPECT_EQ(text("connect_timef"), "      0h   59m");
    EXPECT_EQ(text("server_timef"), " Jun 20 15:03");
    // The tick also writes the service's time into theParam, where other screens find it;
    // startText, for one, takes its seconds from there.
    EXPECT_EQ(theParam->serviceHour, 15);
    EXPECT_EQ(theParam->serviceMinute, 3);
    EXPECT_EQ(theParam->serviceSecond, 4);
    // The 3600th second turns the display over to 1h 0m.
    clock.advance(1);
    rig.owner().send(tick, board->address());
    rig.pump();
    EXPECT_EQ(text("connect_timef"), "      1h    0m");
    expectMatchesGolden(rig.shot("board_clocks"), "tests/screens/board/golden/board_clocks.png");
}

TEST_F(BoardTest, TheConnectionWatchQuitsOncePerTick) {
    open();
    Mtime tick;
    // Setting the flag sends nothing by itself; the board looks at it when the next tick arrives.
    serviceUnavailable = 1;
    rig.owner().send(tick, board->address());
    rig.pump();
    EXPECT_EQ(rig.owner().count(Mboard_quit::Kind), 1);
    EXPECT_THAT(rig.owner().last(Mboard_quit::Kind), HasSubstr(Board::kUnavailable));
    // The test leaves serviceUnavailable as it was and adds the second flag. The count goes from 1
    // to 2, not 3: one tick gives one quit, and its text is that of the lost connection.
    connectionLost = 1;
    rig.owner().send(tick, board->address());
    rig.pump();
    EXPECT_EQ(rig.owner().count(Mboard_quit::Kind), 2);
    EXPECT_THAT(rig.owner().last(Mboard_quit::Kind), HasSubstr(Board::kConnectionLost));
}

TEST_F(BoardTest, LampsStayLitForSixtyTicks) {
    open();
    EXPECT_FALSE(board->receivedLamp().lit());
    Aoffer offered(7, "BOB");
    answer(offered);
    EXPECT_TRUE(board->receivedLamp().lit());
    EXPECT_FALSE(board->acceptedLamp().lit());
    Mtime tick;
    // The ticks are queued first and then worked off by the 70 turns of the pump, which leaves
    // some turns to spare.
    for (int i = 0; i < 59; ++i)
        rig.owner().send(tick, board->address());
    rig.pump(70);
    EXPECT_TRUE(board->receivedLamp().lit());
    // The lamp starts at 180 and loses 3 a tick, so 59 ticks take away 177 and leave 3. The
    // sixtieth would put it out.
    EXPECT_EQ(board->receivedLamp().countdown(), 3);
    // A new offer while lit starts the three minutes again.
    answer(offered);
    EXPECT_EQ(board->receivedLamp().countdown(), 180);
    // Sixty full ticks after the restart bring 180 down to exactly 0, and a countdown of 0 means
    // unlit.
    for (int i = 0; i < 60; ++i)
        rig.owner().send(tick, board->address());
    rig.pump(70);
    EXPECT_FALSE(board->receivedLamp().lit());
    EXPECT_EQ(board->receivedLamp().countdown(), 0);
    Aselect selected(7, "JOE");
    answer(selected);
    EXPECT_TRUE(board->acceptedLamp().lit());
}

TEST_F(BoardTest, LockInTakesTheGameColumnAndCvTheProposerColumn) {
    openWithTwoRows();
    // Nothing is selected in either column yet, so both buttons answer with an error to the owner
    // and the board stays usable.
    rig.play(kClickLockIn);
    EXPECT_THAT(rig.owner().last(Mdisperror::Kind), HasSubstr("No Game Selected"));
    rig.play(kClickCv);
    EXPECT_THAT(rig.owner().last(Mdisperror::Kind), HasSubstr("No Player Selected"));
    // A click selects in the column hit only.
    rig.play(clickRow(200, 1) + clickRow(330, 0));
    // The state is the index of the selected row: 1 is BOB's RACER among the games, 0 is CAROL
    // among the proposers. The lock-in and the CV may therefore concern different proposals.
    EXPECT_EQ(board->column(Board::Game)->GetState(), 1);
    EXPECT_EQ(board->column(Board::Proposer)->GetState(), 0);
    // Forgets the two errors provoked above, so that the count of zero after the lock-in means
    // something.
    rig.owner().clear();
    rig.play(kClickLockIn);
    EXPECT_EQ(rig.owner().count(Mdisperror::Kind), 0);
    EXPECT_EQ(cursor(), kCursorWait);
    // Busy: clicks do nothing, keys still reach the panel.
    rig.play(kClickRefresh + std::string(kClickQuit));
    EXPECT_EQ(rig.owner().count(Mboard_quit::Kind), 0);
    // A refusal ends the busy state.
    Merror refused("No such proposal");
    // The answer releases the board as well as showing the text, which the quit click below proves
    // by getting through.
    answer(refused);
    EXPECT_THAT(rig.owner().last(Mdisperror::Kind), HasSubstr("No such proposal"));
    rig.play(kClickQuit);
    EXPECT_EQ(rig.owner().count(Mboard_quit::Kind), 1);
}

TEST_F(BoardTest, TheLobbyIsOpenedWithTheSelectedRowAndTheProposalsId) {
    open();
    // JOE is the nickname of the user in these tests, so this row is his own proposal; the other
    // differs from it only in case.
    proposal& mine = offer(12, "JOE", "GOLF", "05/07/25 18:00:00");
    mine.minskill = 2;
    mine.maxskill = 6;
    mine.parlomexcompliant = 'M';
    list(Board::kFid, {&offer(7, "joe", "CHESS"), &mine});
    // Row 1 is the second proposal. Its id 12 has to come from the row's data, not from its
    // position, and "2-6" is made from the two skill limits.
    ProposalScreen::LobbyRow r = board->lobbyRow(1);
    EXPECT_EQ(r.id, 12);
    EXPECT_EQ(r.game, "GOLF");
    EXPECT_EQ(r.proposer, "JOE");
    EXPECT_EQ(r.start, "05/07/25 18:00:00");
    EXPECT_EQ(r.skill, "2-6");
    EXPECT_EQ(r.isProposer, 1);
    EXPECT_EQ(r.playMode, "M");
    EXPECT_EQ(board->lobbyRow(0).isProposer, 0) << "the nickname is compared exactly";
}

TEST_F(BoardTest, ALockInTheApiRefusesAtOnceLeavesTheBoardLive) {
    openWithTwoRows();
    rig.play(clickRow(200, 0));
    // Switched on only after the list is loaded and a game is selected, so the lock-in is the one
    // call refused.
    gameMode = 1;
    rig.play(kClickLockIn);
    gameMode = 0;
    EXPECT_THAT(rig.owner().last(Mdisperror::Kind), HasSubstr("operation failed"));
    // A quit click is ignored while the board is busy, so its arrival shows that an immediate
    // refusal leaves no lock-in pending.
    rig.play(kClickQuit);
    EXPECT_EQ(rig.owner().count(Mboard_quit::Kind), 1);
}

TEST_F(BoardTest, AProtocolErrorEndsTheLockIn) {
    openWithTwoRows();
    rig.play(clickRow(200, 0) + kClickLockIn);
    Mproto bad;
    // Without this release the board would go on waiting for an answer to the lock-in and ignore
    // its buttons.
    answer(bad);
    rig.play(kClickQuit);
    EXPECT_EQ(rig.owner().count(Mboard_quit::Kind), 1);
}

TEST_F(BoardTest, QuitWithoutACallBackNumberEndsAtOnce) {
    open();
    rig.play(kClickQuit);
    EXPECT_EQ(rig.owner().count(Mboard_quit::Kind), 1);
    // A quit the user asked for carries an empty text; the connection watch puts its reason there
    // instead.
    EXPECT_THAT(rig.owner().last(Mboard_quit::Kind), HasSubstr("[]"));
}

TEST_F(BoardTest, QuitWithACallBackNumberAsksFirst) {
    theParam->callbackNumber = "01234 567890";
    open();
    rig.play(kClickQuit);
    // The quit is held back while the call-back screen is up, and the owner hears nothing until
    // that screen has ended.
    EXPECT_EQ(rig.owner().count(Mboard_quit::Kind), 0);
    expectMatchesGolden(rig.shot("callback"), "tests/screens/board/golden/callback.png");
    // Cancel: the user stays on the board.
    rig.play("click 330 311\n");
    EXPECT_EQ(rig.owner().count(Mboard_quit::Kind), 0);
    // The screen has to open a second time after a cancel, so the first one must have been put
    // away completely.
    rig.play(kClickQuit);
    // Do not call me: the board ends.
    rig.play("click 545 279\n");
    EXPECT_EQ(rig.owner().count(Mboard_quit::Kind), 1);
}

TEST_F(BoardTest, AComposedProposalReadsTheListAgainAndSaysSo) {
    openWithTwoRows();
    // Composing a proposal leads to a new search, which would be refused as "Search in progress"
    // while the first list still held its file id.
    releaseBrowsers();
    rig.play(kClickPropose);
    Mnewproposal_cancel cancelled("");
    rig.owner().send(cancelled, board->address());
    rig.pump();
    EXPECT_EQ(board->column(Board::Game)->GetCount(), 2) << "an empty text only closes it";
    rig.play(kClickPropose);
    // A text that is not empty is the sign that a proposal was made: the board shows it and
    // searches again.
    Mnewproposal_cancel created("Proposal Created");
    rig.owner().send(created, board->address());
    rig.pump();
    // The rows are cleared when the new search starts, and no answer has been given to it yet.
    EXPECT_EQ(board->column(Board::Game)->GetCount(), 0) << "read again";
    EXPECT_THAT(rig.owner().last(Mdisperror::Kind), HasSubstr("Proposal Created"));
    // The message ends in level 0, below the 1 and 2 used for refused searches, as it reports a
    // success.
    EXPECT_THAT(rig.owner().last(Mdisperror::Kind), ::testing::EndsWith(",0]"));
}

TEST_F(BoardTest, AFilterSearchTakesTheFormsTextsAndKey) {
    open();
    releaseBrowsers();
    rig.play(kClickEdit);
    // The form sends the finished key together with the texts for the four fields and the club
    // flag, so key and display have to agree already when they are sent.
    Mbasefilter_dosearch searched("JOE,TODAY,2,9,CHESS,*,LIONS", "CHESS", "LIONS", "TODAY", "2-9",
                                  1);
    rig.owner().send(searched, board->address());
    rig.pump();
    EXPECT_EQ(board->searchKey(), "JOE,TODAY,2,9,CHESS,*,LIONS");
    EXPECT_EQ(board->clubFlag(), 1);
    EXPECT_EQ(text("gamef"), "CHESS");
    EXPECT_EQ(text("propf"), "LIONS");
    EXPECT_EQ(text("timef"), "TODAY");
    EXPECT_EQ(text("skillf"), "2-9");
    EXPECT_EQ(fidTable[Board::kFid].browser != nullptr, true) << "searched again";
}

TEST_F(BoardTest, TheTickReachesTheBoardThroughAChildScreen) {
    // Set before the board opens: 7200 seconds since the login must show as 2h 0m.
    theParam->localClockAtLogin = clock.now() - 7200;
    openWithTwoRows();
    rig.play(clickRow(330, 0) + kClickCv);
    Mtime tick;
    // Posted without a destination, as the notice board posts it: the CV gets it.
    rig.owner().send(tick, Address(0));
    rig.pump();
    // The CV screen is in front at this point, so the new time can only appear if the tick was
    // handed on to the board behind it.
    EXPECT_EQ(text("connect_timef"), "      2h    0m");
}

} // namespace
