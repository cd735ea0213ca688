// The proposal and filter choosers: what each answers, what each refuses,
// and the start text with its year.

#include "BoardFixture.h"

#include "screens/board/GameChooser.h"
#include "screens/board/ProposerChooser.h"
#include "screens/board/SearchKey.h"
#include "screens/board/SkillChooser.h"
#include "screens/board/TimeChooser.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

constexpr const char* kOk = "click 347 306\n";
constexpr const char* kCancel = "click 463 306\n";
constexpr const char* kFirstGame = "click 400 193\n";
constexpr const char* kSecondGame = "click 400 206\n";
constexpr const char* kFirstClub = "click 300 191\n";
constexpr const char* kSecondClub = "click 300 204\n";
constexpr const char* kAnyone = "click 566 279\n";
constexpr const char* kPlayerField = "click 300 279\n";
constexpr const char* kFewerPlayers = "click 462 279\n";
constexpr const char* kMorePlayers = "click 506 279\n";

// The choosers differ in type but share one holder: screen owns whichever is open, and the typed
// pointer from open() is there for looking up its fields and lists.
class ChooserTest : public BoardFixture {
protected:
    void closeScreens() override { screen.reset(); }
    template <class C>
    C* open() {
        // The returned pointer does not own the chooser. It dangles once screen is reset or
        // another chooser is opened.
        auto* c = new C(rig.owner().address());
        screen.reset(c);
        pumpAll();
        return c;
    }
    std::string last(int kind) { return rig.owner().last(kind); }

    std::unique_ptr<Screen> screen;
};

TEST_F(ChooserTest, NewGameListsTheConfiguredGamesAndAnswersTheSelectedOne) {
    auto* c = open<NewGame>();
    EXPECT_EQ(rig.owner().count(Mgrey::Kind), 1);
    ScrollBox* games = listNamed(*c, "gamesb");
    ASSERT_NE(games, nullptr);
    ASSERT_EQ(games->GetCount(), 3);
    EXPECT_STREQ(games->GetField(0), "CHESS");
    EXPECT_STREQ(games->GetField(2), "RACER");
    // No line is selected yet, so OK has to refuse and send no answer.
    play(kOk);
    EXPECT_THAT(last(Mdisperror::Kind), HasSubstr(kSelectAGame));
    EXPECT_EQ(rig.owner().count(Mnew_game_ok::Kind), 0);
    play(kSecondGame);
    expectMatchesGolden(rig.shot("newgame"), "tests/screens/board/golden/newgame.png");
    play(kOk);
    EXPECT_THAT(last(Mnew_game_ok::Kind), HasSubstr("GOLF"));
    // The chooser is still up after its OK: it only reports to its owner, and closing it is the
    // owner's business. That is why one test can press OK and Cancel several times.
    play(kCancel);
    EXPECT_EQ(rig.owner().count(Mnew_game_cancel::Kind), 1);
    play("click 57 424\nclick 115 424\nclick 588 420\n");
    EXPECT_EQ(rig.owner().count(Mhelp::Kind), 1);
    EXPECT_EQ(rig.owner().count(Mnews::Kind), 1);
    EXPECT_EQ(rig.owner().count(Mabout::Kind), 1);
}

TEST_F(ChooserTest, WithoutConfiguredGamesOkAlwaysRefuses) {
    // Cleared before the chooser opens, as it fills its list from theParam. The click then lands
    // where the first game would be and selects nothing.
    theParam->games.clear();
    open<NewGame>();
    play(kFirstGame + std::string(kOk));
    EXPECT_THAT(last(Mdisperror::Kind), HasSubstr(kSelectAGame));
    EXPECT_EQ(rig.owner().count(Mnew_game_ok::Kind), 0);
}

