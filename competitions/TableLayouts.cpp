// The four tables as tables: their pictures, columns and lists, and what each
// type adds to the shared table screen (the ladder's challenge rule, the
// league's divisions, the knockout's matches).

#include "competitions/CompetitionType.h"
#include "competitions/Tables.h"
#include "framework/Messages.h"
#include "service/Browser.h"
#include "ui/Field.h"
#include "ui/ScrollBox.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using enum ColumnValue;

constexpr TableColumn kMemberColumns[] = {
    {"member", Rect(272, 197, 274, 94), true, Text, "player"},
};

// The entrants are column 1, the number that both the layout's selecting member and LadderTable's
// challenge rely on. The position column takes no record field, as it is filled from the row
// count.
constexpr TableColumn kLadderColumns[] = {
    {"position", Rect(273, 197, 27, 98), false, RowCount},
    {"entrant", Rect(305, 197, 241, 98), true, Text, "player"},
};

// The scroll-box order is the order of the columns on the screen.
constexpr TableColumn kLeagueColumns[] = {
    {"entrant", Rect(261, 205, 160, 90), true, Text, "player"},
    {"played", Rect(426, 205, 19, 90), false, Played},
    {"won", Rect(450, 205, 19, 90), false, Number, "gameswon"},
    {"lost", Rect(473, 205, 19, 90), false, Number, "gameslost"},
    {"drawn", Rect(496, 205, 19, 90), false, Number, "gamesdrawn"},
    {"points", Rect(519, 205, 19, 90), false, Number, "points"},
};

// Indexes into kKnockoutColumns, used to reach the scroll boxes by name, so a column moved in the
// table must move here too.
enum KnockoutColumn { Match, Round, Player1, Player2, Result };
constexpr TableColumn kKnockoutColumns[] = {
    {"match", Rect(200, 205, 12, 86), true, Number, "match"},
    {"round", Rect(215, 205, 12, 86), false, Number, "round"},
    {"player1", Rect(230, 205, 172, 86), true, Text, "player1"},
    {"player2", Rect(414, 205, 172, 86), true, Text, "player2"},
    {"result", Rect(596, 205, 8, 86), false, Nothing},
};

const TableLayout kMembers = {.name = "ClubMembers",
                              .picture = "clubel",
                              .up = Point(245, 197),
                              .down = Point(245, 267),
                              .nameField = Rect(240, 166, 315, 13),
                              .columns = kMemberColumns,
                              .selecting = 0,
                              .browserType = ClubmemberBrowserType,
                              .fid = 6,
                              .table = TableClubmember,
                              .noneFound = "No club members found",
                              .noneSelected = "No player has been selected",
                              .endKind = Mclubmember_end::Kind,
                              .challengeKind = Mclubmember_challenge::Kind,
                              .playerCvKind = Mclubmember_playercv::Kind,
                              .proposalField = "club"};

const TableLayout kLadder = {.name = "LadderTable",
                             .picture = "ladel",
                             .up = Point(245, 197),
                             .down = Point(245, 267),
                             .nameField = Rect(239, 166, 318, 13),
                             .columns = kLadderColumns,
                             .selecting = 1,
                             .browserType = LaentrantBrowserType,
                             .fid = 12,
                             .table = TableLaentrant,
                             .noneFound = "No ladder members found",
                             .noneSelected = "No player has been selected",
                             .endKind = Mladdertable_end::Kind,
                             .challengeKind = Mladdertable_challenge::Kind,
                             .playerCvKind = Mladdertable_playercv::Kind,
                             .proposalField = "ladder"};

const TableLayout kLeague = {.name = "LeagueTable",
                             .picture = "leagel",
                             .up = Point(233, 205),
                             .down = Point(233, 266),
                             .nameField = Rect(239, 166, 318, 13),
                             .columns = kLeagueColumns,
                             .selecting = 0,
                             .browserType = LeentrantBrowserType,
                             .fid = 13,
                             .table = TableLeentrant,
                             .noneFound = "No league members found",
                             .noneSelected = "No player has been selected",
                             .endKind = Mleaguetable_end::Kind,
                             .challengeKind = Mleaguetable_challenge::Kind,
                             .playerCvKind = Mleaguetable_playercv::Kind,
                             .proposalField = "league"};

