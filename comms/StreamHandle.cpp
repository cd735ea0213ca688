/*
 * Pushing calls the slot of the module being added, while popping calls that of the current top.
 */
#include "comms/StreamHandle.h"

#include "comms/ModuleHolder.h"

std::int32_t StreamHandle::push(ModuleHolder& holder) {
    return push(holder.module());
}

std::int32_t StreamHandle::push(StreamModule* module) {
    return callSlot(module, "push", &StreamModule::push, stream_);
}

std::int32_t StreamHandle::pop() {
    return call("pop", &StreamModule::pop, stream_);
}
