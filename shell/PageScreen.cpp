/*
 * Shows pages by building a background and six navigation buttons, then handing those buttons, the
 * keys and the pointer to an Html viewer that is made only when Mshow arrives. Messages run
 * through the base table first, and handleOwn sees just those that no row there takes. The
 * navButtons array is shared between page screens: the constructor saves its contents and the
 * destructor puts them back, so nested page screens have to end in the reverse order of their
 * making.
 */
#include "shell/PageScreen.h"

#include "framework/Messages.h"
#include "html/Html.h"
#include "html/HtmlResources.h"
#include "ui/Button.h"
#include "ui/DisplayContext.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// In the viewer's order: page up, page down, exit, back, line up, line down.
const char* const kNavNames[6] = {"pgup", "pgdn", "exit", "back", "up", "down"};
const char* const kNavImages[6] = {"yup2", "ydown2", "blevup", "bbackup", "yup", "ydown"};

} // namespace

const Rect kHelpNavigation[6] = {
    Rect(128, 402, 23, 23), Rect(176, 402, 23, 23), Rect(307, 421, 99, 22),
    Rect(307, 445, 99, 22), Rect(104, 402, 23, 23), Rect(152, 402, 23, 23),
};

const MessageRow<PageScreen> PageScreen::kMessages[] = {
    on<&PageScreen::show>(),  on<&PageScreen::key>(),     on<&PageScreen::move>(),
    on<&PageScreen::press>(), on<&PageScreen::release>(),
};

PageScreen::PageScreen(Address owner, const PageLayout& layout)
    : Screen(owner, layout.screen), layout_(layout) {
    std::vector<WidgetRow> rows{::overlay(layout.picture, layout.at.x, layout.at.y)};
    // The viewer draws and presses these itself: they join no panel list.
    for (int i = 0; i < 6; ++i)
        rows.push_back(::button(kNavNames[i], layout.nav[i], kNavImages[i], PanelList::None));
    build(rows.data(), static_cast<int>(rows.size()));
    std::copy(std::begin(navButtons), std::end(navButtons), previousNav_);
}

PageScreen::~PageScreen() {
    // The viewer was given navButtons, so it has to go before the array's contents change.
    viewer_.reset();
    // A page screen below this one keeps its own buttons.
    std::copy(std::begin(previousNav_), std::end(previousNav_), navButtons);
}

int PageScreen::handle(Message* m) {
    if (runMessageTable(this, kMessages, m)) return 1;
    return handleOwn(m);
}

void PageScreen::show(Mshow&) {
    showPictures();
    showing();
    // The widgets are drawn once, either before or after the viewer is made. ShowButtons comes
    // last because the navigation buttons are in no panel list.
    if (layout_.redrawFirst) redraw();
    // Row 0 is the background, so button i sits in row 1 + i: "pgup" in row 1, "down" in row 6.
    for (int i = 0; i < 6; ++i)
        navButtons[i] = button(1 + i);
    viewer_ = std::make_unique<Html>(displayContext->display, layout_.frame, navButtons,
                                     layout_.startUrl);
    if (!layout_.redrawFirst) redraw();
    viewer_->ShowButtons();
}

void PageScreen::key(Mkey& m) {
    if (viewer_) viewer_->Key(m.key);
}

void PageScreen::move(Mmouse_move& m) {
    if (viewer_) viewer_->Mouse(1, Point(m.x, m.y));
    if (layout_.pointerToPanel) standard(&m);
}

void PageScreen::press(Mmouse_ldown& m) {
    if (viewer_) viewer_->Mouse(2, Point(m.x, m.y));
    if (layout_.pointerToPanel) standard(&m);
}

void PageScreen::release(Mmouse_lup& m) {
    // Unlike a move or a press, a release does not go on to the panel, even with pointerToPanel
    // set.
    if (viewer_ && viewer_->Mouse(3, Point(m.x, m.y)) == 1) leave();
}

const MessageRow<LocalPageScreen> LocalPageScreen::kMessages[] = {
    on<&LocalPageScreen::error>(),
    on<&LocalPageScreen::errorGone>(),
    on<&LocalPageScreen::grey>(),
    on<&LocalPageScreen::restore>(),
};

int LocalPageScreen::handleOwn(Message* m) {
    return runMessageTable(this, kMessages, m);
}

void LocalPageScreen::error(Merror& m) {
    error_.open(m.text.text(), address(), 1);
}

void LocalPageScreen::errorGone(Mdisperror_continue&) {
    error_.close();
}

// Its error screen greys and restores the screen below it.
void LocalPageScreen::grey(Mgrey& m) {
    passOn(&m);
}

void LocalPageScreen::restore(Mrestore& m) {
    passOn(&m);
}
