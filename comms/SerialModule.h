#pragma once
// Holder of an mserial record, through which the provider configures, suspends and resumes
// the serial line, and through which the shell writes raw bytes on the line outside the data
// link (the filler after a game).

#include "comms/ModuleHolder.h"
#include "comms/Mserial.h"

#include <cstdint>

class SerialModule : public ModuleHolder {
public:
    SerialModule() : ModuleHolder(&ms_module) {}

    // -1 when port is above 4 or the record is not on a stream.
    int configure(std::uint16_t port, std::int32_t irq, std::int32_t base, std::int32_t speed,
                  std::uint16_t timeout, IdleHook idle, int argc, const char* const* argv);
    int suspend();
    int resume();
    // Straight onto the line through the module's write slot: bytes accepted, -1 on failure.
    std::int32_t write(const void* bytes, std::int32_t n);
};
