// The parameter box: the values the game offers, the choice and its refusals.

#include "GoldenImage.h"
#include "LobbyFixture.h"

#include "screens/lobby/ParamBox.h"

namespace lobbytest {
namespace {

using Rows = std::vector<std::string>;

const std::string kOk = clickAt(268, 297), kCancel = clickAt(268, 337);
std::string valueRow(int i) {
    return clickAt(380, 258 + 13 * i + 6);
}

// Most tests here run the box alone, with the rig's owner as its parent and the inherited lobby
// never opened; only the last one reaches the box through the lobby.
class ParamBoxTest : public LobbyTest {
protected:
    // Unlike open, this keeps what the opening recorded, so a test can check the list request
    // itself.
    void openBox() {
        box_ = std::make_unique<ParamBox>(rig.owner().address(), "TANKS", "MAP");
        rig.pump();
    }
    // Plays a whole answer to the box's list request: the open, one record per value, the end and
    // the close. An empty list sends just the frame around the records.
    void values(std::initializer_list<const char*> vs) {
        Aopen o(ParamBox::kValuesFid, 1, 0);
        sendToBox(o);
        for (const char* v : vs) {
            parameter p{};
            std::strcpy(p.name, "MAP");
            std::strcpy(p.value, v);
            Anext n(ParamBox::kValuesFid, recordHandle(&p));
            sendToBox(n);
            releaseRecord(&p);
        }
        Anext last(ParamBox::kValuesFid, 0);
        sendToBox(last);
        Aclose close(ParamBox::kValuesFid, 1);
        sendToBox(close);
    }
    void sendToBox(Message& m) {
        rig.owner().send(m, box_->address());
        rig.pump();
    }
    void TearDown() override {
        // The box closes its list through lobbyApi when destroyed, so it must go before the base
        // class puts the real API back.
        box_.reset();
        LobbyTest::TearDown();
    }
    std::unique_ptr<ParamBox> box_;
};

TEST_F(ParamBoxTest, ListsTheGamesValuesAndAnswersTheOneChosen) {
    openBox();
    EXPECT_EQ(calls, (Rows{"open 6 10 game [TANKS,MAP]"}));
    EXPECT_EQ(rig.owner().count(Mgrey::Kind), 1);
    values({"DESERT", "FOREST", "CITY"});
    // Three values take four reads, one more than there are records, because the end is only found
    // by reading on.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "read 10"), 4);
    play(kOk);
    EXPECT_TRUE(
        lastError().ends_with("[Select a value," + std::to_string(box_->address().value()) + ",1]"))
        << lastError();
    // Row 1 is the second value, FOREST, and the answer carries its text rather than its index.
    play(valueRow(1) + kOk);
    EXPECT_EQ(rig.owner().last(Mparambox_ok::Kind),
              "Mparambox_ok[" + std::to_string(rig.owner().address().value()) + "," +
                  std::to_string(box_->address().value()) + "][FOREST]");
    // Still answered after the OK: the box does not close itself, its owner destroys it.
    play(kCancel);
    EXPECT_EQ(rig.owner().count(Mparambox_cancel::Kind), 1);
    calls.clear();
    box_.reset();
    rig.pump();
    EXPECT_EQ(calls, (Rows{"close 10"}));
    EXPECT_EQ(rig.owner().count(Mrestore::Kind), 1);
}

TEST_F(ParamBoxTest, NoValuesIsANoticeAndTheBoxStays) {
    openBox();
    values({});
    EXPECT_TRUE(lastError().find("[No values for this parameter,") != std::string::npos);
    // The notice ends in 0, while the refusal of an OK without a choice ends in 1.
    EXPECT_TRUE(lastError().ends_with(",0]")) << lastError();
    play(kOk);
    EXPECT_NE(lastError().find("[Select a value,"), std::string::npos);
    EXPECT_EQ(rig.owner().count(Mparambox_ok::Kind), 0);
}

TEST_F(ParamBoxTest, PassesOnWhatIsNotItsOwn) {
    openBox();
    // Drops the messages of the opening, so the counts below hold only what was passed on.
    rig.owner().clear();
    // Fid 9 is not the box's own list, so its record and its close both go up to the owner.
    Anext other(9, 0);
    sendToBox(other);
    Aclose closed(9, 1);
    sendToBox(closed);
    Mtime tick;
    sendToBox(tick);
    EXPECT_EQ(rig.owner().count(Anext::Kind), 1);
    EXPECT_EQ(rig.owner().count(Aclose::Kind), 1);
    EXPECT_EQ(rig.owner().count(Mtime::Kind), 1);
    // An error is not passed on as it came: the owner gets its text in an Mdisperror.
    Merror refused(String("No such game"));
    sendToBox(refused);
    EXPECT_NE(lastError().find("[No such game,"), std::string::npos);
    play(kHelp);
    EXPECT_EQ(rig.owner().count(Mhelp::Kind), 1);
}

TEST_F(ParamBoxTest, OverTheLobby) {
    open(true);
    loadParameters({{"MAP", "DESERT"}, {"ROUNDS", "3"}}, {{"DESERT", "FOREST", "CITY"}, {"3"}});
    play(parameterRow(0) + kSetup);
    // The lobby's box: answer its list as the service would.
    for (const char* v : {"DESERT", "FOREST", "CITY"}) {
        // Only the value is filled in; the name stays empty.
        parameter p{};
        std::strcpy(p.value, v);
        Anext n(ParamBox::kValuesFid, recordHandle(&p));
        // Answers go to the newest screen, the box.
        rig.owner().send(n, Address());
        rig.pump();
        releaseRecord(&p);
    }
    // Keeps the pointer, left at the last click, out of the compared picture. No end of list was
    // sent either, so the picture shows the box with its list still open.
    rig.hideCursor();
    expectMatchesGolden(rig.shot("parambox"), "tests/screens/lobby/golden/parambox.png");
}

} // namespace
} // namespace lobbytest
