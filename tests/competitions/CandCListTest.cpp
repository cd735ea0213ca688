// The result list: its per-type table (list, buttons, texts, membership
// records), joining and leaving with and without a club password, the
// editors and tables it opens, and what it does with answers not its own.

#include "CompetitionFixture.h"

#include "competitions/CandCList.h"
#include "competitions/CompetitionType.h"
#include "competitions/Editors.h"
#include "competitions/GetPassword.h"
#include "competitions/Tables.h"

#include <memory>

namespace {

// Drives a CandCList with scripted clicks and keys against a scripted service, and judges it by
// the requests the service recorded, the messages its owner got and the lines still shown. A test
// usually serves records and builds the list through open(), then plays a click on a line followed
// by a click on a button. kTypes gives open() its file ids and the first test its expected texts.
// Requests and owner messages pile up during a test, so the tests either clear them or count on
// from the earlier value.
const std::string kContinue = click(223, 316), kJoinOrLeave = click(333, 316),
                  kTableButton = click(443, 316), kDetails = click(553, 316),
                  kPromptOk = click(242, 261), kPromptCancel = click(344, 261);

// Lines count from 0: line(0) clicks at y 164 + 6 = 170 and line(1) at 183, 13 pixels further
// down.
std::string line(int i) {
    return clickLine(300, 164, i);
}

// A competition record of a type: name and creator; the password of a club,
// else the game; the ladder's distance or the league's divisions.
AnyRecord competition(int type, const char* name, const char* creator, const char* extra = "",
                      int number = 0) {
    // Starts all zero, so whatever a case leaves unset is 0 or empty, the record's id included.
    AnyRecord r{};
    switch (type) {
    case CLUB:
        // The default empty extra makes a club without a password, which is joined without a
        // prompt. The number is ignored here, as it is for a knockout.
        r.club = clubRecord(name, creator, extra);
        break;
    case LADDER:
        std::strcpy(r.ladder.name, name);
        std::strcpy(r.ladder.creator, creator);
        std::strcpy(r.ladder.game, extra);
        r.ladder.challenge = std::int16_t(number);
        break;
    case LEAGUE:
        std::strcpy(r.league.name, name);
        std::strcpy(r.league.creator, creator);
        std::strcpy(r.league.game, extra);
        r.league.numdiv = std::int16_t(number);
        break;
    case KNOCKOUT:
        std::strcpy(r.knockout.name, name);
        std::strcpy(r.knockout.creator, creator);
        std::strcpy(r.knockout.game, extra);
        break;
    }
    return r;
}

// What each type must do, written out rather than taken from the list's table.
struct TypeCase {
    int type;
    int table; // the competition record's
    // The file id the list opens under. open() must serve the records under this same id for the
    // list to receive them.
    int fid;
    // First half of what lastOpen() returns; the filter of nickname and membership follows after a
    // bar, as in registry/club|ANN,Member.
    const char* path;
    const char* tableButton;
    // The table a join creates a record in and a leave deletes one from, not the competition's own
    // table above.
    int memberTable;
    const char* noneFound;
    const char* noneSelected;
    const char* joined;
    const char* left;
};
// open() indexes this array by the type's value, so the rows must keep the order CLUB, LADDER,
// LEAGUE, KNOCKOUT: LEAGUE is 2, which picks the third row and file id 4.
const TypeCase kTypes[] = {
    {CLUB, TableClub, 2, "registry/club", "members", TableClubmember, "No clubs found",
     "No club has been selected", "You have joined this club", "You have left this club"},
    {LADDER, TableLadder, 3, "registry/ladder", "table", TableLaentrant, "No ladders found",
     "No ladder has been selected", "You have joined this ladder", "You have left this ladder"},
    {LEAGUE, TableLeague, 4, "registry/league", "table", TableLeentrant, "No leagues found",
     "No league has been selected", "You have joined this league", "You have left this league"},
    {KNOCKOUT, TableKnockout, 5, "registry/knockout", "draw", TableKnentrant, "No knockouts found",
     "No knockout has been selected", "You have joined this knockout",
     "You have left this knockout"},
};

class CandCListTest : public CompetitionTest {
protected:
    void closeScreens() override { list.reset(); }

