// The lobby's start of play: the play request, the launch of the agreed game
// under a black cover, and the lobby that is left when the match has ended.

#include "screens/lobby/Candidate.h"

#include "framework/Messages.h"
#include "screens/lobby/CandidateLayout.h"
#include "screens/lobby/GameCommand.h"
#include "screens/lobby/LobbyApi.h"
#include "service/ApiState.h"
#include "shell/GameLauncher.h"
#include "shell/Globals.h"
#include "shell/Param.h"
#include "ui/Button.h"
#include "ui/Display.h"
#include "ui/DisplayContext.h"
#include "ui/Field.h"
#include "ui/Overlay.h"

#include <cstring>

void Candidate::started(Astart&) {
    lobbyApi.play(playMode_);
}

void Candidate::join(Mcandidate_join&) {
    lobbyApi.play(playMode_);
}

// The agreed values, each followed by a blank: NotOffered when one of them is
// not among the values the game offers, Unknown while those are not known yet.
Candidate::Agreed Candidate::parameterText(std::string& text) const {
    text.clear();
    Agreed agreed = Agreed::Ready;
    for (int row = 0; row < params_.count(); ++row) {
        const char* value = params_.get(row, 1);
        Verdict v = verdict(row, value);
        if (v == Verdict::Refused) return Agreed::NotOffered;
        if (v == Verdict::Unknown) agreed = Agreed::Unknown;
        text += value;
        text += ' ';
    }
    return agreed;
}

void Candidate::play(Aplay&) {
    if (launchWait_ < 0) launch();
}

// Runs the agreed game, or waits for the values it offers when they are not
// all known yet (until the checks end, or the wait's ticks run out).
void Candidate::launch() {
    const char* game = field(GameField)->GetText();
    const GameEntry* entry = nullptr;
    if (theParam != nullptr)
        for (const GameEntry* g : theParam->games)
            if (std::strcmp(g->key.text(), game) == 0) entry = g;
    if (entry == nullptr) {
        stopWaitingToLaunch();
        giveBackGameLine(playMode_);
        report("Game not found", 1);
        return;
    }
    std::string parameters;
    switch (parameterText(parameters)) {
    case Agreed::Unknown:
        if (launchWait_ < 0) {
            launchWait_ = 0;
            setCursor(kCursorWait);
        }
        return;
    case Agreed::NotOffered:
        stopWaitingToLaunch();
        traceLine("Candidate: a parameter value the game does not offer");
        giveBackGameLine(playMode_);
        report("Cannot run game", 1);
        return;
    case Agreed::Ready:
        break;
    }
    stopWaitingToLaunch();
    if (!cover_)
        cover_ = std::make_unique<Overlay>(displayContext->fullFrame, Rect(0, 0, 640, 480));
    if (cover_->saved == nullptr) cover_->Show(1);
    // The launcher gives the line back itself, also for a game it did not run.
    if (launchGame(entry->directory.text(), entry->program.text(), parameters.c_str(), playMode_) <
        0) {
        cover_->Show(0);
        report("Cannot run game", 1);
    }
}

void Candidate::stopWaitingToLaunch() {
    if (launchWait_ < 0) return;
    launchWait_ = -1;
    if (pending() == NoRequest) setCursor(kCursorPointer);
}

void Candidate::tick(Mtime& m) {
    // A service that never answers the checks must not hold the launch (and
    // the mouse) for good: what is not read by then counts as unchecked.
    if (launchWait_ >= 0 && ++launchWait_ >= kLaunchWaitTicks) {
        traceLine("Candidate: the values the game offers were not read in time");
        for (Offered& o : offered_)
            if (o.state == Offered::Unread) o.state = Offered::Unchecked;
        launch();
    }
    passOn(&m);
}

void Candidate::endPlay(Aendplay&) {
    // The match is over: a launch still waiting does not run its game.
    if (launchWait_ >= 0) {
        stopWaitingToLaunch();
        giveBackGameLine(playMode_);
    }
    endRequest();
    if (cover_ && cover_->saved != nullptr) cover_->Show(0);
    reduceButtons();
}

// After a match only the way back, the CV, the arrows and the common buttons
// are left; the others stay grey.
void Candidate::reduceButtons() {
    for (Button* b : buttons)
        b->SetState(kButtonGrey);
    buttons.clear();
    for (int row : {NoticeButton, CvButton, ParamsUp, ParamsDown, PlayersUp, PlayersDown,
                    HelpButton, LogoButton, NewsButton}) {
        buttons.append(button(row));
        button(row)->SetState(kButtonUp);
    }
}
