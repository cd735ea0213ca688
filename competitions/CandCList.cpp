/*
 * Runs a screen that lists clubs, ladders, leagues or knockouts by the user's membership and lets
 * the user join, leave or inspect one. Showing it opens a browse, whose answers fill the scroll
 * box and lines_ one record at a time; the two must stay in step, as a box row is the index into
 * lines_. Buttons mostly become messages to the screen itself, whose handlers check the selection
 * first. Joining and leaving send a database request, and the row goes only when the answer
 * arrives. kind_ points to the texts and tables of the chosen type, and is null for an unknown
 * one.
 */
#include "competitions/CandCList.h"

#include "competitions/Editors.h"
#include "competitions/GetPassword.h"
#include "competitions/RecordFields.h"
#include "competitions/Tables.h"
#include "framework/Messages.h"
#include "service/ApiState.h"
#include "service/Browser.h"
#include "service/ClientApi.h"
#include "ui/Display.h"
#include "ui/ScrollBox.h"

#include <cstring>
#include <string>

namespace {

// The CandCList row constants index this table, so its order must match them. Join and leave share
// one place, as do members, table and draw; offeredRows leaves at most one button active in each.
const WidgetRow kRows[] = {
    overlay("clubnb", 165, 140),
    button("continue", Rect(174, 305, 99, 22), "bcontup"),
    button("join", Rect(284, 305, 99, 22), "bjoinup"),
    button("leave", Rect(284, 305, 99, 22), "blevup"),
    button("members", Rect(394, 305, 99, 22), "bvimeup"),
    button("table", Rect(394, 305, 99, 22), "bvitaup"),
    button("draw", Rect(394, 305, 99, 22), "bvidrup"),
    button("details", Rect(504, 305, 99, 22), "bvideup"),
    button("up", Rect(175, 158, 23, 23), "yup"),
    button("down", Rect(175, 269, 23, 23), "ydown"),
    scrollBox("namesb", Rect(210, 164, 315, 121)),
    common("help", Offer::Active),
    common("news", Offer::Active),
    common("parl", Offer::Active),
};

// The rows of the list with only the offered buttons in the panel's list.
std::vector<WidgetRow> offeredRows(int type, int membership) {
    std::vector<WidgetRow> rows(std::begin(kRows), std::end(kRows));
    // A dropped row stays in the vector and only leaves the panel's list, so the numbers of the
    // rows after it do not shift.
    auto drop = [&](int row) { rows[std::size_t(row)].list = PanelList::None; };
    // A member can only leave and a non-member only join; with any other membership value both
    // buttons go.
    if (membership != Member) drop(CandCList::Leave);
    if (membership != NonMember) drop(CandCList::Join);
    if (membership != Member && membership != NonMember)
        traceLine("CandCList: unexpected case (membership)");
    for (int row : {CandCList::Members, CandCList::Table, CandCList::Draw}) {
        // An unknown type fails the range test before kKinds is indexed, so all three buttons are
        // dropped.
        bool offered =
            type >= 0 && type < kCompetitionTypes && CandCList::kKinds[type].tableButton == row;
        if (!offered) drop(row);
    }
    if (type < 0 || type >= kCompetitionTypes) traceLine("CandCList: unexpected case (comptype)");
    return rows;
}

void unexpected(const char* message) {
    traceLine((std::string("CandCList::service: ") + message + " unexpected case").c_str());
}

} // namespace

// Indexed by competition type. The file ids 2 to 5 differ, which lets the browse handlers tell
// this list's answers from those of other screens.
const CandCList::Kind CandCList::kKinds[kCompetitionTypes] = {
    {ClubBrowserType, 2, TableClub, TableClubmember, "club", "No clubs found",
     "No club has been selected", "You have joined this club", "You have left this club", Members},
    {LadderBrowserType, 3, TableLadder, TableLaentrant, "ladder", "No ladders found",
     "No ladder has been selected", "You have joined this ladder", "You have left this ladder",
     Table},
    {LeagueBrowserType, 4, TableLeague, TableLeentrant, "league", "No leagues found",
     "No league has been selected", "You have joined this league", "You have left this league",
     Table},
    {KnockoutBrowserType, 5, TableKnockout, TableKnentrant, "knockout", "No knockouts found",
     "No knockout has been selected", "You have joined this knockout",
     "You have left this knockout", Draw},
};

