#include "screens/board/Chooser.h"

#include "framework/Messages.h"

Chooser::Chooser(Address owner, const ScreenOptions& options, const ChooserLook& look)
    : Screen(owner, options) {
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
    switch (pressed({Help, News, Parl, Ok, Cancel})) {
    case Help:
        requestPage<Mhelp>();
        break;
    case News:
        requestPage<Mnews>();
        break;
    case Parl:
        requestPage<Mabout>();
        break;
    case Ok:
        ok();
        break;
    case Cancel:
        cancel();
        break;
    default:
        otherRelease();
        break;
    }
}
