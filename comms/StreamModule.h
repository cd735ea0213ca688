#pragma once
// A stream module: a plain record with private data and a table of 20 operation slots, each
// called with the module itself first. Users call the top module; each module calls the one
// below through `below` where it needs to.

#include <cstdint>

struct StreamHead;
struct StreamModule;
struct CLIST;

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

// The module among the stream's modules, walking down from the top; false when absent.
bool moduleOnStream(const StreamHead* stream, const StreamModule* module);

// Calls of the module below for the slots a module passes on. A slot the module below lacks
// ends the program through the panic hook, naming the slot.
std::int32_t belowOpen(StreamModule* self);
std::int32_t belowClose(StreamModule* self);
std::int32_t belowWritev(StreamModule* self, const IoPiece* pieces, std::int32_t count);
