// The record editors: their range values and limits, the texts each record
// keeps, the checks before a save, the dates, and the three modes with the
// find, create and update they send.

#include "CompetitionFixture.h"

#include "competitions/CompetitionType.h"
#include "competitions/Editors.h"

#include <memory>

namespace {

// Key 9 is Tab and moves the focus on. Ladders, leagues and knockouts take name, club, game and
// prospectus in that order; a club takes name, a text and password. Two tabs after a name
// therefore leave the club empty.
const std::string kTab = "key 9\n";

// 2025-06-20 14:30:07 UTC.
constexpr std::int32_t kJune20 = 1750429807;

// Holds one editor at a time. A test opens it, plays clicks and keys at it, then looks at its
// fields, at the requests sent and at what the owner was told.
class EditorTest : public CompetitionTest {
protected:
    // The clock is set before any editor opens because a new league takes today as its start date.
    void SetUp() override {
        CompetitionTest::SetUp();
        clock.set(kJune20);
    }
    void closeScreens() override { editor.reset(); }

    // Replaces the editor of an earlier call, so a pointer returned before is dead. The pump lets
    // the find of an edit or view be answered at once, unless the test holds answers; a record to
    // be found must therefore be set up before this call.
    CompetitionEditor* open(int type, int mode, const char* name = "") {
        editor.reset(makeEditor(type, rig.owner().address(), mode, name));
        pumpAll();
        return editor.get();
    }
    // The centre of a range value's left or right arrow.
    std::string arrow(const char* name, bool right) {
        // The arrows are placed from the field's own rectangle: the left one starts 16 pixels
        // before it, the right one 2 pixels past its end, and 7 more reach the middle. A field at
        // x 100, y 50, 30 wide gives clicks at 91 and 139, both at y 56.
        Field* f = editor->rangeField(name);
        const Rect& r = f->rect;
        int x = right ? r.x() + r.w() + 2 + 7 : r.x() - 16 + 7;
        return click(x, r.y() - 1 + 7);
    }
    // Reads the layout of the open editor, so it can only be called after open().
    std::string save() { return click(editor->layout().save); }
    std::string dateText(const char* name) { return editor->rangeField(name)->GetText(); }

