#pragma once
// The first screen of the logged-in phase: the service's welcome page in the
// page viewer, with the connect and service clocks, until the viewer's exit
// button or a lost connection.

#include "shell/MessageTable.h"
#include "shell/Screen.h"

#include <memory>

class Html;
class Mkey;
class Mmouse_ldown;
class Mmouse_lup;
class Mmouse_move;
class Mtime;

class Welcome : public Screen {
public:
    explicit Welcome(Address owner);
    ~Welcome() override;

    static constexpr const char* kPage = "http:///welcome.htm";

    Html* viewer() const { return viewer_.get(); }

protected:
    int handle(Message* m) override;

private:
    void moved(Mmouse_move& m);
    void pressed(Mmouse_ldown& m);
    void released(Mmouse_lup& m);
    void key(Mkey& m);
    void tick(Mtime&);

    static const MessageRow<Welcome> kMessages[];
    std::unique_ptr<Html> viewer_;
};
