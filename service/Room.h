#pragma once
// The game room after a lock-in: its players and chat, its parameters, the
// start and the play signal.

#include "framework/Address.h"
#include "framework/Process.h"

#include <cstdint>

class Port;

class Room : public Process {
public:
    Room(Address parent, std::int32_t roomId);
    ~Room() override;
    void service(Message* m) override;
    void stop();

    static int aservice(Message* m, Process* owner);
    static int aidle(Process* owner);

    Address parent;
    Port* portI = nullptr;
    Port* portC = nullptr;
    Port* portU = nullptr;
    std::int32_t roomId;
    std::int32_t matchId = 0;
    char playMode = 0;
};
