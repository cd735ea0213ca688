/*
 * Provides the shared plumbing from which stream modules are assembled: record creation, linking,
 * pass-through slots and do-nothing slots. Records form a singly linked list from the stream's top
 * through below, and a passed-on operation travels down it one module at a time. The pass-through
 * calls use callSlot, so a missing lower module or slot reaches the panic hook under the slot's
 * name.
 */
#include "comms/StreamModule.h"

#include "comms/Clist.h"
#include "comms/StreamHead.h"

StreamModule* newModuleRecord() {
    StreamModule* m = static_cast<StreamModule*>(clistAlloc(sizeof(StreamModule)));
    *m = StreamModule{};
    m->magic = STREAM_MODULE_MAGIC;
    // -1 stands until openAbove copies the identifiers from the module below.
    m->handle1 = -1;
    m->handle2 = -1;
    return m;
}

void linkModule(StreamModule* module, StreamHead* stream) {
    module->stream = stream;
    // The old top must be saved in below before top is overwritten, or the rest of the stack would
    // be lost.
    module->below = stream->top;
    stream->top = module;
}

// The module must be the current top: top is set to its below, so modules above it would drop off
// the stream. below is cleared only after that read.
void unlinkModule(StreamModule* module, StreamHead* stream) {
    stream->top = module->below;
    module->stream = nullptr;
    module->below = nullptr;
}

std::int32_t pushLinkOnly(StreamModule* self, StreamHead* stream) {
    linkModule(self, stream);
    return 0;
}

std::int32_t popLinkOnly(StreamModule* self, StreamHead* stream) {
    unlinkModule(self, stream);
    return 0;
}

bool moduleOnStream(const StreamHead* stream, const StreamModule* module) {
    if (!stream || !module) return false;
    for (const StreamModule* m = stream->top; m; m = m->below)
        if (m == module) return true;
    return false;
}

void badStreamOp(const char* slot) {
    clistPanic("bad `%s' function in stream\n", slot);
}

// For the bottom module below is null, which callSlot reports instead of following.
std::int32_t belowOpen(StreamModule* self) {
    return callSlot(self->below, "open", &StreamModule::open);
}
std::int32_t belowClose(StreamModule* self) {
    return callSlot(self->below, "close", &StreamModule::close);
}
std::int32_t belowRead(StreamModule* self, void* buffer, std::int32_t n) {
    return callSlot(self->below, "read", &StreamModule::read, buffer, n);
}
std::int32_t belowReadq(StreamModule* self, CLIST* target) {
    return callSlot(self->below, "readq", &StreamModule::readq, target);
}
std::int32_t belowWrite(StreamModule* self, const void* bytes, std::int32_t n) {
    return callSlot(self->below, "write", &StreamModule::write, bytes, n);
}
std::int32_t belowWritev(StreamModule* self, const IoPiece* pieces, std::int32_t count) {
    return callSlot(self->below, "writev", &StreamModule::writev, pieces, count);
}
std::int32_t belowPoll(StreamModule* self) {
    return callSlot(self->below, "poll", &StreamModule::poll);
}
std::int32_t belowNread(StreamModule* self) {
    return callSlot(self->below, "nread", &StreamModule::nread);
}
std::int32_t belowEof(StreamModule* self) {
    return callSlot(self->below, "eof", &StreamModule::eof);
}
std::int32_t belowListen(StreamModule* self, std::int32_t arg) {
    return callSlot(self->below, "listen", &StreamModule::listen, arg);
}
std::int32_t belowConnect(StreamModule* self) {
    return callSlot(self->below, "connect", &StreamModule::connect);
}
std::int32_t belowDisconnect(StreamModule* self) {
    return callSlot(self->below, "disconnect", &StreamModule::disconnect);
}
std::int32_t belowProd(StreamModule* self) {
    return callSlot(self->below, "prod", &StreamModule::prod);
}
std::int32_t belowWait(StreamModule* self, std::int32_t seconds) {
    return callSlot(self->below, "wait", &StreamModule::wait, seconds);
}
std::int32_t belowBlock(StreamModule* self, std::int32_t on) {
    return callSlot(self->below, "block", &StreamModule::block, on);
}
std::int32_t belowTxroom(StreamModule* self) {
    return callSlot(self->below, "txroom", &StreamModule::txroom);
}

std::int32_t openAbove(StreamModule* self, std::int32_t& flags) {
    // Bit 0 is set only after the lower open succeeds, so a failed open can be tried again, while
    // a second open returns -1 without reaching the module below.
    if (flags & 1) return -1;
    std::int32_t r = belowOpen(self);
    if (r != 0) return r;
    flags |= 1;
    // Copying at each level carries the identifiers up to the top module, where
    // StreamHandle::handle() reads handle1.
    self->handle1 = self->below->handle1;
    self->handle2 = self->below->handle2;
    return 0;
}

std::int32_t slotNothing(StreamModule*) {
    return 0;
}

std::int32_t slotAnyMode(StreamModule*, std::int32_t on) {
    return on ? 1 : 0;
}
