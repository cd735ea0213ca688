/*
 * Runs a proposal search and the actions on its rows. openSearch starts the list on fid_; the open
 * answer triggers the first read, and each record that next appends asks for the following one, so
 * rows arrive one at a time. Each proposal adds one entry to every column, which makes a row index
 * valid across all of them. Lock-in and lock-out are requests answered by messages that end the
 * wait, and a finished lock-out posts a redo of the list. buildList has to come before any use of
 * the columns, because their positions are counted from firstRow_.
 */
#include "screens/board/ProposalScreen.h"

#include "framework/Messages.h"
#include "framework/RecordHandle.h"
#include "screens/board/PlayerCV.h"
#include "screens/board/SearchKey.h"
#include "service/ClientApi.h"
#include "shell/Globals.h"
#include "shell/Param.h"
#include "ui/Display.h"
#include "ui/Field.h"
#include "ui/ScrollBox.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr WidgetRow column(const char* name, Rect r, FontName font, std::uint8_t flags = 0,
                           PanelList list = PanelList::ScrollBoxes) {
    return {WidgetKind::ScrollBox, name, r, nullptr, list, font, flags};
}
// Still a ScrollBox like the visible columns, so append and GetField treat it the same way; only
// the tiny rectangle and PanelList::None set it apart.
constexpr WidgetRow hidden(const char* name) {
    return column(name, Rect(1, 1, 1, 1), FontName::Normal, 0, PanelList::None);
}

// In the order of ProposalScreen::ListRow, then ProposalScreen::Column.
const WidgetRow kListTable[] = {
    button("brefrup", Rect(318, 299, 99, 22), "brefrup"),
    button("locker", Rect(209, 299, 99, 22), "blockup"),
    button("cv", Rect(427, 299, 99, 22), "bplacvup"),
    button("yup", Rect(175, 169, 23, 23), "yup"),
    button("ydown", Rect(175, 290, 23, 23), "ydown"),
    field("total", Rect(572, 303, 34, 13), PanelList::ShownFields),

    column("iconsb", Rect(175, 200, 11, 83), FontName::Icon),
    column("gamesb", Rect(188, 199, 115, 83), FontName::Normal, kSelectable),
    column("linesb", Rect(305, 200, 11, 83), FontName::Status),
    column("propsb", Rect(318, 199, 181, 83), FontName::Normal, kSelectable),
    column("timesb", Rect(501, 199, 49, 83), FontName::Normal),
    column("slotsb", Rect(568, 199, 15, 83), FontName::Normal),
    column("skilsb", Rect(588, 199, 31, 83), FontName::Normal),
    hidden("propid"),
    hidden("gkind"),
};
// Six controls and nine columns make 15 rows. Adding a row without its enumerator stops the build
// here, but two rows in swapped order would pass and put clicks or texts on the wrong widget.
static_assert(std::size(kListTable) == ProposalScreen::kListRows);

// A zero char becomes an empty text, so append still has an entry for that column and the rows
// stay aligned.
std::string letter(char c) {
    return c != '\0' ? std::string(1, c) : std::string();
}

// Only the first text may be null; the second goes straight to strcmp.
bool same(const char* a, const char* b) {
    return a != nullptr && std::strcmp(a, b) == 0;
}

} // namespace

// The error is told apart by its text, not by a code. A null or unknown text falls through to the
// last answer.
SearchRefusal searchRefusal(const char* apiText) {
    if (same(apiText, apiObjectInUse)) return {"Search in progress", 1};
    if (same(apiText, apiFidRange)) return {"BAD FID", 2};
    return {"Unexpected return from pxFileOpen", 2};
}

// The first name that is filled decides: a proposal with both a ladder and a league gives "L". The
// results are literals, so they outlive the proposal.
const char* proposalKind(const proposal& p) {
    if (p.ladder[0] != '\0') return "L";
    if (p.league[0] != '\0') return "E";
    if (p.knockout[0] != '\0') return "K";
    return "F";
}

