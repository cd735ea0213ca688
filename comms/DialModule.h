#pragma once
// Holder of an mdial record, through which the provider gives the dialler its texts.

#include "comms/Mdial.h"
#include "comms/ModuleHolder.h"

class DialModule : public ModuleHolder {
public:
    DialModule() : ModuleHolder(&md_module) {}

    // The texts are kept by pointer: they must outlive the module. -1 when the record is not
    // on a stream.
    int configure(const char* init, const char* number, const char* prefix, const char* prompt,
                  const char* command, const char* reply);
};
