#pragma once
// The tables of one competition, filled from the service: a club's members
// (ClubMembers), a ladder's ranking (LadderTable), one division of a league at
// a time (LeagueTable) and a knockout's draw (KnockoutDraw). A selected player
// can be challenged: the start time (and for a club the game) is asked for,
// then a proposal addressed to that player is created. The player CV button
// shows the selected player's CV. One family, written from the tables of their
// columns (TableLayouts.cpp).

#include "competitions/CompetitionScreen.h"
#include "service/Records.h"
#include "shell/ChildSlot.h"
#include "shell/MessageTable.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class Aclose;
class Acreate;
class Anext;
class Aopen;
class Mmouse_lup;
class Mnew_game_cancel;
class Mnew_game_ok;
class Mnew_time_cancel;
class Mnew_time_ok;
class Mplayercv_ok;
class Mshow;
class NewGame;
class NewTime;
class PlayerCV;
class RecordView;
class ScrollBox;

// What a column shows for each record received.
enum class ColumnValue : std::uint8_t {
    Text,     // the record field's text
    Number,   // the record field's value, "%d"
    RowCount, // the line's number counted from 1
    Played,   // games won + drawn + lost
    Nothing,  // always the empty text
};

struct TableColumn {
    const char* name;
    Rect rect;
    bool selectable;
    ColumnValue value;
    const char* field = nullptr;
};

struct TableLayout {
    const char* name; // "ClubMembers": the traces
    const char* picture;
    Point up, down;
    Rect nameField;
    std::span<const TableColumn> columns;
    int selecting; // the column whose selection is challenged (its index)
    std::uint8_t browserType;
    int fid;
    int table; // the browsed record's table code
    const char* noneFound;
    const char* noneSelected;
    std::int16_t endKind, challengeKind, playerCvKind;
    const char* proposalField; // where the proposal names the competition
};

class CompetitionTable : public CompetitionScreen {
public:
    enum Row { Picture, Continue, Challenge, PlayerCv, Up, Down, kExtraRows };

    ~CompetitionTable() override;

    const TableLayout& layout() const { return layout_; }
    ScrollBox* column(int index) const;
    ScrollBox* column(const char* name) const;
    const proposal& pendingProposal() const { return proposal_; }
    NewGame* gameChooser() const { return newGame_.get(); }
    NewTime* timeChooser() const { return newTime_.get(); }
    PlayerCV* playerCv() const { return playerCv_.get(); }

protected:
    // `extras` are the type's own rows, after the scroll buttons.
    CompetitionTable(const TableLayout& layout, Address owner, const std::string& name,
                     const std::string& game, int allowed, std::vector<WidgetRow> extras = {});

    int handle(Message* m) override;

    // The browse when first shown.
    virtual void startBrowse();
    // Opens the table's list with the key: true when it opened.
    bool browse(const char* key) const;
    // The end of the list (Aclose of the own file id) or an answer that failed.
    virtual void searchEnded() {}
    // A release that none of the common rows took: the type's own rows.
    virtual void extraRelease() {}
    // The challenge of the selected line: fills the pending proposal and asks
    // for what it still needs, or tells the user why not.
    virtual void challenge(int line) = 0;
    // The player whose CV the player CV button shows; "" when none is selected.
    virtual std::string selectedPlayer() const;
    // Mplayercv_ok, after the CV has gone.
    virtual void cvClosed() {}

    // A fresh pending proposal for the opponent: the user's nickname, the
    // game, two players of skill 1 to 10 and the competition's name.
    void propose(const char* opponent, const char* game);
    void askGame();
    void askTime();
    // Every column emptied, the count of received rows with them.
    void emptyColumns();

    const std::string& name() const { return name_; }
    const std::string& game() const { return game_; }
    int rows() const { return rows_; }

private:
    void show(Mshow&);
    void opened(Aopen&);
    void next(Anext&);
    void closed(Aclose&);
    void release(Mmouse_lup&);
    void gameChosen(Mnew_game_ok&);
    void gameCancelled(Mnew_game_cancel&);
    void timeChosen(Mnew_time_ok&);
    void timeCancelled(Mnew_time_cancel&);
    void cvDone(Mplayercv_ok&);
    void created(Acreate&);
    void addLine(const RecordView& record);
    void scroll(std::uint8_t option) const;

    static const MessageRow<CompetitionTable> kMessages[];
    const TableLayout& layout_;
    std::string name_;
    std::string game_;
    int firstColumn_; // the row of column 0
    int rows_ = 0;
    proposal proposal_{};
    ChildSlot<NewGame> newGame_;
    ChildSlot<NewTime> newTime_;
    ChildSlot<PlayerCV> playerCv_;
};

class ClubMembers : public CompetitionTable {
public:
    ClubMembers(Address owner, const std::string& club, int allowed);

protected:
    void challenge(int line) override;
};

class LadderTable : public CompetitionTable {
public:
    LadderTable(Address owner, const std::string& ladder, const std::string& game, int distance,
                int allowed);

    // The ladder's rule: the user may challenge only players ranked above,
    // at most `distance` rows up. The refusal text, or null when allowed.
    static const char* checkChallenge(const char* nickname, ScrollBox* entrants, int selected,
                                      int distance);

    int distance() const { return distance_; }

protected:
    void challenge(int line) override;

private:
    int distance_;
};

class LeagueTable : public CompetitionTable {
public:
    enum Row { Next = kExtraRows, Previous, Division };

    LeagueTable(Address owner, const std::string& league, const std::string& game, int divisions,
                int allowed);

    int division() const { return division_; }
    int divisions() const { return divisions_; }
    bool searching() const { return searching_; }

protected:
    void startBrowse() override;
    void searchEnded() override;
    void extraRelease() override;
    void challenge(int line) override;

private:
    void step(int by);

    int division_ = 1;
    int divisions_;
    bool searching_ = false;
};

class KnockoutDraw : public CompetitionTable {
public:
    KnockoutDraw(Address owner, const std::string& knockout, const std::string& game, int allowed);

protected:
    void challenge(int line) override;
    std::string selectedPlayer() const override;
    void cvClosed() override;
};

// The table screen of a competition type (CompetitionType): the game is the
// competition's, `number` the ladder's challenge distance or the league's
// number of divisions. And the table's end message.
CompetitionTable* makeTable(int type, Address owner, const std::string& name,
                            const std::string& game, int number, int allowed);
std::int16_t tableEndKind(int type);

// The refusal of a challenge of oneself.
extern const char kCannotChallengeYourself[];
