#pragma once
// Owner of one module record: built by the module's builder, freed through the free hook. The
// provider keeps one holder per module it pushes.

#include "comms/StreamModule.h"

class ModuleHolder {
public:
    explicit ModuleHolder(StreamModule* (*builder)());
    ~ModuleHolder();
    ModuleHolder(const ModuleHolder&) = delete;
    ModuleHolder& operator=(const ModuleHolder&) = delete;

    StreamModule* module() const { return module_; }
    // The stream the record is on, null while it is not pushed.
    StreamHead* stream() const { return module_->stream; }

private:
    StreamModule* module_;
};
