/*
 * Shows a page in an Html viewer and turns two events, a mouse release the viewer answers with 1
 * and a lost connection, into the same notice to the owner. The constructor builds the widgets,
 * hands the buttons to the viewer through navButtons and then draws. After that the message table
 * routes mouse and key input to the viewer, while ticks refresh the clocks.
 */
#include "screens/board/Welcome.h"

#include "framework/Messages.h"
#include "html/Html.h"
#include "html/HtmlResources.h"
#include "screens/board/ServiceClock.h"
#include "shell/Globals.h"
#include "ui/DisplayContext.h"
#include "ui/Field.h"

namespace {

// The values index kRows, so both keep one order: PageUp is 4 and names the fifth row, "pgup".
enum Row { Background, ConnectClock, ServiceClock, Up, PageUp, Down, PageDown, Exit, Back };

// The clock fields are 84 pixels wide, not 75, so their texts fit whole. The
// navigation buttons are the viewer's alone: in no panel list.
const WidgetRow kRows[] = {
    ground("welcome", 0, 0),
    field("connect_timef", Rect(9, 18, 84, 13), PanelList::ShownEntries),
    field("server_timef", Rect(9, 45, 84, 13), PanelList::ShownEntries),
    button("up", Rect(104, 402, 23, 23), "yup", PanelList::None),
    button("pgup", Rect(128, 402, 23, 23), "yup2", PanelList::None),
    button("down", Rect(152, 402, 23, 23), "ydown", PanelList::None),
    button("pgdn", Rect(176, 402, 23, 23), "ydown2", PanelList::None),
    button("exit", Rect(307, 421, 99, 22), "blevup", PanelList::None),
    button("back", Rect(307, 445, 99, 22), "bbackup", PanelList::None),
};

} // namespace

const MessageRow<Welcome> Welcome::kMessages[] = {
    on<&Welcome::moved>(), on<&Welcome::pressed>(), on<&Welcome::released>(),
    on<&Welcome::key>(),   on<&Welcome::tick>(),
};

Welcome::Welcome(Address owner)
    : Screen(owner,
             {.name = "Welcome", .greyOwner = false, .showSelf = false, .restoreOwner = false}) {
    build(kRows);
    // The slots follow the viewer's kNav constants, not the row order, and are filled after build
    // has made the buttons and before the viewer receives the array.
    navButtons[kNavPageUp] = button(PageUp);
    navButtons[kNavPageDown] = button(PageDown);
    navButtons[kNavExit] = button(Exit);
    navButtons[kNavBack] = button(Back);
    navButtons[kNavLineUp] = button(Up);
    navButtons[kNavLineDown] = button(Down);
    viewer_ = std::make_unique<Html>(displayContext->display, displayContext->helpFrame, navButtons,
                                     kPage, ".");
    redraw();
    viewer_->ShowButtons();
}

Welcome::~Welcome() {
    // The viewer goes before its buttons.
    viewer_.reset();
    // Leaves no pointer to this screen's buttons in the array once they are gone.
    for (Button*& b : navButtons)
        b = nullptr;
}

int Welcome::handle(Message* m) {
    return runMessageTable(this, kMessages, m);
}

void Welcome::moved(Mmouse_move& m) {
    viewer_->Mouse(1, Point(m.x, m.y));
}

void Welcome::pressed(Mmouse_ldown& m) {
    viewer_->Mouse(2, Point(m.x, m.y));
}

// The viewer's result counts only here; those of moves and presses are dropped.
void Welcome::released(Mmouse_lup& m) {
    if (viewer_->Mouse(3, Point(m.x, m.y)) == 1) notify<Mwelcome_continue>();
}

void Welcome::key(Mkey& m) {
    viewer_->Key(m.key);
}

void Welcome::tick(Mtime&) {
    // The notice repeats at each tick while the flag is set, and the clocks are still updated
    // afterwards, so the screen must outlive the notify call.
    if (connectionLost != 0) notify<Mwelcome_continue>();
    updateClocks(field(ConnectClock), field(ServiceClock));
}
