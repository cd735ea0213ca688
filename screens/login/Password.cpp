/*
 * Takes the password for the current nickname, puts it into the global settings record and asks
 * the owner to connect with Mpx_connect. The continue button and Enter both end in accept, which
 * keeps the screen open with a report when the field is empty or storing fails. Cancel only
 * notifies the owner, which holds this screen.
 */
#include "screens/login/Password.h"

#include "framework/Messages.h"
#include "screens/login/LoginTexts.h"
#include "shell/Globals.h"
#include "shell/Param.h"
#include "ui/Button.h"
#include "ui/Field.h"

namespace {

enum Row { Background, Continue, Cancel, Store, Secret, Help, Logo, Quit, News };

const WidgetRow kRows[] = {
    ground("regib", 190, 75),
    button("bcontup", Rect(304, 357, 99, 22), "bcontup"),
    button("bcancup", Rect(304, 327, 99, 22), "bcancup"),
    toggle("store", Rect(350, 245, 12, 12), "rbyellon"),
    field("passf", Rect(270, 219, 164, 13), PanelList::Fields, FontName::Password, kFocused),
    common("help", Offer::Active),
    common("parl", Offer::Active),
    common("quit", Offer::Grey),
    common("news", Offer::Absent),
};

constexpr int kEnter = 13;

} // namespace

const MessageRow<Password> Password::kMessages[] = {
    on<&Password::release, Then::Standard>(),
    on<&Password::key, Then::Standard>(),
};

Password::Password(Address owner)
    : Screen(owner,
             {.name = "Password", .greyOwner = false, .showSelf = false, .restoreOwner = false}) {
    build(kRows);
    // What the login sends.
    field(Secret)->capacity = kPasswordLength;
    // The message table has no row for Mshow, so the screen is drawn from the constructor.
    redraw();
}

Password::~Password() = default;

int Password::handle(Message* m) {
    return runMessageTable(this, kMessages, m);
}

void Password::release(Mmouse_lup&) {
    int row = pressed({Help, Logo, Cancel, Continue});
    switch (requestCommonPage(row) ? -1 : row) {
    case Cancel:
        notify<Mpassword_cancel>();
        break;
    case Continue:
        accept();
        break;
    default:
        break;
    }
}

void Password::key(Mkey& m) {
    if (m.key != kEnter || field(Secret)->focus == 0) return;
    const char* secret = field(Secret)->GetText();
    // An empty field goes on to accept, which has its own message for it. "ab_1" stops here, since
    // the check returns -1 at the '_'.
    if (secret[0] != '\0' && isAlphanumericName(secret) != 0)
        report(login_text::kPasswordAlphanumeric);
    else
        accept();
}

void Password::accept() {
    const char* secret = field(Secret)->GetText();
    if (secret[0] == '\0') {
        report(login_text::kEnterPassword);
        return;
    }
    // Comes before savePassword, which takes no argument and works from the record.
    theParam->currentPassword = secret;
    // Only with the user's say-so does a password reach users.ini.
    if (button(Store)->GetState() == kButtonDown && theParam->savePassword() != 0) {
        report(login_text::kStoringPasswordFailed);
        return;
    }
    // Reached with the toggle up, or down and the password stored; a non-zero result from
    // savePassword has already returned.
    notify<Mpx_connect>();
}