TEST_F(ChooserTest, FilterGameTakesAllGamesOrOne) {
    auto* c = open<FilterGame>();
    EXPECT_EQ(listNamed(*c, "gamesb")->GetCount(), 3) << "filled when it shows";
    constexpr const char* kAll = "click 480 269\n";
    play(kAll);
    play(kOk);
    // The first value says that all games are wanted, and the game's name stays empty.
    EXPECT_THAT(last(Mfilter_game_ok::Kind), HasSubstr("[1,]"));
    // Twice is up again: OK needs a line.
    play(kAll);
    play(kOk);
    EXPECT_THAT(last(Mdisperror::Kind), HasSubstr(kSelectAGame));
    // Still the one answer from before; the refused OK added none.
    EXPECT_EQ(rig.owner().count(Mfilter_game_ok::Kind), 1);
    play(std::string(kFirstGame) + kOk);
    EXPECT_THAT(last(Mfilter_game_ok::Kind), HasSubstr("[0,CHESS]"));
    play(kCancel);
    EXPECT_EQ(rig.owner().count(Mfilter_game_cancel::Kind), 1);
}

TEST_F(ChooserTest, NewProposerListsTheUsersClubsAndAnswersAsChosen) {
    club lions{}, eagles{};
    std::strcpy(lions.name, "LIONS");
    std::strcpy(eagles.name, "EAGLES");
    // The clubs must be on offer before the chooser opens, since it asks for them as it opens.
    serve(ProposerChooser::kClubFid, TableClub, std::vector<club>{lions, eagles});
    auto* c = open<NewProposer>();
    // The list arrives over several exchanges with the service, so it gets extra turns before its
    // rows are counted.
    pumpAll(20);
    const NbMessage* o = service.lastRequest(Popen);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->u.open.fid, 2);
    EXPECT_STREQ(o->u.open.name, "registry/club");
    // The filter is the user's nickname and the word Member, which limits the list to clubs the
    // user belongs to.
    EXPECT_STREQ(o->u.open.filter, "JOE,Member");
    ScrollBox* clubs = listNamed(*c, "clubsb");
    ASSERT_EQ(clubs->GetCount(), 2);
    EXPECT_STREQ(clubs->GetField(1), "EAGLES");
    EXPECT_EQ(displayContext->display->cursorKind, kCursorPointer);
    // Nothing chosen: an empty player, no club, two players.
    play(kOk);
    // The message begins with a bracketed part of its own; cutting at the first "]" drops that and
    // lets the rest be compared exactly, so that empty values cannot slip by.
    EXPECT_EQ(last(Mnew_proposer_ok::Kind).substr(last(Mnew_proposer_ok::Kind).find(']')),
              "][,,2]");
    // The player count wraps at both ends.
    play(kFewerPlayers);
    // The count runs from 2 to 8. One step down from 2 wraps to 8, one up from 8 wraps to 2, and
    // the next click makes the 3 that is answered below.
    EXPECT_EQ(textOf(*c, "players"), "8");
    play(kMorePlayers);
    EXPECT_EQ(textOf(*c, "players"), "2");
    play(kMorePlayers);
    // A typed name, then anyone: anyone replaces it and the club stays chosen.
    play(kPlayerField);
    rig.play("text \"BOB\"\n");
    play(kSecondClub);
    play(kAnyone);
    EXPECT_EQ(textOf(*c, "playerf"), "ANYONE");
    expectMatchesGolden(rig.shot("newproposer"), "tests/screens/board/golden/newproposer.png");
    play(kOk);
    EXPECT_THAT(last(Mnew_proposer_ok::Kind), HasSubstr("[ANYONE,EAGLES,3]"));
    // Counted before the chooser is destroyed: a list that has run to its end is closed already,
    // and destroying the screen must not send a second close.
    int closes = service.countNb(Pclose);
    screen.reset();
    pumpAll();
    EXPECT_EQ(service.countNb(Pclose), closes) << "the list had ended and closed itself";
}

TEST_F(ChooserTest, AClubListThatCannotOpenSaysWhy) {
    // The file id is held by a list of the test's own.
    ASSERT_EQ(pxFileOpen(ProposerChooser::kClubs, ProposerChooser::kClubFid, "", "X"), 0);
    open<FilterProposer>();
    EXPECT_THAT(last(Mdisperror::Kind), HasSubstr("object in use"));
    // The failed open leaves no answer to wait for, so the pointer has to return at once.
    EXPECT_EQ(displayContext->display->cursorKind, kCursorPointer);
}