const MessageRow<ProposalScreen> ProposalScreen::kListMessages[] = {
    on<&ProposalScreen::opened>(),     on<&ProposalScreen::next>(),
    on<&ProposalScreen::closed>(),     on<&ProposalScreen::lockedIn>(),
    on<&ProposalScreen::lobbyEnded>(), on<&ProposalScreen::lockedOut>(),
    on<&ProposalScreen::cvDone>(),     on<&ProposalScreen::failed>(),
};

ProposalScreen::ProposalScreen(Address owner, const ScreenOptions& options, int fid)
    : Screen(owner, options), fid_(fid) {}

ProposalScreen::~ProposalScreen() {
    // Children first, so their pictures come off before this screen's.
    lobby_.close();
    cv_.close();
    // The file id is given back even when the list was left before its end.
    pxFileClose(fid_);
    setCursor(kCursorPointer);
}

void ProposalScreen::buildList(int firstRow, const char* refreshName) {
    firstRow_ = firstRow;
    // The table is const and shared by the screens, so the refresh button's name is set in a local
    // copy.
    WidgetRow rows[std::size(kListTable)];
    std::copy(std::begin(kListTable), std::end(kListTable), rows);
    rows[Refresh].name = refreshName;
    build(rows);
}

// With firstRow_ at 4, Game is row 4 + 6 + 1 = 11. Before buildList firstRow_ is -1 and the result
// means nothing.
ScrollBox* ProposalScreen::column(int c) const {
    return scrollBox(firstRow_ + kListControls + c);
}

bool ProposalScreen::listAction(int row) {
    // Total is the first row after the buttons, so it bounds the range: with firstRow_ at 4, rows
    // 4 to 8 are handled, and the total field and the columns are left to the caller.
    if (row < firstRow_ || row >= firstRow_ + Total) return false;
    switch (row - firstRow_) {
    case Refresh:
        postRedo();
        break;
    case Locker:
        lockIn();
        break;
    case Cv:
        showCv();
        break;
    case Up:
        scrollColumns(1);
        break;
    case Down:
        scrollColumns(0);
        break;
    }
    return true;
}

int ProposalScreen::handleList(Message* m) {
    return runMessageTable(this, kListMessages, m);
}

bool ProposalScreen::openSearch() {
    if (pxFileOpen(kProposals, fid_, "", searchKey_.c_str()) >= 0) return true;
    SearchRefusal r = searchRefusal(apiErrorText);
    setCursor(kCursorPointer);
    report(r.text, r.level);
    return false;
}

// The hidden columns are cleared too; otherwise old ids and play modes would line up with the rows
// of the next search.
void ProposalScreen::clearColumns() {
    for (int c = 0; c < kColumns; ++c)
        column(c)->Clear();
}

// The visible columns move together so that a proposal stays on one line across them.
void ProposalScreen::scrollColumns(std::uint8_t option) {
    for (int c = 0; c < kVisibleColumns; ++c)
        column(c)->Scroll(option);
}

void ProposalScreen::setTotal(const char* text) {
    field(listRow(Total))->SetText(text);
}

void ProposalScreen::append(const proposal& p) {
    // Two ints of 11 characters, the dash and the terminator need 24 bytes at most, and a single
    // int needs 12, so nothing is cut.
    char places[16], skill[32], id[16];
    std::snprintf(places, sizeof places, "%d", int(p.number));
    std::snprintf(skill, sizeof skill, "%d-%d", int(p.minskill), int(p.maxskill));
    std::snprintf(id, sizeof id, "%d", int(p.id));
    // The order has to be that of the Column enumerators, since the index of a text is the index
    // of its column.
    const std::string texts[kColumns] = {proposalKind(p), p.game,  letter(p.online),
                                         p.player,        p.start, places,
                                         skill,           id,      letter(p.parlomexcompliant)};
    for (int c = 0; c < kColumns; ++c)
        column(c)->Append(texts[c].c_str());
}

