#pragma once
// One player's side of a lobby test: inside a client child process (see
// MatchmakerRun.h), the screen bench, a settings record with one configured
// game, and a loop that keeps the client API and the screens going until a
// condition holds.

#include "MatchmakerRun.h"
#include "ScreenRig.h"

#include "screens/lobby/Candidate.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class Message;
class ScrollBox;

namespace lobbye2e {

class LobbySession {
public:
    // Logs in and sets up the bench; the game is configured as directory and program text.
    LobbySession(mme2e::ClientSide& side, const char* nickname, const char* password,
                 const char* game, const char* directory, const char* program);
    ~LobbySession();

    // Pumps the API and the screens until the condition holds; fails the child after `within`.
    void until(const std::function<bool()>& done, const std::string& what,
               std::chrono::seconds within = std::chrono::seconds(30));
    // The next answer of the kind on "A", taken before any screen could see it.
    std::unique_ptr<Message> answer(int kind);
    // An input script's clicks and keys, with the API kept going.
    void play(const std::string& script);

    // A proposal of the game by the user, open to anyone; its id and play mode.
    std::int32_t propose(const char* game, char& mode);
    // Locks in and opens the lobby as the board would.
    Candidate& enter(std::int32_t id, const char* game, const char* proposer, char mode);
    // Back to the board: the lobby is deleted and the lock-out answered.
    void leave();

    Candidate& lobby() { return *lobby_; }
    ScreenRig& rig() { return rig_; }
    mme2e::ClientSide& side() { return side_; }

    ScrollBox* box(const char* name);

private:
    mme2e::ClientSide& side_;
    std::string nickname_;
    ScreenRig rig_;
    std::unique_ptr<Candidate> lobby_;
};

std::string click(int x, int y);
// Where the lobby's buttons are.
inline const std::string kStart = click(88, 326), kNotice = click(351, 427);

} // namespace lobbye2e
