#pragma once
// The link settings the stack tests dial with: the port given (COM1 by default) at 38400 bit/s
// with a ten-second write time-out, the resident driver at 96 named on the command line, ATZ,
// then atdt5551234.

#include "comms/LinkConfig.h"

#include <cstdint>

inline LinkConfig dialSettings(std::uint16_t port = 0) {
    static char arg0[] = "client";
    static char arg1[] = "-cvec";
    static char arg2[] = "96";
    static char* args[] = {arg0, arg1, arg2, nullptr};
    LinkConfig c;
    c.argc = 3;
    c.argv = args;
    c.port = port;
    c.speed = 38400;
    c.timeout = 10;
    c.init = "ATZ";
    c.prefix = "atdt";
    c.number = "5551234";
    return c;
}
