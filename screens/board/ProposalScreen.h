#pragma once
// What the notice board and the diary share: the proposal list as nine
// parallel columns (two of them hidden, carrying a row's id and play mode),
// its search on one file id, the lock-in to the selected proposal with the
// lobby it opens and the lock-out when the lobby ends, and the player CV of
// the selected proposer.

#include "shell/ChildSlot.h"
#include "shell/MessageTable.h"
#include "shell/Screen.h"

#include <cstdint>
#include <string>

class Aclose;
class Alockin;
class Alockout;
class Anext;
class Aopen;
class Mcandidate_notice;
class Merror;
class Mplayercv_ok;
class PlayerCV;
struct proposal;

// How the board shows a refused search: the text and its level.
struct SearchRefusal {
    const char* text;
    std::int32_t level;
};
SearchRefusal searchRefusal(const char* apiText);

// The kind column's letter: ladder, else league, else knockout, else free.
const char* proposalKind(const proposal& p);

class ProposalScreen : public Screen {
public:
    // The columns in the order of their rows; the last two are hidden.
    enum Column { Kind, Game, Presence, Proposer, Start, Places, Skill, Id, PlayMode, kColumns };
    // The controls of the list, which both screens have at the same places;
    // the columns' rows follow them.
    enum ListRow { Refresh, Locker, Cv, Up, Down, Total, kListControls };
    static constexpr int kListRows = int(kListControls) + int(kColumns);
    static constexpr int kVisibleColumns = Id;
    // The object type of the proposal lists.
    static constexpr int kProposals = 14;

    ~ProposalScreen() override;

    ScrollBox* column(int c) const;
    const std::string& searchKey() const { return searchKey_; }
    // The open CV, or null.
    PlayerCV* playerCv() const { return cv_.get(); }

    // What the lobby of a row is opened with: the proposal's id (not the
    // room's), its texts, and whether the user is its proposer (an exact
    // match of the nickname).
    struct LobbyRow {
        std::int32_t id = 0;
        std::string game, proposer, start, skill;
        std::int32_t isProposer = 0;
        std::string playMode;
    };
    LobbyRow lobbyRow(int row) const;

protected:
    ProposalScreen(Address owner, const ScreenOptions& options, int fid);

    // Builds the list's controls and columns after the rows the screen has
    // built (`firstRow` of them); `refreshName` names its refresh button.
    void buildList(int firstRow, const char* refreshName);
    int listRow(ListRow r) const { return firstRow_ + r; }
    // The list's buttons: refresh, lock-in, CV and the two arrows; true when
    // the row was one of them.
    bool listAction(int row);
    // Opens the list with the search key; a refusal is shown through the
    // owner and the pointer comes back. True when the list is opening.
    bool openSearch();
    void clearColumns();
    void setTotal(const char* text);
    // The rows both screens share; 1 when one took the message.
    int handleList(Message* m);
    // Posts the screen's own refresh message to itself.
    virtual void postRedo() = 0;

    std::string searchKey_;

private:
    // ScrollBox::Scroll options: 0 one line on, 1 one line back.
    void scrollColumns(std::uint8_t option);
    void lockIn();
    void showCv();
    void opened(Aopen& m);
    void next(Anext& m);
    void closed(Aclose& m);
    void lockedIn(Alockin& m);
    void lobbyEnded(Mcandidate_notice& m);
    void lockedOut(Alockout& m);
    void cvDone(Mplayercv_ok& m);
    void failed(Merror& m);
    void append(const proposal& p);
    void openLobby(int row);

    static const MessageRow<ProposalScreen> kListMessages[];
    int fid_;
    int firstRow_ = -1;
    ChildSlot<PlayerCV> cv_;
    ChildSlot<Screen> lobby_;
};
