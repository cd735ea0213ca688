#pragma once
// Shown when the service refused the login: the reason, and a retry with
// other credentials, the registration of a new user, or quitting.

#include "framework/String.h"
#include "shell/MessageTable.h"
#include "shell/Screen.h"

class Mmouse_lup;
class Mshow;

class BadNickName : public Screen {
public:
    BadNickName(Address owner, const char* text);
    ~BadNickName() override;

protected:
    int handle(Message* m) override;

private:
    void show(Mshow&);
    void release(Mmouse_lup&);
    // The credentials as typed into the settings record; false (reported)
    // when they cannot be used.
    bool takeCredentials();

    static const MessageRow<BadNickName> kMessages[];
    String text_;
};
