#pragma once
// A modem for dialogue tests: a list of steps, each waiting for a text in what the UART sends and
// then answering with a reply and optionally changing the carrier. Steps run in order; a step
// with an empty trigger fires as soon as it is reached.

#include "platform/serial/MemoryLine.h"

#include <string>
#include <vector>

namespace platform {

class ScriptedModem : public MemoryLine {
public:
    struct Step {
        std::string trigger;
        std::string reply;
        int carrier = -1; // -1 unchanged, 0 drop DCD, 1 raise DCD (after the reply)
    };

    ScriptedModem();

    ScriptedModem& on(std::string trigger, std::string reply, int carrier = -1);
    void echo(bool on) { echo_ = on; }
    std::size_t stepsLeft() const { return steps_.size() - next_; }

protected:
    void onSent(std::string_view bytes) override;

private:
    void run();

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    std::string heard_; // what was sent since the last step fired
    bool echo_ = false;
};

} // namespace platform
