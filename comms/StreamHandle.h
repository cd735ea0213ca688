#pragma once
// The owner of one stream, through which the rest of the client reaches the top module. Each
// member calls the named slot of the current top module and returns its result unchanged; a
// slot the top module lacks ends the program through the panic hook.

#include "comms/StreamHead.h"

class ModuleHolder;

class StreamHandle {
public:
    StreamHandle() : stream_(newStreamHead()) {}
    ~StreamHandle() { deleteStreamHead(stream_); }
    StreamHandle(const StreamHandle&) = delete;
    StreamHandle& operator=(const StreamHandle&) = delete;

    std::int32_t push(ModuleHolder& holder);
    std::int32_t push(StreamModule* module);
    std::int32_t pop();
    std::int32_t open() { return call("open", &StreamModule::open); }
    std::int32_t close() { return call("close", &StreamModule::close); }
    std::int32_t connect() { return call("connect", &StreamModule::connect); }
    std::int32_t disconnect() { return call("disconnect", &StreamModule::disconnect); }
    std::int32_t dgram(std::int32_t mode) { return call("dgram", &StreamModule::dgram, mode); }
    std::int32_t read(void* buffer, std::int32_t n) {
        return call("read", &StreamModule::read, buffer, n);
    }
    std::int32_t write(const void* bytes, std::int32_t n) {
        return call("write", &StreamModule::write, bytes, n);
    }
    std::int32_t poll() { return call("poll", &StreamModule::poll); }
    std::int32_t nread() { return call("nread", &StreamModule::nread); }
    std::int32_t wait(std::int32_t seconds) { return call("wait", &StreamModule::wait, seconds); }
    std::int32_t handle() const { return stream_->top ? stream_->top->handle1 : -1; }
    StreamHead* head() const { return stream_; }

private:
    template <class Slot, class... Args>
    std::int32_t call(const char* name, Slot StreamModule::*slot, Args... args) {
        return callSlot(stream_->top, name, slot, args...);
    }

    StreamHead* stream_;
};
