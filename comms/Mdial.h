#pragma once
// mdial: the modem dialler, between the serial line and the data link. The data stream passes
// straight through; its own work is the connection script behind `connect` (initialise the
// modem, dial, wait for the terminal server's prompt, send it the command that opens the TCP
// connection to the service) and the hang-up behind `disconnect`.

#include "comms/StreamHead.h"

#include <cstdint>

// The texts are the provider's and must outlive the module; an empty or null one skips its
// step, except `prefix`, which is always written before the number.
struct MdialPriv {
    std::int32_t flags; // bit 0 open
    const char* init;
    const char* number;
    const char* prefix;
    const char* prompt;
    const char* command;
    const char* reply;
};

StreamModule* md_module();

// Stores the six texts (not copied); -1 when the module is not on the stream.
int md_config(StreamHead* stream, StreamModule* module, const char* init, const char* number,
              const char* prefix, const char* prompt, const char* command, const char* reply);

// Waits up to `seconds` for `text` in the bytes arriving from below: 0 matched, 1 time-out, -1
// when the line dropped, a read failed or the idle hook stopped the wait. After a mismatch
// matching starts again with the next byte.
int expect(StreamModule* module, const char* text, std::int32_t seconds);

// Busy wait of n seconds on the clock, polling nothing.
void md_delay(std::int32_t seconds);

inline MdialPriv* md_priv(StreamModule* module) {
    return static_cast<MdialPriv*>(module->priv);
}
