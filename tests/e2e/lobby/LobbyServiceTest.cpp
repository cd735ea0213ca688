// The lobby screen on the real client API against the matchmaker, with one of
// its scripted players: the user proposes a game, the scripted player offers,
// the user accepts, they chat, the user sets a parameter and starts, the game
// is launched, the match ends and the lobby is left. The client runs in a
// child process (the API keeps its state per process).

#include "MatchmakerRun.h"
#include "ScreenRig.h"

#include "framework/LoopbackRouter.h"
#include "framework/Messages.h"
#include "framework/Process.h"
#include "screens/lobby/Candidate.h"
#include "screens/lobby/LobbyApi.h"
#include "service/ClientApi.h"
#include "shell/Globals.h"
#include "shell/Param.h"
#include "ui/Button.h"
#include "ui/Display.h"
#include "ui/DisplayContext.h"
#include "ui/ListBox.h"
#include "ui/ScrollBox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>
#include <unistd.h>

namespace {

using namespace mme2e;
using Clock = std::chrono::steady_clock;

// What the launcher was asked to run, as one line.
std::string launched;

int recordSpawn(const char* dir, const char* const* argv, char mode) {
    launched = std::string(dir) + " mode " + mode + ":";
    for (int i = 0; argv[i] != nullptr; ++i)
        launched += std::string(" [") + argv[i] + "]";
    return 0;
}

class Session {
public:
    Session(ClientSide& side, ScreenRig& rig) : side_(side), rig_(rig) {}

    // Pumps the API and the screens until the condition holds.
    void until(const std::function<bool()>& done, const std::string& what,
               std::chrono::seconds within = std::chrono::seconds(30)) {
        auto deadline = Clock::now() + within;
        while (!done()) {
            if (Clock::now() > deadline) side_.fail("waited in vain for " + what);
            pumpEvents();
            rig_.pump(2);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        side_.note("saw " + what);
    }
    // The next answer of the kind on "A", taken before the screens could see it.
    std::unique_ptr<Message> answer(int kind) {
        auto deadline = Clock::now() + std::chrono::seconds(30);
        for (;;) {
            while (routerA->poll() > 0) {
                std::unique_ptr<Message> m(routerA->receive());
                if (m && m->kind() == kind) return m;
            }
            if (Clock::now() > deadline) side_.fail("no answer " + std::to_string(kind));
            pumpEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // A script's clicks, with the API kept going.
    void play(const std::string& script) {
        rig_.play(script);
        for (int i = 0; i < 40; ++i) {
            pumpEvents();
            rig_.pump(2);
        }
    }

private:
    ClientSide& side_;
    ScreenRig& rig_;
};

ScrollBox* box(Candidate& c, const char* name) {
    for (ScrollBox* b : c.scrollBoxes)
        if (std::strcmp(b->name, name) == 0) return b;
    return nullptr;
}

std::string rowOf(Candidate& c, const char* nick) {
    ScrollBox* names = box(c, "playersb");
    int row = names->Find(nick);
    return row < 0 ? "" : std::string(box(c, "statussb")->GetField(row));
}

bool chatHas(Candidate& c, const char* nick, const char* text) {
    ListBox *names = c.listBoxes.at(0), *texts = c.listBoxes.at(1);
    for (int i = 0; i < names->GetLines(); ++i)
        if (std::strcmp(names->GetField(i), nick) == 0 &&
            (text == nullptr || std::strcmp(texts->GetField(i), text) == 0))
            return true;
    return false;
}

std::string click(int x, int y) {
    return "click " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

void proposeAndPlay(ClientSide& side) {
    side.connectAndLogin("ANN", "SECRET");
    ScreenRig rig;
    Session s(side, rig);
    theParam = new Param();
    theParam->currentNickname = String("ANN");
    theParam->port = 1;
    theParam->speed = 19200;
    appendGame(theParam->games, new GameEntry(String("RACER"), String("C:\\GAMES\\RACER"),
                                              String("RACER.EXE -link %P -speed %S")));
    lobbyApi.spawn = recordSpawn;

    proposal p{};
    std::strcpy(p.player, "ANN");
    std::strcpy(p.game, "RACER");
    std::strcpy(p.opponent, "ANYONE");
    p.number = 2;
    p.minskill = 1;
    p.maxskill = 10;
    std::strcpy(p.start, "NOW");
    side.check(pxCreate(TableProposal, &p) == 0, "pxCreate proposal");
    auto created = s.answer(Acreate::Kind);
    auto* made = static_cast<const proposal*>(
        recordOfAnswer("proposal", static_cast<Acreate*>(created.get())->record));
    side.check(made != nullptr && made->id > 0, "the created proposal");
    std::int32_t id = made->id;
    char mode = made->parlomexcompliant;
    side.check(mode == 'A', "RACER plays in mode A");
    side.check(pxLockin(id) == 0, "pxLockin");
    s.answer(Alockin::Kind);

    auto lobby = std::make_unique<Candidate>(rig.owner().address(), id, "RACER", "ANN", "NOW",
                                             "1-10", 1, "A");
    Candidate& c = *lobby;
    s.until([&] { return rowOf(c, "BOT1") == "Pending"; }, "the scripted player's offer");
    int row = box(c, "playersb")->Find("BOT1");
    s.play(click(440, 235 + 13 * row + 6) + click(296, 346)); // the row, accept
    s.until([&] { return rowOf(c, "BOT1") == "Accepted"; }, "the acceptance");

    s.play(click(300, 132) + "text \"hello\"\nkey Enter\n"); // into the chat line
    s.until([&] { return chatHas(c, "ANN", "hello"); }, "the user's chat line");
    s.until([&] { return chatHas(c, "BOT1", nullptr); }, "the scripted player's answer");

    // RACER's TRACK: its values come from the service; the second is chosen.
    s.until([&] { return box(c, "parameterlb")->GetCount() == 2; }, "the parameters");
    s.play(click(200, 241) + click(407, 374)); // TRACK, setup
    s.until([&] { return displayContext->display->cursorKind == kCursorPointer; },
            "the values of TRACK");
    s.play(click(380, 277) + click(268, 297)); // HILLS, ok
    s.until([&] { return std::strcmp(box(c, "valuelb")->GetField(0), "HILLS") == 0; },
            "the parameter set");
    side.note("parameters " + std::string(box(c, "valuelb")->GetField(0)) + " " +
              box(c, "valuelb")->GetField(1));

    s.play(click(88, 326)); // start
    s.until([&] { return !launched.empty(); }, "the launch");
    side.note("launched " + launched);
    s.until([&] { return c.buttons.count() == 9; }, "the end of the match");
    s.play(click(351, 427)); // back to the board
    s.until([&] { return rig.owner().count(Mcandidate_notice::Kind) == 1; }, "the way back");
    lobby.reset();
    pxLockout();
    s.answer(Alockout::Kind);
    pxDisconnect();
    delete theParam;
    theParam = nullptr;
}

TEST(LobbyService, AProposalAgreedWithAScriptedPlayerAndPlayed) {
    MatchmakerRun run("lobby_bot", {"--bots", "1"});
    ASSERT_TRUE(run.running());
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t pid = startClient(run, report[1], proposeAndPlay);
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
