/*
 * Runs the notice board as a set of message handlers. Button releases become messages to the board
 * itself, whose handlers open a child screen or quit; a child's closing message comes back the
 * same way, closes its slot and, where the proposals may have changed, asks for a new search.
 * searchKey_ and the four filter texts describe the same search and are replaced together when the
 * filter form answers.
 */
#include "screens/board/Board.h"

#include "framework/Messages.h"
#include "screens/board/ClubsHook.h"
#include "screens/board/FilterPanel.h"
#include "screens/board/SearchKey.h"
#include "screens/board/ServiceClock.h"
#include "shell/Globals.h"
#include "shell/Param.h"
#include "ui/Display.h"
#include "ui/Field.h"

namespace {

// Numbers the widgets in the order they are built: the entries of kRows first, then the filter
// texts from kTexts (13), then the list from kList. A new button needs its row here and in kRows
// at the same place.
enum Row {
    Background,
    Competitions,
    Diary,
    Edit,
    Propose,
    Received,
    Accepted,
    ConnectClock,
    ServiceClock,
    Help,
    News,
    Quit,
    Parl,
    kTexts,
    kList = kTexts + kPanelItems
};

// The clock fields are 84 pixels wide, not 75, so their 14 and 13 characters
// fit the 6-pixel font whole.
const WidgetRow kRows[] = {
    ground("noticbo", 0, 0),
    button("bclcomup", Rect(277, 361, 150, 22), "bclcomup"),
    button("bdiarup", Rect(303, 393, 99, 22), "bdiarup"),
    button("beditup", Rect(39, 287, 99, 22), "beditup"),
    button("bpropup", Rect(39, 315, 99, 22), "bpropup"),
    button("received", Rect(76, 85, 8, 8), "yicon", PanelList::None),
    button("accepted", Rect(76, 98, 8, 8), "yicon", PanelList::None),
    field("connect_timef", Rect(9, 18, 84, 13), PanelList::ShownFields),
    field("server_timef", Rect(9, 45, 84, 13), PanelList::ShownFields),
    common("help", Offer::Active),
    common("news", Offer::Active),
    common("quit", Offer::Active),
    common("parl", Offer::Active),
};
// Checks the number of rows only; two rows in the wrong order would still compile and swap their
// buttons.
static_assert(std::size(kRows) == kTexts);

constexpr int textRow(int i) {
    return kTexts + i;
}

} // namespace

const MessageRow<Board> Board::kMessages[] = {
    on<&Board::show>(),
    on<&Board::redo>(),
    on<&Board::offered>(),
    on<&Board::selected>(),
    on<&Board::tick>(),
    on<&Board::greyed>(),
    on<&Board::release, Then::Standard>(),
    on<&Board::quitAsked>(),
    on<&Board::callbackCancelled>(),
    on<&Board::callbackEnded>(),
    on<&Board::editFilter>(),
    on<&Board::filterCancelled>(),
    on<&Board::filterSearched>(),
    on<&Board::compose>(),
    on<&Board::composed>(),
    on<&Board::openDiary>(),
    on<&Board::diaryEnded>(),
    on<&Board::openClubs>(),
    on<&Board::clubsEnded>(),
};

// The build calls must follow the order of Row, since later code finds widgets by number. The
// lamps start as null because their buttons exist only after build(kRows).
Board::Board(Address owner)
    : ProposalScreen(owner,
                     {.name = "Board", .answers = true, .greyOwner = false, .restoreOwner = false},
                     kFid),
      received_(nullptr), accepted_(nullptr) {
    build(kRows);
    build(kPanelTextRows);
    buildList(kList, "brefrup");
    received_ = Lamp(button(Received));
    accepted_ = Lamp(button(Accepted));
    field(textRow(GameItem))->SetText("ALL");
    field(textRow(ProposerItem))->SetText("ANYONE");
    field(textRow(TimeItem))->SetText("NOW");
    field(textRow(SkillItem))->SetText("1-10");
}

// Left to themselves the slots would be destroyed in reverse order of declaration, clubs_ first;
// the calls fix the order instead.
Board::~Board() {
    // Every child goes before the board's own widgets.
    diary_.close();
    filter_.close();
    composer_.close();
    callBack_.close();
    clubs_.close();
}

int Board::handle(Message* m) {
    // The board's own table goes first; a message it leaves with 0 is offered to the list.
    if (int done = runMessageTable(this, kMessages, m)) return done;
    return handleList(m);
}

void Board::postRedo() {
    notifySelf<Mboard_redosearch>();
}

