// The lobby screen on the real client API against the matchmaker: two players
// take a proposal of a mode-'N' game to its end, and a player agrees with a
// scripted player of the matchmaker in mode 'A'. Each client runs in a child
// process of its own (the API keeps its state per process).

#include "LobbySession.h"

#include "framework/Messages.h"
#include "screens/lobby/LobbyApi.h"
#include "service/ClientApi.h"
#include "ui/Display.h"
#include "ui/DisplayContext.h"
#include "ui/ScrollBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace lobbye2e {
namespace {

using namespace mme2e;

// Sets the selected parameter row to the value at `valueRow` through the parameter box.
void setParameter(LobbySession& s, int row, int value, const char* expected) {
    s.play(parameterRow(row) + kSetup);
    s.until([] { return displayContext->display->cursorKind == kCursorPointer; },
            "the values of the parameter");
    s.play(valueRow(value) + kValueOk);
    s.until([&] { return std::strcmp(s.box("valuelb")->GetField(row), expected) == 0; },
            std::string("the parameter set to ") + expected);
}

void say(LobbySession& s, const char* text) {
    s.play(kChatLine + "text \"" + text + "\"\nkey Enter\n");
}

// The launcher's games write to the standard output: kept in a file of the child.
void keepOutput() {
    int fd = ::open("game.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) ::dup2(fd, 1);
}

std::string gameOutput(const std::string& folder) {
    std::fflush(stdout);
    std::ifstream in(folder + "/game.out");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The test game as the configured game TANKS of this child, in C:\GAMES.
std::string installTestGame() {
    std::string here = std::filesystem::current_path().string();
    std::filesystem::create_directories(here + "/GAMES");
    std::filesystem::create_symlink(PARLOMEX_TESTGAME, here + "/GAMES/TESTGAME");
    setenv("PARLOMEX_DRIVE_C", here.c_str(), 1);
    keepOutput();
    return here;
}

void proposer(ClientSide& side, int toOther, int fromOther) {
    std::string folder = installTestGame();
    LobbySession s(side, "ANN", "SECRET", "TANKS", "C:\\GAMES", "TESTGAME -t60 ANN");
    char mode = 0;
    std::int32_t id = s.propose("TANKS", mode);
    side.check(mode == 'N', "TANKS plays in mode N");
    side.send(toOther, std::to_string(id));
    Candidate& c = s.enter(id, "TANKS", "ANN", mode);
    s.until([&] { return s.statusOf("BOB") == "Pending"; }, "BOB's offer");
    s.play(playerRow(s.rowOf("BOB")) + kAccept);
    s.until([&] { return s.statusOf("BOB") == "Accepted"; }, "BOB accepted");
    say(s, "hello bob");
    s.until([&] { return s.chatHas("BOB", "hello ann"); }, "BOB's answer");
    s.until([&] { return s.box("parameterlb")->GetCount() == 2; }, "the parameters");
    setParameter(s, 0, 1, "FOREST");
    side.check(side.receive(fromOther) == "ready", "BOB ready");
    s.play(kStart);
    s.until([&] { return c.buttons.count() == 9; }, "the end of the match",
            std::chrono::seconds(90));
    side.note("ANN's game: " + gameOutput(folder));
    s.leave();
}

void challenger(ClientSide& side, int toOther, int fromOther) {
    std::string folder = installTestGame();
    LobbySession s(side, "BOB", "PASSWORD", "TANKS", "C:\\GAMES", "TESTGAME -t60 BOB");
    std::int32_t id = std::atoi(side.receive(fromOther).c_str());
    Candidate& c = s.enter(id, "TANKS", "ANN", 'N');
    s.play(kChallenge);
    s.until(
        [&] {
            return s.rig().owner().last(Mdisperror::Kind).find("has been accepted") !=
                   std::string::npos;
        },
        "the acceptance");
    s.until([&] { return s.chatHas("ANN", "hello bob"); }, "ANN's chat");
    say(s, "hello ann");
    s.until([&] { return std::strcmp(s.box("valuelb")->GetField(0), "FOREST") == 0; },
            "the parameter ANN set");
    side.send(toOther, "ready");
    s.until([&] { return c.buttons.count() == 9; }, "the end of the match",
            std::chrono::seconds(90));
    side.note("BOB's game: " + gameOutput(folder));
    s.leave();
}

TEST(LobbyService, TwoPlayersAgreeAndTheirGamesTalkThroughTheService) {
    MatchmakerRun run("lobby_two");
    ASSERT_TRUE(run.running());
    Channel channel;
    int annReport[2], bobReport[2];
    ASSERT_EQ(pipe(annReport), 0);
    ASSERT_EQ(pipe(bobReport), 0);
    pid_t ann = startClient(run, annReport[1], [&](ClientSide& side) {
        proposer(side, channel.toB[1], channel.toA[0]);
    });
    pid_t bob = startClient(run, bobReport[1], [&](ClientSide& side) {
        challenger(side, channel.toA[1], channel.toB[0]);
    });
    close(annReport[1]);
    close(bobReport[1]);
    std::string annText, bobText;
    bool annOk = finishClient(ann, annReport[0], annText, std::chrono::seconds(180));
    bool bobOk = finishClient(bob, bobReport[0], bobText, std::chrono::seconds(180));
    close(annReport[0]);
    close(bobReport[0]);
    EXPECT_TRUE(annOk) << annText << "\n--- log\n" << run.log();
    EXPECT_TRUE(bobOk) << bobText << "\n--- log\n" << run.log();
    // Each game got the other's nickname and the agreed parameters over its line.
    EXPECT_NE(annText.find("sent: TESTGAME ANN FOREST 3 "), std::string::npos) << annText;
    EXPECT_NE(annText.find("got: TESTGAME BOB FOREST 3 "), std::string::npos) << annText;
    EXPECT_NE(bobText.find("got: TESTGAME ANN FOREST 3 "), std::string::npos) << bobText;
}

// The proposer starts a mode-N game that is not configured here: the lobby
// refuses to run it and the service, told the line is back, ends the match.
void notConfigured(ClientSide& side) {
    LobbySession s(side, "ANN", "SECRET", "GOLF", "C:\\GOLF", "GOLF.EXE");
    char mode = 0;
    std::int32_t id = s.propose("TANKS", mode);
    Candidate& c = s.enter(id, "TANKS", "ANN", mode);
    s.until([&] { return s.box("parameterlb")->GetCount() == 2; }, "the parameters");
    s.play(kStart);
    s.until(
        [&] {
            return s.rig().owner().last(Mdisperror::Kind).find("Game not found") !=
                   std::string::npos;
        },
        "the refusal");
    s.until([&] { return c.buttons.count() == 9; }, "the end of the match");
    s.leave();
}

TEST(LobbyService, AGameNotRunGivesTheServiceTheLineBack) {
    MatchmakerRun run("lobby_refused");
    ASSERT_TRUE(run.running());
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t pid = startClient(run, report[1], notConfigured);
    close(report[1]);
    std::string text;
    bool ok = finishClient(pid, report[0], text, std::chrono::seconds(120));
    close(report[0]);
    EXPECT_TRUE(ok) << text << "\n--- log\n" << run.log();
}

// What the launcher was asked to run, as one line.
std::string launched;

int recordSpawn(const char* dir, const char* const* argv, char mode) {
    launched = std::string(dir) + " mode " + mode + ":";
    for (int i = 0; argv[i] != nullptr; ++i)
        launched += std::string(" [") + argv[i] + "]";
    return 0;
}

void withScriptedPlayer(ClientSide& side) {
    LobbySession s(side, "ANN", "SECRET", "RACER", "C:\\GAMES\\RACER",
                   "RACER.EXE -link %P -speed %S");
    lobbyApi.spawn = recordSpawn;
    char mode = 0;
    std::int32_t id = s.propose("RACER", mode);
    side.check(mode == 'A', "RACER plays in mode A");
    Candidate& c = s.enter(id, "RACER", "ANN", mode);
    s.until([&] { return s.statusOf("BOT1") == "Pending"; }, "the scripted player's offer");
    s.play(playerRow(s.rowOf("BOT1")) + kAccept);
    s.until([&] { return s.statusOf("BOT1") == "Accepted"; }, "the acceptance");
    say(s, "hello");
    s.until([&] { return s.chatHas("ANN", "hello"); }, "the user's chat line");
    s.until([&] { return s.chatHas("BOT1", nullptr); }, "the scripted player's answer");
    s.until([&] { return s.box("parameterlb")->GetCount() == 2; }, "the parameters");
    setParameter(s, 0, 1, "HILLS");
    side.note("parameters " + std::string(s.box("valuelb")->GetField(0)) + " " +
              s.box("valuelb")->GetField(1));
    s.play(kStart);
    s.until([&] { return !launched.empty(); }, "the launch");
    side.note("launched " + launched);
    s.until([&] { return c.buttons.count() == 9; }, "the end of the match");
    s.leave();
}

TEST(LobbyService, AProposalAgreedWithAScriptedPlayerAndPlayed) {
    MatchmakerRun run("lobby_bot", {"--bots", "1"});
    ASSERT_TRUE(run.running());
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t pid = startClient(run, report[1], withScriptedPlayer);
    close(report[1]);
    std::string text;
    bool ok = finishClient(pid, report[0], text, std::chrono::seconds(120));
    close(report[0]);
    EXPECT_TRUE(ok) << text << "\n--- log\n" << run.log();
    EXPECT_NE(text.find("parameters HILLS 5"), std::string::npos) << text;
    EXPECT_NE(text.find("launched C:\\GAMES\\RACER mode A: [RACER.EXE] [-link] [1] [-speed] "
                        "[19200] [HILLS 5 ]"),
              std::string::npos)
        << text;
}

} // namespace
} // namespace lobbye2e