void ProposalScreen::opened(Aopen& m) {
    pxFileRead(m.fid);
}

void ProposalScreen::next(Anext& m) {
    if (m.fid != fid_) {
        passOn(&m);
        return;
    }
    setCursor(kCursorPointer);
    // A record that is gone by now (the list was closed) counts as the end.
    const proposal* p = recordFromHandle<proposal>(m.record);
    if (p == nullptr) return;
    append(*p);
    // Each record asks for the next one; without this call the list would stop after the current
    // row.
    pxFileRead(fid_);
    char total[16];
    std::snprintf(total, sizeof total, "%d", column(Game)->GetCount());
    setTotal(total);
}

void ProposalScreen::closed(Aclose& m) {
    if (m.fid != fid_) return;
    // next writes the total only after appending a row, so a search without results gets its "0"
    // and its pointer here.
    if (column(Game)->GetCount() == 0) {
        setCursor(kCursorPointer);
        setTotal("0");
    }
}

void ProposalScreen::lockIn() {
    // The lock-in goes by the selection in the game column, while showCv goes by the one in the
    // proposer column.
    int row = column(Game)->GetState();
    if (row < 0) {
        report("No Game Selected", 1);
        return;
    }
    const char* id = column(Id)->GetField(row);
    awaitAnswer(pxLockin(std::atoi(id != nullptr ? id : "0")), 1);
}

void ProposalScreen::showCv() {
    int row = column(Proposer)->GetState();
    const char* nickname = row >= 0 ? column(Proposer)->GetField(row) : nullptr;
    if (nickname == nullptr) {
        report("No Player Selected", 1);
        return;
    }
    cv_.open(address(), nickname);
}

// The wait begun in lockIn ends first, because openLobby may start a new one with its lock-out.
void ProposalScreen::lockedIn(Alockin&) {
    // The room id is the API's; the lobby is opened on the proposal's own id.
    endRequest();
    openLobby(column(Game)->GetState());
}

void ProposalScreen::lobbyEnded(Mcandidate_notice&) {
    lobby_.close();
    awaitAnswer(pxLockout(), 2);
}

void ProposalScreen::lockedOut(Alockout&) {
    endRequest();
    postRedo();
}

void ProposalScreen::cvDone(Mplayercv_ok&) {
    cv_.close();
}

// Ends the wait just as a good answer does, so a refused lock-in does not leave the screen
// waiting. The pointer is restored as well, since a search may have been running.
void ProposalScreen::failed(Merror& m) {
    endRequest();
    setCursor(kCursorPointer);
    report(m.text.text(), 1);
}

ProposalScreen::LobbyRow ProposalScreen::lobbyRow(int row) const {
    LobbyRow r;
    // A null field becomes an empty text, as a std::string must not be made from null; a missing
    // id then reads as 0.
    auto text = [&](int c) {
        const char* t = column(c)->GetField(row);
        return std::string(t != nullptr ? t : "");
    };
    r.id = std::atoi(text(Id).c_str());
    r.game = text(Game);
    r.proposer = text(Proposer);
    r.start = text(Start);
    r.skill = text(Skill);
    // The comparison respects case: "Ann" and "ann" are different users here.
    r.isProposer = r.proposer == theParam->currentNickname.text() ? 1 : 0;
    r.playMode = text(PlayMode);
    return r;
}

void ProposalScreen::openLobby(int row) {
    // The list cannot change while the lock-in is out; a row that is gone all
    // the same must not leave the user locked in without a lobby.
    if (row < 0 || row >= column(Game)->GetCount()) {
        awaitAnswer(pxLockout(), 2);
        return;
    }
    LobbyRow r = lobbyRow(row);
    // The lobby comes with the lobby screens: Candidate(address(), r.id,
    // r.game, r.proposer, r.start, r.skill, r.isProposer, r.playMode) opens
    // into lobby_ here. Until then the lock-in is given back at once.
    (void)r;
    awaitAnswer(pxLockout(), 2);
}
