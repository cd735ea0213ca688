/*
 * Shows the proposals found under the user's own key and opens the user's details form on request.
 * A show message sets the search key and opens the search; a redo message repeats the search with
 * the key already set. Messages the table does not finish go on to the list handling of the base.
 */
#include "screens/board/MyDiary.h"

#include "framework/Messages.h"
#include "screens/board/SearchKey.h"
#include "shell/Globals.h"
#include "shell/Param.h"
#include "ui/Display.h"

namespace {

enum Row { Picture, Notice, MyDetails, Help, News, Quit, Parl, kList };

const WidgetRow kRows[] = {
    overlay("mydiary", 0, 127),
    button("edit", Rect(39, 287, 99, 22), "bnotiup"),
    button("mydetails", Rect(20, 315, 150, 22), "bchdeup"),
    common("help", Offer::Active),
    common("news", Offer::Active),
    // The diary cannot quit the program: its quit button is left out.
    common("quit", Offer::Absent),
    common("parl", Offer::Active),
};
// The list rows are built from kList on, so the table must fill exactly the indices before it.
static_assert(std::size(kRows) == kList);

} // namespace

const MessageRow<MyDiary> MyDiary::kMessages[] = {
    on<&MyDiary::show>(),
    on<&MyDiary::redo>(),
    on<&MyDiary::release, Then::Standard>(),
    on<&MyDiary::openDetails>(),
    on<&MyDiary::detailsEnded>(),
};

MyDiary::MyDiary(Address owner)
    : ProposalScreen(owner, {.name = "MyDiary", .answers = true}, kFid) {
    build(kRows);
    buildList(kList, "redo");
}

MyDiary::~MyDiary() {
    details_.close();
}

int MyDiary::handle(Message* m) {
    if (int done = runMessageTable(this, kMessages, m)) return done;
    return handleList(m);
}

void MyDiary::postRedo() {
    notifySelf<Mmydiary_redosearch>();
}

void MyDiary::show(Mshow&) {
    showPictures();
    redraw();
    setCursor(kCursorWait);
    // Set before the search opens; redo() relies on the key kept here.
    searchKey_ = diaryKey(theParam->currentNickname.text());
    openSearch();
}

void MyDiary::redo(Mmydiary_redosearch&) {
    // When no search opens, the old total and rows stay on the screen.
    if (!openSearch()) return;
    setCursor(kCursorWait);
    setTotal("0");
    clearColumns();
}

void MyDiary::release(Mmouse_lup&) {
    int row = pressed({Notice, listRow(Refresh), MyDetails, listRow(Locker), listRow(Cv), Help,
                       News, Parl, listRow(Up), listRow(Down)});
    // Common pages and list buttons are settled first; what remains is the diary's own two
    // buttons.
    if (requestCommonPage(row) || listAction(row)) return;
    if (row == Notice)
        notify<Mmydiary_notice>();
    else if (row == MyDetails)
        notifySelf<Mmydiary_mydetails>();
}

void MyDiary::openDetails(Mmydiary_mydetails&) {
    details_.open(address(), 1);
}

void MyDiary::detailsEnded(Mregister_end&) {
    details_.close();
}
