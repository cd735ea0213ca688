// The proposal composer: what its choosers' answers make of the record, the
// two-step create, and its refusals.

#include "BoardFixture.h"

#include "screens/board/NewProposal.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

// The two arrows belong to the game and start rows and open their choosers.
constexpr const char* kCreate = "click 80 297\n";
constexpr const char* kCancel = "click 80 325\n";
constexpr const char* kGameArrow = "click 170 175\n";
constexpr const char* kTimeArrow = "click 170 239\n";

// The tests play the choosers' part: they send the composer the answer message a chooser would
// send, then look at the shown fields and at the record in the create request.
class NewProposalTest : public BoardFixture {
protected:
    void closeScreens() override { screen.reset(); }
    void open() {
        screen = std::make_unique<NewProposal>(rig.owner().address());
        pumpAll();
    }
    // M&& also binds to a temporary, so a test can write the answer inline. Inside the function m
    // has a name and is therefore an lvalue, which is how it reaches send().
    template <class M>
    void tell(M&& m) {
        rig.owner().send(m, screen->address());
        pumpAll();
    }
    // The service answers a proposal create with the record it got.
    void acceptCreates() {
        // The handler decodes the body of the newest request and sends the same record back as the
        // answer. It returns true to take a request and false for one that is not a create. Tests
        // that need another answer install their own handler instead.
        service.onRequest = [this](const NbMessage& nb) {
            if (nb.type != Pcreate) return false;
            proposal p{};
            decodeProposal(service.requests.back().body.data(), &p,
                           std::int32_t(service.requests.back().body.size()));
            service.sendRecord(Rcreate, "proposal", &p);
            return true;
        };
    }
    // Fills p from the last create request. Assert the result before reading p.
    bool sent(proposal& p) { return lastRecord(Pcreate, TableProposal, p); }

    std::unique_ptr<NewProposal> screen;
};

TEST_F(NewProposalTest, OnlyTheGameIsMissingAtFirst) {
    open();
    EXPECT_EQ(textOf(*screen, "gamef"), "");
    EXPECT_EQ(textOf(*screen, "propf"), "ANYONE");
    EXPECT_EQ(textOf(*screen, "timef"), "NOW");
    EXPECT_EQ(textOf(*screen, "skillf"), "1-10");
    // The game is the one empty field, and that alone stops the create before a request is
    // written.
    play(kCreate);
    EXPECT_THAT(rig.owner().last(Mdisperror::Kind), HasSubstr("You must enter all values"));
    EXPECT_EQ(service.countNb(Pcreate), 0);
}

TEST_F(NewProposalTest, WithoutTheOpponentChooserTheProposalIsForAnyone) {
    acceptCreates();
    open();
    play(kGameArrow);
    tell(Mnew_game_ok("CHESS"));
    EXPECT_EQ(textOf(*screen, "gamef"), "CHESS");
    expectMatchesGolden(rig.shot("newproposal"), "tests/screens/board/golden/newproposal.png");
    play(kCreate);
    proposal p{};
    ASSERT_TRUE(sent(p));
    EXPECT_STREQ(p.player, "JOE");
    EXPECT_STREQ(p.game, "CHESS");
    // ANYONE is only the shown word: it goes out as an empty opponent and an empty club. The skill
    // text 1-10 goes out as the numbers 1 and 10, and number stays 0 because no chooser answer has
    // set it.
    EXPECT_STREQ(p.opponent, "");
    EXPECT_STREQ(p.club, "");
    EXPECT_EQ(p.number, 0);
    EXPECT_EQ(p.minskill, 1);
    EXPECT_EQ(p.maxskill, 10);
    EXPECT_STREQ(p.start, "NOW");
    EXPECT_EQ(p.id, 0);
    EXPECT_EQ(p.status, 0);
    EXPECT_THAT(rig.owner().last(Mnewproposal_cancel::Kind), HasSubstr("Proposal Created"));
}

TEST_F(NewProposalTest, TheOpponentChoosersAnswerDecidesOpponentAndClub) {
    // ANYONE wins over a club, an empty player lets the club through, and a named player wins over
    // the club. With BOB and LIONS the field shows BOB and the record carries BOB with no club.
    struct {
        const char* player;
        const char* club;
        const char* shown;
        const char* opponent;
        const char* clubSent;
    } cases[] = {
        {"ANYONE", "LIONS", "ANYONE", "", ""},
        {"", "LIONS", "LIONS", "", "LIONS"},
        {"BOB", "LIONS", "BOB", "BOB", ""},
    };
    acceptCreates();
    open();
    tell(Mnew_game_ok("CHESS"));
    // One composer serves all cases, since the rig's owner does not destroy it when a create
    // succeeds. Each answer must therefore replace the whole of the one before: BOB has to clear
    // the LIONS left by the second case.
    for (const auto& c : cases) {
        tell(Mnew_proposer_ok(c.player, c.club, 4));
        EXPECT_EQ(textOf(*screen, "propf"), c.shown);
        play(kCreate);
        proposal p{};
        ASSERT_TRUE(sent(p));
        EXPECT_STREQ(p.opponent, c.opponent) << c.player;
        EXPECT_STREQ(p.club, c.clubSent) << c.player;
        EXPECT_EQ(p.number, 4);
    }
    // Neither: nothing to show, and create refuses.
    int creates = service.countNb(Pcreate);
    tell(Mnew_proposer_ok("", "", 2));
    EXPECT_EQ(textOf(*screen, "propf"), "");
    play(kCreate);
    EXPECT_THAT(rig.owner().last(Mdisperror::Kind), HasSubstr("You must enter all values"));
    EXPECT_EQ(service.countNb(Pcreate), creates);
}

