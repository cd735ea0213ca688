/*
 * Shows the refusal text and lets the user correct the credentials, which start out as those in
 * theParam. Retry and register both go through takeCredentials(), which writes theParam before the
 * message goes out, so the next step finds the new pair there. Boot closes this screen on the
 * retry, register and quit messages alike.
 */
#include "screens/login/BadNickName.h"

#include "framework/Messages.h"
#include "screens/login/LoginTexts.h"
#include "shell/Globals.h"
#include "shell/Param.h"
#include "ui/Field.h"

namespace {

// Rows index kRows, so both lists must change together.
enum Row { Background, Retry, RegisterButton, Name, Secret, Help, Quit, Logo, News };

const WidgetRow kRows[] = {
    ground("invalida", 0, 0),
    button("bretup", Rect(304, 279, 99, 22), "bretup"),
    button("bregup", Rect(304, 327, 99, 22), "bregup"),
    field("namef", Rect(269, 218, 164, 13), PanelList::Entries, FontName::Normal, kFocused),
    field("passf", Rect(269, 252, 164, 13), PanelList::Entries, FontName::Password),
    common("help", Offer::Active),
    common("quit", Offer::Active),
    common("parl", Offer::Active),
    common("news", Offer::Absent),
};

} // namespace

const MessageRow<BadNickName> BadNickName::kMessages[] = {
    on<&BadNickName::show>(),
    on<&BadNickName::release, Then::Standard>(),
};

BadNickName::BadNickName(Address owner, const char* text)
    : Screen(owner, {.name = "BadNickName", .greyOwner = false, .restoreOwner = false}),
      text_(text) {
    build(kRows);
    // The limits are in place before the stored texts go in; theParam must already exist.
    field(Name)->capacity = kNicknameLength;
    field(Secret)->capacity = kPasswordLength;
    field(Name)->SetText(theParam->currentNickname.text());
    field(Secret)->SetText(theParam->currentPassword.text());
}

BadNickName::~BadNickName() = default;

int BadNickName::handle(Message* m) {
    return runMessageTable(this, kMessages, m);
}

void BadNickName::show(Mshow&) {
    redraw();
    if (text_.length() > 0) report(text_.text());
}

void BadNickName::release(Mmouse_lup&) {
    int row = pressed({Help, Quit, Logo, Retry, RegisterButton});
    // -1 sends a click that a common page took to the default case, so it is not handled twice.
    switch (requestCommonPage(row) ? -1 : row) {
    case Quit:
        notify<Mbadnickname_quit>();
        break;
    case Retry:
        if (takeCredentials()) notify<Mpx_login>();
        break;
    case RegisterButton:
        if (takeCredentials()) notify<Mbadnickname_register>();
        break;
    default:
        break;
    }
}

bool BadNickName::takeCredentials() {
    const char* name = field(Name)->GetText();
    const char* secret = field(Secret)->GetText();
    // Both checks come before the writes, so a refused entry leaves the pair in theParam
    // unchanged: "ann" with an empty password reports kEnterBoth and stores nothing.
    if (name[0] == '\0' || secret[0] == '\0') {
        report(login_text::kEnterBoth);
        return false;
    }
    if (!isValidNickname(name)) {
        report(login_text::kNicknameAlphanumeric);
        return false;
    }
    theParam->currentNickname = name;
    theParam->currentPassword = secret;
    return true;
}