    // The records are served first, so they are ready when the list asks for them. The new list is
    // built before the assignment destroys an old one, so a test that opens twice resets and pumps
    // in between; otherwise both would want the same file id at once.
    void open(int type, int membership, const std::vector<AnyRecord>& records) {
        serve(kTypes[type].fid, kTypes[type].table, records);
        list = std::make_unique<CandCList>(rig.owner().address(), type, membership);
        pumpAll(30);
    }
    // The membership record of the last create or delete, as "name,player".
    std::string membershipSent(std::uint8_t nbType, int table) {
        // Decodes the last request of this kind for this table. An id other than 0 adds a suffix,
        // so a plain "SECOND,ANN" also proves that the id went out as 0.
        AnyRecord r{};
        if (!lastRecord(nbType, table, r)) return "(none)";
        // Every membership record is id, competition name, player.
        const RecordTableRow& row = *tableByCode(table);
        // Reading by the table's field offsets lets one function serve all four membership types,
        // whose records differ in type but begin with the same three fields.
        const char* bytes = reinterpret_cast<const char*>(&r);
        return std::string(bytes + row.fields[1].offset) + "," + (bytes + row.fields[2].offset) +
               (r.clubmember.id == 0 ? "" : ",id set");
    }

    std::unique_ptr<CandCList> list;
};

TEST_F(CandCListTest, EachTypeListsJoinsAndLeavesItsOwnWay) {
    for (const TypeCase& t : kTypes) {
        SCOPED_TRACE(CompetitionType2Value(t.type));
        // Clears the owner's messages for each type, so the single Mcandclist_ok expected at the
        // end of the pass is this type's own.
        rig.owner().clear();
        open(t.type, NonMember,
             {competition(t.type, "FIRST", "BOB"), competition(t.type, "SECOND", "CAROL")});
        EXPECT_EQ(lastOpen(), std::string(t.path) + "|ANN,NonMember");
        EXPECT_EQ(service.lastRequest(Popen)->u.open.fid, t.fid);
        EXPECT_EQ(linesOf(list->names()), (std::vector<std::string>{"FIRST", "SECOND"}));
        EXPECT_EQ(buttonNames(*list),
                  (std::vector<std::string>{"continue", "join", t.tableButton, "details", "up",
                                            "down", "help", "news", "parl"}));
        EXPECT_EQ(cursor(), kCursorPointer);

        // With no line selected the list answers by itself: the report has level 0 and no create
        // reaches the service.
        play(kJoinOrLeave);
        EXPECT_EQ(lastReport(), std::string(t.noneSelected) + ",0");
        EXPECT_EQ(requestsOf(Pcreate), 0);

        // Picks the second line, so a join that wrongly took the first would show up in the record
        // sent and in the line that remains.
        play(line(1) + kJoinOrLeave);
        EXPECT_EQ(membershipSent(Pcreate, t.memberTable), "SECOND,ANN");
        EXPECT_EQ(lastReport(), std::string(t.joined) + ",0");
        EXPECT_EQ(linesOf(list->names()), (std::vector<std::string>{"FIRST"}));
        // The shown names and the records behind them must shrink together, or a later click would
        // act on the wrong competition.
        ASSERT_EQ(list->lines().size(), 1u);
        EXPECT_EQ(list->lines()[0].creator, "BOB");
        // The line went, and with it the selection.
        play(kJoinOrLeave);
        EXPECT_EQ(lastReport(), std::string(t.noneSelected) + ",0");
        list.reset();
        pumpAll();
        EXPECT_EQ(service.lastRequest(Pclose)->u.fid, t.fid);

        // On a Member list the button at the same place is named leave and sends a delete instead
        // of a create, so kJoinOrLeave serves both.
        open(t.type, Member, {competition(t.type, "MINE", "BOB")});
        EXPECT_EQ(lastOpen(), std::string(t.path) + "|ANN,Member");
        EXPECT_EQ(listedButton(*list, "join"), nullptr);
        ASSERT_NE(listedButton(*list, "leave"), nullptr);
        play(line(0) + kJoinOrLeave);
        EXPECT_EQ(membershipSent(Pdelete, t.memberTable), "MINE,ANN");
        EXPECT_EQ(lastReport(), std::string(t.left) + ",0");
        EXPECT_EQ(list->names()->GetCount(), 0);
        list.reset();
        pumpAll();

        // An empty list reports this as soon as it has been read, and its continue button must
        // still work.
        open(t.type, Member, {});
        EXPECT_EQ(lastReport(), std::string(t.noneFound) + ",0");
        play(kContinue);
        EXPECT_EQ(rig.owner().count(Mcandclist_ok::Kind), 1);
        list.reset();
        pumpAll();
        // Drops the recorded requests, as the next type expects to find no create at its first
        // click.
        service.requests.clear();
    }
}

// The prompt needs three things at once: a club, a password that is not empty, and a creator other
// than the user. Names compare by case, so "ann" counts as someone else to ANN.
TEST_F(CandCListTest, OnlyAnotherCreatorsClubWithAPasswordAsksForIt) {
    struct Case {
        int type;
        const char* creator;
        const char* password;
        bool asks;
    };
    // In the ladder case the last text lands in the game field, so CHESS is not a password and the
    // join goes straight out.
    for (const Case& c : {Case{CLUB, "ANN", "ROAR", false}, Case{CLUB, "BOB", "", false},
                          Case{CLUB, "BOB", "ROAR", true}, Case{CLUB, "ann", "ROAR", true},
                          Case{LADDER, "BOB", "CHESS", false}}) {
        SCOPED_TRACE(std::string(c.creator) + "/" + c.password);
        service.requests.clear();
        open(c.type, NonMember, {competition(c.type, "LIONS", c.creator, c.password)});
        play(line(0) + kJoinOrLeave);
        EXPECT_EQ(list->prompt() != nullptr, c.asks);
        // A join that asks first must not have sent anything yet; one that does not ask has sent
        // exactly one create.
        EXPECT_EQ(requestsOf(Pcreate), c.asks ? 0 : 1);
        list.reset();
        pumpAll();
    }
}

TEST_F(CandCListTest, ThePromptComparesExactlyBothWays) {
    struct Case {
        const char* typed;
        const char* confirm; // the ok button, or Enter
        const char* result;  // the join, or the refusal shown
    };
    const std::string kEnter = "key 13\n";
    // Wrong tries cover other case, one letter too many and one too few, so neither a prefix match
    // nor a match that ignores case would pass. The empty entry is worded differently for the
    // button and for Enter.
    for (const Case& c :
         {Case{"", "ok", "You must enter a password,1"},
          Case{"", "enter", "You Must Enter a Password,1"}, Case{"ROAR", "ok", "join"},
          Case{"ROAR", "enter", "join"}, Case{"roar", "ok", "Incorrect password,1"},
          Case{"roar", "enter", "Incorrect password,1"},
          Case{"ROARS", "ok", "Incorrect password,1"},
          Case{"ROA", "enter", "Incorrect password,1"}}) {
        SCOPED_TRACE(std::string(c.typed) + " " + c.confirm);
        service.requests.clear();
        rig.owner().clear();
        // The club with the password is the second line, so the create naming LIONS shows that the
        // prompt kept the selected line and did not fall back to the first.
        open(CLUB, NonMember,
             {competition(CLUB, "EAGLES", "BOB"), competition(CLUB, "LIONS", "CAROL", "ROAR")});
        play(line(1) + kJoinOrLeave);
        ASSERT_NE(list->prompt(), nullptr);
        if (*c.typed != '\0') play(type(c.typed));
        play(std::string(c.confirm) == "ok" ? kPromptOk : kEnter);
        if (std::string(c.result) == "join") {
            EXPECT_EQ(list->prompt(), nullptr);
            // The line selected when the prompt opened.
            EXPECT_EQ(membershipSent(Pcreate, TableClubmember), "LIONS,ANN");
        } else {
            EXPECT_EQ(lastReport(), c.result);
            ASSERT_NE(list->prompt(), nullptr) << "the prompt stays for another try";
            EXPECT_EQ(textOf(*list->prompt(), "passf"), c.typed) << "the typed text stays";
            EXPECT_EQ(requestsOf(Pcreate), 0);
        }
        list.reset();
        pumpAll();
    }
}

TEST_F(CandCListTest, ThePromptShowsOnlyStarsAndCancelJoinsNothing) {
    // Tracing must start before the list opens, so that the trace covers both the record arriving
    // with its password and the same word typed into the prompt.
    captureTrace();
    open(CLUB, NonMember, {competition(CLUB, "LIONS", "CAROL", "ROAR")});
    play(line(0) + kJoinOrLeave + type("ROAR"));
    ASSERT_NE(list->prompt(), nullptr);
    EXPECT_EQ(fieldNamed(*list->prompt(), "passf")->font, displayContext->passwordFont);
    rig.hideCursor();
    expectMatchesGolden(rig.shot("password"), "tests/competitions/golden/password.png");
    play(kPromptCancel);
    EXPECT_EQ(list->prompt(), nullptr);
    EXPECT_EQ(requestsOf(Pcreate), 0);
    // Closing the list with the prompt open takes the prompt too.
    play(line(0) + kJoinOrLeave);
    ASSERT_NE(list->prompt(), nullptr);
    // Counted just before the reset, because the prompt cancelled earlier may have added its own.
    // List and prompt go together, yet the owner must get exactly one more Mrestore.
    int restores = rig.owner().count(Mrestore::Kind);
    list.reset();
    pumpAll();
    EXPECT_EQ(rig.owner().count(Mrestore::Kind), restores + 1);
    EXPECT_EQ(traceText().find("ROAR"), std::string::npos) << "a club password was traced";
}

TEST_F(CandCListTest, APendingJoinHoldsTheButtonsAndARefusalChangesNothing) {
    open(LEAGUE, NonMember, {competition(LEAGUE, "GOLF LEAGUE", "EVE", "GOLF", 2)});
    rig.hideCursor();
    expectMatchesGolden(rig.shot("candclist"), "tests/competitions/golden/candclist.png");
    // The fixture now keeps the create unanswered, which freezes the list between request and
    // answer: wait cursor shown, continue ignored. answerHeld() then lets the join finish.
    holdAnswers();
    play(line(0) + kJoinOrLeave);
    EXPECT_EQ(cursor(), kCursorWait);
    play(kContinue);
    EXPECT_EQ(rig.owner().count(Mcandclist_ok::Kind), 0);
    answerHeld();
    EXPECT_EQ(lastReport(), "You have joined this league,0");
    EXPECT_EQ(cursor(), kCursorPointer);
    play(kContinue);
    EXPECT_EQ(rig.owner().count(Mcandclist_ok::Kind), 1);

    list.reset();
    pumpAll();
    open(LEAGUE, NonMember, {competition(LEAGUE, "GOLF LEAGUE", "EVE", "GOLF", 2)});
    refuseNext("league is full");
    play(line(0) + kJoinOrLeave);
    // The service's own reason is shown unchanged, with level 1 where the list's own notices have
    // 0.
    EXPECT_EQ(lastReport(), "league is full,1");
    EXPECT_EQ(cursor(), kCursorPointer);
    EXPECT_EQ(linesOf(list->names()), (std::vector<std::string>{"GOLF LEAGUE"}));
    play(kContinue);
    // The owner was not cleared after the first half, so this is the second Mcandclist_ok.
    EXPECT_EQ(rig.owner().count(Mcandclist_ok::Kind), 2);
}

TEST_F(CandCListTest, AListWhoseFileIdIsTakenIsRefusedAtOnce) {
    holdOpens();
    // Occupies file id 2, the one a club list opens under, and leaves that open unanswered, so the
    // id is still taken when the list asks for it.
    ASSERT_EQ(pxFileOpen(4, 2, "", "ANN,Member"), 0);
    pumpAll();
    list = std::make_unique<CandCList>(rig.owner().address(), CLUB, Member);
    pumpAll();
    EXPECT_EQ(lastReport(), "object in use,1");
    EXPECT_EQ(cursor(), kCursorPointer);
    play(kContinue);
    EXPECT_EQ(rig.owner().count(Mcandclist_ok::Kind), 1);
}

TEST_F(CandCListTest, AnAnswerThatCannotBeReadOrARefusedCallFreesTheList) {
    open(CLUB, Member, {competition(CLUB, "LIONS", "CAROL")});
    holdAnswers();
    play(line(0) + kJoinOrLeave);
    ASSERT_EQ(cursor(), kCursorWait);
    // Arrives while the delete is still held, in place of its answer. The list must give up
    // waiting, or continue would stay blocked.
    Mproto proto;
    routerA->send(&proto);
    pumpAll();
    EXPECT_EQ(lastReport(), "protocol error,1");
    EXPECT_EQ(cursor(), kCursorPointer);
    play(kContinue);
    EXPECT_EQ(rig.owner().count(Mcandclist_ok::Kind), 1);

    // A call the API refuses at once is shown at once and holds nothing.
    pxDisconnect();
    // The leave was never confirmed, so the line is still there to be selected and tried again.
    play(line(0) + kJoinOrLeave);
    EXPECT_EQ(lastReport(), "operation failed,1");
    play(kContinue);
    EXPECT_EQ(rig.owner().count(Mcandclist_ok::Kind), 2);
}

TEST_F(CandCListTest, DetailsEditOnlyWhatTheUserCreated) {
    struct Case {
        const char* creator;
        int mode;
    };
    // Only the exact name ANN gives edit mode; "ann" gets the view mode, by the same case rule as
    // the password prompt.
    for (const Case& c : {Case{"ANN", kEditMode}, Case{"ann", kViewMode}, Case{"BOB", kViewMode}}) {
        open(KNOCKOUT, NonMember, {competition(KNOCKOUT, "RACER CUP", c.creator, "RACER")});
        play(kDetails);
        EXPECT_EQ(lastReport(), "No knockout has been selected,0");
        play(line(0) + kDetails);
        CompetitionEditor* e = list->editor(KNOCKOUT);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->mode(), c.mode) << c.creator;
        EXPECT_STREQ(e->layout().name, "NewKnockout");
        // The end message goes straight to the list's address instead of through a click in the
        // editor, so this checks only that the list closes its editor on it.
        Mnewknockout_end end;
        rig.owner().send(end, list->address());
        pumpAll();
        EXPECT_EQ(list->editor(KNOCKOUT), nullptr);
        list.reset();
        pumpAll();
    }
}

