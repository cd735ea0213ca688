// The start of play, the launch of the agreed game under the black cover, and
// the lobby after the match.

#include "LobbyFixture.h"

#include "platform/video/Graphics.h"
#include "service/ApiState.h"
#include "shell/GameLauncher.h"

namespace lobbytest {
namespace {

using Rows = std::vector<std::string>;

std::vector<std::uint8_t> screen() {
    return std::vector<std::uint8_t>(platform::framebuffer(), platform::framebuffer() + 640 * 480);
}

// Pixels that differ, leaving out the buttons that go grey after a match.
int differences(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    auto greyed = [](int x, int y) {
        for (auto [bx, by] : {std::pair{39, 287}, {39, 315}, {247, 335}, {247, 363}, {358, 363}})
            if (x >= bx && x < bx + 99 && y >= by && y < by + 22) return true;
        return false;
    };
    int n = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            n += !greyed(x, y) && a[std::size_t(y) * 640 + x] != b[std::size_t(y) * 640 + x];
    return n;
}

bool allBlack() {
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 7)
            if (platform::pixelAt(x, y) != 0) return false;
    return true;
}

class Play : public LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        // The launcher also notes whether the game found the screen covered.
        LobbyApi a = lobbyApi;
        a.spawn = [](const char* dir, const char* const* argv, char mode, bool& tried) {
            tried = true;
            Spawned s{dir, {}, mode};
            for (int i = 0; argv[i] != nullptr; ++i)
                s.argv.emplace_back(argv[i]);
            spawned.push_back(s);
            coveredAtRun.push_back(allBlack());
            return spawnResult;
        };
        lobbyApi = a;
        coveredAtRun.clear();
    }
    // A lobby of TANKS with MAP and ROUNDS agreed.
    void openAgreed(bool proposer, const char* mode = "N") {
        open(proposer, mode);
        loadParameters({{"MAP", "DESERT"}, {"ROUNDS", "3"}},
                       {{"DESERT", "FOREST"}, {"1", "3", "5"}});
        rig.hideCursor();
        calls.clear();
        rig.owner().clear();
    }
    void startPlay() {
        Aplay play;
        send(play);
    }
    inline static std::vector<bool> coveredAtRun;
};

TEST_F(Play, EveryLobbyAsksToPlayWithItsMode) {
    for (bool proposer : {true, false}) {
        openAgreed(proposer, "N");
        Astart start;
        send(start);
        EXPECT_EQ(calls, (Rows{"pxPlay N"}));
    }
    // Join is the other players' own way in, for the modes that offer it.
    openAgreed(false, "M");
    play(kJoin);
    EXPECT_EQ(calls, (Rows{"pxPlay M"}));
}

TEST_F(Play, RunsTheConfiguredGameCoveredAndComesBackAtTheEnd) {
    openAgreed(false, "N");
    auto before = screen();
    startPlay();
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0].directory, "C:\\GAMES\\TANKS");
    EXPECT_EQ(spawned[0].argv, (Rows{"TANKS.EXE", "/com2", "/baud19200", "DESERT 3 "}));
    EXPECT_EQ(spawned[0].mode, 'N');
    EXPECT_TRUE(coveredAtRun[0]);
    // The screen stays black until the service ends the match.
    EXPECT_TRUE(allBlack());
    EXPECT_EQ(errors(), 0);
    Aendplay end;
    send(end);
    EXPECT_EQ(differences(screen(), before), 0);
}

TEST_F(Play, TheDirectoryAndTheProgramTextStayApart) {
    appendGame(theParam->games, new GameEntry(String("DOGFIGHT"), String("C:\\GAMES\\DF"),
                                              String("DF.EXE -d C:\\DATA -m%A")));
    lobby = std::make_unique<Candidate>(rig.owner().address(), kId, "DOGFIGHT", "BOB", "NOW",
                                        "1-10", 0, "A");
    rig.pump();
    loadParameters({{"PLANE", "ZERO"}}, {{"SPITFIRE", "ZERO"}});
    startPlay();
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0].directory, "C:\\GAMES\\DF");
    EXPECT_EQ(spawned[0].argv, (Rows{"DF.EXE", "-d", "C:\\DATA", "-mZERO "}));
    EXPECT_EQ(spawned[0].mode, 'A');
}

TEST_F(Play, AGameThatIsNotConfiguredIsNotRun) {
    lobby = std::make_unique<Candidate>(rig.owner().address(), kId, "GOLF", "BOB", "NOW", "1-10", 0,
                                        "A");
    rig.pump();
    endList(9);
    rig.owner().clear();
    calls.clear();
    auto before = screen();
    startPlay();
    EXPECT_TRUE(spawned.empty());
    EXPECT_TRUE(lastError().ends_with("[Game not found," +
                                      std::to_string(lobby->address().value()) + ",1]"))
        << lastError();
    EXPECT_EQ(screen(), before);
    EXPECT_TRUE(calls.empty()); // the line is not the game's in mode A
}

