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

// The agreed values, each followed by a blank; false when one of them is not
// among the values the game offers (or those are not known yet).
bool Candidate::parameterText(std::string& text) const {
    text.clear();
    for (int row = 0; row < params_.count(); ++row) {
        const char* value = params_.get(row, 1);
        if (!isOffered(row, value)) return false;
        text += value;
        text += ' ';
    }
    return true;
}

void Candidate::play(Aplay&) {
    const char* game = field(GameField)->GetText();
    const GameEntry* entry = nullptr;
    if (theParam != nullptr)
        for (const GameEntry* g : theParam->games)
            if (std::strcmp(g->key.text(), game) == 0) entry = g;
    if (entry == nullptr) {
        giveBackGameLine(playMode_);
        report("Game not found", 1);
        return;
    }
    std::string parameters;
    if (!parameterText(parameters)) {
        traceLine("Candidate: a parameter value the game does not offer");
        giveBackGameLine(playMode_);
        report("Cannot run game", 1);
        return;
    }
    if (!cover_)
        cover_ = std::make_unique<Overlay>(displayContext->fullFrame, Rect(0, 0, 640, 480));
    if (cover_->saved == nullptr) cover_->Show(1);
    int result =
        launchGame(entry->directory.text(), entry->program.text(), parameters.c_str(), playMode_);
    if (result < 0) {
        // The launcher leaves the line alone when it cannot enter the game's folder.
        if (apiErrorText == launchDirectoryFailed) giveBackGameLine(playMode_);
        cover_->Show(0);
        report("Cannot run game", 1);
    }
}

void Candidate::endPlay(Aendplay&) {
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
