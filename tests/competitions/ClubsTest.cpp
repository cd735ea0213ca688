// The search form and its two choosers: the type and membership they show and
// hand on, the screens each button opens, and the pictures.

#include "CompetitionFixture.h"

#include "competitions/CandCList.h"
#include "competitions/Clubs.h"
#include "competitions/CompetitionType.h"
#include "competitions/Editors.h"
#include "competitions/FilterChoosers.h"

#include <memory>

namespace {

// Plays clicks on the Clubs form and its choosers, then checks the form's state, the text it
// shows, the screens it opened and the messages its owner got. The form holds a type and a
// membership; a chooser changes one of them only on OK, and the search and new buttons act on what
// is held at that moment. Both choosers have their OK and cancel buttons at the same places, so
// one pair of constants serves them.
const std::string kSearch = click(88, 273), kNew = click(88, 298), kNotice = click(88, 326),
                  kCompArrow = click(150, 207), kMemberArrow = click(150, 239),
                  kChooserOk = click(347, 306), kChooserCancel = click(463, 306);

// One number is tried in both functions. Membership has only the values 0 and 1, so 2 and 3 give
// it an empty text while still naming a type; 4 and -1 are out of range for both.
TEST(CompetitionTypes, TextForms) {
    struct Case {
        int value;
        const char* type;
        const char* membership;
    };
    for (const Case& c :
         {Case{0, "CLUB", "Member"}, Case{1, "LADDER", "NonMember"}, Case{2, "LEAGUE", ""},
          Case{3, "KNOCKOUT", ""}, Case{4, "", ""}, Case{-1, "", ""}}) {
        EXPECT_STREQ(CompetitionType2Value(c.value), c.type) << c.value;
        EXPECT_STREQ(MembershipType2Value(c.value), c.membership) << c.value;
    }
}

class ClubsTest : public CompetitionTest {
protected:
    // The base goes first because it sets up the rig, the nickname ANN and the empty list answers
    // that the form's searches rely on.
    void SetUp() override {
        CompetitionTest::SetUp();
        clubs = std::make_unique<Clubs>(rig.owner().address());
        pumpAll();
    }
    void closeScreens() override { clubs.reset(); }