// In mode N the service holds the line for the game until it comes back: a game
// not run gives it back at once.
TEST_F(Play, AGameNotRunInModeNGivesTheLineBack) {
    lobby = std::make_unique<Candidate>(rig.owner().address(), kId, "GOLF", "BOB", "NOW", "1-10", 0,
                                        "N");
    rig.pump();
    endList(9);
    calls.clear();
    startPlay();
    EXPECT_EQ(calls, (Rows{"filler", "pxGameLeave"}));
    EXPECT_NE(lastError().find("[Game not found,"), std::string::npos);
}

TEST_F(Play, AFailedLaunchUncoversAtOnce) {
    openAgreed(true, "A");
    auto before = screen();
    spawnResult = -1;
    startPlay();
    EXPECT_EQ(spawned.size(), 1u);
    EXPECT_NE(lastError().find("[Cannot run game,"), std::string::npos);
    EXPECT_EQ(screen(), before);
}

TEST_F(Play, AGameFolderThatCannotBeEnteredGivesTheLineBack) {
    openAgreed(false, "N");
    LobbyApi a = lobbyApi;
    a.spawn = [](const char*, const char* const*, char, bool& tried) {
        tried = false;
        apiErrorText = launchDirectoryFailed;
        return -1;
    };
    lobbyApi = a;
    startPlay();
    EXPECT_EQ(calls, (Rows{"filler", "pxGameLeave"}));
    EXPECT_NE(lastError().find("[Cannot run game,"), std::string::npos);
}

TEST_F(Play, OnlyOfferedValuesReachTheGame) {
    captureTrace();
    openAgreed(false, "N");
    // Another player's value that the game does not offer is dropped.
    Asetparam bad(String("MAP"), String("x;rm -rf"));
    send(bad);
    Asetparam good(String("ROUNDS"), String("5"));
    send(good);
    EXPECT_EQ(box("valuelb")->GetField(0), std::string("DESERT"));
    EXPECT_EQ(box("valuelb")->GetField(1), std::string("5"));
    EXPECT_NE(traceText().find("value not offered for MAP"), std::string::npos);
    startPlay();
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0].argv.back(), "DESERT 5 ");
}

TEST_F(Play, AValueNotYetCheckedIsNotRun) {
    open(false, "N");
    parameter p{};
    p.proposal = kId;
    std::strcpy(p.name, "MAP");
    std::strcpy(p.value, "DESERT");
    sendRecord(9, p);
    endList(9);
    EXPECT_EQ(calls.back(), "open 6 15 game [TANKS,MAP]");
    // The value changes before the game's values are known; it is kept but unchecked.
    Asetparam early(String("MAP"), String("MOON"));
    send(early);
    EXPECT_EQ(box("valuelb")->GetField(0), std::string("MOON"));
    for (const char* v : {"DESERT", "FOREST"}) {
        parameter o{};
        std::strcpy(o.value, v);
        sendRecord(Candidate::kOfferedFid, o);
    }
    endList(Candidate::kOfferedFid);
    calls.clear();
    startPlay();
    EXPECT_TRUE(spawned.empty());
    EXPECT_EQ(calls, (Rows{"filler", "pxGameLeave"}));
    EXPECT_NE(lastError().find("[Cannot run game,"), std::string::npos);
    // Once the value is one the game offers, the game runs.
    Asetparam fixed(String("MAP"), String("FOREST"));
    send(fixed);
    startPlay();
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0].argv.back(), "FOREST ");
}

TEST_F(Play, AfterTheMatchOnlyTheWayBackTheCvAndTheArrowsAreLeft) {
    openAgreed(true, "A");
    startPlay();
    Aendplay end;
    send(end);
    EXPECT_EQ(buttonNames(),
              (Rows{"bnotiup", "cv", "yup", "ydown", "yup", "ydown", "help", "parl", "news"}));
    for (Button* b : lobby->buttons)
        EXPECT_EQ(b->GetState(), kButtonUp) << b->name;
    calls.clear();
    play(kStart + kAccept + kWithdraw);
    EXPECT_TRUE(calls.empty());
    play(kNotice);
    EXPECT_EQ(rig.owner().count(Mcandidate_notice::Kind), 1);
}

TEST_F(Play, ASecondGameUsesTheSameCover) {
    openAgreed(false, "N");
    auto before = screen();
    for (int game = 0; game < 2; ++game) {
        startPlay();
        EXPECT_TRUE(allBlack());
        Aendplay end;
        send(end);
    }
    EXPECT_EQ(spawned.size(), 2u);
    EXPECT_EQ(coveredAtRun, (std::vector<bool>{true, true}));
    EXPECT_EQ(differences(screen(), before), 0);
}

} // namespace
} // namespace lobbytest
