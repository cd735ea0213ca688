/*
 * Plays one user's part on the lobby screen: it logs in, makes a proposal, locks in to it, shows
 * the lobby and goes back. until() and play() give both the client API and the screens their
 * turns, whereas answer() pumps the API alone and takes messages off routerA itself. The settings
 * in the global theParam live as long as the session, and box() and leave() need a lobby that
 * enter() has opened.
 */
#include "LobbySession.h"

#include "framework/LoopbackRouter.h"
#include "framework/Messages.h"
#include "service/ClientApi.h"
#include "shell/Globals.h"
#include "shell/Param.h"
#include "ui/ScrollBox.h"

#include <cstring>
#include <thread>

namespace lobbye2e {

using Clock = std::chrono::steady_clock;

LobbySession::LobbySession(mme2e::ClientSide& side, const char* nickname, const char* password,
                           const char* game, const char* directory, const char* program)
    : side_(side), nickname_(nickname) {
    side_.connectAndLogin(nickname, password);
    theParam = new Param();
    theParam->currentNickname = String(nickname);
    theParam->port = 1;
    theParam->speed = 19200;
    appendGame(theParam->games, new GameEntry(String(game), String(directory), String(program)));
}

LobbySession::~LobbySession() {
    // The lobby goes first: left to member destruction, it would still exist after theParam is
    // deleted.
    lobby_.reset();
    delete theParam;
    theParam = nullptr;
}

void LobbySession::until(const std::function<bool()>& done, const std::string& what,
                         std::chrono::seconds within) {
    auto deadline = Clock::now() + within;
    while (!done()) {
        if (Clock::now() > deadline) side_.fail(nickname_ + " waited in vain for " + what);
        pumpEvents();
        rig_.pump(2);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    side_.note(nickname_ + " saw " + what);
}

std::unique_ptr<Message> LobbySession::answer(int kind) {
    auto deadline = Clock::now() + std::chrono::seconds(30);
    for (;;) {
        // Answers of other kinds met on the way are thrown away, so callers ask for kinds in the
        // order they arrive; whatever is queued behind the match stays for the next call.
        while (routerA->poll() > 0) {
            std::unique_ptr<Message> m(routerA->receive());
            if (m && m->kind() == kind) return m;
        }
        if (Clock::now() > deadline) side_.fail("no answer " + std::to_string(kind));
        pumpEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void LobbySession::play(const std::string& script) {
    rig_.play(script);
    // A fixed number of rounds without a sleep; callers wait for the script's effect with until().
    for (int i = 0; i < 48; ++i) {
        pumpEvents();
        rig_.pump(2);
    }
}

std::int32_t LobbySession::propose(const char* game, char& mode) {
    proposal p{};
    std::strcpy(p.player, nickname_.c_str());
    std::strcpy(p.game, game);
    std::strcpy(p.opponent, "ANYONE");
    p.number = 2;
    p.minskill = 1;
    p.maxskill = 10;
    std::strcpy(p.start, "NOW");
    side_.check(pxCreate(TableProposal, &p) == 0, "pxCreate proposal");
    auto created = answer(Acreate::Kind);
    auto* made = static_cast<const proposal*>(
        recordOfAnswer("proposal", static_cast<Acreate*>(created.get())->record));
    side_.check(made != nullptr && made->id > 0, "the created proposal");
    mode = made->parlomexcompliant;
    return made->id;
}

Candidate& LobbySession::enter(std::int32_t id, const char* game, const char* proposer, char mode) {
    side_.check(pxLockin(id) == 0, "pxLockin");
    answer(Alockin::Kind);
    const char modeText[2] = {mode, '\0'};
    lobby_ = std::make_unique<Candidate>(rig_.owner().address(), id, game, proposer, "NOW", "1-10",
                                         nickname_ == proposer ? 1 : 0, modeText);
    return *lobby_;
}

void LobbySession::leave() {
    play(kNotice);
    until([&] { return rig_.owner().count(Mcandidate_notice::Kind) == 1; }, "the way back");
    // The reference that enter() returned ends here, before the lock-out is asked for.
    lobby_.reset();
    side_.check(pxLockout() == 0, "pxLockout");
    answer(Alockout::Kind);
}

ScrollBox* LobbySession::box(const char* name) {
    for (ScrollBox* b : lobby_->scrollBoxes)
        if (std::strcmp(b->name, name) == 0) return b;
    side_.fail(std::string("no list ") + name);
}

// click(88, 326) gives the script line "click 88 326", newline included.
std::string click(int x, int y) {
    return "click " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

} // namespace lobbye2e
