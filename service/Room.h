#pragma once
// The game room after a lock-in: its players and chat, its parameters, the
// start and the play signal.

#include "service/ApiProcess.h"

#include <cstdint>

class Room : public ApiProcess {
public:
    Room(Address parent, std::int32_t roomId);
    ~Room() override;
    void service(Message* m) override;

    std::int32_t roomId;
    std::int32_t matchId = 0;
    char playMode = 0;
};
