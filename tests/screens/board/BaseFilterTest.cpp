// The search form: the key it builds from the board's texts and from its
// choosers' answers, and the club flag's round trip.

#include "BoardFixture.h"

#include "screens/board/BaseFilter.h"
#include "screens/board/Board.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

// Drives the search form with input scripts and with the messages its choosers would send, then
// checks what the form reports to the rig's owner. Most tests hold the form alone, through open
// and tell; the last one builds a board that owns its form, so the form member stays empty there.
// The key runs player, time, lowest and highest skill, game, proposer, club, with * for no limit,
// then the four texts and the club flag. Clicks are fixed positions, so moving a button breaks the
// scripts.
constexpr const char* kSearch = "click 80 297\n";
constexpr const char* kCancel = "click 80 325\n";

class BaseFilterTest : public BoardFixture {
protected:
    void closeScreens() override {
        form.reset();
        board.reset();
    }
    void open(const char* game, const char* proposer, const char* time, const char* skill,
              int clubFlag) {
        form = std::make_unique<BaseFilter>(rig.owner().address(), game, proposer, time, skill,
                                            clubFlag);
        pumpAll();
    }
    template <class M>
    void tell(M&& m) {
        // Inside the template m is a named lvalue, so a test can pass a temporary message straight
        // to tell.
        rig.owner().send(m, form->address());
        pumpAll();
    }
    std::string searched() { return rig.owner().last(Mbasefilter_dosearch::Kind); }

    std::unique_ptr<Board> board;
    std::unique_ptr<BaseFilter> form;
};

TEST_F(BaseFilterTest, SearchAtOnceGivesTheBoardsOwnKey) {
    open("ALL", "ANYONE", "NOW", "1-10", 0);
    EXPECT_EQ(rig.owner().count(Mgrey::Kind), 1);
    play(kSearch);
    // ALL and ANYONE become *, and 1-10 is split into the fields 1 and 10; the unsplit texts
    // follow.
    EXPECT_THAT(searched(), HasSubstr("[JOE,NOW,1,10,*,*,*,ALL,ANYONE,NOW,1-10,0]"));
}

TEST_F(BaseFilterTest, TheChoosersAnswersMakeTheKey) {
    theParam->serviceYear = 96;
    open("ALL", "ANYONE", "NOW", "1-10", 0);
    tell(Mfilter_game_ok(0, "X1"));
    tell(Mfilter_proposer_ok("", "LIONS"));
    tell(Mfilter_skill_ok(3, 7));
    // Months count from 0: 20 and 11 give 20/12, 5 and 0 give 05/01. With serviceYear 96 the range
    // crosses the new year, so the end is expected in 97.
    tell(Mfilter_time_ok(0, 0, 1, 20, 11, 5, 0));
    EXPECT_EQ(textOf(*form, "gamef"), "X1");
    EXPECT_EQ(textOf(*form, "propf"), "LIONS");
    EXPECT_EQ(textOf(*form, "skillf"), "3-7");
    EXPECT_EQ(textOf(*form, "timef"), "20/12 05/01");
    play(kSearch);
    EXPECT_THAT(searched(),
                HasSubstr("[JOE,20/12/96,05/01/97,3,7,X1,*,LIONS,X1,LIONS,20/12 05/01,3-7,1]"));
    // Opened again with those texts and the flag, the form gives the same key.
    form.reset();
    // The flag 1 keeps LIONS in the club slot; with 0 the text counts as a player, as BOB does in
    // the next test.
    open("X1", "LIONS", "20/12 05/01", "3-7", 1);
    play(kSearch);
    EXPECT_THAT(searched(),
                HasSubstr("[JOE,20/12/96,05/01/97,3,7,X1,*,LIONS,X1,LIONS,20/12 05/01,3-7,1]"));
}

TEST_F(BaseFilterTest, AllGamesNowAndToday) {
    open("CHESS", "BOB", "20/12 05/01", "2-9", 0);
    // The leading 1 asks for all games and outweighs the name sent with it.
    tell(Mfilter_game_ok(1, "CHESS"));
    EXPECT_EQ(textOf(*form, "gamef"), "ALL");
    tell(Mfilter_time_ok(0, 1, 0, 1, 0, 1, 0));
    EXPECT_EQ(textOf(*form, "timef"), "TODAY");
    play(kSearch);
    // TODAY takes one field where a date range takes two. The 2 and 9 come from the opening text,
    // since no skill answer was sent.
    EXPECT_THAT(searched(), HasSubstr("[JOE,TODAY,2,9,*,BOB,*,"));
}

TEST_F(BaseFilterTest, AMissingTextIsRefused) {
    open("ALL", "ANYONE", "NOW", "1-10", 0);
    tell(Mfilter_proposer_ok("", ""));
    play(kSearch);
    EXPECT_THAT(rig.owner().last(Mdisperror::Kind), HasSubstr("You must enter all filters"));
    EXPECT_EQ(rig.owner().count(Mbasefilter_dosearch::Kind), 0);
}

TEST_F(BaseFilterTest, AClubNameWithACommaWouldShiftTheKey) {
    open("ALL", "ANYONE", "NOW", "1-10", 0);
    tell(Mfilter_proposer_ok("", "CATS, DOGS"));
    play(kSearch);
    EXPECT_THAT(rig.owner().last(Mdisperror::Kind), HasSubstr(kCommaInFilter));
    EXPECT_EQ(rig.owner().count(Mbasefilter_dosearch::Kind), 0);
}

TEST_F(BaseFilterTest, CancelAndTheChoosersSlots) {
    open("ALL", "ANYONE", "NOW", "1-10", 0);
    // The game arrow opens its chooser; its cancel closes it and changes nothing.
    play("click 170 175\n");
    tell(Mfilter_game_cancel());
    EXPECT_EQ(textOf(*form, "gamef"), "ALL");
    play(kCancel);
    EXPECT_EQ(rig.owner().count(Mbasefilter_cancel::Kind), 1);
}

TEST_F(BaseFilterTest, OverTheBoardsFilterPanel) {
    // Comes before the board is built, because it installs the handler that answers the board's
    // open and read requests.
    serveProposals(Board::kFid, {record(7, "CAROL", "CHESS")});
    board = std::make_unique<Board>(rig.owner().address());
    pumpAll(40);
    play("click 80 297\n");
    ASSERT_NE(board->child<BaseFilter>(), nullptr);
    expectMatchesGolden(rig.shot("basefilter"), "tests/screens/board/golden/basefilter.png");
    // The time chooser's answer, then the search: the board closes the form,
    // takes its texts and searches again with its key.
    play("click 170 239\n");
    // tell cannot be used here: it addresses the form member, which is empty.
    Mfilter_time_ok today(0, 1, 0, 1, 0, 1, 0);
    rig.owner().send(today, Address(0)); // to the chooser, which passes it to the form
    pumpAll();
    // Counted just before the search, so the later + 1 covers the new search alone.
    int opens = service.countNb(Popen);
    play(kSearch);
    pumpAll(40);
    EXPECT_EQ(board->child<BaseFilter>(), nullptr);
    EXPECT_EQ(textOf(*board, "timef"), "TODAY");
    EXPECT_EQ(board->searchKey(), "JOE,TODAY,1,10,*,*,*");
    EXPECT_EQ(service.countNb(Popen), opens + 1);
    EXPECT_STREQ(service.lastRequest(Popen)->u.open.filter, "JOE,TODAY,1,10,*,*,*");
}

} // namespace