    std::unique_ptr<Clubs> clubs;
};

TEST_F(ClubsTest, StartsWithMyClubsAndSearchesThem) {
    EXPECT_EQ(rig.owner().count(Mgrey::Kind), 1);
    EXPECT_EQ(textOf(*clubs, "comp"), "CLUB");
    EXPECT_EQ(textOf(*clubs, "member"), "Member");
    EXPECT_EQ(buttonNames(*clubs), (std::vector<std::string>{"dosearch", "notice", "new", "comp",
                                                             "member", "help", "news", "parl"}));
    rig.hideCursor();
    expectMatchesGolden(rig.shot("clubs"), "tests/competitions/golden/clubs.png");

    play(kSearch);
    ASSERT_NE(clubs->list(), nullptr);
    // The held type picks the path, while the nickname and the held membership make up the filter.
    EXPECT_EQ(lastOpen(), "registry/club|ANN,Member");
}

TEST_F(ClubsTest, TheTypeChooserAnswersWhatWasChosen) {
    play(kCompArrow);
    ASSERT_NE(clubs->compChooser(), nullptr);
    rig.hideCursor();
    expectMatchesGolden(rig.shot("filtercomp"), "tests/competitions/golden/filtercomp.png");
    // OK untouched gives back the type it was opened with.
    play(kChooserOk);
    EXPECT_EQ(clubs->compChooser(), nullptr);
    EXPECT_EQ(clubs->type(), CLUB);

    // Cancel after moving the radio buttons changes nothing.
    play(kCompArrow + click(432, 247) + kChooserCancel);
    EXPECT_EQ(clubs->type(), CLUB);
    EXPECT_EQ(textOf(*clubs, "comp"), "CLUB");

    struct Case {
        int x, y;
        CompetitionType type;
        const char* text;
    };
    // Each pass starts from the type chosen before it. CLUB comes last, so it is really picked
    // over KNOCKOUT and not just left as it was at the start.
    for (const Case& c : {Case{309, 247, LADDER, "LADDER"}, Case{432, 217, LEAGUE, "LEAGUE"},
                          Case{432, 247, KNOCKOUT, "KNOCKOUT"}, Case{309, 217, CLUB, "CLUB"}}) {
        play(kCompArrow + click(c.x, c.y) + kChooserOk);
        EXPECT_EQ(clubs->type(), c.type);
        EXPECT_EQ(textOf(*clubs, "comp"), c.text);
    }
}

TEST_F(ClubsTest, TheMembershipChooserAnswersYesOrNo) {
    play(kMemberArrow);
    ASSERT_NE(clubs->memberChooser(), nullptr);
    rig.hideCursor();
    expectMatchesGolden(rig.shot("filtermember"), "tests/competitions/golden/filtermember.png");
    play(click(394, 247) + kChooserOk);
    EXPECT_EQ(clubs->membership(), NonMember);
    EXPECT_EQ(textOf(*clubs, "member"), "NonMember");
    // Moves the choice back to Member but cancels, so NonMember must survive; the same click with
    // OK then changes it.
    play(kMemberArrow + click(394, 217) + kChooserCancel);
    EXPECT_EQ(clubs->membership(), NonMember);
    play(kMemberArrow + click(394, 217) + kChooserOk);
    EXPECT_EQ(textOf(*clubs, "member"), "Member");

    // Changes both choices before searching, which shows that the second chooser does not undo the
    // first and that the search uses both.
    play(kMemberArrow + click(394, 247) + kChooserOk + kCompArrow + click(309, 247) + kChooserOk +
         kSearch);
    EXPECT_EQ(lastOpen(), "registry/ladder|ANN,NonMember");
}

TEST_F(ClubsTest, NewOpensTheEditorOfTheTypeInCreateMode) {
    // NonMember is chosen as well, yet the new button must still open the league's editor in
    // create mode, with the name empty and the user as creator.
    play(kMemberArrow + click(394, 247) + kChooserOk + kCompArrow + click(432, 217) + kChooserOk);
    play(kNew);
    CompetitionEditor* e = clubs->editor(LEAGUE);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->layout().name, "NewLeague");
    EXPECT_EQ(e->mode(), kCreateMode);
    EXPECT_EQ(textOf(*e, "name"), "");
    EXPECT_EQ(textOf(*e, "creator"), "ANN");
    // Its end closes it and nothing else.
    Mnewleague_end end;
    rig.owner().send(end, clubs->address());
    pumpAll();
    EXPECT_EQ(clubs->editor(LEAGUE), nullptr);
}

TEST_F(ClubsTest, NoticeOnlyAsksTheOwnerAndTheChildrenGoWithTheForm) {
    play(kNotice);
    EXPECT_EQ(rig.owner().count(Mclubs_notice::Kind), 1);
    play(kCompArrow);
    ASSERT_NE(clubs->compChooser(), nullptr);
    // Counted with the chooser still open. Destroying the form takes the chooser with it, and the
    // owner must get one Mrestore for the two, not one each.
    int restores = rig.owner().count(Mrestore::Kind);
    clubs.reset();
    pumpAll();
    EXPECT_EQ(rig.owner().count(Mrestore::Kind), restores + 1);
}

TEST_F(ClubsTest, PagesAndKeysGoUpTheChain) {
    play(click(57, 424) + click(115, 424) + click(588, 421));
    EXPECT_EQ(rig.owner().count(Mhelp::Kind), 1);
    EXPECT_EQ(rig.owner().count(Mnews::Kind), 1);
    EXPECT_EQ(rig.owner().count(Mabout::Kind), 1);
    // The help message carries the form's address, which ties the request to this screen.
    EXPECT_NE(rig.owner().last(Mhelp::Kind).find(std::to_string(clubs->address().value())),
              std::string::npos);
    // The form has no use for this key, so it must pass it on to its owner and not swallow it.
    play("key 65\n");
    EXPECT_EQ(rig.owner().count(Mkey::Kind), 1);
}

} // namespace
