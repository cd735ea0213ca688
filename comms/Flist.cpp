/*
 * Keeps whole frames apart by moving QFRAME records between a pool's free list and a singly linked
 * list, each record carrying its own queue. Bytes enter at the tail through fputq and leave at the
 * head through fgetq or flist_read, and emptied frames go back to the pool. Linking and unlinking
 * adjust total by the frame's cc, so a queue must not change length while its frame is linked.
 */
#include "comms/Flist.h"

FPOOL* fpool_create(QPOOL* queuePool) {
    FPOOL* pool = static_cast<FPOOL*>(clistAlloc(sizeof(FPOOL)));
    pool->frames = static_cast<QFRAME*>(clistAlloc(sizeof(QFRAME) * FPOOL_FRAMES));
    pool->free = nullptr;
    for (int i = 0; i < FPOOL_FRAMES; ++i) {
        pool->frames[i].queue = qcreate(queuePool);
        fpool_put(pool, &pool->frames[i]);
    }
    return pool;
}

// Walks the array rather than the free list, so frames still linked in a list are released too;
// that list must not touch its frames afterwards.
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
    // The whole chain is spliced in front of the free list: A, B before a free C gives A, B, C.
    // This needs the old head and tail, so they are cleared last.
    list->tail->next = list->fpool->free;
    list->fpool->free = list->head;
    list->head = list->tail = nullptr;
    list->total = 0;
}

int fputq(FLIST* list, CLIST* queue) {
    QFRAME* f = fpool_get(list->fpool);
    if (!f) return -1;
    // Filled before it is linked, since flist_puttail adds the queue's cc to total.
    int r = qmove(f->queue, queue);
    flist_puttail(list, f);
    return r;
}

int fgetq(CLIST* queue, FLIST* list) {
    // Unlinking takes off the frame's full byte count and relinking adds what is left: if 60 of
    // 100 bytes move, total drops by 100 and regains 40.
    QFRAME* f = flist_gethead(list);
    if (!f) return -1;
    int r = qmove(queue, f->queue);
    if (f->queue->cc != 0) {
        // A move between pools ran short: the rest stays at the head rather than being lost.
        flist_pushhead(list, f);
        return r;
    }
    fpool_put(list->fpool, f);
    return r;
}

// Runs across frame boundaries: with frames of 30 and 40 bytes, a read of 50 takes 30, then 20,
// and leaves 20 at the head.
std::int32_t flist_read(FLIST* list, void* buffer, std::int32_t n) {
    std::uint8_t* dst = static_cast<std::uint8_t*>(buffer);
    std::int32_t done = 0;
    while (done < n && list->head) {
        QFRAME* f = flist_gethead(list);
        done += qread(f->queue, dst + done, n - done);
        if (f->queue->cc != 0)
            flist_pushhead(list, f);
        else
            fpool_put(list->fpool, f);
    }
    return done;
}

int flist_count(const FLIST* list) {
    int n = 0;
    for (const QFRAME* f = list->head; f; f = f->next)
        ++n;
    return n;
}

QFRAME* fpool_get(FPOOL* pool) {
    QFRAME* f = pool->free;
    if (f) {
        pool->free = f->next;
        f->next = nullptr;
    }
    return f;
}

void fpool_put(FPOOL* pool, QFRAME* frame) {
    frame->next = pool->free;
    pool->free = frame;
}

int fpool_count(const FPOOL* pool) {
    int n = 0;
    for (const QFRAME* f = pool->free; f; f = f->next)
        ++n;
    return n;
}

std::int32_t fpool_room(const FPOOL* pool) {
    // Every frame queue is on the same block pool, so the first free frame speaks for all.
    return pool->free ? qroom(pool->free->queue) : 0;
}

QFRAME* flist_gethead(FLIST* list) {
    QFRAME* f = list->head;
    if (!f) return nullptr;
    list->head = f->next;
    // A stale tail would make the next flist_puttail link behind a detached frame and leave head
    // null.
    if (!list->head) list->tail = nullptr;
    f->next = nullptr;
    list->total -= f->queue->cc;
    return f;
}

void flist_pushhead(FLIST* list, QFRAME* frame) {
    frame->next = list->head;
    list->head = frame;
    if (!list->tail) list->tail = frame;
    list->total += frame->queue->cc;
}

void flist_puttail(FLIST* list, QFRAME* frame) {
    frame->next = nullptr;
    if (list->tail)
        list->tail->next = frame;
    else
        list->head = frame;
    list->tail = frame;
    list->total += frame->queue->cc;
}

std::int32_t fcheck(FLIST* list, const char* name) {
    if ((list->head == nullptr) != (list->tail == nullptr))
        clistPanic("fcheck(%s): pointers wrong\n", name);
    std::int32_t sum = 0;
    for (QFRAME* f = list->head; f; f = f->next) {
        if (!f->next && f != list->tail) clistPanic("fcheck(%s): fl->l != last\n", name);
        sum += f->queue->cc;
    }
    if (sum != list->total) clistPanic("fcheck(%s): total != cc\n", name);
    return list->total;
}
