/*
 * Keeps alarm requests in a list sorted by deadline, so poll() need only look at the first entry
 * and receive() takes that one out. No thread or signal is involved: an alarm is delivered when
 * someone calls receive() after its time.
 */
#include "framework/TimerRouter.h"

#include "framework/Message.h"
#include "framework/Messages.h"
#include "framework/Trace.h"
#include "platform/core/Clock.h"

#include <limits>
#include <new>
#include <ostream>

TimerRouter::TimerRouter(const char* name, ErrorList* errors) : Router(name, errors) {}

TimerRouter::~TimerRouter() = default;

void TimerRouter::send(Message* m) {
    int32_t now = platform::timeNow();
    auto* request = dynamic_cast<Malarmset*>(m);
    if (!request) return;
    // The sum is made in 64 bits and clamped, so a huge delay becomes the latest possible deadline
    // instead of wrapping into the past.
    int64_t due = static_cast<int64_t>(now) + request->seconds;
    if (due > std::numeric_limits<int32_t>::max()) due = std::numeric_limits<int32_t>::max();
    if (due < std::numeric_limits<int32_t>::min()) due = std::numeric_limits<int32_t>::min();
    TimerEntry* alarm = new (std::nothrow) TimerEntry{static_cast<int32_t>(due), request->from()};
    if (!alarm) return;
    for (int32_t i = 0; i < alarms_.count(); ++i) {
        // The strict comparison puts a new 20 after an existing 20 but before a 30.
        if (alarms_.at(i)->deadline > alarm->deadline) {
            if (!alarms_.insert(alarm, i)) delete alarm;
            return;
        }
    }
    if (!alarms_.append(alarm)) {
        delete alarm;
        return;
    }
    if (std::ostream* os = traceStream()) {
        *os << name_ << "<<";
        printMessage(*os, *m);
        *os << std::endl;
    }
}

int32_t TimerRouter::poll() {
    if (alarms_.count() <= 0) return 0;
    return platform::timeNow() >= alarms_.at(0)->deadline ? 1 : 0;
}

Message* TimerRouter::receive() {
    if (poll() != 1) return nullptr;
    Malarm* alarm = new Malarm;
    // The address must be taken before remove(), which destroys the entry.
    alarm->setTo(alarms_.at(0)->requester);
    alarms_.remove(0);
    return alarm;
}
