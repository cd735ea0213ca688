// The lobby screen on the real client API against the matchmaker, for a case
// the built client's runs do not reach: a game the lobby does not run. The
// client runs in a child process (the API keeps its state per process).

#include "LobbySession.h"

#include "framework/Messages.h"
#include "ui/ScrollBox.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace lobbye2e {
namespace {

using namespace mme2e;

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
    std::string text;
    EXPECT_TRUE(runClient(run, notConfigured, text, std::chrono::seconds(120)))
        << text << "\n--- log\n"
        << run.log();
}

} // namespace
} // namespace lobbye2e
