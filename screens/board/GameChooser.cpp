/*
 * Fills a list with the configured games and answers the owner with the chosen one. The shared
 * base holds the list and its scrolling; the two screens differ in when they fill it and in what
 * counts as a complete answer. OK without a usable choice reports kSelectAGame and sends no
 * answer, so the owner has no reason yet to close the chooser.
 */
#include "screens/board/GameChooser.h"

#include "framework/Messages.h"
#include "service/ApiState.h"
#include "shell/Globals.h"
#include "shell/Param.h"
#include "ui/Button.h"
#include "ui/ScrollBox.h"

const char kSelectAGame[] = "You must select a game";

namespace {

const WidgetRow kGameListRows[] = {
    button("yup", Rect(314, 186, 23, 23), "yup"),
    button("ydown", Rect(314, 233, 23, 23), "ydown"),
    scrollBox("gamesb", Rect(343, 188, 141, 67)),
};

const WidgetRow kAllGamesRow[] = {
    toggle("rbyello", Rect(473, 262, 15, 15), "rbyellon"),
};

} // namespace

GameChooser::GameChooser(Address owner, const ScreenOptions& options, const ChooserLook& look)
    : Chooser(owner, options, look) {
    // Built after the base's rows, so these get the indices from kOwnRows on.
    build(kGameListRows);
}

void GameChooser::populate(const char* trace) {
    traceLine(trace);
    const OwningPtrVector<GameEntry>& games = theParam->games;
    for (std::int32_t i = 0; i < games.count(); ++i)
        scrollBox(Games)->SetField(i, games.at(i)->key.text());
}

const char* GameChooser::selectedGame() const {
    return selectedLine(Games);
}

void GameChooser::otherRelease() {
    scrollOnRelease(ListUp, ListDown, Games);
}

NewGame::NewGame(Address owner)
    : GameChooser(owner, {.name = "NewGame"}, chooserLook("gamfo", "ok", "cancel")) {
    // Filled once here, while FilterGame fills its list when it is shown.
    populate("NewGame::populate");
}

void NewGame::ok() {
    const char* game = selectedGame();
    if (game == nullptr) {
        report(kSelectAGame, 1);
        return;
    }
    Mnew_game_ok answer(game);
    post(answer);
}

void NewGame::cancel() {
    notify<Mnew_game_cancel>();
}

FilterGame::FilterGame(Address owner)
    : GameChooser(owner, {.name = "FilterGame"}, chooserLook("gamfp")) {
    // Comes after the game list, which makes its index kGameRows, the value of AllGames.
    build(kAllGamesRow);
}

void FilterGame::shown() {
    populate("FilterGame::populate");
}

void FilterGame::ok() {
    const char* game = selectedGame();
    std::int32_t all = button(AllGames)->GetState() != kButtonUp ? 1 : 0;
    // Either the toggle or a selected line is enough; with both, the answer carries the flag and
    // the game.
    if (game == nullptr && all == 0) {
        report(kSelectAGame, 1);
        return;
    }
    Mfilter_game_ok answer(all, game != nullptr ? game : "");
    post(answer);
}

void FilterGame::cancel() {
    notify<Mfilter_game_cancel>();
}
