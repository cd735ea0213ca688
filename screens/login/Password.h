#pragma once
// Asks for the password of a nickname users.ini holds none for, and stores it
// there when the user asks for that.

#include "shell/MessageTable.h"
#include "shell/Screen.h"

class Mkey;
class Mmouse_lup;

class Password : public Screen {
public:
    explicit Password(Address owner);
    ~Password() override;

protected:
    int handle(Message* m) override;

private:
    void release(Mmouse_lup&);
    void key(Mkey&);
    // The continue button (and Enter after its own check).
    void accept();

    static const MessageRow<Password> kMessages[];
};