TEST_F(ChooserTest, FilterProposerNeedsAPlayerOrAClubAndRefusesACommaInTheName) {
    club lions{};
    std::strcpy(lions.name, "LIONS");
    serve(ProposerChooser::kClubFid, TableClub, std::vector<club>{lions});
    auto* c = open<FilterProposer>();
    pumpAll(20);
    EXPECT_EQ(fieldNamed(*c, "players"), nullptr) << "no number of players";
    play(kOk);
    EXPECT_THAT(last(Mdisperror::Kind), HasSubstr("You must select a player or club"));
    play(kPlayerField);
    // The answer is a comma-separated text, in which a comma inside the name would look like the
    // start of another value.
    rig.play("text \"A,B\"\n");
    play(kOk);
    EXPECT_THAT(last(Mdisperror::Kind), HasSubstr(kCommaInFilter));
    EXPECT_EQ(rig.owner().count(Mfilter_proposer_ok::Kind), 0);
    // Key 8 is the backspace; three of them remove "A,B" from the field, so that BOB is not
    // appended to it.
    play(kPlayerField + std::string("key 8\nkey 8\nkey 8\n"));
    rig.play("text \"BOB\"\n");
    play(kFirstClub);
    play(kOk);
    EXPECT_THAT(last(Mfilter_proposer_ok::Kind), HasSubstr("[BOB,LIONS]"));
}

TEST_F(ChooserTest, TheSkillBarAnswersInSteps) {
    open<NewSkill>();
    play(kOk);
    EXPECT_THAT(last(Mnew_skill_ok::Kind), HasSubstr("[1,10]"));
    // The low knob three steps on; the high knob pushed as far left as it goes.
    play("move 252 247\ndown\nmove 342 247\nup\n");
    play(kOk);
    // The knob moved from x 252 to x 342, which is 90 units or three steps of 30, and takes the
    // lower limit from 1 to 4.
    EXPECT_THAT(last(Mnew_skill_ok::Kind), HasSubstr("[4,10]"));
    expectMatchesGolden(rig.shot("newskill"), "tests/screens/board/golden/newskill.png");
    // The pointer goes to x 260, well left of the low knob at 342. The high knob stops at the low
    // one, so the range shrinks to 4 to 4 and never turns round.
    play("move 552 247\ndown\nmove 260 247\nup\n");
    play(kOk);
    EXPECT_THAT(last(Mnew_skill_ok::Kind), HasSubstr("[4,4]"));
}

TEST_F(ChooserTest, FilterSkillAnswersLikeNewSkill) {
    open<FilterSkill>();
    // Here the low knob is untouched, so the high knob can be pushed down to 1.
    play("move 552 247\ndown\nmove 282 247\nup\n");
    play(kOk);
    EXPECT_THAT(last(Mfilter_skill_ok::Kind), HasSubstr("[1,1]"));
    play(kCancel);
    EXPECT_EQ(rig.owner().count(Mfilter_skill_cancel::Kind), 1);
}