TEST_F(NewProposalTest, TheStartAndSkillAsTheChoosersGiveThem) {
    acceptCreates();
    open();
    tell(Mnew_game_ok("GOLF"));
    tell(Mnew_skill_ok(3, 7));
    EXPECT_EQ(textOf(*screen, "skillf"), "3-7");
    tell(Mnew_time_ok("05/07/25 18:00:00", 0));
    EXPECT_EQ(textOf(*screen, "timef"), "05/07/25 18:00:00");
    play(kCreate);
    proposal p{};
    ASSERT_TRUE(sent(p));
    EXPECT_STREQ(p.start, "05/07/25 18:00:00") << "whole";
    EXPECT_EQ(p.minskill, 3);
    EXPECT_EQ(p.maxskill, 7);
    // With the second argument 1 the answer means now, and the date text beside it is ignored.
    tell(Mnew_time_ok("00/06/25 14:30:07", 1));
    EXPECT_EQ(textOf(*screen, "timef"), "NOW");
}

TEST_F(NewProposalTest, ChoosersOpenAndCloseWithTheirAnswers) {
    open();
    play(kTimeArrow);
    tell(Mnew_time_cancel());
    EXPECT_EQ(textOf(*screen, "timef"), "NOW");
    // The same message ends the composer after a create and after a cancel. Only its text tells
    // them apart: Proposal Created in the first case, empty in the second.
    play(kCancel);
    EXPECT_THAT(rig.owner().last(Mnewproposal_cancel::Kind), HasSubstr("[]"));
}

TEST_F(NewProposalTest, ARefusedCreateIsShownAndTheComposerStays) {
    service.onRequest = [this](const NbMessage& nb) {
        if (nb.type != Pcreate) return false;
        service.sendError("CHESS is not a Parlomex game");
        return true;
    };
    open();
    tell(Mnew_game_ok("CHESS"));
    play(kCreate);
    EXPECT_THAT(rig.owner().last(Mdisperror::Kind), HasSubstr("CHESS is not a Parlomex game"));
    EXPECT_EQ(rig.owner().count(Mnewproposal_cancel::Kind), 0);
    // Clicks are ignored while a create waits, so a cancel that gets through shows that the
    // refusal ended the wait.
    play(kCancel);
    EXPECT_EQ(rig.owner().count(Mnewproposal_cancel::Kind), 1);
}

TEST_F(NewProposalTest, ACreateTheApiRefusesAtOnceLeavesTheComposerLive) {
    open();
    tell(Mnew_game_ok("CHESS"));
    // This mode makes the API turn the create down at the call, so no answer will ever come to end
    // a wait. It is set back right after the click to keep it from the later steps.
    gameMode = 1;
    play(kCreate);
    gameMode = 0;
    EXPECT_THAT(rig.owner().last(Mdisperror::Kind), HasSubstr("operation failed"));
    play(kCancel);
    EXPECT_EQ(rig.owner().count(Mnewproposal_cancel::Kind), 1);
}

TEST_F(NewProposalTest, ClicksWhileTheCreateWaitsAreIgnored) {
    // Takes the create and never answers, which keeps the composer waiting.
    service.onRequest = [](const NbMessage& nb) { return nb.type == Pcreate; };
    open();
    tell(Mnew_game_ok("CHESS"));
    play(kCreate);
    play(kCancel);
    EXPECT_EQ(rig.owner().count(Mnewproposal_cancel::Kind), 0);
    // A protocol error ends the wait as an answer would.
    Mproto bad;
    answer(bad);
    play(kCancel);
    // One and not two: the cancel clicked during the wait was dropped, not kept for later.
    EXPECT_EQ(rig.owner().count(Mnewproposal_cancel::Kind), 1);
}

TEST(SkillRange, TheNumbersAroundTheDash) {
    // Starting from -1 shows that the parser really writes both numbers, as neither expected value
    // is -1.
    std::int16_t lo = -1, hi = -1;
    EXPECT_TRUE(parseSkillRange("1-10", lo, hi));
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 10);
    // A dash with nothing after it is still accepted and the missing number reads as 0, so a true
    // result does not promise a usable upper end. Without a dash, as in 310, the text is refused.
    EXPECT_TRUE(parseSkillRange("3-", lo, hi));
    EXPECT_EQ(hi, 0);
    EXPECT_FALSE(parseSkillRange("310", lo, hi));
}

} // namespace
