#pragma once
// Character lists: byte queues of 32-byte blocks drawn from a per-stream pool of 160, so that
// queues never need contiguous buffers and move onto each other by relinking. Also the three
// host hooks (panic, allocate, free) through which all stream memory goes.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Host hooks. The panic hook must not return in the program (the default ends it with status
// 1); tests install one that throws.
using ClistPanicHook = void (*)(const char* format, va_list args);
using ClistAllocHook = void* (*)(std::size_t bytes);
using ClistFreeHook = void (*)(void* memory);

void clist_panic(const char* format, va_list args); // error output, then exit status 1
void* clist_alloc(std::size_t bytes);               // zeroed heap memory; panics when out
void clist_free(void* memory);

void clist_default_hooks();
void clist_set_panic(ClistPanicHook hook);
void clist_set_alloc(ClistAllocHook hook);
void clist_set_free(ClistFreeHook hook);

// Calls through the hooks in force.
void clistPanic(const char* format, ...) __attribute__((format(printf, 1, 2)));
void* clistAlloc(std::size_t bytes);
void clistFree(void* memory);

constexpr int CBLOCK_DATA = 32;
constexpr int QPOOL_BLOCKS = 160;

struct CBLOCK {
    std::uint8_t first; // next byte to read
    std::uint8_t last;  // one past the last byte written
    std::uint8_t data[CBLOCK_DATA];
    CBLOCK* next;
};

struct QPOOL {
    CBLOCK* blocks; // QPOOL_BLOCKS of them, in one piece
    CBLOCK* free;
};

struct CLIST {
    std::int32_t cc; // bytes queued
    CBLOCK* first;
    CBLOCK* last;
    QPOOL* pool;
};

QPOOL* qpool_create();
void qpool_free(QPOOL* pool);

CLIST* qcreate(QPOOL* pool);
void qfree(CLIST* queue);  // the record only; its blocks must be back first
void qflush(CLIST* queue); // every block back to the pool
std::int32_t qcheck(CLIST* queue, const char* name);

int qputc(CLIST* queue, int byte);
int qgetc(CLIST* queue);
std::int32_t qwrite(CLIST* queue, const void* bytes, std::int32_t n);
std::int32_t qread(CLIST* queue, void* buffer, std::int32_t n);
int qmove(CLIST* target, CLIST* source);

// Block-level operations; the client itself uses none of them.
// A free block with cleared indices and next, null when none; back to the front of the list.
CBLOCK* qpool_get(QPOOL* pool);
void qpool_put(QPOOL* pool, CBLOCK* block);
int qpool_count(const QPOOL* pool); // free blocks left
// Room in the last block plus 32 per free pool block; qhasroom: 1 when n more bytes fit.
std::int32_t qroom(const CLIST* queue);
int qhasroom(const CLIST* queue, std::int32_t n);
// Detach the first block (null when empty), or link one that holds bytes at the front or the
// tail; cc follows the block's bytes.
CBLOCK* qgetb(CLIST* queue);
void qpushb(CLIST* queue, CBLOCK* block);
void qputb(CLIST* queue, CBLOCK* block);