// The match column is the selecting one, because a row holds two players and the challenge has to
// work out which of them is the opponent.
const TableLayout kKnockout = {.name = "KnockoutDraw",
                               .picture = "knocel",
                               .up = Point(174, 205),
                               .down = Point(174, 267),
                               .nameField = Rect(240, 166, 316, 13),
                               .columns = kKnockoutColumns,
                               .selecting = Match,
                               .browserType = KndrawBrowserType,
                               .fid = 14,
                               .table = TableKndraw,
                               .noneFound = "No knockout draw found",
                               .noneSelected = "No match has been selected",
                               .endKind = Mknockoutdraw_end::Kind,
                               .challengeKind = Mknockoutdraw_challenge::Kind,
                               .playerCvKind = Mknockoutdraw_playercv::Kind,
                               .proposalField = "knockout"};

// The next and previous buttons step only through more than one division.
std::vector<WidgetRow> divisionRows(int divisions) {
    // With a single division the buttons go on no panel list, but their rows stay in place, so the
    // Row indexes of the widgets do not depend on the number of divisions.
    PanelList list = divisions > 1 ? PanelList::Buttons : PanelList::None;
    return {
        button("next", Rect(211, 244, 15, 15), "y_s_rigt", list),
        button("previous", Rect(178, 244, 15, 15), "y_s_left", list),
        field("division", Rect(194, 245, 15, 13), PanelList::ShownEntries),
    };
}

// A negative line, as when nothing is selected, and a missing text both give an empty string. The
// result is a copy, so it stays valid when the box is emptied or refilled.
std::string lineOf(ScrollBox* box, int line) {
    const char* text = line >= 0 ? box->GetField(line) : nullptr;
    return text != nullptr ? text : "";
}

} // namespace

// A club is not tied to one game, so the game is passed as an empty string and asked for when a
// challenge is made.
ClubMembers::ClubMembers(Address owner, const std::string& club, int allowed)
    : CompetitionTable(kMembers, owner, club, "", allowed) {}

void ClubMembers::challenge(int line) {
    std::string member = lineOf(column(0), line);
    // A proposal to oneself would only wait for an opponent who is oneself.
    if (member == nickname()) return report(kCannotChallengeYourself, 1);
    // The opponent is set first with the game left empty, then the user is asked for the game. The
    // other three tables already know their game and go straight on to the time.
    propose(member.c_str(), "");
    askGame();
}

LadderTable::LadderTable(Address owner, const std::string& ladder, const std::string& game,
                         int distance, int allowed)
    : CompetitionTable(kLadder, owner, ladder, game, allowed), distance_(distance) {}

// Row numbers serve as ranks, with row 0 at the top, and null means that the challenge is allowed.
// With the user on row 5 and a distance of 2, rows 3 and 4 can be challenged; row 2 is too far,
// since 5 - 2 = 3, and row 6 is ranked lower. The test for the user's own row must follow the
// search, which leaves -1 when the name is not found.
const char* LadderTable::checkChallenge(const char* nickname, ScrollBox* entrants, int selected,
                                        int distance) {
    // Only the rows received so far: the ranking may still be arriving.
    int own = -1;
    for (int i = 0; i < entrants->GetCount() && own < 0; ++i)
        if (lineOf(entrants, i) == nickname) own = i;
    if (own < 0) return "You are not in this ladder";
    if (own == selected) return kCannotChallengeYourself;
    if (own < selected) return "The selected player is ranked lower than yourself";
    if (own - selected > distance)
        return "The selected player is beyond the allowed challenge distance";
    return nullptr;
}

void LadderTable::challenge(int line) {
    ScrollBox* entrants = column(1);
    if (const char* refusal = checkChallenge(nickname(), entrants, line, distance_))
        return report(refusal, 1);
    // The temporary string behind c_str() lives until the end of this statement, so its pointer is
    // valid for the whole call to propose.
    propose(lineOf(entrants, line).c_str(), game().c_str());
    askTime();
}

LeagueTable::LeagueTable(Address owner, const std::string& league, const std::string& game,
                         int divisions, int allowed)
    : CompetitionTable(kLeague, owner, league, game, allowed, divisionRows(divisions)),
      divisions_(divisions) {
    // Matches the first browse, which asks for the league by its name alone, without a division
    // number.
    field(Division)->SetText("1");
}

void LeagueTable::startBrowse() {
    // Keeps the result of the open, so a browse that was refused does not block later steps as if
    // it were running.
    searching_ = browse(name().c_str());
}

// Until this is called, step refuses to change the division.
void LeagueTable::searchEnded() {
    searching_ = false;
}