TEST_F(CandCListTest, TablesGetTheRowsNumbersAndMayChallengeOnlyOnMyList) {
    open(LADDER, Member, {competition(LADDER, "CHESS LADDER", "ANN", "CHESS", 3)});
    play(line(0) + kTableButton);
    // The cast gives null if the list opened a table of another class, so this checks the kind of
    // table too.
    auto* ladder = dynamic_cast<LadderTable*>(list->table(LADDER));
    ASSERT_NE(ladder, nullptr);
    // The 3 given to competition() travels through the ladder record's challenge field to the
    // table; for the league below, 2 travels through numdiv to divisions().
    EXPECT_EQ(ladder->distance(), 3);
    EXPECT_NE(listedButton(*ladder, "challenge"), nullptr);
    Mladdertable_end end;
    rig.owner().send(end, list->address());
    pumpAll();
    EXPECT_EQ(list->table(LADDER), nullptr);
    list.reset();
    pumpAll();

    open(LEAGUE, NonMember, {competition(LEAGUE, "TANK LEAGUE", "DAVE", "TANKS", 2)});
    play(line(0) + kTableButton);
    auto* league = dynamic_cast<LeagueTable*>(list->table(LEAGUE));
    ASSERT_NE(league, nullptr);
    EXPECT_EQ(league->divisions(), 2);
    EXPECT_EQ(listedButton(*league, "challenge"), nullptr);
    EXPECT_NE(listedButton(*league, "playercv"), nullptr);
}

TEST_F(CandCListTest, AnswersOfOtherListsGoToTheOwnerAndLeaveTheLinesAlone) {
    open(CLUB, NonMember,
         {competition(CLUB, "LIONS", "CAROL", "ROAR"), competition(CLUB, "EAGLES", "BOB")});
    // File id 12 differs from the club list's 2, so the list must pass all three answers on to its
    // owner and must not take the close or the last read as its own.
    answersOfAnotherList(12);
    EXPECT_EQ(rig.owner().count(Aopen::Kind), 1);
    EXPECT_EQ(rig.owner().count(Anext::Kind), 1);
    EXPECT_EQ(rig.owner().count(Aclose::Kind), 1);
    ASSERT_EQ(list->lines().size(), 2u);
    EXPECT_EQ(list->lines()[0].password, "ROAR");
    // The join still finds the line's creator and password.
    play(line(0) + kJoinOrLeave);
    EXPECT_NE(list->prompt(), nullptr);
}

} // namespace
