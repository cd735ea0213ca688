/*
 * Forwards to the data link; reset and drain return -1 early while there is no stream.
 */
#include "comms/LinkModule.h"

int LinkModule::reset() {
    if (!stream()) return -1;
    return dl_reset(stream(), module());
}

int LinkModule::drain() {
    if (!stream()) return -1;
    return dl_drain(stream(), module());
}

int LinkModule::attached() {
    return dl_attached(stream(), module());
}
