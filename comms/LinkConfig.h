#pragma once
// The serial and dial settings that the shell collects for the stack provider.

#include "framework/String.h"

#include <cstdint>

struct LinkConfig {
    std::int32_t argc = 0;
    char** argv = nullptr;     // searched for "-cvec"
    std::uint16_t port = 0;    // COM number minus 1
    std::uint16_t irq = 0;     // 0: the port's default
    std::uint16_t base = 0;    // 0: the port's default
    std::uint32_t speed = 0;   // bits per second
    std::uint16_t timeout = 0; // write time-out in seconds
    String init;               // modem initialisation command
    String prefix;             // dial command
    String number;             // dial prefix and phone number
};
