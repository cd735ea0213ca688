#pragma once
// The progress screen of the login: connects (mode 0), logs the current
// nickname in, then registers each configured game with the service, one
// after the other. Its cancel button also ends a blocking connect: the idle
// hook of the serial waits watches it.

#include "shell/ChildSlot.h"
#include "shell/DispError.h"
#include "shell/MessageTable.h"
#include "shell/Screen.h"

#include <cstdint>
#include <string>

class Acreate;
class Afind;
class Mconnect;
class Mdisperror_continue;
class Merror;
class Mkey;
class Mlogin;
class Mmouse_lup;
class Mproto;
class Mregister_game;
class Mshow;

class PleaseWait : public Screen {
public:
    // mode 0: connect, log in, register the games; 1: the connection is open.
    PleaseWait(Address owner, std::uint8_t mode);
    ~PleaseWait() override;

    // The text a failed connect reaches the nickname screen with: the API's
    // fixed texts (compared by identity) in the user's words, any other as it is.
    static const char* connectFailureText(const char* apiText);
    // The text of the error screen this screen shows for a refused game; empty
    // when none is open.
    const std::string& errorText() const { return errorText_; }

protected:
    int handle(Message* m) override;

private:
    void show(Mshow&);
    void connect(Mconnect&);
    void login(Mlogin&);
    void registerGame(Mregister_game&);
    void created(Acreate&);
    void foundOwn(Afind&);
    void failed(Merror&);
    void garbled(Mproto&);
    void dismissed(Mdisperror_continue&);
    void release(Mmouse_lup&);
    void key(Mkey&);

    // A game the service did not register: its error screen, on whose
    // dismissal the registration goes on.
    void refuse(const char* reason);
    // The next game, or Mpleasewait_ok when every game has been answered.
    void carryOn();
    // The service shows a player's whole record only to the player himself,
    // so the login's find (made before the login) comes without the call-back
    // number; once logged in the user's own record is read for it.
    void readOwnRecord();

    static const MessageRow<PleaseWait> kMessages[];
    ChildSlot<DispError> error_;
    std::uint8_t mode_;
    bool awaiting_ = false;   // a game's registration is out
    bool readingOwn_ = false; // the find of the user's own record is out
    std::string errorText_;
};
