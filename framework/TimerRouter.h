#pragma once
// Turns a request for an alarm in some seconds (Malarmset) into an Malarm to
// the requester at that time. Time is platform::timeNow(), whole seconds.

#include "framework/Router.h"

#include <cstdint>

struct TimerEntry {
    int32_t deadline;  // seconds on the clock's scale
    Address requester; // the asker's address on this router
};

class TimerRouter : public Router {
public:
    TimerRouter(const char* name, ErrorList* errors);
    ~TimerRouter() override;

    // Takes only Malarmset: an alarm at now + seconds, after every alarm due
    // no later; every other kind is ignored.
    void send(Message* m) override;
    // 1 when the earliest alarm is due, else 0.
    int32_t poll() override;
    // A new Malarm to the requester of the earliest due alarm; null when none is due.
    Message* receive() override;

    int32_t pending() const { return alarms_.count(); }

private:
    OwningPtrVector<TimerEntry> alarms_; // ascending deadline; equal ones in arrival order
};
