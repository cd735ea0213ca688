#pragma once
// The proposer's choice of one game parameter's value: the values the service
// offers for that parameter of that game, answered to the lobby as
// Mparambox_ok(value) or Mparambox_cancel. The lobby deletes it then.

#include "shell/MessageTable.h"
#include "shell/Screen.h"

#include <string>

class Aclose;
class Anext;
class Aopen;
class Merror;
class Mmouse_lup;
class Mshow;

class ParamBox : public Screen {
public:
    ParamBox(Address owner, const char* game, const char* parameterName);
    ~ParamBox() override;

    static constexpr int kValuesFid = 10;

protected:
    int handle(Message* m) override;

private:
    void show(Mshow&);
    void opened(Aopen&);
    void next(Anext&);
    void closed(Aclose&);
    void refused(Merror&);
    void release(Mmouse_lup&);

    static const MessageRow<ParamBox> kMessages[];
    std::string parameterName_;
    std::string game_;
};
