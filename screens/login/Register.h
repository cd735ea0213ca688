#pragma once
// The form of the user's player record at the service. Mode 0 registers a
// new user; mode 1 shows the signed-in user's record and saves changes.

#include "service/Records.h"
#include "shell/MessageTable.h"
#include "shell/Screen.h"

#include <cstdint>

class Acreate;
class Afind;
class Aupdate;
class Mmouse_lup;
class Mshow;

class Register : public Screen {
public:
    explicit Register(Address owner, std::int32_t mode = 0);
    ~Register() override;

    // The record the form sends: every byte 0 but the texts, each cut to its
    // field, the nickname and password upper-cased.
    player record() const;

protected:
    int handle(Message* m) override;

private:
    void show(Mshow&);
    void found(Afind&);
    void created(Acreate&);
    void updated(Aupdate&);
    void release(Mmouse_lup&);

    void fill(const player& p);
    // users.ini after a create or update: the password only when the user
    // asked for it to be stored; else the nickname with no password, so no
    // stale one is used later.
    void storeCredentials(bool passwordChanged);

    static const MessageRow<Register> kMessages[];
    std::int32_t mode_;
    bool found_ = false; // mode 1: the record has been read, so a save keeps what it held
};