void Board::show(Mshow&) {
    received_.reset();
    accepted_.reset();
    redraw();
    setCursor(kCursorWait);
    // The key is set before openSearch, so the first search does not run with an empty one.
    searchKey_ = defaultBoardKey(theParam->currentNickname.text());
    setTotal("0");
    openSearch();
}

void Board::redo(Mboard_redosearch&) {
    // When no search can be opened, the old total and columns stay on the screen.
    if (!openSearch()) return;
    setTotal("0");
    setCursor(kCursorWait);
    clearColumns();
}

void Board::offered(Aoffer&) {
    received_.light();
}

void Board::selected(Aselect&) {
    accepted_.light();
}

void Board::tick(Mtime&) {
    // A lost connection goes before an unavailable service, so with both set only one quit message
    // is posted.
    if (connectionLost != 0)
        quit(kConnectionLost);
    else if (serviceUnavailable != 0)
        quit(kUnavailable);
    updateClocks(field(ConnectClock), field(ServiceClock));
    received_.tick();
    accepted_.tick();
}

void Board::greyed(Mgrey& m) {
    // The standard greying must come first, or it would cover the clocks again.
    standard(&m);
    // The clocks keep running above the child screens.
    field(ConnectClock)->Show();
    field(ServiceClock)->Show();
}

void Board::release(Mmouse_lup&) {
    int row = pressed({Quit, Edit, Help, News, Parl, Propose, listRow(Refresh), Diary,
                       listRow(Locker), listRow(Cv), Competitions, listRow(Up), listRow(Down)});
    // Help, News and the other common pages, and the list's own buttons, are dealt with here; only
    // the board's rows reach the switch.
    if (requestCommonPage(row) || listAction(row)) return;
    switch (row) {
    case Quit:
        notifySelf<Mcallback>();
        break;
    case Edit:
        notifySelf<Mboard_edit>();
        break;
    case Propose:
        notifySelf<Mboard_proposal>();
        break;
    case Diary:
        notifySelf<Mboard_mydiary>();
        break;
    case Competitions:
        notifySelf<Mboard_clubs>();
        break;
    default:
        break;
    }
}

void Board::quitAsked(Mcallback&) {
    // With a callback number stored, the user is first shown the CallBack screen: its end quits
    // and its cancel returns to the board. Otherwise the board quits at once. The reason is empty
    // because the user asked for it.
    if (theParam->callbackNumber.length() > 0)
        callBack_.open(address());
    else
        quit("");
}

void Board::callbackCancelled(Mcallback_cancel&) {
    callBack_.close();
}

void Board::callbackEnded(Mcallback_end&) {
    callBack_.close();
    quit("");
}

void Board::editFilter(Mboard_edit&) {
    // The form starts from the texts on the board and the last club flag, so repeated edits build
    // on each other.
    filter_.open(address(), field(textRow(GameItem))->GetText(),
                 field(textRow(ProposerItem))->GetText(), field(textRow(TimeItem))->GetText(),
                 field(textRow(SkillItem))->GetText(), clubFlag_);
}

void Board::filterCancelled(Mbasefilter_cancel&) {
    filter_.close();
}

void Board::filterSearched(Mbasefilter_dosearch& m) {
    filter_.close();
    field(textRow(GameItem))->SetText(m.text2.text());
    field(textRow(ProposerItem))->SetText(m.text3.text());
    field(textRow(TimeItem))->SetText(m.text4.text());
    field(textRow(SkillItem))->SetText(m.text5.text());
    // The key and flag are stored before the redo is asked for, since the new search must use
    // them.
    searchKey_ = m.text1.text();
    clubFlag_ = m.flag;
    postRedo();
}

void Board::compose(Mboard_proposal&) {
    composer_.open(address());
}

void Board::composed(Mnewproposal_cancel& m) {
    composer_.close();
    // An empty text means there is nothing to tell, so the search is left alone; otherwise the
    // list is searched again and the text reported.
    if (m.text.length() == 0) return;
    postRedo();
    report(m.text.text(), 0);
}

void Board::openDiary(Mboard_mydiary&) {
    diary_.open(address());
}

void Board::diaryEnded(Mmydiary_notice&) {
    diary_.close();
    // Searched again on each return, because the diary's message does not say whether something
    // changed.
    postRedo();
}

void Board::openClubs(Mboard_clubs&) {
    // Without a factory the Competitions button does nothing.
    if (clubsFactory != nullptr) clubs_.openWith(clubsFactory, address());
}

void Board::clubsEnded(Mclubs_notice&) {
    clubs_.close();
}

void Board::quit(const char* reason) {
    Mboard_quit m(reason);
    post(m);
}
