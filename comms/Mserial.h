#pragma once
// mserial: the serial-line module, the bottom working module of the stream. It owns one port
// of the UART driver, moves received bytes into a CLIST on the stream's pool, hands written
// bytes to the driver, tells whether the line has dropped and implements the timed wait, which
// calls the shell's idle hook so that the user interface stays alive and can cancel.

#include "comms/StreamHead.h"

#include <cstdint>

struct CLIST;

// Non-zero from the hook aborts the wait that called it.
using IdleHook = int (*)();

struct MserialPriv {
    std::int32_t flags; // bit 0 open
    CLIST* rxq;
    std::int32_t port; // 0-4 as configured; the driver knows 0-3
    std::int32_t irq;  // 0 for the port's default
    std::int32_t base; // 0 for the port's default
    std::int32_t speed;
    std::int32_t timeout;
    IdleHook idle;
    std::int32_t blocking;
    std::int32_t cvec; // INT number of the resident serial driver
};

StreamModule* ms_module();

int ms_config(StreamHead* stream, StreamModule* module, int port, int irq, int base,
              std::int32_t speed, int timeout, IdleHook idle, int argc, const char* const* argv);
int ms_cvec(int argc, const char* const* argv);
int ms_suspend(StreamHead* stream, StreamModule* module);
int ms_resume(StreamHead* stream, StreamModule* module);

// Not called by the client. ms_badop: "bad `<op>' function in module `mserial'" through the
// panic hook. ms_readall: polls, then reads n bytes only when at least n are queued, else 0.
void ms_badop(const char* op);
std::int32_t ms_readall(StreamModule* module, void* bytes, std::int32_t n);

// The private data of an mserial record on a stream, for inspection.
inline MserialPriv* ms_priv(StreamModule* module) {
    return static_cast<MserialPriv*>(module->priv);
}
