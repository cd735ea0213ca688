#include "screens/login/PleaseWait.h"

#include "framework/Messages.h"
#include "screens/login/LoginTexts.h"
#include "service/ApiState.h"
#include "service/ClientApi.h"
#include "service/Requests.h"
#include "shell/Globals.h"
#include "shell/Param.h"

#include <cstring>
#include <ctime>
#include <string>

namespace {

enum Row { Picture, Cancel, Help, Quit, News, Logo };

const WidgetRow kRows[] = {
    overlay("plswait", 190, 75), button("cancel", Rect(302, 278, 99, 22), "bcancup"),
    common("help", Offer::Grey), common("quit", Offer::Grey),
    common("news", Offer::Grey), common("parl", Offer::Grey),
};

constexpr std::uint8_t kBlocked = 1; // a blocking call runs: the wait cursor shows

// One set for the program, reset whenever a progress screen is shown.
struct Registration {
    std::int32_t toRegister = 0;
    std::int32_t accepted = 0;
    std::int32_t refused = 0;
    std::int32_t next = 0;
};
Registration registration;

const char* gameAt(std::int32_t index) {
    if (index < 0 || index >= theParam->games.count()) return "";
    return theParam->games.at(index)->key.text();
}

} // namespace

const MessageRow<PleaseWait> PleaseWait::kMessages[] = {
    on<&PleaseWait::show>(),      on<&PleaseWait::connect>(),
    on<&PleaseWait::login>(),     on<&PleaseWait::registerGame>(),
    on<&PleaseWait::created>(),   on<&PleaseWait::foundOwn>(),
    on<&PleaseWait::failed>(),    on<&PleaseWait::garbled>(),
    on<&PleaseWait::dismissed>(), on<&PleaseWait::release, Then::Standard>(),
    on<&PleaseWait::key>(),
};

PleaseWait::PleaseWait(Address owner, std::uint8_t mode)
    : Screen(owner, {.name = "PleaseWait", .answers = true}), mode_(mode) {
    build(kRows);
    connectCancelButton = button(Cancel);
}

PleaseWait::~PleaseWait() {
    connectCancelButton = nullptr;
    error_.close();
}

const char* PleaseWait::connectFailureText(const char* apiText) {
    if (apiText == apiConnectFailed) return login_text::kConnectFailed;
    if (apiText == apiProtocolError) return login_text::kProtocolError;
    return apiText != nullptr ? apiText : login_text::kConnectFailed;
}

int PleaseWait::handle(Message* m) {
    return runMessageTable(this, kMessages, m);
}

void PleaseWait::show(Mshow&) {
    showPictures();
    registration = Registration{};
    redraw();
    if (mode_ == 0)
        notifySelf<Mconnect>();
    else
        notifySelf<Mlogin>();
}

void PleaseWait::connect(Mconnect&) {
    beginRequest(kBlocked);
    int result = pxConnect();
    endRequest();
    if (result < 0) {
        Mpleasewait_cancel cancel{String(connectFailureText(apiErrorText))};
        post(cancel);
        return;
    }
    // 1: interrupted by Ctrl-C; the program is already ending.
    if (result != 0) return;
    connectionLost = 0;
    notifySelf<Mlogin>();
}

void PleaseWait::login(Mlogin&) {
    theParam->localClockAtLogin = static_cast<std::int32_t>(std::time(nullptr));
    theParam->serviceClockAtLogin = serviceTime;
    upcaseInPlace(theParam->currentNickname.text());
    upcaseInPlace(theParam->currentPassword.text());
    player record{};
    beginRequest(kBlocked);
    int result =
        pxLogin(theParam->currentNickname.text(), theParam->currentPassword.text(), &record);
    endRequest();
    if (result < 0) {
        Mbadnickname refused{String(apiErrorText != nullptr ? apiErrorText : apiOperationFailed)};
        post(refused);
        return;
    }
    // Interrupted: the record was not filled, and the program is ending.
    if (result != 0) return;
    theParam->callbackNumber = record.callbacknumber;
    registration.toRegister = theParam->games.count();
    if (theParam->callbackNumber.length() == 0)
        readOwnRecord();
    else
        carryOn();
}

void PleaseWait::readOwnRecord() {
    player own{};
    copyText(own.nickname, theParam->currentNickname.text());
    readingOwn_ = pxFind(TablePlayer, &own) >= 0;
    if (!readingOwn_) carryOn();
}

void PleaseWait::foundOwn(Afind& m) {
    if (!readingOwn_) return passOn(&m);
    readingOwn_ = false;
    const auto* p = static_cast<const player*>(recordOfAnswer(m.table.text(), m.record));
    if (p != nullptr) theParam->callbackNumber = p->callbacknumber;
    carryOn();
}

void PleaseWait::registerGame(Mregister_game&) {
    gameplayer record{};
    copyText(record.player, theParam->currentNickname.text());
    copyText(record.game, gameAt(registration.next));
    ++registration.next;
    awaiting_ = true;
    // Refused at once, no answer will come: the same as a refusal by the service.
    if (pxCreate(TableGameplayer, &record) < 0)
        refuse(apiErrorText != nullptr ? apiErrorText : apiOperationFailed);
}

void PleaseWait::created(Acreate& m) {
    if (!awaiting_) return passOn(&m);
    awaiting_ = false;
    ++registration.accepted;
    carryOn();
}

void PleaseWait::failed(Merror& m) {
    if (readingOwn_) {
        // Without the number the board only skips its call-back offer.
        readingOwn_ = false;
        return carryOn();
    }
    if (awaiting_) return refuse(m.text.text());
    // A refusal passed on by this screen's own error screen takes its place;
    // its dismissal carries on as that one's would have.
    if (error_) {
        errorText_ = m.text.text();
        error_.open(errorText_.c_str(), address(), 1);
        return;
    }
    standard(&m);
}

void PleaseWait::garbled(Mproto& m) {
    if (readingOwn_) {
        readingOwn_ = false;
        return carryOn();
    }
    if (!awaiting_) return standard(&m);
    refuse(login_text::kProtocolError);
}

void PleaseWait::refuse(const char* reason) {
    awaiting_ = false;
    ++registration.refused;
    // The service's own reason, which usually names the game; when it does
    // not (a lost connection, say) the game goes in front.
    std::string game = gameAt(registration.next - 1);
    errorText_ = reason;
    if (errorText_.find(game) == std::string::npos) errorText_ = game + ": " + errorText_;
    error_.open(errorText_.c_str(), address(), 1);
}

void PleaseWait::dismissed(Mdisperror_continue& m) {
    if (!error_) return passOn(&m);
    error_.close();
    errorText_.clear();
    carryOn();
}

void PleaseWait::carryOn() {
    if (registration.accepted + registration.refused >= registration.toRegister)
        notify<Mpleasewait_ok>();
    else
        notifySelf<Mregister_game>();
}

void PleaseWait::release(Mmouse_lup&) {
    if (pressed({Cancel}) < 0) return;
    Mpleasewait_cancel cancel{String(login_text::kUserCancelled)};
    post(cancel);
}

void PleaseWait::key(Mkey& m) {
    // Keys go to Boot: Esc ends the program there.
    passOn(&m);
}
