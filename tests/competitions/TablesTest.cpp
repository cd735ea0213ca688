// The competition tables: what each column shows, the challenges and their
// rules, the proposal they create, the league's divisions, the player CV, and
// what the tables do with answers that are not theirs.

#include "CompetitionFixture.h"
#include "ErrorHost.h"

#include "competitions/CompetitionType.h"
#include "competitions/Tables.h"

#include <memory>

namespace {

// The clicks are script text, so they can be joined to a row selection and played as one string:
// clickLine(...) + kChallenge selects a row and then presses the button. kNext and kPrevious are
// pressed on the league table alone.
const std::string kContinue = click(307, 316), kChallenge = click(423, 316),
                  kPlayerCv = click(539, 316), kNext = click(218, 251), kPrevious = click(185, 251);

// The braces zero the whole record, so what is not set here stays empty or 0. strcpy checks no
// length: a test's names must fit the record's fields.
laentrant entrant(const char* player, int position) {
    laentrant e{};
    std::strcpy(e.ladder, "CHESS LADDER");
    std::strcpy(e.player, player);
    e.position = std::int16_t(position);
    return e;
}

// The number of games played is not a parameter, because the table works it out: 3 won, 1 drawn
// and 2 lost must show as 6.
leentrant leaguePlayer(const char* player, int won, int drawn, int lost, int points) {
    leentrant e{};
    std::strcpy(e.league, "GOLF LEAGUE");
    std::strcpy(e.player, player);
    e.gameswon = std::int16_t(won);
    e.gamesdrawn = std::int16_t(drawn);
    e.gameslost = std::int16_t(lost);
    e.points = std::int16_t(points);
    return e;
}

// An empty second name makes the match a bye, which the table must not offer as someone to
// challenge.
kndraw match(int round, int number, const char* one, const char* two) {
    kndraw d{};
    std::strcpy(d.knockout, "RACER CUP");
    d.round = std::int16_t(round);
    d.match = std::int16_t(number);
    std::strcpy(d.player1, one);
    std::strcpy(d.player2, two);
    return d;
}

clubmember member(const char* player) {
    clubmember m{};
    std::strcpy(m.club, "LIONS");
    std::strcpy(m.player, player);
    return m;
}

// Owns the one table under test. The helpers below send their messages to its address, so show()
// must have been called before them.
class TableTest : public CompetitionTest {
protected:
    void closeScreens() override { table.reset(); }

    // Takes ownership of the screen and pumps so that its open and the answers to it can run. The
    // returned pointer is good until the next show() or table.reset(). The new table is already
    // constructed when the old one is destroyed here, so a test that reopens a table resets and
    // pumps first.
    template <class T>
    T* show(T* screen) {
        table.reset(screen);
        pumpAll(30);
        return screen;
    }
    // A chooser's answer, as the chooser sends it.
    void timeChosen(const char* text, int now) {
        // With now at 1 the proposal's start becomes "NOW", whatever the text says; with 0 the
        // text is passed on unchanged.
        Mnew_time_ok m(text, now);
        rig.owner().send(m, table->address());
        pumpAll();
    }
    void gameChosen(const char* game) {
        Mnew_game_ok m(game);
        rig.owner().send(m, table->address());
        pumpAll();
    }
    // For the chooser and player CV messages that need no data, so a default-constructed M is
    // enough.
    template <class M>
    void sendToTable() {
        M m;
        rig.owner().send(m, table->address());
        pumpAll();
    }

