/*
 * Builds the about page from a layout handed to the base class and one extra field that shows the
 * version text. The field has to be built before its text can be set, and displayContext must
 * already exist because both the layout and the field's width read it.
 */
#include "shell/About.h"

#include "framework/Messages.h"
#include "shell/Globals.h"
#include "shell/Param.h"
#include "ui/DisplayContext.h"
#include "ui/Field.h"
#include "ui/Font.h"

#include <algorithm>
#include <cstring>

namespace {

const Rect kNavigation[6] = {
    Rect(202, 382, 23, 23), Rect(250, 382, 23, 23), Rect(302, 382, 99, 22),
    Rect(302, 406, 99, 22), Rect(178, 382, 23, 23), Rect(226, 382, 23, 23),
};

const char* version() {
    return theParam != nullptr ? theParam->version.text() : "";
}

// The version field, wide enough for the whole version text.
WidgetRow versionRow() {
    // The widest glyph times the text length: with an 8 pixel font, 6 characters give 48, while an
    // empty version falls back to 33.
    int width = displayContext->normalFont->MaxSize().w * static_cast<int>(std::strlen(version()));
    Rect r(348, 118, static_cast<std::int16_t>(std::max(33, width)), 12);
    return field("version", r, PanelList::ShownFields);
}

PageLayout layout() {
    return {{.name = "About", .madeTrace = "About()", .stopTrace = "About::Stop()"},
            "aboutpx",
            Point(170, 50),
            kNavigation,
            displayContext->aboutFrame,
            "file:///~/help/about.htm",
            true,
            false};
}

} // namespace

About::About(Address owner) : LocalPageScreen(owner, layout()) {
    WidgetRow row = versionRow();
    build(&row, 1);
    field(kOwnRows)->SetText(version());
}

void About::leave() {
    Mabout_ok done;
    post(done);
}
