#pragma once
// The call-back request a user leaving the board may make: a window of
// hours and minutes in the service's time, sent as a callback record with
// its length and its start; the do-not-call box ends without a request.

#include "shell/MessageTable.h"
#include "shell/Screen.h"

#include <cstdint>

class Acreate;
class Mmouse_lup;
class Mshow;

// The length in minutes of the window from h1:m1 until h2:m2, past midnight
// when the end lies before the start; 0 when they are equal.
std::int32_t callbackWindow(int h1, int m1, int h2, int m2);

class CallBack : public Screen {
public:
    explicit CallBack(Address owner);
    ~CallBack() override;

protected:
    int handle(Message* m) override;

private:
    void show(Mshow&);
    void release(Mmouse_lup&);
    void created(Acreate&);
    void send();

    static const MessageRow<CallBack> kMessages[];
};
