#pragma once
// Logs the user in when the API asks for it, records the user in ApiState
// and owns the Player from then on. Until the Player exists it is the deepest
// process: it passes pages, forms and files and hands replies to the screens.

#include "service/ApiProcess.h"

class Player;

class Session : public ApiProcess {
public:
    explicit Session(Address parent);
    ~Session() override;
    void service(Message* m) override;

    Player* player = nullptr;

private:
    void login(Message* m);
};

// Reopens the error output on "api.err" and the trace log on "api.log", and
// turns the routers' message tracing on into the log, with typed keys masked.
void switchDebugLogsOn();
