#include "screens/login/Boot.h"

#include "framework/LoopbackRouter.h"
#include "framework/Messages.h"
#include "framework/Port.h"
#include "screens/board/NoticeBoard.h"
#include "screens/login/BadNickName.h"
#include "screens/login/LoginTexts.h"
#include "screens/login/NickName.h"
#include "screens/login/Password.h"
#include "screens/login/PleaseWait.h"
#include "screens/login/Register.h"
#include "service/ApiState.h"
#include "service/ClientApi.h"
#include "service/CommStack.h"
#include "shell/About.h"
#include "shell/DispError.h"
#include "shell/Error.h"
#include "shell/Globals.h"
#include "shell/Help.h"
#include "shell/News.h"
#include "shell/Param.h"
#include "ui/InputRouters.h"
#include "ui/Panel.h"

#include <cstring>
#include <sstream>
#include <string>

namespace {

constexpr int kEsc = 27;

// The stored password of a nickname (exact, case-sensitive), or null when
// users.ini lists none for it.
const char* storedPassword(const Param& p, const String& nickname) {
    for (std::int32_t i = 0; i < p.nicknames.count() && i < p.passwords.count(); ++i)
        if (*p.nicknames.at(i) == nickname) return p.passwords.at(i)->text();
    return nullptr;
}

} // namespace

// The state of the login phase is the set of screens Boot holds; each row
// names what a result of the current step leads to.
const MessageRow<Boot> Boot::kMessages[] = {
    on<&Boot::begin>(),             // created -> nickname
    on<&Boot::nicknameChosen>(),    // nickname -> password, progress (mode 0)
    on<&Boot::quit>(),              // nickname -> program end
    on<&Boot::connect>(),           // password -> progress (mode 0)
    on<&Boot::login>(),             // refused -> progress (mode 1)
    on<&Boot::passwordCancelled>(), // password -> nickname
    on<&Boot::refused>(),           // progress -> refused
    on<&Boot::registerNew>(),       // refused -> registering
    on<&Boot::refusalQuit>(),       // refused -> nickname
    on<&Boot::waitCancelled>(),     // progress -> nickname
    on<&Boot::loggedIn>(),          // progress -> notice board
    on<&Boot::registered>(),        // registering -> progress (mode 1)
    on<&Boot::registrationQuit>(),  // registering -> nickname
    on<&Boot::boardEnded>(),        // notice board -> nickname
    on<&Boot::help>(),              // the page and error screens come and go
    on<&Boot::helpLeft>(),          // on top of any state
    on<&Boot::news>(),
    on<&Boot::newsLeft>(),
    on<&Boot::about>(),
    on<&Boot::aboutLeft>(),
    on<&Boot::error>(),
    on<&Boot::errorDismissed>(),
    on<&Boot::key>(),
    on<&Boot::greyed>(),
    on<&Boot::restored>(),
};

Boot::Boot() {
    mouse_ = std::make_unique<Port>(mouseRouter, this);
    loopback_ = std::make_unique<Port>(loopbackRouter, this);
    keyboard_ = std::make_unique<Port>(keyboardRouter, this);
    traceLine("Boot()");
}

Boot::~Boot() {
    loopback_.reset();
    keyboard_.reset();
    mouse_.reset();
    background_.reset();
    noticeBoard_.close();
    nickName_.close();
    badNickName_.close();
    pleaseWait_.close();
    register_.close();
    password_.close();
    help_.close();
    news_.close();
    about_.close();
    dispError_.close();
}

Address Boot::address() const {
    return loopback_->address();
}

std::string Boot::state() const {
    std::string s = !background_   ? "created"
                    : nickName_    ? "nickname"
                    : password_    ? "password"
                    : pleaseWait_  ? "progress"
                    : badNickName_ ? "refused"
                    : register_    ? "registering"
                    : noticeBoard_ ? "notice board"
                                   : "stalled";
    if (help_) s += "+help";
    if (news_) s += "+news";
    if (about_) s += "+about";
    if (dispError_) s += "+error";
    return s;
}

