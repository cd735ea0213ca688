#pragma once
// A stream module: a plain record with private data and a table of 20 operation slots, each
// called with the module itself first. Users call the top module; each module calls the one
// below through `below` where it needs to.

#include "comms/Clist.h"

#include <cstdint>
#include <new>
#include <utility>

struct StreamHead;
struct StreamModule;

constexpr std::uint32_t STREAM_MODULE_MAGIC = 0xFEED;

// One piece of a gather write.
struct IoPiece {
    const void* data;
    std::int32_t length;
};

struct StreamModule {
    std::uint32_t magic;
    StreamHead* stream;
    StreamModule* below;
    void* priv;
    std::int32_t handle1;
    std::int32_t handle2;

    std::int32_t (*push)(StreamModule* self, StreamHead* stream);
    std::int32_t (*pop)(StreamModule* self, StreamHead* stream);
    std::int32_t (*open)(StreamModule* self);
    std::int32_t (*close)(StreamModule* self);
    std::int32_t (*read)(StreamModule* self, void* buffer, std::int32_t n);
    std::int32_t (*readq)(StreamModule* self, CLIST* target);
    std::int32_t (*write)(StreamModule* self, const void* bytes, std::int32_t n);
    std::int32_t (*writev)(StreamModule* self, const IoPiece* pieces, std::int32_t count);
    std::int32_t (*poll)(StreamModule* self);
    std::int32_t (*nread)(StreamModule* self);
    std::int32_t (*eof)(StreamModule* self);
    std::int32_t (*listen)(StreamModule* self, std::int32_t arg);
    std::int32_t (*connect)(StreamModule* self);
    std::int32_t (*disconnect)(StreamModule* self);
    std::int32_t (*prod)(StreamModule* self);
    std::int32_t (*wait)(StreamModule* self, std::int32_t seconds);
    std::int32_t (*reserved)(StreamModule* self);
    std::int32_t (*block)(StreamModule* self, std::int32_t on);
    std::int32_t (*dgram)(StreamModule* self, std::int32_t on);
    std::int32_t (*txroom)(StreamModule* self);
};

// Allocates a zeroed module record through the allocation hook, with the magic and both handle
// identifiers -1; the builder fills in the slots.
StreamModule* newModuleRecord();

// Links `module` on top of `stream` (its stream and below set) and unlinks the top module; the
// push and pop slots of every module use these for the linking part of their work.
void linkModule(StreamModule* module, StreamHead* stream);
void unlinkModule(StreamModule* module, StreamHead* stream);

// Push and pop for a module whose private data is a `Priv`: made in a block from the allocation
// hook (value-initialised, or from `args`) before the module is linked, destroyed and given back
// after it is unlinked.
template <class Priv, class... Args>
Priv* pushWithPriv(StreamModule* self, StreamHead* stream, Args&&... args) {
    Priv* p = new (clistAlloc(sizeof(Priv))) Priv{std::forward<Args>(args)...};
    self->priv = p;
    linkModule(self, stream);
    return p;
}
template <class Priv>
void popWithPriv(StreamModule* self, StreamHead* stream) {
    unlinkModule(self, stream);
    if (Priv* p = static_cast<Priv*>(self->priv)) {
        p->~Priv();
        clistFree(p);
    }
    self->priv = nullptr;
}

// Push and pop for a module without private data: the linking alone.
std::int32_t pushLinkOnly(StreamModule* self, StreamHead* stream);
std::int32_t popLinkOnly(StreamModule* self, StreamHead* stream);

// The module among the stream's modules, walking down from the top; false when absent.
bool moduleOnStream(const StreamHead* stream, const StreamModule* module);

// "bad `<slot>' function in stream" through the panic hook.
void badStreamOp(const char* slot);

// Calls a slot of `module`; a null module or slot goes to badStreamOp, naming the slot, and
// gives -1 should the panic hook return.
template <class Slot, class... Args>
std::int32_t callSlot(StreamModule* module, const char* name, Slot StreamModule::*slot,
                      Args... args) {
    if (!module || !(module->*slot)) {
        badStreamOp(name);
        return -1;
    }
    return (module->*slot)(module, args...);
}

// Calls of the module below for the slots a module passes on, through callSlot. Each has its
// slot's signature, so that a module that only passes a slot on puts the call in the slot.
std::int32_t belowOpen(StreamModule* self);
std::int32_t belowClose(StreamModule* self);
std::int32_t belowRead(StreamModule* self, void* buffer, std::int32_t n);
std::int32_t belowReadq(StreamModule* self, CLIST* target);
std::int32_t belowWrite(StreamModule* self, const void* bytes, std::int32_t n);
std::int32_t belowWritev(StreamModule* self, const IoPiece* pieces, std::int32_t count);
std::int32_t belowPoll(StreamModule* self);
std::int32_t belowNread(StreamModule* self);
std::int32_t belowEof(StreamModule* self);
std::int32_t belowListen(StreamModule* self, std::int32_t arg);
std::int32_t belowConnect(StreamModule* self);
std::int32_t belowDisconnect(StreamModule* self);
std::int32_t belowProd(StreamModule* self);
std::int32_t belowWait(StreamModule* self, std::int32_t seconds);
std::int32_t belowBlock(StreamModule* self, std::int32_t on);
std::int32_t belowTxroom(StreamModule* self);

// The open that every module above the line begins with: -1 when bit 0 of its `flags` says it is
// open already; else the module below is opened and, when that gives 0, the bit is set and the
// below's handle identifiers are taken over. The below's result otherwise.
std::int32_t openAbove(StreamModule* self, std::int32_t& flags);

// Slots with nothing to do: 0; and a mode switch that takes any mode, giving it back as 0 or 1.
std::int32_t slotNothing(StreamModule* self);
std::int32_t slotAnyMode(StreamModule* self, std::int32_t on);
