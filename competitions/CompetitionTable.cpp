/*
 * Shows the lines of one competition's table, such as its members or ranking, and lets the user
 * look at a player's CV or propose a game to one. show() starts a browse keyed by the
 * competition's name; opened() and next() then read record after record, and addLine() spreads
 * each over the columns, with rows_ as the next free line. A challenge fills proposal_, which the
 * game and time choosers complete before timeChosen() sends it. The layout supplies columns, texts
 * and message kinds, and subclasses add rows and the challenge itself.
 */
#include "competitions/Tables.h"

#include "competitions/RecordFields.h"
#include "framework/Messages.h"
#include "screens/board/GameChooser.h"
#include "screens/board/PlayerCV.h"
#include "screens/board/TimeChooser.h"
#include "service/ApiState.h"
#include "service/Browser.h"
#include "service/ClientApi.h"
#include "service/Requests.h"
#include "ui/Display.h"
#include "ui/Field.h"
#include "ui/ScrollBox.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr std::uint8_t kCreatingProposal = 1;

// The challenge button is offered only on the user's own competitions.
std::vector<WidgetRow> tableRows(const TableLayout& layout, int allowed,
                                 const std::vector<WidgetRow>& extras) {
    // These six rows come first, then the extras, the name, the columns and the three common
    // buttons. The constructor and release() compute row numbers from this order, so kExtraRows
    // must equal the number of rows listed here.
    std::vector<WidgetRow> rows = {
        overlay(layout.picture, 165, 140),
        button("continue", Rect(258, 305, 99, 22), "bcontup"),
        button("challenge", Rect(374, 305, 99, 22), "bchalup",
               allowed == 1 ? PanelList::Buttons : PanelList::None),
        button("playercv", Rect(490, 305, 99, 22), "bplacvup"),
        button("up", Rect(layout.up.x, layout.up.y, 23, 23), "yup"),
        button("down", Rect(layout.down.x, layout.down.y, 23, 23), "ydown"),
    };
    rows.insert(rows.end(), extras.begin(), extras.end());
    rows.push_back(field("name", layout.nameField, PanelList::ShownEntries));
    for (const TableColumn& c : layout.columns)
        rows.push_back(scrollBox(c.name, c.rect, c.selectable ? kSelectable : 0));
    for (const char* name : {"help", "news", "parl"})
        rows.push_back(common(name, Offer::Active));
    return rows;
}

} // namespace

const char kCannotChallengeYourself[] = "You cannot challenge yourself";

const MessageRow<CompetitionTable> CompetitionTable::kMessages[] = {
    on<&CompetitionTable::show>(),
    on<&CompetitionTable::opened>(),
    on<&CompetitionTable::next>(),
    on<&CompetitionTable::closed>(),
    on<&CompetitionTable::release, Then::Standard>(),
    on<&CompetitionTable::gameChosen>(),
    on<&CompetitionTable::gameCancelled>(),
    on<&CompetitionTable::timeChosen>(),
    on<&CompetitionTable::timeCancelled>(),
    on<&CompetitionTable::cvDone>(),
    on<&CompetitionTable::created>(),
};

// firstColumn_ skips the fixed rows, the extras and the name field: with 6 fixed rows and 2 extras
// the name is row 8 and the first column row 9. The name field is therefore always found at
// firstColumn_ - 1.
CompetitionTable::CompetitionTable(const TableLayout& layout, Address owner,
                                   const std::string& name, const std::string& game, int allowed,
                                   std::vector<WidgetRow> extras)
    : CompetitionScreen(owner, {.name = layout.name, .answers = true}), layout_(layout),
      name_(name), game_(game), firstColumn_(kExtraRows + int(extras.size()) + 1) {
    std::vector<WidgetRow> rows = tableRows(layout, allowed, extras);
    build(rows.data(), int(rows.size()));
    field(firstColumn_ - 1)->SetText(name_.c_str());
}

CompetitionTable::~CompetitionTable() {
    // The choosers and the CV first: they lie over the table.
    newGame_.close();
    newTime_.close();
    playerCv_.close();
    // Done whatever state the browse is in, as the user may leave while records are still being
    // read.
    pxFileClose(layout_.fid);
}

ScrollBox* CompetitionTable::column(int index) const {
    return index >= 0 && index < int(layout_.columns.size()) ? scrollBox(firstColumn_ + index)
                                                             : nullptr;
}

ScrollBox* CompetitionTable::column(const char* name) const {
    for (std::size_t i = 0; i < layout_.columns.size(); ++i)
        if (std::strcmp(layout_.columns[i].name, name) == 0) return column(int(i));
    return nullptr;
}

int CompetitionTable::handle(Message* m) {
    // A failed browse ends the search just as a close does. This must come before answerFailed(),
    // which uses up the message.
    if (m->kind() == Merror::Kind || m->kind() == Mproto::Kind) searchEnded();
    if (answerFailed(m)) return 1;
    // The challenge and CV kinds come from the layout and differ between tables, so they cannot be
    // rows of the fixed message table.
    if (m->kind() == layout_.challengeKind) {
        int line = column(layout_.selecting)->GetState();
        if (line < 0)
            report(layout_.noneSelected, 1);
        else
            challenge(line);
        return 1;
    }
    if (m->kind() == layout_.playerCvKind) {
        std::string player = selectedPlayer();
        if (player.empty())
            report("No player has been selected", 1);
        else
            playerCv_.open(address(), player.c_str());
        return 1;
    }
    return runMessageTable(this, kMessages, m);
}

void CompetitionTable::show(Mshow&) {
    showPictures();
    redraw();
    startBrowse();
}

void CompetitionTable::startBrowse() {
    browse(name_.c_str());
}

