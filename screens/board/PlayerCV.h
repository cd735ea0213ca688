#pragma once
// A player's nickname and CV, fetched from the service. Any list screen that
// names players opens it with its own address and a nickname, and deletes it
// on Mplayercv_ok.

#include "shell/MessageTable.h"
#include "shell/Screen.h"

#include <string>

class Afind;
class Merror;
class Mmouse_lup;
class Mshow;

class PlayerCV : public Screen {
public:
    PlayerCV(Address owner, const char* nickname);
    ~PlayerCV() override;

    static constexpr const char* kNoCv = "NO CV FOR THIS PLAYER";

protected:
    int handle(Message* m) override;

private:
    void show(Mshow&);
    void found(Afind& m);
    void failed(Merror& m);
    void release(Mmouse_lup&);

    static const MessageRow<PlayerCV> kMessages[];
    std::string nickname_;
    bool answered_ = false;
};
