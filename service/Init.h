#pragma once
// Waits, inside its constructor, for the service's greeting, records what it
// says, answers it and creates the Session.

#include "service/ApiProcess.h"

class Session;

class Init : public ApiProcess {
public:
    explicit Init(Address parent);
    ~Init() override;
    void service(Message* m) override;

    // A Pdisconnect ends the wait for the greeting; anything else is refused.
    static int aservice(Message* m, Process* owner);

    Session* session = nullptr;
};
