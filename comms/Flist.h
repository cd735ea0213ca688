#pragma once
// Frame lists: whole received frames kept apart, each frame owning a CLIST, from a pool of 64.

#include "comms/Clist.h"

constexpr int FPOOL_FRAMES = 64;

struct QFRAME {
    CLIST* queue;
    QFRAME* next;
};

struct FPOOL {
    QFRAME* frames; // FPOOL_FRAMES of them, in one piece
    QFRAME* free;
};

struct FLIST {
    std::int32_t total; // bytes in all frames
    QFRAME* head;
    QFRAME* tail;
    FPOOL* fpool;
};

FPOOL* fpool_create(QPOOL* queuePool);
void fpool_free(FPOOL* pool);

FLIST* flist_create(FPOOL* pool);
void flist_free(FLIST* list); // the record only
void flist_flush(FLIST* list);

int fputq(FLIST* list, CLIST* queue);
int fgetq(CLIST* queue, FLIST* list);
std::int32_t flist_read(FLIST* list, void* buffer, std::int32_t n);

// Frames in a list (for tests and diagnostics).
int flist_count(const FLIST* list);

// Frame-level operations; the client itself uses none of them.
QFRAME* fpool_get(FPOOL* pool);             // a free frame, unlinked; null when none
void fpool_put(FPOOL* pool, QFRAME* frame); // back to the front of the free list
int fpool_count(const FPOOL* pool);         // free frames left
std::int32_t fpool_room(const FPOOL* pool); // qroom of the first free frame's queue; 0 when none
// The list's total follows the bytes of the frames these detach and link.
QFRAME* flist_gethead(FLIST* list); // null when empty
void flist_pushhead(FLIST* list, QFRAME* frame);
void flist_puttail(FLIST* list, QFRAME* frame);
// The counterpart of qcheck: both ends set or neither, the tail ends the chain, the frames'
// bytes add up to total (which it returns); anything else panics.
std::int32_t fcheck(FLIST* list, const char* name);