TEST(StartText, TheYearFollowsTheCalendar) {
    // startText reads the service's date through theParam, so the test puts its own Param there
    // and restores the old pointer at the end. The checks in between are EXPECTs, which do not
    // leave the function early.
    Param param;
    Param* saved = theParam;
    theParam = &param;
    // The year counts from 1900 and the month from 0, so 125 and 5 stand for June 2025.
    param.serviceYear = 125;
    param.serviceMonth = 5; // 20 June
    param.serviceDay = 20;
    param.serviceSecond = 7;
    struct {
        // dayText is what gets printed, while day is what is compared with today. They differ for
        // "now", where 0 prints as "00" but the comparison still uses the 20th.
        int dayText, day, month, hour, minute;
        const char* text;
    } cases[] = {
        {20, 20, 5, 14, 30, "20/06/25 14:30:07"},
        {5, 5, 2, 9, 0, "05/03/26 09:00:07"},     // 5 March: next year
        {20, 20, 5, 1, 0, "20/06/25 01:00:07"},   // an earlier hour: this year
        {19, 19, 5, 23, 59, "19/06/26 23:59:07"}, // the day before: next year
        {31, 31, 1, 12, 0, "31/02/26 12:00:07"},  // as chosen
        {0, 20, 5, 14, 30, "00/06/25 14:30:07"},  // after now: no day
    };
    for (const auto& c : cases) {
        // Only day and month decide the year, and the hour does not. A date before 20 June moves
        // to the next year, so 5 March becomes 05/03/26, while 01:00 on the 20th stays in 2025.
        std::string t = startText(c.dayText, c.day, c.month, c.hour, c.minute);
        EXPECT_EQ(t, c.text);
        EXPECT_EQ(t.size(), 17u) << "fits a proposal's start whole";
    }
    param.serviceYear = 100;
    // 1 January lies before 20 June, so the year becomes 101, and its last two digits are printed
    // as "01".
    EXPECT_EQ(startText(1, 1, 0, 0, 0), "01/01/01 00:00:07");
    theParam = saved;
}

TEST_F(ChooserTest, NewTimeStartsAtTheServiceTime) {
    auto* c = open<NewTime>();
    EXPECT_EQ(textOf(*c, "day"), "20");
    EXPECT_EQ(textOf(*c, "month"), "Jun");
    EXPECT_EQ(textOf(*c, "hour"), "14");
    EXPECT_EQ(textOf(*c, "minute"), "30");
    expectMatchesGolden(rig.shot("newtime"), "tests/screens/board/golden/newtime.png");
    // One day on by its arrow.
    play("click 325 263\n");
    play(kOk);
    // The changed day is sent with the untouched month, hour and minute; the last value, 0, says
    // that "now" was not chosen.
    EXPECT_THAT(last(Mnew_time_ok::Kind), HasSubstr("[21/06/25 14:30:07,0]"));
}

TEST_F(ChooserTest, NewTimesNowEmptiesTheFieldsForGood) {
    auto* c = open<NewTime>();
    play("click 400 202\n");
    EXPECT_EQ(textOf(*c, "day"), "");
    EXPECT_EQ(textOf(*c, "minute"), "");
    // Pressed again it stays down.
    play("click 400 202\n");
    play(kOk);
    // The day is sent as 00 and the rest still comes from the service's time although the fields
    // are blank; the 1 at the end marks "now".
    EXPECT_THAT(last(Mnew_time_ok::Kind), HasSubstr("[00/06/25 14:30:07,1]"));
}

TEST_F(ChooserTest, FilterTimeNeedsOneOfItsThreeChoices) {
    // This chooser's OK button sits a little differently from that of the others, so it has a
    // point of its own.
    constexpr const char* kFilterOk = "click 345 304\n";
    auto* c = open<FilterTime>();
    expectMatchesGolden(rig.shot("filtertime"), "tests/screens/board/golden/filtertime.png");
    play(kFilterOk);
    EXPECT_THAT(last(Mdisperror::Kind),
                HasSubstr("You must select one of Now, Today or Date Range"));
    // Between with untouched dates: today to today.
    play("click 403 242\n");
    play(kFilterOk);
    // The first three values are the choices, of which the third is the date range. Then come the
    // day and month of both ends, with months counted from 0, so 20,5 is 20 June.
    EXPECT_THAT(last(Mfilter_time_ok::Kind), HasSubstr("[0,0,1,20,5,20,5]"));
    // The radio buttons exclude each other.
    play("click 371 202\n");
    EXPECT_EQ(buttonNamed(c->radioGroup1, "between")->GetState(), 0);
    play(kFilterOk);
    // The dates are sent along even when the range is not chosen, so the receiver has to go by the
    // flags.
    EXPECT_THAT(last(Mfilter_time_ok::Kind), HasSubstr("[1,0,0,20,5,20,5]"));
    play("click 461 304\n");
    EXPECT_EQ(rig.owner().count(Mfilter_time_cancel::Kind), 1);
}

} // namespace
