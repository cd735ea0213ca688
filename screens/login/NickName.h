#pragma once
// The first screen of the login: choose a nickname stored in users.ini or
// type a new one, and open the Setup screen. It replaces the settings record
// when it is made, so every login starts from the files as they are now.

#include "framework/String.h"
#include "shell/ChildSlot.h"
#include "shell/MessageTable.h"
#include "shell/Screen.h"
#include "shell/Setup.h"

class Mkey;
class Mmouse_lup;
class Mnickname_setup;
class Msetup_cancel;
class Msetup_save;
class Mshow;

class NickName : public Screen {
public:
    NickName(Address owner, const char* text);
    ~NickName() override;

    // The stored nicknames into the name list, in the settings record's order.
    void populate();

protected:
    int handle(Message* m) override;

private:
    void show(Mshow&);
    void release(Mmouse_lup&);
    void key(Mkey&);
    void openSetup(Mnickname_setup&);
    void setupSaved(Msetup_save&);
    void setupCancelled(Msetup_cancel&);
    // The connect button and Enter: the checks, then Mnickname_connect.
    void tryConnect();

    static const MessageRow<NickName> kMessages[];
    String text_;
    ChildSlot<Setup> setup_;
};
