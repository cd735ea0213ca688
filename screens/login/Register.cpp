/*
 * One form for two jobs: in mode 1 it reads the current player's record, lets the user change it
 * and sends an update; otherwise it creates a new player. A request goes out through awaitAnswer
 * with its kind, and an answer handler acts only when pending() is that kind, passing other
 * answers on. After a successful create or update the global settings record is brought into line,
 * users.ini is settled by storeCredentials, and Mregister_end tells the owner that the form is
 * done.
 */
#include "screens/login/Register.h"

#include "framework/Messages.h"
#include "screens/login/LoginTexts.h"
#include "service/ApiState.h"
#include "service/ClientApi.h"
#include "service/Requests.h"
#include "shell/Globals.h"
#include "shell/Param.h"
#include "ui/Button.h"
#include "ui/Field.h"
#include "ui/TextBox.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// The values index kRows and the constructor's copy of it, so a new row needs the same position in
// both lists. The four address rows share one widget name and differ only by position.
enum Row {
    Detail1,
    Detail2,
    RegisterButton,
    Save,
    Cancel,
    Marketing,
    Store,
    Name,
    Secret,
    First,
    Last,
    Address1,
    Address2,
    Address3,
    Address4,
    Postcode,
    Cv,
    Callback,
    Help,
    Quit,
    Logo,
    News,
};

// Mode 0 as laid out; mode 1 changes the rows named in the constructor.
const WidgetRow kRows[] = {
    overlay("detail1", 95, 0),
    overlay("detail2", 0, 115),
    button("register", Rect(304, 357, 99, 22), "bregup"),
    button("save", Rect(304, 357, 99, 22), "bsaveup", PanelList::None),
    button("cancel", Rect(305, 395, 99, 22), "bcancup", PanelList::None),
    toggle("marketing", Rect(470, 325, 15, 15), "rbyellon"),
    // Off unless the user asks for the password to be kept in users.ini.
    toggle("store", Rect(470, 342, 15, 15), "rbyellon"),
    field("namef", Rect(287, 85, 185, 13), PanelList::Entries),
    field("passf", Rect(287, 104, 85, 13), PanelList::Entries, FontName::Password, kFocused),
    field("first", Rect(287, 123, 98, 13), PanelList::Entries),
    field("last", Rect(287, 142, 98, 13), PanelList::Entries),
    field("address", Rect(287, 161, 235, 13), PanelList::Entries),
    field("address", Rect(287, 174, 235, 13), PanelList::Entries),
    field("address", Rect(287, 187, 235, 13), PanelList::Entries),
    field("address", Rect(287, 200, 235, 13), PanelList::Entries),
    field("postcode", Rect(287, 220, 98, 13), PanelList::Entries),
    textBox("cv", Rect(287, 239, 235, 49), PanelList::Entries),
    field("callback", Rect(287, 294, 147, 13), PanelList::Entries),
    common("help", Offer::Active),
    common("quit", Offer::Active),
    common("parl", Offer::Active),
    common("news", Offer::Absent),
};

// The request out, if any.
enum Pending : std::uint8_t { kNone, kFind, kCreate, kUpdate };

// The limit handed to the text box when its text is read; the buffer in record() is sized from it.
constexpr int kCvLength = 200;

} // namespace

const MessageRow<Register> Register::kMessages[] = {
    on<&Register::show>(),
    on<&Register::found>(),
    on<&Register::created>(),
    on<&Register::updated>(),
    on<&Register::release, Then::Standard>(),
};

Register::Register(Address owner, std::int32_t mode)
    : Screen(owner, {.name = "Register", .answers = true}), mode_(mode) {
    // Mode 1 edits a copy, because kRows is constant and shared by every Register made.
    WidgetRow rows[std::size(kRows)];
    std::copy(std::begin(kRows), std::end(kRows), rows);
    if (mode_ == 1) {
        // Register and Save occupy the same rectangle, so bringing Save in means taking Register
        // out.
        rows[RegisterButton].list = PanelList::None;
        rows[Save].list = PanelList::Buttons;
        rows[Cancel].list = PanelList::Buttons;
        rows[Name].list = PanelList::ShownEntries;
        rows[Quit] = ::common("quit", Offer::Absent);
        rows[News] = ::common("news", Offer::Active);
    }
    build(rows);
    field(Name)->capacity = kNicknameLength;
    field(Secret)->capacity = kPasswordLength;
    // In mode 1 the password set here is replaced once the player's record arrives; the nickname
    // stays, as fill leaves that field alone.
    if (theParam->currentNickname.length() > 0)
        field(Name)->SetText(theParam->currentNickname.text());
    if (theParam->currentPassword.length() > 0)
        field(Secret)->SetText(theParam->currentPassword.text());
}

Register::~Register() = default;

int Register::handle(Message* m) {
    return runMessageTable(this, kMessages, m);
}

