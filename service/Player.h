#pragma once
// The user in the lobby: turns offers, answers and lock-ins into service
// requests and the lobby notices into A-messages; owns the Room once the
// service has answered a lock-in.

#include "service/ApiProcess.h"

class Room;

class Player : public ApiProcess {
public:
    explicit Player(Address parent);
    ~Player() override;
    void service(Message* m) override;

    Room* room = nullptr;
};
