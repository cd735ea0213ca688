#pragma once
// Waits, inside its constructor, for the service's greeting, records what it
// says, answers it and creates the Session.

#include "framework/Address.h"
#include "framework/Process.h"

class Port;
class Session;

class Init : public Process {
public:
    explicit Init(Address parent);
    ~Init() override;
    void service(Message* m) override;
    void stop();

    static int aservice(Message* m, Process* owner);
    static int aidle(Process* owner);

    Address parent;
    Port* portI = nullptr;
    Port* portC = nullptr;
    Session* session = nullptr;
};
