#include "comms/StreamHandle.h"

#include "comms/ModuleHolder.h"

std::int32_t StreamHandle::missing(const char* slot) {
    badStreamOp(slot);
    return -1;
}

std::int32_t StreamHandle::push(ModuleHolder& holder) {
    return push(holder.module());
}

std::int32_t StreamHandle::push(StreamModule* module) {
    if (!module || !module->push) return missing("push");
    return module->push(module, stream_);
}

std::int32_t StreamHandle::pop() {
    return call("pop", &StreamModule::pop, stream_);
}