bool CompetitionTable::browse(const char* key) const {
    return openList(layout_.browserType, layout_.fid, key);
}

void CompetitionTable::opened(Aopen& m) {
    // Several browses can be under way along the chain of screens; the file id tells whether this
    // answer belongs here, and others are passed on.
    if (m.fid != layout_.fid) return passOn(&m);
    rows_ = 0;
    readOn(m.fid);
}

void CompetitionTable::next(Anext& m) {
    if (m.fid != layout_.fid) return passOn(&m);
    setCursor(kCursorPointer);
    const void* record = m.record != 0 ? browsedRecord(m.fid, m.record) : nullptr;
    if (record == nullptr) return; // the table is complete
    addLine(RecordView(layout_.table, record));
    // One record is asked for at a time, so this call keeps the reading going; when no record
    // comes, the chain ends.
    readOn(m.fid);
}

// Writes one line across all columns at index rows_. Columns without a value get an empty text, so
// that a line number means the same record in each column. RowCount shows the position from 1, so
// the first record gets "1"; Played adds up the results, so 5 won, 2 drawn and 3 lost show "10".
void CompetitionTable::addLine(const RecordView& r) {
    for (std::size_t i = 0; i < layout_.columns.size(); ++i) {
        const TableColumn& c = layout_.columns[i];
        char text[24] = "";
        switch (c.value) {
        case ColumnValue::Text:
            break;
        case ColumnValue::Number:
            std::snprintf(text, sizeof text, "%d", int(r.number(c.field)));
            break;
        case ColumnValue::RowCount:
            std::snprintf(text, sizeof text, "%d", rows_ + 1);
            break;
        case ColumnValue::Played:
            std::snprintf(
                text, sizeof text, "%d",
                int(r.number("gameswon") + r.number("gamesdrawn") + r.number("gameslost")));
            break;
        case ColumnValue::Nothing:
            break;
        }
        column(int(i))->SetField(rows_, c.value == ColumnValue::Text ? r.text(c.field) : text);
    }
    ++rows_;
}

void CompetitionTable::closed(Aclose& m) {
    if (m.fid != layout_.fid) return passOn(&m);
    searchEnded();
    if (rows_ == 0) report(layout_.noneFound, 0);
}

void CompetitionTable::emptyColumns() {
    for (std::size_t i = 0; i < layout_.columns.size(); ++i)
        column(int(i))->Clear();
    rows_ = 0;
}

// All columns move together, or the texts of one record would no longer stand side by side. Up
// passes 1 and Down 0.
void CompetitionTable::scroll(std::uint8_t option) const {
    for (std::size_t i = 0; i < layout_.columns.size(); ++i)
        column(int(i))->Scroll(option);
}

void CompetitionTable::release(Mmouse_lup&) {
    // The common buttons follow the last column: with no extras and 3 columns, firstColumn_ is 7
    // and help, news and parl are rows 10, 11 and 12.
    int help = firstColumn_ + int(layout_.columns.size());
    int row = pressed({help, help + 1, help + 2, Continue, Challenge, PlayerCv, Up, Down});
    if (requestCommonPage(row)) return;
    switch (row) {
    case Continue:
        postKind(layout_.endKind);
        break;
    case Challenge:
        postKindSelf(layout_.challengeKind);
        break;
    case PlayerCv:
        postKindSelf(layout_.playerCvKind);
        break;
    case Up:
        scroll(1);
        break;
    case Down:
        scroll(0);
        break;
    default:
        // The extra rows are not in the list given to pressed(), so a press on one of them ends up
        // here for the subclass to examine.
        extraRelease();
        break;
    }
}

std::string CompetitionTable::selectedPlayer() const {
    ScrollBox* players = column(layout_.selecting);
    int line = players->GetState();
    const char* text = line >= 0 ? players->GetField(line) : nullptr;
    return text != nullptr ? text : "";
}

// Only fills proposal_; nothing is sent yet. The game given here is overwritten if askGame()
// follows, while going straight to askTime() keeps it. The start time is set in timeChosen().
void CompetitionTable::propose(const char* opponent, const char* game) {
    RecordEdit p(TableProposal, &proposal_);
    p.setText("player", nickname());
    p.setText("game", game);
    p.setText("opponent", opponent);
    p.setNumber("number", 2);
    p.setNumber("minskill", 1);
    p.setNumber("maxskill", 10);
    p.setText(layout_.proposalField, name_.c_str());
}

void CompetitionTable::askGame() {
    newGame_.open(address());
}

void CompetitionTable::askTime() {
    newTime_.open(address());
}

void CompetitionTable::gameChosen(Mnew_game_ok& m) {
    newGame_.close();
    copyText(proposal_.game, m.text.text());
    askTime();
}

void CompetitionTable::gameCancelled(Mnew_game_cancel&) {
    newGame_.close();
}

void CompetitionTable::timeChosen(Mnew_time_ok& m) {
    // A value other than 0 stands for an immediate start and the message's text is ignored; with 0
    // the text is the start time.
    copyText(proposal_.start, m.value != 0 ? "NOW" : m.text.text());
    newTime_.close();
    awaitAnswer(pxCreate(TableProposal, &proposal_), kCreatingProposal);
}

void CompetitionTable::timeCancelled(Mnew_time_cancel&) {
    newTime_.close();
}

void CompetitionTable::cvDone(Mplayercv_ok&) {
    playerCv_.close();
    cvClosed();
}

void CompetitionTable::created(Acreate&) {
    // Creates share one answer type, so the pending state decides whether this one answers the
    // proposal.
    if (pending() != kCreatingProposal) {
        traceLine((std::string(layout_.name) + "::service: acreate unexpected case").c_str());
        return;
    }
    report("Proposal created", 0);
    endRequest();
    setCursor(kCursorPointer);
}
