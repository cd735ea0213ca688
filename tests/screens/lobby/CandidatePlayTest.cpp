// The start of play, the launch of the agreed game under the black cover, and
// the lobby after the match.

#include "LobbyFixture.h"

#include "platform/video/Graphics.h"
#include "service/ApiState.h"
#include "shell/GameLauncher.h"

#include <functional>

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
    // A lobby of TANKS with MAP agreed as DESERT, the check of its values out.
    void listMapOnly() {
        open(false, "N");
        parameter p{};
        p.proposal = kId;
        std::strcpy(p.name, "MAP");
        std::strcpy(p.value, "DESERT");
        sendRecord(9, p);
        endList(9);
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
    listMapOnly();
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

// The check of a parameter's values ends without a list to check against in
// each of these ways; the agreed value is then no reason to refuse the game.
TEST_F(Play, AValueWithNothingToCheckAgainstRuns) {
    captureTrace();
    struct Case {
        const char* what;
        std::function<void()> end; // ends the check of MAP, whose open is out
        const char* traced;
    } cases[] = {
        {"no values offered", [this] { endList(Candidate::kOfferedFid); }, nullptr},
        {"Merror on the open",
         [this] {
             Merror no(String("no such game"));
             send(no);
         },
         "values offered for MAP not read: refused by the service"},
        {"Mproto on the open",
         [this] {
             Mproto garbled;
             send(garbled);
         },
         "values offered for MAP not read"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        spawned.clear();
        listMapOnly();
        c.end();
        startPlay();
        ASSERT_EQ(spawned.size(), 1u);
        EXPECT_EQ(spawned[0].argv.back(), "DESERT ");
        EXPECT_EQ(errors(), 0) << lastError();
        if (c.traced != nullptr) {
            EXPECT_NE(traceText().find(c.traced), std::string::npos);
        }
    }
    // An open that cannot leave at once is no check either.
    spawned.clear();
    LobbyApi a = lobbyApi;
    a.fileOpen = [](int, int fid, const char*, const char*) {
        apiErrorText = apiOperationFailed;
        return fid == Candidate::kOfferedFid ? -1 : 0;
    };
    lobbyApi = a;
    listMapOnly();
    startPlay();
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(errors(), 0) << lastError();
}

// Aplay before the checks are done waits for them, with the mouse held.
TEST_F(Play, APlayBeforeTheChecksEndWaitsForThem) {
    listMapOnly();
    Aopen taken(Candidate::kOfferedFid, 1, 0);
    send(taken);
    startPlay();
    EXPECT_TRUE(spawned.empty());
    EXPECT_EQ(errors(), 0);
    play(kNotice);
    EXPECT_EQ(rig.owner().count(Mcandidate_notice::Kind), 0) << "the mouse waits too";
    for (const char* v : {"DESERT", "FOREST"}) {
        parameter o{};
        std::strcpy(o.value, v);
        sendRecord(Candidate::kOfferedFid, o);
    }
    endList(Candidate::kOfferedFid);
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0].argv.back(), "DESERT ");

    // A value the list refuses is still refused once it is read.
    spawned.clear();
    listMapOnly();
    startPlay();
    parameter o{};
    std::strcpy(o.value, "FOREST");
    sendRecord(Candidate::kOfferedFid, o);
    endList(Candidate::kOfferedFid);
    EXPECT_TRUE(spawned.empty());
    EXPECT_NE(lastError().find("[Cannot run game,"), std::string::npos);

    // A service that never answers the check holds the launch only a few ticks.
    spawned.clear();
    listMapOnly();
    startPlay();
    for (int i = 0; i < Candidate::kLaunchWaitTicks && spawned.empty(); ++i) {
        Mtime tick;
        send(tick);
    }
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0].argv.back(), "DESERT ");
}

// An Merror for the check's open is not the answer to the user's request.
TEST_F(Play, ARefusedCheckLeavesTheUsersRequestWaiting) {
    listMapOnly();
    play(kChallenge);
    ASSERT_EQ(lobby->waitingFor(), Candidate::ChallengeRequest);
    Merror no(String("no such game"));
    send(no);
    EXPECT_EQ(lobby->waitingFor(), Candidate::ChallengeRequest);
    EXPECT_EQ(errors(), 0) << lastError();
    // The next refusal is the request's own.
    Merror refused(String("This proposal has been withdrawn"));
    send(refused);
    EXPECT_EQ(lobby->waitingFor(), Candidate::NoRequest);
    EXPECT_NE(lastError().find("[This proposal has been withdrawn,"), std::string::npos);
}

// The line goes back (filler, then the game's leave) once, and only when the
// launcher did not run the game: it gives the line back itself when it did.
TEST_F(Play, TheLineGoesBackOnceWhateverFailed) {
    struct Case {
        const char* what;
        bool ran;         // the launcher got as far as the game
        const char* game; // the configured command, null for the usual one
        bool spawns;      // the launcher is called at all
        Rows after;       // what the lobby sends after the launch
    } cases[] = {
        {"folder not entered", false, nullptr, true, {"filler", "pxGameLeave"}},
        {"folder not left again after the game", true, nullptr, true, {}},
        {"arguments too long, after an earlier folder failure",
         false,
         "G.EXE %A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A",
         false,
         {"filler", "pxGameLeave"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.game != nullptr) {
            theParam->games.clear();
            appendGame(theParam->games,
                       new GameEntry(String("TANKS"), String("C:\\GAMES"), String(c.game)));
        }
        openAgreed(false, "N");
        static bool ran;
        static int launches;
        ran = c.ran;
        launches = 0;
        LobbyApi a = lobbyApi;
        a.spawn = [](const char*, const char* const*, char, bool& tried) {
            ++launches;
            tried = ran;
            apiErrorText = launchDirectoryFailed;
            return -1;
        };
        lobbyApi = a;
        // The text of a failure before this one is still there.
        apiErrorText = launchDirectoryFailed;
        startPlay();
        EXPECT_EQ(launches, c.spawns ? 1 : 0);
        EXPECT_EQ(calls, c.after);
        EXPECT_NE(lastError().find("[Cannot run game,"), std::string::npos);
    }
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