const MessageRow<CandCList> CandCList::kMessages[] = {
    on<&CandCList::show>(),
    on<&CandCList::opened>(),
    on<&CandCList::next>(),
    on<&CandCList::closed>(),
    on<&CandCList::release, Then::Standard>(),
    on<&CandCList::join>(),
    on<&CandCList::leave>(),
    on<&CandCList::created>(),
    on<&CandCList::deleted>(),
    on<&CandCList::openTable>(),
    on<&CandCList::details>(),
    on<&CandCList::promptCancelled>(),
};

// kind_ stays null for a type out of range, so code that needs the type's row must test it first;
// the same test also guards type_ as an index into tables_ and editors_.
CandCList::CandCList(Address owner, int type, int membership)
    : CompetitionScreen(owner, {.name = "CandCList", .answers = true}), type_(type),
      membership_(membership),
      kind_(type >= 0 && type < kCompetitionTypes ? &kKinds[type] : nullptr) {
    std::vector<WidgetRow> rows = offeredRows(type, membership);
    build(rows.data(), int(rows.size()));
}

CandCList::~CandCList() {
    // The children first: their pictures lie over the list's.
    password_.close();
    for (int t = 0; t < kCompetitionTypes; ++t) {
        tables_[t].close();
        editors_[t].close();
    }
    // Only the list's own file id: the others belong to other screens.
    if (kind_ != nullptr) pxFileClose(kind_->fid);
}

ScrollBox* CandCList::names() const {
    return scrollBox(Names);
}

CompetitionTable* CandCList::table(int type) const {
    return type >= 0 && type < kCompetitionTypes ? tables_[type].get() : nullptr;
}

CompetitionEditor* CandCList::editor(int type) const {
    return type >= 0 && type < kCompetitionTypes ? editors_[type].get() : nullptr;
}

// Accepts every request; a result of 0 would make requestMembership() stop before sending.
int CandCList::validate(int, int) {
    return 1;
}

// Failed answers are taken first, then the end messages of the child screens. Those kinds are
// computed per type, so they are compared in a loop; the rest goes through kMessages.
int CandCList::handle(Message* m) {
    if (answerFailed(m)) return 1;
    for (int t = 0; t < kCompetitionTypes; ++t) {
        if (m->kind() == tableEndKind(t)) {
            tables_[t].close();
            return 1;
        }
        if (m->kind() == editorEndKind(t)) {
            editors_[t].close();
            return 1;
        }
    }
    return runMessageTable(this, kMessages, m);
}

void CandCList::show(Mshow&) {
    showPictures();
    redraw();
    if (kind_ == nullptr) {
        unexpected("Mshow");
        return;
    }
    // The browse key is the nickname, a comma and the membership value, with no space between.
    std::string key = std::string(nickname()) + "," + MembershipType2Value(membership_);
    openList(kind_->browserType, kind_->fid, key.c_str());
}

// An answer for another file id is passed on untouched. For the list's own id both the box and
// lines_ are emptied before the first read, so a repeated show does not append to old rows.
void CandCList::opened(Aopen& m) {
    if (kind_ == nullptr || m.fid != kind_->fid) return passOn(&m);
    lines_.clear();
    names()->Clear();
    readOn(m.fid);
}

void CandCList::next(Anext& m) {
    if (kind_ == nullptr || m.fid != kind_->fid) return passOn(&m);
    setCursor(kCursorPointer);
    // Record number 0, or a record that cannot be fetched, ends the reading; otherwise each record
    // asks for the next one.
    const void* record = m.record != 0 ? browsedRecord(m.fid, m.record) : nullptr;
    if (record == nullptr) return; // the list is complete
    RecordView r(kind_->table, record);
    // The size before push_back is the new row's index: with 3 lines stored, the name goes to box
    // row 3 and the details to lines_[3].
    names()->SetField(int(lines_.size()), r.text("name"));
    lines_.push_back({r.text("creator"), r.text("game"), r.text("password"),
                      int(r.number("challenge")), int(r.number("numdiv"))});
    readOn(m.fid);
}

void CandCList::closed(Aclose& m) {
    if (kind_ == nullptr || m.fid != kind_->fid) return passOn(&m);
    // Only a list that stayed empty is reported.
    if (!lines_.empty()) return;
    setCursor(kCursorPointer);
    report(kind_->noneFound, 0);
}

