#pragma once
// The game choosers: one of the configured games for a proposal (NewGame),
// or a game or all games for a search (FilterGame).

#include "screens/board/Chooser.h"

class GameChooser : public Chooser {
protected:
    enum Row { ListUp = kOwnRows, ListDown, Games, kGameRows };

    GameChooser(Address owner, const ScreenOptions& options, const ChooserLook& look);

    // Line i of the list := the identifier of configured game i; `trace` is
    // the line written first.
    void populate(const char* trace);
    // The selected line's text, or null.
    const char* selectedGame() const;
    void otherRelease() override;
};

class NewGame : public GameChooser {
public:
    explicit NewGame(Address owner);

protected:
    void ok() override;
    void cancel() override;
};

class FilterGame : public GameChooser {
public:
    explicit FilterGame(Address owner);

protected:
    enum Row { AllGames = kGameRows };
    void shown() override;
    void ok() override;
    void cancel() override;
};

// The refusal of OK without a game.
extern const char kSelectAGame[];
