#pragma once
// The user in the lobby: turns offers, answers and lock-ins into service
// requests and the lobby notices into A-messages; owns the Room once the
// service has answered a lock-in.

#include "framework/Address.h"
#include "framework/Process.h"

class Port;
class Room;

class Player : public Process {
public:
    explicit Player(Address parent);
    ~Player() override;
    void service(Message* m) override;
    void stop();

    static int aservice(Message* m, Process* owner);
    static int aidle(Process* owner);

    Address parent;
    Port* portI = nullptr;
    Port* portC = nullptr;
    Port* portU = nullptr;
    Room* room = nullptr;
};