void CandCList::release(Mmouse_lup&) {
    int row =
        pressed({Help, News, Parl, Join, Leave, Continue, Members, Table, Draw, Details, Up, Down});
    if (requestCommonPage(row)) return;
    switch (row) {
    case Join: {
        int line = names()->GetState();
        // The prompt comes up only for a club that has a password and was created by someone else.
        // With no valid line selected the join message is still sent, and selection() then reports
        // the missing choice.
        bool asks = type_ == CLUB && line >= 0 && line < int(lines_.size()) &&
                    lines_[std::size_t(line)].creator != nickname() &&
                    !lines_[std::size_t(line)].password.empty();
        if (asks)
            password_.open(address(), lines_[std::size_t(line)].password.c_str());
        else
            notifySelf<Mcandclist_join>();
        break;
    }
    case Leave:
        notifySelf<Mcandclist_leave>();
        break;
    case Continue:
        notify<Mcandclist_ok>();
        break;
    case Members:
    case Table:
    case Draw:
        // One message serves all three buttons, because openTable() picks the table by type_.
        notifySelf<Mcandclist_table>();
        break;
    case Details:
        notifySelf<Mcandclist_details>();
        break;
    case Up:
        names()->Scroll(1);
        break;
    case Down:
        names()->Scroll(0);
        break;
    default:
        break;
    }
}

// Gives the selected line, or reports that nothing is selected and gives -1, so callers can return
// without a message of their own.
int CandCList::selection() const {
    int line = names()->GetState();
    if (line >= 0 && line < int(lines_.size())) return line;
    if (kind_ != nullptr)
        report(kind_->noneSelected, 0);
    else
        traceLine("Club:NO_ITEM_SELECTED: unexpected case");
    return -1;
}

void CandCList::join(Mcandclist_join&) {
    // The password prompt may still be open when the join arrives, so it is closed before the
    // request goes out.
    password_.close();
    requestMembership(false);
}

void CandCList::leave(Mcandclist_leave&) {
    requestMembership(true);
}

void CandCList::requestMembership(bool leaving) {
    int line = selection();
    if (line < 0) return;
    if (kind_ == nullptr) return unexpected(leaving ? "Mcandclist_leave" : "Mcandclist_join");
    // The row is remembered because the answer comes later, when the selection in the box may have
    // moved.
    selectedRow_ = line;
    AnyRecord record;
    RecordEdit r(kind_->memberTable, &record);
    r.setText(kind_->nameField, names()->GetField(line));
    r.setText("player", nickname());
    if (validate(type_, leaving ? 1 : 0) == 0) return;
    int sent =
        leaving ? pxDelete(kind_->memberTable, &record) : pxCreate(kind_->memberTable, &record);
    // The pending code holds both action and type: joins start at 1 and leaves at 5, so type 2
    // gives 3 for a join and 7 for a leave.
    awaitAnswer(sent, std::uint8_t((leaving ? 5 : 1) + type_));
}

void CandCList::created(Acreate&) {
    answered(false, "Acreate");
}

void CandCList::deleted(Adelete&) {
    answered(true, "Adelete");
}

void CandCList::answered(bool leaving, const char* kindName) {
    int first = leaving ? 5 : 1;
    // Undoes the code set by requestMembership(): a delete with code 7 gives type 2, while a
    // delete answer to the join code 3 gives -2 and is refused.
    int type = pending() - first;
    if (type < 0 || type >= kCompetitionTypes) return unexpected(kindName);
    // The row leaves the box and lines_ together, so later indices still match. It no longer
    // belongs here, since the list shows one membership state only.
    if (selectedRow_ >= 0 && selectedRow_ < int(lines_.size())) {
        names()->DeleteField(selectedRow_);
        lines_.erase(lines_.begin() + selectedRow_);
    }
    selectedRow_ = -1;
    report(leaving ? kKinds[type].left : kKinds[type].joined, 0);
    endRequest();
    setCursor(kCursorPointer);
}

void CandCList::openTable(Mcandclist_table&) {
    int line = selection();
    if (line < 0) return;
    if (kind_ == nullptr) return unexpected("Mcandclist_table");
    const Line& l = lines_[std::size_t(line)];
    // A ladder hands its distance to the table screen, the other types their number of divisions.
    int number = type_ == LADDER ? l.distance : l.divisions;
    int allowed = membership_ == Member ? 1 : 0;
    tables_[type_].openWith(makeTable, type_, address(), std::string(names()->GetField(line)),
                            l.game, number, allowed);
}

void CandCList::details(Mcandclist_details&) {
    int line = selection();
    if (line < 0) return;
    if (kind_ == nullptr) return unexpected("Mcandclist_details");
    // Only the creator gets the editor in edit mode; everyone else sees the same details in view
    // mode.
    int mode = lines_[std::size_t(line)].creator == nickname() ? kEditMode : kViewMode;
    editors_[type_].openWith(makeEditor, type_, address(), mode, names()->GetField(line));
}

// Cancelling sends no request, so the list and its selection stay as they were.
void CandCList::promptCancelled(Mgetpassword_cancel&) {
    password_.close();
}
