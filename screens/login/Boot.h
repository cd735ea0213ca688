#pragma once
// The login process: it creates and deletes the screens of the login phase in
// answer to their results, so only the screens of the current step exist, then
// hands the logged-in phase to the notice board. It is also the one place that
// makes the Help, News, About and error screens other screens ask for.

#include "framework/Address.h"
#include "framework/Process.h"
#include "shell/ChildSlot.h"
#include "shell/MessageTable.h"

#include <memory>
#include <string>

class About;
class BadNickName;
class DispError;
class Help;
class MousePanel;
class News;
class NickName;
class NoticeBoard;
class Password;
class PleaseWait;
class Port;
class Register;

class Mabout;
class Mabout_ok;
class Mbadnickname;
class Mbadnickname_quit;
class Mbadnickname_register;
class Mboot_begin;
class Mdisperror;
class Mdisperror_continue;
class Mgrey;
class Mhelp;
class Mhelp_leave;
class Mkey;
class Mnews;
class Mnews_leave;
class Mnickname_connect;
class Mnickname_quit;
class Mnotice_end;
class Mpassword_cancel;
class Mpleasewait_cancel;
class Mpleasewait_ok;
class Mpx_connect;
class Mpx_login;
class Mregister_end;
class Mregister_quit;
class Mrestore;

class Boot : public Process {
public:
    Boot();
    ~Boot() override;
    void service(Message* m) override;

    // On "L": the owner of every screen Boot makes.
    Address address() const;
    // The step of the login, named by the screens held: "created", "nickname",
    // "password", "progress", "refused", "registering", "notice board" or
    // "stalled", followed by "+error" (or "+help", "+news", "+about") for a
    // screen shown on top.
    std::string state() const;

private:
    void begin(Mboot_begin&);
    void nicknameChosen(Mnickname_connect&);
    void quit(Mnickname_quit&);
    void connect(Mpx_connect&);
    void login(Mpx_login&);
    void passwordCancelled(Mpassword_cancel&);
    void refused(Mbadnickname&);
    void registerNew(Mbadnickname_register&);
    void refusalQuit(Mbadnickname_quit&);
    void waitCancelled(Mpleasewait_cancel&);
    void loggedIn(Mpleasewait_ok&);
    void registered(Mregister_end&);
    void registrationQuit(Mregister_quit&);
    void boardEnded(Mnotice_end&);
    void help(Mhelp&);
    void helpLeft(Mhelp_leave&);
    void news(Mnews&);
    void newsLeft(Mnews_leave&);
    void about(Mabout&);
    void aboutLeft(Mabout_ok&);
    void error(Mdisperror&);
    void errorDismissed(Mdisperror_continue&);
    void key(Mkey&);
    void greyed(Mgrey&);
    void restored(Mrestore&);

    void openNickName(const char* text);
    // Ends a connection that is still open, so the next attempt starts afresh.
    void disconnectIfOpen();

    static const MessageRow<Boot> kMessages[];

    std::unique_ptr<Port> mouse_;
    std::unique_ptr<Port> loopback_;
    std::unique_ptr<Port> keyboard_;
    std::unique_ptr<MousePanel> background_;
    ChildSlot<NoticeBoard> noticeBoard_;
    ChildSlot<NickName> nickName_;
    ChildSlot<Help> help_;
    ChildSlot<News> news_;
    ChildSlot<About> about_;
    ChildSlot<DispError> dispError_;
    ChildSlot<BadNickName> badNickName_;
    ChildSlot<PleaseWait> pleaseWait_;
    ChildSlot<Password> password_;
    ChildSlot<Register> register_;
};
