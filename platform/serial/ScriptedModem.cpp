/*
 * Matches sent text against a list of steps and feeds the replies back as received bytes.
 */
#include "platform/serial/ScriptedModem.h"

namespace platform {

ScriptedModem::ScriptedModem() {
    // The base class starts with carrier on; here a step has to raise it.
    setDcd(false);
}

ScriptedModem& ScriptedModem::on(std::string trigger, std::string reply, int carrier) {
    steps_.push_back({std::move(trigger), std::move(reply), carrier});
    run();
    return *this;
}

void ScriptedModem::onSent(std::string_view bytes) {
    // The echo is queued before any reply this text triggers.
    if (echo_) feed(bytes);
    heard_.append(bytes);
    run();
}

void ScriptedModem::run() {
    while (next_ < steps_.size()) {
        const Step& step = steps_[next_];
        std::size_t at = step.trigger.empty() ? 0 : heard_.find(step.trigger);
        if (at == std::string::npos) return;
        // Text after the trigger is kept, so one write can fire several steps.
        heard_.erase(0, at + step.trigger.size());
        feed(step.reply);
        if (step.carrier >= 0) setDcd(step.carrier != 0);
        ++next_;
    }
}

} // namespace platform