    std::unique_ptr<CompetitionTable> table;
};

TEST_F(TableTest, TheLadderRuleAsATable) {
    // The stored positions 7, 3, 1, 9, 2 disagree with the order of arrival, so a column filled
    // from the records could not read 1 to 5.
    serve(12, TableLaentrant,
          std::vector<laentrant>{entrant("CAROL", 7), entrant("EVE", 3), entrant("BOB", 1),
                                 entrant("ANN", 9), entrant("DAVE", 2)});
    auto* ladder = show(new LadderTable(rig.owner().address(), "CHESS LADDER", "CHESS", 2, 1));
    EXPECT_EQ(lastOpen(), "registry/laentrant|CHESS LADDER");
    // Positions are the order of arrival, whatever the records say.
    EXPECT_EQ(linesOf(ladder->column("position")),
              (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(linesOf(ladder->column("entrant")),
              (std::vector<std::string>{"CAROL", "EVE", "BOB", "ANN", "DAVE"}));
    // The golden pictures must not depend on where the last click left the pointer.
    rig.hideCursor();
    expectMatchesGolden(rig.shot("laddertable"), "tests/competitions/golden/laddertable.png");

    struct Case {
        const char* nickname;
        int selected;
        const char* refusal;
    };
    // ANN is in row 3 and the allowed distance is 2. Row 0 is three places above her and refused,
    // rows 1 and 2 are two and one above and allowed (null), and row 4 is below her. "ann" is not
    // found, so names are compared with their case. FRANK gets the membership refusal although his
    // row would also raise a question of rank, so membership is decided first.
    const Case cases[] = {
        {"ANN", 0, "The selected player is beyond the allowed challenge distance"},
        {"ANN", 1, nullptr},
        {"ANN", 2, nullptr},
        {"ANN", 3, "You cannot challenge yourself"},
        {"ANN", 4, "The selected player is ranked lower than yourself"},
        {"ann", 0, "You are not in this ladder"},
        {"FRANK", 4, "You are not in this ladder"},
    };
    for (const Case& c : cases) {
        const char* got =
            LadderTable::checkChallenge(c.nickname, ladder->column("entrant"), c.selected, 2);
        EXPECT_STREQ(got, c.refusal) << c.nickname << " row " << c.selected;
    }

    // On the screen: a refusal changes nothing; an allowed one asks for the time.
    play(clickLine(400, 197, 4) + kChallenge);
    // The number after the comma tells the kinds of report apart: 1 for the refusals in these
    // tests, 0 for notices such as "Proposal created".
    EXPECT_EQ(lastReport(), "The selected player is ranked lower than yourself,1");
    EXPECT_EQ(ladder->timeChooser(), nullptr);
    play(clickLine(400, 197, 1) + kChallenge);
    // An ASSERT, because the next step sends the chooser's answer and means nothing if no chooser
    // is open.
    ASSERT_NE(ladder->timeChooser(), nullptr);
    timeChosen("21/06/25 20:00:07", 0);
    EXPECT_EQ(ladder->timeChooser(), nullptr);
    // Zeroed first, then filled from the last create request the service received. Just one of the
    // competition fields is expected to be set: the ladder here, with the club empty.
    proposal p{};
    ASSERT_TRUE(lastRecord(Pcreate, TableProposal, p));
    EXPECT_STREQ(p.player, "ANN");
    EXPECT_STREQ(p.opponent, "EVE");
    EXPECT_STREQ(p.game, "CHESS");
    EXPECT_STREQ(p.ladder, "CHESS LADDER");
    EXPECT_STREQ(p.club, "");
    EXPECT_STREQ(p.start, "21/06/25 20:00:07");
    EXPECT_EQ(p.number, 2);
    EXPECT_EQ(p.minskill, 1);
    EXPECT_EQ(p.maxskill, 10);
    EXPECT_EQ(p.id, 0);
    EXPECT_EQ(lastReport(), "Proposal created,0");
}

TEST_F(TableTest, AUserNotYetAmongTheRowsIsRefusedFirst) {
    // Must come before show(), which pumps: otherwise the open would be answered at once and the
    // table would never be seen without rows.
    holdOpens();
    auto* ladder = show(new LadderTable(rig.owner().address(), "CHESS LADDER", "CHESS", 2, 1));
    EXPECT_EQ(cursor(), kCursorWait);
    play(kChallenge);
    // With no rows nothing can be selected, and that is reported before the table looks for the
    // user among the entrants.
    EXPECT_EQ(lastReport(), "No player has been selected,1");
    // The rows are put in place before the held open is released, so that its answer finds them.
    // ANN, the user, is left out on purpose.
    serve(12, TableLaentrant, std::vector<laentrant>{entrant("CAROL", 1), entrant("EVE", 2)});
    releaseOpens();
    EXPECT_EQ(cursor(), kCursorPointer);
    play(clickLine(400, 197, 0) + kChallenge);
    EXPECT_EQ(lastReport(), "You are not in this ladder,1");
    EXPECT_EQ(ladder->timeChooser(), nullptr);
}

TEST_F(TableTest, ALeagueRowAndItsDivisions) {
    serve(
        13, TableLeentrant,
        std::vector<leentrant>{leaguePlayer("EVE", 3, 1, 2, 10), leaguePlayer("ANN", 1, 0, 0, 3)});
    auto* league = show(new LeagueTable(rig.owner().address(), "GOLF LEAGUE", "GOLF", 3, 1));
    // The first open names the league alone. The steps further down add the division to the key,
    // as in "GOLF LEAGUE,3".
    EXPECT_EQ(lastOpen(), "registry/leentrant|GOLF LEAGUE");
    EXPECT_EQ(textOf(*league, "division"), "1");
    // Played is the sum of the three results: 3 + 1 + 2 = 6 for EVE and 1 + 0 + 0 = 1 for ANN.
    EXPECT_EQ(linesOf(league->column("played")), (std::vector<std::string>{"6", "1"}));
    EXPECT_EQ(linesOf(league->column("won")), (std::vector<std::string>{"3", "1"}));
    EXPECT_EQ(linesOf(league->column("lost")), (std::vector<std::string>{"2", "0"}));
    EXPECT_EQ(linesOf(league->column("drawn")), (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(linesOf(league->column("points")), (std::vector<std::string>{"10", "3"}));
    EXPECT_FALSE(league->searching());
    rig.hideCursor();
    expectMatchesGolden(rig.shot("leaguetable"), "tests/competitions/golden/leaguetable.png");

    // The button is held by reference, which is sound because the click strings are constants that
    // outlive the loop.
    struct Step {
        const std::string& button;
        const char* division;
    };
    // The three divisions form a ring. From 1, previous wraps to 3 and then goes to 2; next goes
    // to 3, wraps to 1 and ends at 2, which is where the held step below starts.
    for (const Step& s : {Step{kPrevious, "3"}, Step{kPrevious, "2"}, Step{kNext, "3"},
                          Step{kNext, "1"}, Step{kNext, "2"}}) {
        play(s.button);
        EXPECT_EQ(textOf(*league, "division"), s.division);
        EXPECT_EQ(lastOpen(), std::string("registry/leentrant|GOLF LEAGUE,") + s.division);
    }
    // A step before the last one's answer has ended is refused.
    holdOpens();
    // Goes from division 2 to 3 and stays unanswered, so the second press must leave the number at
    // 3 instead of wrapping to 1.
    play(kNext);
    EXPECT_TRUE(league->searching());
    EXPECT_EQ(league->column("entrant")->GetCount(), 0) << "the columns are emptied";
    play(kNext);
    EXPECT_EQ(lastReport(), "Search in progress,1");
    EXPECT_EQ(textOf(*league, "division"), "3");
    releaseOpens();
    EXPECT_FALSE(league->searching());
    // The same two served records arrive again. Were the columns not emptied at the step, the
    // count would be 4.
    EXPECT_EQ(league->column("entrant")->GetCount(), 2);
}

TEST_F(TableTest, ARefusedDivisionOpenLeavesNoSearchBehind) {
    auto* league = show(new LeagueTable(rig.owner().address(), "GOLF LEAGUE", "GOLF", 2, 1));
    // The file id stays taken by a list whose open is never answered.
    holdOpens();
    // The call itself succeeds with 0, but its answer is held. The league's first listing was done
    // inside show(), before opens were held, so it is the step to division 2 that meets the
    // conflict.
    ASSERT_EQ(pxFileOpen(12, 13, "", "OTHER"), 0);
    pumpAll();
    play(kNext);
    EXPECT_EQ(lastReport(), "object in use,1");
    EXPECT_FALSE(league->searching());
    EXPECT_EQ(textOf(*league, "division"), "1") << "the division shown is the one listed";
    EXPECT_EQ(cursor(), kCursorPointer);
    // The second press tells whether the first one left a search behind: if it had, the table
    // would refuse by itself and the API would not be asked.
    play(kNext);
    EXPECT_EQ(lastReport(), "object in use,1") << "not 'Search in progress'";
}

// The division's open refused while "Search in progress" is shown: the
// refusal reaches the table through that error screen and ends the search.
TEST_F(TableTest, ARefusalBehindSearchInProgressEndsTheSearch) {
    serve(13, TableLeentrant, std::vector<leentrant>{leaguePlayer("EVE", 3, 1, 2, 10)});
    // Stands between the table and the test as the table's owner, and puts errors on a screen of
    // its own. shown() keeps their texts in order, so back() is the latest.
    ErrorHost host(rig.owner().address());
    auto* league = show(new LeagueTable(host.address(), "GOLF LEAGUE", "GOLF", 3, 1));
    holdOpens();
    play(kNext);
    ASSERT_TRUE(league->searching());
    // Pressed while the first step is unanswered, purely to bring up the "Search in progress"
    // error screen that the service's refusal then has to get past.
    play(kNext);
    ASSERT_NE(host.error(), nullptr);
    EXPECT_EQ(host.shown().back(), "Search in progress");
    service.sendError("no such division");
    pumpAll();
    EXPECT_FALSE(league->searching());
    EXPECT_EQ(host.shown().back(), "no such division");
    // Presses continue on the error screen. Two errors have been shown by now, but a single press
    // must leave none open.
    play("click 330 268\n");
    EXPECT_EQ(host.error(), nullptr) << "one continue, one error screen";
    // The next step is the API's to refuse (the list's answer never came), not the table's.
    play(kNext);
    EXPECT_NE(host.shown().back(), "Search in progress");
    // The table is a fixture member and would outlive the local host it reports to, so it is
    // destroyed, and what is still queued is delivered, while the host exists.
    table.reset();
    pumpAll();
}

TEST_F(TableTest, OneDivisionHasNoStepsAndOthersListsHaveNoChallenge) {
    // One division and a last argument of 0 give neither step buttons nor a challenge button; the
    // table built below with 2 and 1 has both.
    auto* league = show(new LeagueTable(rig.owner().address(), "TANK LEAGUE", "TANKS", 1, 0));
    EXPECT_EQ(buttonNames(*league), (std::vector<std::string>{"continue", "playercv", "up", "down",
                                                              "help", "news", "parl"}));
    // Nothing is served for this league, and an empty list is a notice (0), not an error.
    EXPECT_EQ(lastReport(), "No league members found,0");
    play(kContinue);
    EXPECT_EQ(rig.owner().count(Mleaguetable_end::Kind), 1);
    // Once the table is gone and its messages are delivered, the last close request must name the
    // league list's file id.
    table.reset();
    pumpAll();
    EXPECT_EQ(service.lastRequest(Pclose)->u.fid, 13);

    league = show(new LeagueTable(rig.owner().address(), "TANK LEAGUE", "TANKS", 2, 1));
    EXPECT_EQ(buttonNames(*league),
              (std::vector<std::string>{"continue", "challenge", "playercv", "up", "down", "next",
                                        "previous", "help", "news", "parl"}));
}

TEST_F(TableTest, TheKnockoutChallengesTheOtherPlayerOfTheUsersMatch) {
    serve(14, TableKndraw,
          std::vector<kndraw>{match(1, 1, "ANNA", "BOB"), match(1, 2, "CARL", "DAVE"),
                              match(2, 1, "ANNA", "")});
    auto* draw = show(new KnockoutDraw(rig.owner().address(), "RACER CUP", "RACER", 1));
    EXPECT_EQ(lastOpen(), "registry/kndraw|RACER CUP");
    EXPECT_EQ(linesOf(draw->column("match")), (std::vector<std::string>{"1", "2", "1"}));
    EXPECT_EQ(linesOf(draw->column("round")), (std::vector<std::string>{"1", "1", "2"}));
    EXPECT_EQ(linesOf(draw->column("result")), (std::vector<std::string>{"", "", ""}));
    rig.hideCursor();
    expectMatchesGolden(rig.shot("knockoutdraw"), "tests/competitions/golden/knockoutdraw.png");

    struct Case {
        const char* user;
        std::string select;
        const char* result; // the opponent proposed to, or the refusal
    };
    // CARL does play, but in row 1, so selecting row 0 is refused. ANNA's row 2 has an empty
    // second name. BOB and ANNA select the same row and must each get the other, whichever of the
    // two columns holds the user.
    const Case cases[] = {
        {"BOB", clickLine(206, 205, 0), "ANNA"},
        {"ANNA", clickLine(206, 205, 0), "BOB"},
        {"CARL", clickLine(206, 205, 0), "This match does not involve you,1"},
        // A bye: no one to propose to.
        {"ANNA", clickLine(206, 205, 2), "This match has no opponent,1"},
        // A player's name selects no match.
        {"BOB", clickLine(300, 205, 1), "No match has been selected,1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        theParam->currentNickname = c.user;
        // Without this, lastRecord could find the proposal of an earlier case and pass on it.
        service.requests.clear();
        // The old draw is destroyed and its messages delivered before the next one opens the same
        // list, so that two tables do not hold it at once.
        table.reset();
        pumpAll();
        draw = show(new KnockoutDraw(rig.owner().address(), "RACER CUP", "RACER", 1));
        play(c.select + kChallenge);
        // A comma marks an expected refusal, since reports end in ",1" and none of the player
        // names contains one.
        if (std::strchr(c.result, ',') != nullptr) {
            EXPECT_EQ(lastReport(), c.result);
            EXPECT_EQ(draw->timeChooser(), nullptr);
            continue;
        }
        ASSERT_NE(draw->timeChooser(), nullptr);
        // The text is not a real date (day 00), which does no harm because now is 1 and the start
        // must come out as "NOW".
        timeChosen("00/06/25 14:30:07", 1);
        proposal p{};
        ASSERT_TRUE(lastRecord(Pcreate, TableProposal, p));
        EXPECT_STREQ(p.opponent, c.result);
        EXPECT_STREQ(p.player, c.user);
        EXPECT_STREQ(p.knockout, "RACER CUP");
        EXPECT_STREQ(p.game, "RACER");
        EXPECT_STREQ(p.start, "NOW");
    }
}

TEST_F(TableTest, TheKnockoutsPlayerCvIsPlayerOneElsePlayerTwo) {
    serve(14, TableKndraw, std::vector<kndraw>{match(1, 1, "ANNA", "BOB")});
    auto* draw = show(new KnockoutDraw(rig.owner().address(), "RACER CUP", "RACER", 0));
    play(kPlayerCv);
    EXPECT_EQ(lastReport(), "No player has been selected,1");
    // The click at x 450 falls in the second player's column, so player one has no selection and
    // player two's name is the one used.
    play(clickLine(450, 205, 0) + kPlayerCv);
    ASSERT_NE(draw->playerCv(), nullptr);
    // GetState gives the selected row, counted from 0, and -1 when nothing is selected. Closing
    // the CV must clear both player columns.
    EXPECT_EQ(draw->column("player2")->GetState(), 0);
    sendToTable<Mplayercv_ok>();
    EXPECT_EQ(draw->playerCv(), nullptr);
    EXPECT_EQ(draw->column("player1")->GetState(), -1);
    EXPECT_EQ(draw->column("player2")->GetState(), -1);
}

TEST_F(TableTest, AClubChallengeAsksTheGameThenTheTime) {
    serve(6, TableClubmember,
          std::vector<clubmember>{member("CAROL"), member("DAVE"), member("ANN")});
    auto* club = show(new ClubMembers(rig.owner().address(), "LIONS", 1));
    EXPECT_EQ(lastOpen(), "registry/clubmember|LIONS");
    EXPECT_EQ(textOf(*club, "name"), "LIONS");
    rig.hideCursor();
    expectMatchesGolden(rig.shot("clubmembers"), "tests/competitions/golden/clubmembers.png");

    // A cancel at either step sends nothing.
    play(clickLine(400, 197, 1) + kChallenge);
    ASSERT_NE(club->gameChooser(), nullptr);
    sendToTable<Mnew_game_cancel>();
    EXPECT_EQ(club->gameChooser(), nullptr);
    EXPECT_EQ(club->timeChooser(), nullptr);
    // The row is not clicked again: DAVE stays selected after a cancel, and also after each
    // proposal in the loop below.
    play(kChallenge);
    gameChosen("GOLF");
    ASSERT_NE(club->timeChooser(), nullptr);
    sendToTable<Mnew_time_cancel>();
    EXPECT_EQ(club->timeChooser(), nullptr);
    // Counts the creates of the whole test so far, so it covers both cancels at once.
    EXPECT_EQ(requestsOf(Pcreate), 0);

    // Twice in a row, the table staying open.
    for (int i = 0; i < 2; ++i) {
        play(kChallenge);
        gameChosen("CHESS");
        timeChosen("20/06/25 16:00:07", 1);
        proposal p{};
        ASSERT_TRUE(lastRecord(Pcreate, TableProposal, p));
        EXPECT_STREQ(p.game, "CHESS");
        EXPECT_STREQ(p.club, "LIONS");
        EXPECT_STREQ(p.opponent, "DAVE");
        EXPECT_STREQ(p.start, "NOW");
        EXPECT_EQ(lastReport(), "Proposal created,0");
    }
    // The exact total shows that each pass sent one create of its own; the checks inside the loop
    // would also accept the first pass's record again.
    EXPECT_EQ(requestsOf(Pcreate), 2);

    // Oneself: refused here, before anything is asked.
    play(clickLine(400, 197, 2) + kChallenge);
    EXPECT_EQ(lastReport(), "You cannot challenge yourself,1");
    EXPECT_EQ(club->gameChooser(), nullptr);
}

TEST_F(TableTest, ALeagueChallengeOfOneselfIsRefused) {
    serve(13, TableLeentrant,
          std::vector<leentrant>{leaguePlayer("ANN", 1, 0, 0, 3), leaguePlayer("EVE", 0, 0, 1, 0)});
    auto* league = show(new LeagueTable(rig.owner().address(), "GOLF LEAGUE", "GOLF", 2, 1));
    play(clickLine(300, 205, 0) + kChallenge);
    EXPECT_EQ(lastReport(), "You cannot challenge yourself,1");
    // EVE is listed below ANN and may still be challenged: the ladder's rule about rank does not
    // hold in a league.
    play(clickLine(300, 205, 1) + kChallenge);
    ASSERT_NE(league->timeChooser(), nullptr);
    timeChosen("22/06/25 10:15:07", 0);
    proposal p{};
    ASSERT_TRUE(lastRecord(Pcreate, TableProposal, p));
    EXPECT_STREQ(p.league, "GOLF LEAGUE");
    EXPECT_STREQ(p.opponent, "EVE");
    EXPECT_STREQ(p.start, "22/06/25 10:15:07");
}

TEST_F(TableTest, ARefusedProposalFreesTheTable) {
    serve(6, TableClubmember, std::vector<clubmember>{member("CAROL")});
    auto* club = show(new ClubMembers(rig.owner().address(), "LIONS", 1));
    // Called after show(), so the member list is complete and it is the create that stays
    // unanswered.
    holdAnswers();
    play(clickLine(400, 197, 0) + kChallenge);
    gameChosen("CHESS");
    timeChosen("", 1);
    EXPECT_EQ(cursor(), kCursorWait);
    play(kContinue);
    EXPECT_EQ(rig.owner().count(Mclubmember_end::Kind), 0) << "held while the create is out";
    // Must be set before answerHeld(), which sends the answer: it turns the held create's answer
    // into a refusal.
    refuseNext("CAROL is not online");
    answerHeld();
    EXPECT_EQ(lastReport(), "CAROL is not online,1");
    EXPECT_EQ(cursor(), kCursorPointer);
    // The same press that was held back during the create now gets through, because the refusal
    // has ended the wait.
    play(kContinue);
    EXPECT_EQ(rig.owner().count(Mclubmember_end::Kind), 1);
    (void)club;
}

TEST_F(TableTest, AnswersOfOtherListsGoToTheOwner) {
    serve(12, TableLaentrant, std::vector<laentrant>{entrant("CAROL", 1)});
    auto* ladder = show(new LadderTable(rig.owner().address(), "CHESS LADDER", "CHESS", 2, 1));
    // The answers carry a file id other than the ladder's. Each must reach the owner exactly once
    // and leave the ladder's rows as they were.
    answersOfAnotherList(3);
    EXPECT_EQ(rig.owner().count(Aopen::Kind), 1);
    EXPECT_EQ(rig.owner().count(Anext::Kind), 1);
    EXPECT_EQ(rig.owner().count(Aclose::Kind), 1);
    EXPECT_EQ(linesOf(ladder->column("entrant")), (std::vector<std::string>{"CAROL"}));
}

} // namespace