    std::unique_ptr<CompetitionEditor> editor;
};

TEST_F(EditorTest, RangeValuesStartAtTheirDefaultsAndWrapAtTheirLimits) {
    struct Case {
        int type;
        const char* name;
        int value, lowest, highest;
    };
    // Each row is type, field, default, lowest, highest. The type is part of the key since the
    // same name has other limits elsewhere: maxentry runs from 10 to 25 on a ladder and from 8 to
    // 32 on a knockout.
    const Case cases[] = {
        {LADDER, "period", 10, 1, 10},     {LADDER, "challenge", 2, 1, 3},
        {LADDER, "maxentry", 25, 10, 25},  {LADDER, "drop", 2, 1, 3},
        {LEAGUE, "numgame", 1, 1, 4},      {LEAGUE, "length", 84, 1, 84},
        {LEAGUE, "divisions", 1, 1, 4},    {LEAGUE, "sizediv", 25, 10, 25},
        {LEAGUE, "places", 1, 1, 4},       {LEAGUE, "win", 3, 2, 5},
        {LEAGUE, "draw", 1, 1, 3},         {LEAGUE, "lose", 0, 0, 1},
        {KNOCKOUT, "maxentry", 16, 8, 32}, {KNOCKOUT, "length", 10, 7, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(CompetitionType2Value(c.type)) + " " + c.name);
        open(c.type, kCreateMode);
        IntRangeField* r = editor->intRangeWidget(c.name);
        // The widget is dereferenced below, so a wrong name has to end the test here.
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(textOf(*editor, c.name), std::to_string(c.value));
        EXPECT_EQ(r->min, c.lowest);
        EXPECT_EQ(r->max, c.highest);
        // Stepped by the arrows on the screen: past either end to the other.
        r->field->SetText(r->setValue(c.highest));
        // The second click starts where the first one ended. For the ladder's period, right takes
        // 10 to 1 and left takes 1 back to 10.
        play(arrow(c.name, true));
        EXPECT_EQ(textOf(*editor, c.name), std::to_string(c.lowest));
        play(arrow(c.name, false));
        EXPECT_EQ(textOf(*editor, c.name), std::to_string(c.highest));
    }
}

// Types more than every checked text can hold and compares the record sent with the part that
// should survive.
TEST_F(EditorTest, EachRecordKeepsWhatItsFieldsHold) {
    const std::string longName(45, 'N'), longGame(20, 'G'), longClub(45, 'C');
    struct Case {
        int type;
        std::size_t nameKept;
    };
    for (const Case& c : {Case{LADDER, 20}, Case{LEAGUE, 40}, Case{KNOCKOUT, 40}}) {
        SCOPED_TRACE(CompetitionType2Value(c.type));
        open(c.type, kCreateMode);
        // Three lines of 40 and the two returns between them make 122 characters, more than the
        // 100 the record keeps.
        const std::string prospectusLine = type(std::string(40, 'p'));
        play(type(longName) + kTab + type(longClub) + kTab + type(longGame) + kTab +
             prospectusLine + "key 13\n" + prospectusLine + "key 13\n" + prospectusLine + save());
        AnyRecord r{};
        int table = editor->layout().table;
        ASSERT_TRUE(lastRecord(Pcreate, table, r));
        const char* bytes = reinterpret_cast<const char*>(&r);
        // Finds a field by name in the table's description and reads the text at its offset, so
        // the same checks serve three different structs. It suits only zero-terminated text
        // fields.
        auto text = [&](const char* field) {
            for (int i = 0; i < tableByCode(table)->fieldCount; ++i)
                if (std::strcmp(tableByCode(table)->fields[i].name, field) == 0)
                    return std::string(bytes + tableByCode(table)->fields[i].offset);
            // An unknown name yields a text that fails the comparison.
            return std::string("(none)");
        };
        EXPECT_EQ(text("name"), longName.substr(0, c.nameKept));
        EXPECT_EQ(text("club"), longClub.substr(0, 40));
        EXPECT_EQ(text("game"), longGame.substr(0, 15));
        EXPECT_EQ(text("prospectus").size(), 100u);
        // The creator was never typed; the editor fills it in from the player.
        EXPECT_EQ(text("creator"), "ANN");
    }
    // The club stands outside the loop because it has no club or game entry and is the only record
    // here with a password, cut to 8 characters.
    open(CLUB, kCreateMode);
    play(type(longName) + kTab + type("about") + kTab + type("LONGPASSWORD") + save());
    club sent{};
    ASSERT_TRUE(lastRecord(Pcreate, TableClub, sent));
    EXPECT_EQ(std::string(sent.name), longName.substr(0, 40));
    EXPECT_STREQ(sent.password, "LONGPASS");
    EXPECT_EQ(sent.managed, 'N');
    // The digit after the comma is 0 for a success and 1 for a refusal.
    EXPECT_EQ(lastReport(), "Club created,0");
}

TEST_F(EditorTest, AnUntouchedLadderIsSentWithItsDefaults) {
    open(LADDER, kCreateMode);
    EXPECT_EQ(textOf(*editor, "creator"), "ANN");
    // The picture is taken before anything is typed, so it shows the defaults.
    rig.hideCursor();
    expectMatchesGolden(rig.shot("newladder"), "tests/competitions/golden/newladder.png");
    play(type("RACING") + kTab + kTab + type("RACER") + save());
    ladder l{};
    ASSERT_TRUE(lastRecord(Pcreate, TableLadder, l));
    EXPECT_EQ(l.id, 0);
    EXPECT_EQ(l.managed, 'N');
    EXPECT_STREQ(l.name, "RACING");
    EXPECT_STREQ(l.game, "RACER");
    EXPECT_EQ(l.period, 10);
    EXPECT_EQ(l.challenge, 2);
    EXPECT_EQ(l.maxentry, 25);
    EXPECT_EQ(l.drop, 2);
    EXPECT_EQ(lastReport(), "Ladder created,0");
}

TEST_F(EditorTest, ChecksBeforeASave) {
    struct Case {
        int type;
        int mode;
        const char* name;
        const char* game;
        std::vector<std::pair<const char*, int>> values; // range values set first
        const char* refusal;                             // null: sent
    };
    // The limits are tried at their edges. Places count twice, for promotion and relegation: 4
    // with a division of 8 is refused as 8 is not below 8, while 9 passes. A win of 3 fails
    // against a draw of 3, and a draw of 0 fails against a loss of 1.
    const Case cases[] = {
        {CLUB, kCreateMode, "", "", {}, "You must enter a club name"},
        {CLUB, kCreateMode, "LIONS", "", {}, nullptr},
        {LADDER, kCreateMode, "", "CHESS", {}, "You must enter a ladder name"},
        {LADDER, kCreateMode, "L", "", {}, "You must enter a game name"},
        {LADDER,
         kCreateMode,
         "L",
         "CHESS",
         {{"challenge", 25}}, // past its range
         "Challenge distance must be less than maximum no. of entries"},
        {LADDER,
         kCreateMode,
         "L",
         "CHESS",
         {{"drop", 30}},
         "Relegation distance must be less than maximum no. of entries"},
        {LEAGUE, kCreateMode, "", "GOLF", {}, "You must enter a league name"},
        {LEAGUE, kCreateMode, "G", "", {}, "You must enter a game name"},
        {LEAGUE,
         kCreateMode,
         "G",
         "GOLF",
         {{"places", 5}, {"sizediv", 10}},
         "Promotion places + relegation places must be less than size of each division"},
        {LEAGUE,
         kCreateMode,
         "G",
         "GOLF",
         {{"places", 4}, {"sizediv", 8}},
         "Promotion places + relegation places must be less than size of each division"},
        {LEAGUE,
         kCreateMode,
         "G",
         "GOLF",
         {{"draw", 3}},
         "Win must be greater than draw and draw must be greater than or equal to loss"},
        {LEAGUE,
         kCreateMode,
         "G",
         "GOLF",
         {{"draw", 0}, {"lose", 1}},
         "Win must be greater than draw and draw must be greater than or equal to loss"},
        {LEAGUE, kCreateMode, "G", "GOLF", {{"places", 4}, {"sizediv", 9}, {"win", 2}}, nullptr},
        {KNOCKOUT, kCreateMode, "", "RACER", {}, "You must enter a knockout name"},
        {KNOCKOUT, kCreateMode, "K", "", {}, "You must enter a game name"},
        {KNOCKOUT, kCreateMode, "K", "RACER", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(CompetitionType2Value(c.type)) + " '" + c.name + "' '" + c.game +
                     "'");
        // Requests and reports are emptied for each case, so the counts of 0 and 1 below belong to
        // this case alone.
        service.requests.clear();
        rig.owner().clear();
        open(c.type, c.mode);
        // Values are set directly because the arrows wrap at the limits and could never bring the
        // challenge distance, 1 to 3, up to 25.
        for (const auto& [name, value] : c.values) {
            IntRangeField* r = editor->intRangeWidget(name);
            ASSERT_NE(r, nullptr) << name;
            r->field->SetText(r->setValue(value));
        }
        std::string keys = type(c.name) + kTab;
        // The extra tab passes over the club entry, which a club record does not have.
        if (c.type != CLUB) keys += kTab + type(c.game);
        play(keys + save());
        if (c.refusal != nullptr) {
            EXPECT_EQ(lastReport(), std::string(c.refusal) + ",1");
            // The refusal comes from the editor itself, before any request goes out.
            EXPECT_EQ(requestsOf(Pcreate), 0);
            EXPECT_EQ(textOf(*editor, "name"), c.name) << "what was typed stays";
        } else {
            EXPECT_EQ(requestsOf(Pcreate), 1);
        }
    }
}

TEST_F(EditorTest, DatesAreTwoDigitYearsFromToday) {
    // A new league starts today and cannot go back before it.
    open(LEAGUE, kCreateMode);
    EXPECT_EQ(dateText("start"), "20/06/25");
    // The name and game are needed only so that the save further down passes its checks.
    play(type("GOLF CUP") + kTab + kTab + type("GOLF"));
    play(arrow("start", false));
    EXPECT_EQ(dateText("start"), "20/06/25");
    play(arrow("start", true) + arrow("start", true));
    EXPECT_EQ(dateText("start"), "22/06/25");
    play(save());
    league sent{};
    ASSERT_TRUE(lastRecord(Pcreate, TableLeague, sent));
    EXPECT_STREQ(sent.start, "22/06/25");

    // Stored dates read back in the right century and step on from there.
    struct Case {
        const char* stored;
        const char* shown;
        const char* next;
    };
    // The steps cross a year end and two Februaries. Year 00 must be read as 2000, a leap year, to
    // reach 29/02; as 1900 it would go to 01/03.
    for (const Case& c :
         {Case{"01/03/25", "01/03/25", "02/03/25"}, Case{"31/12/30", "31/12/30", "01/01/31"},
          Case{"28/02/99", "28/02/99", "01/03/99"}, Case{"28/02/00", "28/02/00", "29/02/00"}}) {
        SCOPED_TRACE(c.stored);
        knockout k{};
        std::strcpy(k.name, "CUP");
        std::strcpy(k.drawdate, c.stored);
        k.maxentry = 16;
        k.length = 10;
        // Set before open(), which sends the find and takes its answer.
        found(TableKnockout, k);
        open(KNOCKOUT, kEditMode, "CUP");
        EXPECT_EQ(dateText("drawdate"), c.shown);
        play(arrow("drawdate", true));
        // 01/03/25 lies before the test's today, yet steps to 02/03/25: a stored date is not
        // pulled up to today.
        EXPECT_EQ(dateText("drawdate"), c.next);
        play(save());
        knockout back{};
        ASSERT_TRUE(lastRecord(Pupdate, TableKnockout, back));
        EXPECT_STREQ(back.drawdate, c.next);
    }
}

// The length of 90 and the 6 games lie beyond the 84 and 4 a new league allows, and managed is
// 'Y', so the edit test can see what a save keeps and what it changes.
league storedLeague() {
    league l{};
    std::strcpy(l.name, "GOLF LEAGUE");
    std::strcpy(l.creator, "ANN");
    std::strcpy(l.game, "GOLF");
    std::strcpy(l.club, "EAGLES");
    std::strcpy(l.prospectus, "Two divisions.\nTwo up and two down.");
    std::strcpy(l.start, "01/03/25");
    l.managed = 'Y';
    l.numdiv = 2;
    l.sizediv = 12;
    l.places = 2;
    l.win = 3;
    l.draw = 1;
    l.lose = 0;
    l.length = 90;
    l.numgame = 6;
    return l;
}

TEST_F(EditorTest, EditShowsTheRecordAndSavesItBack) {
    found(TableLeague, storedLeague());
    // With answers held, open() returns while the find is still out, and the waiting state can be
    // looked at.
    holdAnswers();
    open(LEAGUE, kEditMode, "GOLF LEAGUE");
    league asked{};
    ASSERT_TRUE(lastRecord(Pfind, TableLeague, asked));
    EXPECT_STREQ(asked.name, "GOLF LEAGUE");
    EXPECT_EQ(asked.numdiv, 0) << "only the name is asked for";
    // Nothing is saved over a record that has not come.
    play(save());
    EXPECT_EQ(requestsOf(Pupdate), 0);
    EXPECT_EQ(cursor(), kCursorWait);
    answerHeld();
    EXPECT_EQ(cursor(), kCursorPointer);
    EXPECT_EQ(textOf(*editor, "name"), "GOLF LEAGUE");
    EXPECT_EQ(textOf(*editor, "club"), "EAGLES");
    EXPECT_EQ(textOf(*editor, "length"), "90");
    EXPECT_EQ(textOf(*editor, "divisions"), "2");
    EXPECT_EQ(textOf(*editor, "sizediv"), "12");
    // Divisions and size are shown without arrows.
    EXPECT_EQ(editor->intRangeWidget("divisions")->value, 2);
    for (IntRangeField* r : editor->intRangeFields)
        EXPECT_STRNE(r->field->name, "divisions");
    rig.hideCursor();
    expectMatchesGolden(rig.shot("newleague_edit"), "tests/competitions/golden/newleague_edit.png");

    play(arrow("win", true) + save());
    // Answers are still held, so the update's own answer has to be released before the report
    // appears.
    answerHeld();
    league sent{};
    ASSERT_TRUE(lastRecord(Pupdate, TableLeague, sent));
    EXPECT_STREQ(sent.name, "GOLF LEAGUE");
    EXPECT_EQ(sent.numdiv, 2);
    EXPECT_EQ(sent.sizediv, 12);
    EXPECT_EQ(sent.win, 4);
    // The length goes back as 90, not cut to 84, whereas managed goes out as 'N' although 'Y' was
    // stored.
    EXPECT_EQ(sent.length, 90);
    EXPECT_EQ(sent.managed, 'N');
    EXPECT_STREQ(sent.prospectus, "Two divisions.\nTwo up and two down.");
    EXPECT_EQ(lastReport(), "League updated,0");
}

TEST_F(EditorTest, AStoredValueOutsideTheRangeIsShownAndSteppedOn) {
    // Each direction needs a freshly opened record, since the first step already changes the
    // value.
    for (bool right : {true, false}) {
        ladder l{};
        std::strcpy(l.name, "BIG");
        l.maxentry = 40;
        l.challenge = 2;
        l.drop = 1;
        l.period = 7;
        found(TableLadder, l);
        open(LADDER, kEditMode, "BIG");
        EXPECT_EQ(textOf(*editor, "maxentry"), "40");
        play(arrow("maxentry", right));
        // From 40, with limits 10 and 25, a step up is past the highest and wraps to 10, while a
        // step down gives 39 and does not jump to 25.
        EXPECT_EQ(textOf(*editor, "maxentry"), right ? "10" : "39");
    }
}

TEST_F(EditorTest, ViewShowsEverythingAndChangesNothing) {
    club c = clubRecord("LIONS", "CAROL", "ROAR");
    std::strcpy(c.prospectus, "The chess and tanks club.");
    found(TableClub, c);
    open(CLUB, kViewMode, "LIONS");
    // The list is compared whole, so a save or cancel button in view mode would fail here.
    EXPECT_EQ(buttonNames(*editor), (std::vector<std::string>{"continue", "help", "news", "parl"}));
    EXPECT_EQ(editor->entries.count(), 0) << "nothing takes the focus";
    EXPECT_EQ(fieldNamed(*editor, "password")->font, displayContext->passwordFont);
    EXPECT_EQ(textOf(*editor, "creator"), "CAROL");
    rig.hideCursor();
    expectMatchesGolden(rig.shot("newclub_view"), "tests/competitions/golden/newclub_view.png");
    play(click(editor->layout().cont));
    EXPECT_EQ(rig.owner().count(Mnewclub_end::Kind), 1);

    knockout k{};
    std::strcpy(k.name, "RACER CUP");
    std::strcpy(k.drawdate, "15/01/25");
    k.maxentry = 8;
    found(TableKnockout, k);
    open(KNOCKOUT, kViewMode, "RACER CUP");
    // Viewed values are plain text: no range field is registered, so there is nothing for an arrow
    // to step.
    EXPECT_EQ(editor->intRangeFields.count(), 0);
    EXPECT_EQ(editor->dateRangeFields.count(), 0);
    EXPECT_EQ(textOf(*editor, "maxentry"), "8");
    EXPECT_EQ(dateText("drawdate"), "15/01/25");
}

TEST_F(EditorTest, AnswersOfAnotherKindOrTableAreNotTheEditors) {
    captureTrace();
    // Keeps the create unanswered, so the messages sent by hand arrive while the editor is
    // waiting.
    holdAnswers();
    open(LADDER, kCreateMode);
    play(type("L") + kTab + kTab + type("CHESS") + save());
    EXPECT_EQ(cursor(), kCursorWait);
    // Clicks do nothing while the create is out.
    play(click(editor->layout().cancel));
    EXPECT_EQ(rig.owner().count(Mnewladder_end::Kind), 0);
    // The right table but the wrong kind of answer: the editor waits for a create, so this one is
    // only traced.
    Aupdate stray("ladder", 0);
    routerA->send(&stray);
    pumpAll();
    EXPECT_NE(traceText().find("NewLadder::service: aupdate unexpected case"), std::string::npos);
    // A player found for somebody else is passed on.
    Afind cv("player", 0);
    routerA->send(&cv);
    pumpAll();
    EXPECT_EQ(rig.owner().count(Afind::Kind), 1);
    // The held answer still completes the create, which shows that neither stray message ended the
    // wait.
    answerHeld();
    EXPECT_EQ(lastReport(), "Ladder created,0");
    play(click(editor->layout().cancel));
    EXPECT_EQ(rig.owner().count(Mnewladder_end::Kind), 1);
}

TEST_F(EditorTest, ARefusedFindOrSaveFreesTheEditor) {
    // The refusal covers one request only, so it is set again before the first save, and the
    // second save goes through.
    refuseNext("no such club");
    open(CLUB, kEditMode, "NOBODY");
    EXPECT_EQ(lastReport(), "no such club,1");
    EXPECT_EQ(cursor(), kCursorPointer);
    EXPECT_EQ(textOf(*editor, "name"), "");
    refuseNext("name taken");
    open(CLUB, kCreateMode);
    play(type("LIONS") + save());
    EXPECT_EQ(lastReport(), "name taken,1");
    // Nothing is typed again: the name must have stayed, or the empty name would be refused.
    play(save());
    EXPECT_EQ(lastReport(), "Club created,0");
}

TEST_F(EditorTest, ThePicturesOfANewClubAndKnockout) {
    open(CLUB, kCreateMode);
    rig.hideCursor();
    expectMatchesGolden(rig.shot("newclub"), "tests/competitions/golden/newclub.png");
    open(KNOCKOUT, kCreateMode);
    rig.hideCursor();
    expectMatchesGolden(rig.shot("newknockout"), "tests/competitions/golden/newknockout.png");
    // The league's start date is today's, so this picture depends on the clock fixed in SetUp.
    open(LEAGUE, kCreateMode);
    rig.hideCursor();
    expectMatchesGolden(rig.shot("newleague"), "tests/competitions/golden/newleague.png");
}

} // namespace
