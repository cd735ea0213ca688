/*
 * Enter in the password field and a click on ok both lead to check, which refuses an empty text,
 * compares the rest with the expected password and either tells the owner to join or reports the
 * mismatch. Cancel tells the owner without any comparison.
 */
#include "competitions/GetPassword.h"

#include "framework/Messages.h"
#include "ui/DataEntry.h"
#include "ui/Field.h"
#include "ui/Keyboard.h"

#include <algorithm>

namespace {

// The order must match the Row enum, whose values are used to find the field and the pressed
// button.
const WidgetRow kRows[] = {
    overlay("password", 190, 175),
    field("passf", Rect(212, 227, 161, 13), PanelList::Entries, FontName::Password, kFocused),
    button("cancel", Rect(295, 250, 99, 22), "bcancup"),
    button("ok", Rect(193, 250, 99, 22), "bokup"),
    common("help", Offer::Grey),
    common("quit", Offer::Grey),
    common("news", Offer::Grey),
    common("parl", Offer::Grey),
};

} // namespace

const MessageRow<GetPassword> GetPassword::kMessages[] = {
    on<&GetPassword::show>(),
    on<&GetPassword::key, Then::Standard>(),
    on<&GetPassword::release, Then::Standard>(),
};

GetPassword::GetPassword(Address owner, const char* expected)
    : CompetitionScreen(owner, {.name = "GetPassword"}), expected_(expected) {
    build(kRows);
}

GetPassword::~GetPassword() {
    // Nothing of the password stays behind in freed memory.
    std::fill(expected_.begin(), expected_.end(), '\0');
}

int GetPassword::handle(Message* m) {
    return runMessageTable(this, kMessages, m);
}

void GetPassword::show(Mshow&) {
    showPictures();
    redraw();
}

void GetPassword::key(Mkey& m) {
    // The null test must precede the read of the focused widget; Enter with the focus elsewhere is
    // ignored here.
    if (m.key != key::Enter || focusEntry == nullptr || focusEntry->widget != field(Password))
        return;
    check("You Must Enter a Password");
}

void GetPassword::release(Mmouse_lup&) {
    switch (pressed({Cancel, Ok})) {
    case Cancel:
        notify<Mgetpassword_cancel>();
        break;
    case Ok:
        check("You must enter a password");
        break;
    default:
        break;
    }
}

void GetPassword::check(const char* emptyText) {
    const char* typed = field(Password)->GetText();
    if (typed == nullptr || *typed == '\0') {
        report(emptyText, 1);
        return;
    }
    // Case and spaces count. The null test above is needed first, as a std::string cannot be
    // compared with a null pointer.
    if (expected_ == typed)
        notify<Mcandclist_join>();
    else
        report("Incorrect password", 1);
}