void Boot::service(Message* m) {
    if (runMessageTable(this, kMessages, m) != 0) return;
    std::ostringstream line;
    line << "Boot got unexpected message ";
    printMessage(line, *m);
    traceLine(line.str().c_str());
}

void Boot::openNickName(const char* text) {
    nickName_.open(address(), text);
}

void Boot::disconnectIfOpen() {
    if (apiState.has(ApiConnected) || CommStack::started()) pxDisconnect();
}

void Boot::begin(Mboot_begin&) {
    background_ = std::make_unique<MousePanel>(mouseRouter);
    theParam->currentNickname = theParam->defaultNickname;
    openNickName("");
}

void Boot::nicknameChosen(Mnickname_connect&) {
    nickName_.close();
    if (theParam->saveNickname() != 0) {
        // Back to the nickname screen with the reason, so the user can try
        // again rather than being left with no screen at all.
        openNickName(login_text::kUsersIniFailed);
        return;
    }
    const char* stored = storedPassword(*theParam, theParam->currentNickname);
    if (stored != nullptr && stored[0] != '\0') {
        theParam->currentPassword = stored;
        Mpx_connect connect;
        loopback_->sendTo(&connect, address());
    } else {
        password_.open(address());
    }
}

void Boot::quit(Mnickname_quit&) {
    nickName_.close();
    theError->exit(0);
}

void Boot::connect(Mpx_connect&) {
    password_.close();
    nickName_.close();
    badNickName_.close();
    disconnectIfOpen();
    pleaseWait_.open(address(), 0);
}

void Boot::login(Mpx_login&) {
    badNickName_.close();
    pleaseWait_.open(address(), 1);
}

void Boot::passwordCancelled(Mpassword_cancel&) {
    password_.close();
    openNickName("");
}

void Boot::refused(Mbadnickname& m) {
    pleaseWait_.close();
    badNickName_.open(address(), m.reason.text());
}

void Boot::registerNew(Mbadnickname_register&) {
    badNickName_.close();
    register_.open(address(), 0);
}

void Boot::refusalQuit(Mbadnickname_quit&) {
    badNickName_.close();
    pxDisconnect();
    openNickName("");
}

void Boot::waitCancelled(Mpleasewait_cancel& m) {
    pleaseWait_.close();
    // A cancel during the game registration (or in mode 1) leaves the
    // connection open; the next connect must not find it.
    disconnectIfOpen();
    openNickName(m.reason.text());
}

void Boot::loggedIn(Mpleasewait_ok&) {
    pleaseWait_.close();
    password_.close();
    nickName_.close();
    noticeBoard_.open(address());
}

void Boot::registered(Mregister_end&) {
    register_.close();
    pleaseWait_.open(address(), 1);
}

void Boot::registrationQuit(Mregister_quit&) {
    register_.close();
    pxDisconnect();
    openNickName("");
}

void Boot::boardEnded(Mnotice_end& m) {
    // A page or error screen that a screen of the board asked for goes with
    // it (first, while what it covers is still there to be put back), or it
    // would keep its ports and draw over the nickname screen.
    dispError_.close();
    about_.close();
    news_.close();
    help_.close();
    noticeBoard_.close();
    pxDisconnect();
    openNickName(m.reason.text());
}

void Boot::help(Mhelp& m) {
    help_.open(Address(m.owner));
}

void Boot::helpLeft(Mhelp_leave&) {
    help_.close();
}

void Boot::news(Mnews& m) {
    news_.open(Address(m.owner));
}

void Boot::newsLeft(Mnews_leave&) {
    news_.close();
}

void Boot::about(Mabout& m) {
    about_.open(Address(m.owner));
}

void Boot::aboutLeft(Mabout_ok&) {
    about_.close();
}

void Boot::error(Mdisperror& m) {
    dispError_.open(m.text.text(), Address(m.sender), m.level);
}

void Boot::errorDismissed(Mdisperror_continue&) {
    dispError_.close();
}

void Boot::key(Mkey& m) {
    if (m.key == kEsc) theError->exit(0);
    traceLine(("Boot got key " + std::to_string(m.key)).c_str());
}

void Boot::greyed(Mgrey&) {}

void Boot::restored(Mrestore&) {}
