/*
 * Forwards to the ms_ functions, passing the stream and record that the holder keeps.
 */
#include "comms/SerialModule.h"

int SerialModule::configure(std::uint16_t port, std::int32_t irq, std::int32_t base,
                            std::int32_t speed, std::uint16_t timeout, IdleHook idle, int argc,
                            const char* const* argv) {
    if (port > 4) return -1;
    return ms_config(stream(), module(), port, irq, base, speed, timeout, idle, argc, argv);
}

int SerialModule::suspend() {
    return ms_suspend(stream(), module());
}

int SerialModule::resume() {
    return ms_resume(stream(), module());
}

std::int32_t SerialModule::write(const void* bytes, std::int32_t n) {
    // ms_write uses the private data unchecked, so a module that is not pushed has to be turned
    // away here.
    if (!stream() || !module()->priv) return -1;
    return module()->write(module(), bytes, n);
}
