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

// Frames in a list and free frames in a pool (for tests and diagnostics).
int flist_count(const FLIST* list);
int fpool_count(const FPOOL* pool);
