#include "comms/Flist.h"

namespace {
QFRAME* takeFrame(FPOOL* pool) {
    QFRAME* f = pool->free;
    if (f) {
        pool->free = f->next;
        f->next = nullptr;
    }
    return f;
}

void giveFrame(FPOOL* pool, QFRAME* f) {
    f->next = pool->free;
    pool->free = f;
}

QFRAME* detachHead(FLIST* list) {
    QFRAME* f = list->head;
    if (f) {
        list->head = f->next;
        if (!list->head) list->tail = nullptr;
        f->next = nullptr;
    }
    return f;
}

void pushHead(FLIST* list, QFRAME* f) {
    f->next = list->head;
    list->head = f;
    if (!list->tail) list->tail = f;
}

void appendTail(FLIST* list, QFRAME* f) {
    f->next = nullptr;
    if (list->tail)
        list->tail->next = f;
    else
        list->head = f;
    list->tail = f;
}
} // namespace

FPOOL* fpool_create(QPOOL* queuePool) {
    FPOOL* pool = static_cast<FPOOL*>(clistAlloc(sizeof(FPOOL)));
    pool->frames = static_cast<QFRAME*>(clistAlloc(sizeof(QFRAME) * FPOOL_FRAMES));
    pool->free = nullptr;
    for (int i = 0; i < FPOOL_FRAMES; ++i) {
        pool->frames[i].queue = qcreate(queuePool);
        giveFrame(pool, &pool->frames[i]);
    }
    return pool;
}

void fpool_free(FPOOL* pool) {
    if (!pool) return;
    for (int i = 0; i < FPOOL_FRAMES; ++i) {
        qflush(pool->frames[i].queue);
        qfree(pool->frames[i].queue);
    }
    clistFree(pool->frames);
    clistFree(pool);
}

FLIST* flist_create(FPOOL* pool) {
    FLIST* list = static_cast<FLIST*>(clistAlloc(sizeof(FLIST)));
    list->total = 0;
    list->head = list->tail = nullptr;
    list->fpool = pool;
    return list;
}

void flist_free(FLIST* list) {
    clistFree(list);
}

void flist_flush(FLIST* list) {
    // Frames without bytes count too: they would otherwise stay in the list for ever.
    if (list->total == 0 && !list->head) return;
    for (QFRAME* f = list->head; f; f = f->next)
        qflush(f->queue);
    list->tail->next = list->fpool->free;
    list->fpool->free = list->head;
    list->head = list->tail = nullptr;
    list->total = 0;
}

int fputq(FLIST* list, CLIST* queue) {
    QFRAME* f = takeFrame(list->fpool);
    if (!f) return -1;
    int r = qmove(f->queue, queue);
    list->total += f->queue->cc;
    appendTail(list, f);
    return r;
}

int fgetq(CLIST* queue, FLIST* list) {
    QFRAME* f = detachHead(list);
    if (!f) return -1;
    list->total -= f->queue->cc;
    int r = qmove(queue, f->queue);
    if (f->queue->cc != 0) {
        // A move between pools ran short: the rest stays at the head rather than being lost.
        list->total += f->queue->cc;
        pushHead(list, f);
        return r;
    }
    giveFrame(list->fpool, f);
    return r;
}

std::int32_t flist_read(FLIST* list, void* buffer, std::int32_t n) {
    std::uint8_t* dst = static_cast<std::uint8_t*>(buffer);
    std::int32_t done = 0;
    while (done < n && list->head) {
        QFRAME* f = detachHead(list);
        std::int32_t k = qread(f->queue, dst + done, n - done);
        done += k;
        list->total -= k;
        if (f->queue->cc != 0)
            pushHead(list, f);
        else
            giveFrame(list->fpool, f);
    }
    return done;
}

int flist_count(const FLIST* list) {
    int n = 0;
    for (const QFRAME* f = list->head; f; f = f->next)
        ++n;
    return n;
}

int fpool_count(const FPOOL* pool) {
    int n = 0;
    for (const QFRAME* f = pool->free; f; f = f->next)
        ++n;
    return n;
}