void LeagueTable::extraRelease() {
    switch (pressed({Next, Previous})) {
    case Next:
        step(1);
        break;
    case Previous:
        step(-1);
        break;
    default:
        break;
    }
}

// Moves to the next or previous division and wraps at both ends: of 4 divisions, a step on from 4
// gives 5 and becomes 1, and a step back from 1 gives 0 and becomes 4. The new number is held in a
// local variable until the browse has been accepted.
void LeagueTable::step(int by) {
    // One search at a time: rows of the division still arriving would otherwise mix with those of
    // the new one.
    if (searching_) return report("Search in progress", 1);
    int division = division_ + by;
    if (division > divisions_) division = 1;
    if (division < 1) division = divisions_;
    char key[64];
    // The division follows the name after a comma, so division 2 of a league called North is asked
    // for as "North,2".
    std::snprintf(key, sizeof key, "%s,%d", name().c_str(), division);
    // A refused open leaves the division shown as it was.
    if (!browse(key)) return;
    division_ = division;
    char text[12];
    std::snprintf(text, sizeof text, "%d", division_);
    field(Division)->SetText(text);
    searching_ = true;
    // Emptied only after the open has succeeded, so a refusal keeps the old rows together with the
    // old division number.
    emptyColumns();
}

// Unlike the ladder, a league sets no limit on rank or distance: any entrant but the user can be
// challenged.
void LeagueTable::challenge(int line) {
    std::string entrant = lineOf(column(0), line);
    if (entrant == nickname()) return report(kCannotChallengeYourself, 1);
    propose(entrant.c_str(), game().c_str());
    askTime();
}

KnockoutDraw::KnockoutDraw(Address owner, const std::string& knockout, const std::string& game,
                           int allowed)
    : CompetitionTable(kKnockout, owner, knockout, game, allowed) {}

void KnockoutDraw::challenge(int line) {
    std::string one = lineOf(column(Player1), line);
    std::string two = lineOf(column(Player2), line);
    std::string me = nickname();
    // The opponent is the other name of the match. If the row reads Ann and Bob and the user is
    // Bob, this points to Ann; if neither name is the user's, it is null, which must be tested
    // before the text is read. It points into the local strings above, so it must not be kept
    // after this method.
    const std::string* opponent = one == me ? &two : two == me ? &one : nullptr;
    if (opponent == nullptr) return report("This match does not involve you", 1);
    // A bye has no one to play: a proposal with no opponent would be open to anyone.
    if (opponent->empty()) return report("This match has no opponent", 1);
    propose(opponent->c_str(), game().c_str());
    askTime();
}

// Each player column has its own selection, and its state is the selected line or -1. The first
// column wins when it gives a name; otherwise the second is read, and the result is empty when
// neither has a selection.
std::string KnockoutDraw::selectedPlayer() const {
    std::string one = lineOf(column(Player1), column(Player1)->GetState());
    return !one.empty() ? one : lineOf(column(Player2), column(Player2)->GetState());
}

// Both selections are cleared, because one left in the first column would hide a later choice in
// the second from selectedPlayer.
void KnockoutDraw::cvClosed() {
    column(Player1)->SetState(-1);
    column(Player2)->SetState(-1);
}

// The meaning of number depends on the type: the challenge distance of a ladder or the number of
// divisions of a league. Clubs and knockouts ignore it, and clubs ignore the game as well. The
// caller gets a plain pointer from new, or null for an unknown type.
CompetitionTable* makeTable(int type, Address owner, const std::string& name,
                            const std::string& game, int number, int allowed) {
    switch (type) {
    case CLUB:
        return new ClubMembers(owner, name, allowed);
    case LADDER:
        return new LadderTable(owner, name, game, number, allowed);
    case LEAGUE:
        return new LeagueTable(owner, name, game, number, allowed);
    case KNOCKOUT:
        return new KnockoutDraw(owner, name, game, allowed);
    default:
        return nullptr;
    }
}

std::int16_t tableEndKind(int type) {
    // The position is the CompetitionType value, so a new type needs its entry at the matching
    // place as well as a larger kCompetitionTypes.
    static constexpr std::int16_t kEnds[kCompetitionTypes] = {
        Mclubmember_end::Kind, Mladdertable_end::Kind, Mleaguetable_end::Kind,
        Mknockoutdraw_end::Kind};
    // Both bounds are tested before the array is read; -1 and 4 give 0.
    return type >= 0 && type < kCompetitionTypes ? kEnds[type] : 0;
}
