#pragma once
// Holder of a kq417dl record, through which the provider restarts the sequence numbers after
// the login and drains the link before the hang-up.

#include "comms/Kq417dl.h"
#include "comms/ModuleHolder.h"

class LinkModule : public ModuleHolder {
public:
    LinkModule() : ModuleHolder(&dl_module) {}

    // Both sequence numbers to 0; -1 when the record is not on a stream.
    int reset();
    // Until everything written is sent and acknowledged (at most 11 seconds); -1 when the
    // record is not on a stream or the drain failed.
    int drain();
    // 0 when the record is on its stream, else -1.
    int attached();
};
