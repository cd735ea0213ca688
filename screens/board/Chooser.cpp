/*
 * Gives the choosers one message path. A subclass sees each message first through more(), and what
 * it leaves is handled here if it is a show or a mouse release. A release goes through
 * beforeRelease() and then to one of a common page, ok(), cancel() or otherRelease().
 */
#include "screens/board/Chooser.h"

#include "framework/Messages.h"
#include "ui/ScrollBox.h"

Chooser::Chooser(Address owner, const ScreenOptions& options, const ChooserLook& look)
    : Screen(owner, options) {
    // Row order follows enum Row; the assertion below checks only the count, so a swapped pair
    // would still compile.
    const WidgetRow rows[] = {
        ::overlay(look.picture, 187, 152),       ::common("help", Offer::Active),
        ::common("news", Offer::Active),         ::common("parl", Offer::Active),
        ::button(look.okName, look.ok, "bokup"), ::button(look.cancelName, look.cancel, "bcancup"),
    };
    static_assert(std::size(rows) == kOwnRows);
    build(rows);
}

int Chooser::handle(Message* m) {
    if (more(m) != 0) return 1;
    switch (m->kind()) {
    case Mshow::Kind:
        showPictures();
        redraw();
        shown();
        return 1;
    case Mmouse_lup::Kind:
        release();
        return 0; // then the panel puts the buttons up
    default:
        return 0;
    }
}

void Chooser::release() {
    beforeRelease();
    int row = pressed({Help, News, Parl, Ok, Cancel});
    if (requestCommonPage(row)) return;
    if (row == Ok)
        ok();
    else if (row == Cancel)
        cancel();
    else
        otherRelease();
}

void Chooser::scrollOnRelease(int up, int down, int list) {
    int row = pressed({up, down});
    // Up passes 1 and down 0; with neither pressed the list stays put.
    if (row >= 0) scrollBox(list)->Scroll(row == up ? 1 : 0);
}

const char* Chooser::selectedLine(int list) const {
    ScrollBox* box = scrollBox(list);
    // A negative state means no line is selected.
    return box->GetState() >= 0 ? box->GetField(box->GetState()) : nullptr;
}
