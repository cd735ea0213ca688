#pragma once
// Base of everything that receives messages.

#include "framework/String.h"

class Message;

class Process {
public:
    // The name is for traces; "" when none is given.
    explicit Process(const char* name = nullptr);
    virtual ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Takes one message; the base ignores it. The dispatcher deletes the
    // message after this returns.
    virtual void service(Message* m);

    const String& name() const { return name_; }

private:
    String name_;
};