player Register::record() const {
    // Starts zeroed, so whatever is not copied below goes out as zeros.
    player r{};
    copyText(r.nickname, field(Name)->GetText());
    // The login upper-cases nickname and password before sending them, so both are stored that way
    // here: "Bob" registers as "BOB" and logs in as "BOB".
    upcaseInPlace(r.nickname);
    copyText(r.password, field(Secret)->GetText());
    upcaseInPlace(r.password);
    copyText(r.firstname, field(First)->GetText());
    copyText(r.lastname, field(Last)->GetText());
    copyText(r.address1, field(Address1)->GetText());
    copyText(r.address2, field(Address2)->GetText());
    copyText(r.address3, field(Address3)->GetText());
    copyText(r.address4, field(Address4)->GetText());
    copyText(r.postcode, field(Postcode)->GetText());
    // Zeroed and two bytes longer than the limit, so 200 characters written still leave a NUL for
    // strlen. The loop below then turns "Hi\n\n" into "Hi", while newlines between lines of text
    // stay.
    char cv[kCvLength + 2] = {};
    textBox(Cv)->GetText(cv, kCvLength);
    // The box's unused lines would come out as newlines at the end.
    for (std::size_t n = std::strlen(cv); n > 0 && cv[n - 1] == '\n'; --n)
        cv[n - 1] = '\0';
    copyText(r.cv, cv);
    copyText(r.callbacknumber, field(Callback)->GetText());
    // The toggle works as an opt-out: down means 'N'. fill maps it back the same way, with any
    // value but 'N' showing as up.
    r.sendmarketing = button(Marketing)->GetState() == kButtonDown ? 'N' : 'Y';
    return r;
}

void Register::show(Mshow&) {
    showPictures();
    if (mode_ == 1) {
        player query{};
        copyText(query.nickname, theParam->currentNickname.text());
        // The form can be drawn before the answer is in; until found() has filled it, found_ stays
        // false and Save is refused.
        awaitAnswer(pxFind(TablePlayer, &query), kFind);
    }
    redraw();
}

// Sets neither the nickname, which was the search key, nor the Store toggle, which is a choice
// about users.ini and not part of the player record.
void Register::fill(const player& p) {
    field(Secret)->SetText(p.password);
    field(First)->SetText(p.firstname);
    field(Last)->SetText(p.lastname);
    field(Address1)->SetText(p.address1);
    field(Address2)->SetText(p.address2);
    field(Address3)->SetText(p.address3);
    field(Address4)->SetText(p.address4);
    field(Postcode)->SetText(p.postcode);
    textBox(Cv)->SetText(p.cv);
    field(Callback)->SetText(p.callbacknumber);
    button(Marketing)->SetState(p.sendmarketing == 'N' ? kButtonDown : kButtonUp);
}

void Register::found(Afind& m) {
    if (pending() != kFind) return passOn(&m);
    endRequest();
    const auto* p = static_cast<const player*>(recordOfAnswer(m.table.text(), m.record));
    // Returning here leaves found_ false, so Save goes on refusing a form that was never filled.
    if (p == nullptr) {
        report(login_text::kProtocolError);
        return;
    }
    fill(*p);
    found_ = true;
}

void Register::created(Acreate& m) {
    if (pending() != kCreate) return passOn(&m);
    endRequest();
    // The record that was sent was local to release, so the form is read again; this gives the
    // nickname in upper case.
    player sent = record();
    theParam->currentNickname = sent.nickname;
    theParam->currentPassword = field(Secret)->GetText();
    upcaseInPlace(theParam->currentPassword.text());
    // A new player's password counts as changed, so with Store up a password kept earlier for this
    // nickname is not left standing.
    storeCredentials(true);
    notify<Mregister_end>();
}

void Register::updated(Aupdate& m) {
    if (pending() != kUpdate) return passOn(&m);
    endRequest();
    // The service keeps the stored password when the field is blank.
    bool changed = field(Secret)->GetText()[0] != '\0';
    // With a blank field the record keeps the password it already had, and storeCredentials is
    // told that nothing changed.
    if (changed) {
        theParam->currentPassword = field(Secret)->GetText();
        upcaseInPlace(theParam->currentPassword.text());
    }
    // The login fills this same field from the service, so the new number has to replace it for
    // the rest of the session.
    theParam->callbackNumber = field(Callback)->GetText();
    storeCredentials(changed);
    notify<Mregister_end>();
}

// Three outcomes: with Store down the current password is saved; with Store up and a changed
// password an empty one is saved in its place; with Store up and no change users.ini is not
// touched.
void Register::storeCredentials(bool passwordChanged) {
    Param& p = *theParam;
    if (button(Store)->GetState() == kButtonDown) {
        p.savePassword();
    } else if (passwordChanged) {
        // savePassword works from the record, so the password is blanked just for that call and
        // then put back, as the session still needs it.
        String kept = p.currentPassword;
        p.currentPassword = "";
        p.savePassword();
        p.currentPassword = kept;
    }
}

void Register::release(Mmouse_lup&) {
    int row = pressed({Help, Quit, Logo, News, RegisterButton, Save, Cancel});
    switch (requestCommonPage(row) ? -1 : row) {
    case Quit:
        notify<Mregister_quit>();
        break;
    case RegisterButton: {
        const char* name = field(Name)->GetText();
        // The tests run from the name to the password and stop at the first failure, so one report
        // is shown at a time and nothing is sent until all pass.
        if (name[0] == '\0') {
            report(login_text::kEnterNickname);
        } else if (!isValidNickname(name)) {
            report(login_text::kNicknameAlphanumeric);
        } else if (field(Secret)->GetText()[0] == '\0') {
            report(login_text::kRegisterNoPassword);
        } else {
            player r = record();
            // The result of pxCreate goes straight to awaitAnswer with the kind; the rest of the
            // work waits for created().
            awaitAnswer(pxCreate(TablePlayer, &r), kCreate);
        }
        break;
    }
    case Save:
        if (!found_) {
            // Saving an unread form would blank what the service holds.
            report(login_text::kDetailsNotRead);
        } else {
            player r = record();
            awaitAnswer(pxUpdate(TablePlayer, &r), kUpdate);
        }
        break;
    case Cancel:
        // The same message as after a finished save, but this path sends no request and leaves the
        // settings record as it is.
        notify<Mregister_end>();
        break;
    default:
        break;
    }
}
