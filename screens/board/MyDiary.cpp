#include "screens/board/MyDiary.h"

#include "framework/Messages.h"
#include "screens/board/SearchKey.h"
#include "shell/Globals.h"
#include "shell/Param.h"
#include "ui/Display.h"

namespace {

enum Row {
    Picture,
    Redo,
    Locker,
    Cv,
    Notice,
    MyDetails,
    Up,
    Down,
    Total,
    Help,
    News,
    Quit,
    Parl,
    kFirstColumn
};

const WidgetRow kRows[] = {
    overlay("mydiary", 0, 127),
    button("redo", Rect(318, 299, 99, 22), "brefrup"),
    button("locker", Rect(209, 299, 99, 22), "blockup"),
    button("cv", Rect(427, 299, 99, 22), "bplacvup"),
    button("edit", Rect(39, 287, 99, 22), "bnotiup"),
    button("mydetails", Rect(20, 315, 150, 22), "bchdeup"),
    button("yup", Rect(175, 169, 23, 23), "yup"),
    button("ydown", Rect(175, 290, 23, 23), "ydown"),
    field("total", Rect(572, 303, 34, 13), PanelList::ShownFields),
    common("help", Offer::Active),
    common("news", Offer::Active),
    // The diary cannot quit the program: its quit button is left out.
    common("quit", Offer::Absent),
    common("parl", Offer::Active),
};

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
    buildColumns(kFirstColumn, Total);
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
    searchKey_ = diaryKey(theParam->currentNickname.text());
    openSearch();
}

void MyDiary::redo(Mmydiary_redosearch&) {
    if (!openSearch()) return;
    setCursor(kCursorWait);
    setTotal("0");
    clearColumns();
}

void MyDiary::release(Mmouse_lup&) {
    switch (pressed({Notice, Redo, MyDetails, Locker, Cv, Help, News, Parl, Up, Down})) {
    case Notice:
        notify<Mmydiary_notice>();
        break;
    case Redo:
        postRedo();
        break;
    case MyDetails:
        notifySelf<Mmydiary_mydetails>();
        break;
    case Locker:
        lockIn();
        break;
    case Cv:
        showCv();
        break;
    case Help:
        requestPage<Mhelp>();
        break;
    case News:
        requestPage<Mnews>();
        break;
    case Parl:
        requestPage<Mabout>();
        break;
    case Up:
        scrollColumns(1);
        break;
    case Down:
        scrollColumns(0);
        break;
    default:
        break;
    }
}

void MyDiary::openDetails(Mmydiary_mydetails&) {
    // The details form (mode 1) comes with the login screens.
}

void MyDiary::detailsEnded(Mregister_end&) {
    details_.close();
}
