/*
 * Runs the nickname screen on top of the global settings record: the constructor fills the name
 * field and list from the old record, then puts a freshly read one in its place. Clicks and Enter
 * arrive through the message table, and both ways of connecting meet in tryConnect, which leaves
 * the chosen name in the record before it notifies the owner. Setup opens as a child of this
 * screen, and its save message makes the screen reread the settings and restart the link.
 */
#include "screens/login/NickName.h"

#include "framework/Messages.h"
#include "screens/login/LoginTexts.h"
#include "service/ApiState.h"
#include "service/ClientApi.h"
#include "shell/Globals.h"
#include "shell/Link.h"
#include "shell/Param.h"
#include "ui/Field.h"
#include "ui/ScrollBox.h"

namespace {

// The values index kRows, so both must keep the same order: Name is 5, and row 5 is "namef".
enum Row { Background, Connect, SetupButton, Up, Down, Name, Names, Help, Quit, News, Logo };

const WidgetRow kRows[] = {
    ground("regia", 0, 0),
    button("bconnup", Rect(304, 357, 99, 22), "bconnup"),
    button("bsetupup", Rect(304, 327, 99, 22), "bsetupup"),
    button("yup", Rect(252, 230, 23, 23), "yup"),
    button("ydown", Rect(252, 281, 23, 23), "ydown"),
    field("namef", Rect(281, 202, 163, 13), PanelList::Entries, FontName::Normal, kFocused),
    scrollBox("namesb", Rect(281, 231, 163, 71)),
    common("help", Offer::Active),
    common("quit", Offer::Active),
    common("news", Offer::Grey),
    common("parl", Offer::Active),
};

constexpr int kEnter = 13;
constexpr std::uint8_t kLineOn = 0;
constexpr std::uint8_t kLineBack = 1;

} // namespace

const MessageRow<NickName> NickName::kMessages[] = {
    on<&NickName::show>(),      on<&NickName::release>(),    on<&NickName::key, Then::Standard>(),
    on<&NickName::openSetup>(), on<&NickName::setupSaved>(), on<&NickName::setupCancelled>(),
};

NickName::NickName(Address owner, const char* text)
    : Screen(owner, {.name = "NickName", .greyOwner = false, .restoreOwner = false}), text_(text) {
    build(kRows);
    // The service keeps no longer nickname.
    field(Name)->capacity = kNicknameLength;
    if (theParam->currentNickname.length() > 0)
        field(Name)->SetText(theParam->currentNickname.text());
    populate();
    // The list above shows the record as it was; from here on the files as
    // they are now count (without the command-line options).
    delete theParam;
    // The old record's current nickname went with it, which is why the field had to be filled
    // before this point.
    theParam = new Param;
    theParam->read();
    theParam->readUsers();
}

NickName::~NickName() = default;

int NickName::handle(Message* m) {
    return runMessageTable(this, kMessages, m);
}

void NickName::populate() {
    traceLine("NickName::populate");
    for (std::int32_t i = 0; i < theParam->nicknames.count(); ++i)
        scrollBox(Names)->SetField(i, theParam->nicknames.at(i)->text());
}

void NickName::show(Mshow&) {
    redraw();
    // The text comes from whoever made the screen, such as the reason a connect failed; an empty
    // one reports nothing.
    if (text_.length() > 0) report(text_.text());
}

void NickName::release(Mmouse_lup& m) {
    int row = pressed({Help, Quit, Logo, Connect, SetupButton, Up, Down});
    // A click that requestCommonPage takes becomes -1, which matches no case, so it is not handled
    // a second time here.
    switch (requestCommonPage(row) ? -1 : row) {
    case Quit:
        notify<Mnickname_quit>();
        break;
    case Connect:
        tryConnect();
        break;
    case SetupButton:
        notifySelf<Mnickname_setup>();
        break;
    case Up:
        scrollBox(Names)->Scroll(kLineBack);
        break;
    case Down:
        scrollBox(Names)->Scroll(kLineOn);
        break;
    default:
        break;
    }
    // The table row for release has no Then::Standard because the standard handling must run here,
    // before the list's state is read.
    standard(&m);
    ScrollBox* names = scrollBox(Names);
    if (names->GetState() >= 0) {
        field(Name)->SetText(names->GetField(names->GetState()));
        // Makes the pick a one-off: with a line still selected, a later release could copy it over
        // a name typed since.
        names->SetState(-1);
    }
}

void NickName::key(Mkey& m) {
    if (m.key == kEnter && field(Name)->focus != 0) tryConnect();
}

void NickName::tryConnect() {
    const char* name = field(Name)->GetText();
    // The empty name is tested first because isValidNickname would reject it as well, with the
    // wrong message. "Bob_7" passes both tests; "7Bob" fails the second at its first character.
    if (name[0] == '\0') {
        report(login_text::kEnterNickname);
    } else if (!isValidNickname(name)) {
        // A nickname is a users.ini key and a field of the search keys; the
        // connect button checks it as Enter does.
        report(login_text::kNicknameAlphanumeric);
    } else if (theParam->games.count() == 0) {
        report(login_text::kNoGames);
    } else {
        // Must be set before the message goes out: the progress screen logs in with the nickname
        // it finds in the record.
        theParam->currentNickname = name;
        notify<Mnickname_connect>();
    }
}

void NickName::openSetup(Mnickname_setup&) {
    setup_.open(address());
}

void NickName::setupSaved(Msetup_save&) {
    setup_.close();
    // The client API is shut down before the link is opened again, and started only after that.
    pxExit();
    theParam->read();
    theParam->check();
    if (openLink(0, nullptr) != 0) report(login_text::kSerialPortFailed);
    pxInit();
}

void NickName::setupCancelled(Msetup_cancel&) {
    setup_.close();
}
