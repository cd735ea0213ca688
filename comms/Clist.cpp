/*
 * Queues bytes in chains of fixed-size blocks that travel between a pool's free list and the
 * queues made on that pool. Writers fill the last block and draw another when it is full; readers
 * advance through the first block and hand it back once it is empty, so an empty queue should hold
 * no blocks. A queue's cc must equal the sum of its blocks' unread bytes, and the byte-level reads
 * and writes check this through qcheck on entry and exit. A broken chain ends in the panic hook,
 * which is shared, like the two memory hooks, by all pools and queues.
 */
#include "comms/Clist.h"

#include "comms/ErrorOutput.h"

#include <cstdlib>
#include <cstring>

namespace {
ClistPanicHook panicHook = &clist_panic;
ClistAllocHook allocHook = &clist_alloc;
ClistFreeHook freeHook = &clist_free;

// Links a chain whose last block is the queue's new last block; the caller sets `last` when the
// chain is longer than one block.
void append(CLIST* q, CBLOCK* b) {
    // cc is left to the caller, because the block may still be empty (qputc, qwrite) or head a
    // chain with its own total (qmove).
    if (q->last)
        q->last->next = b;
    else
        q->first = b;
    q->last = b;
}

std::int32_t bytesIn(const CBLOCK* b) {
    return b->last - b->first;
}

// Unlinks the first block and returns it to the pool.
void dropFirst(CLIST* q) {
    // qgetb takes the block's unread bytes off cc: none after a read has emptied it, all of them
    // after qmove has copied it.
    qpool_put(q->pool, qgetb(q));
}
} // namespace

void clist_panic(const char* format, va_list args) {
    std::vfprintf(errorOutput(), format, args);
    std::fflush(errorOutput());
    std::exit(1);
}

void* clist_alloc(std::size_t bytes) {
    // calloc may return null for a size of 0, which would pass for running out of memory.
    void* p = std::calloc(1, bytes ? bytes : 1);
    if (!p) clistPanic("no space for CLIST");
    return p;
}

void clist_free(void* memory) {
    std::free(memory);
}

void clist_default_hooks() {
    panicHook = &clist_panic;
    allocHook = &clist_alloc;
    freeHook = &clist_free;
}

void clist_set_panic(ClistPanicHook hook) {
    panicHook = hook ? hook : &clist_panic;
}
void clist_set_alloc(ClistAllocHook hook) {
    // Memory is released through the free hook in force at that time, so exchange the pair only
    // while no pool or queue is alive.
    allocHook = hook ? hook : &clist_alloc;
}
void clist_set_free(ClistFreeHook hook) {
    freeHook = hook ? hook : &clist_free;
}

void clistPanic(const char* format, ...) {
    va_list args;
    va_start(args, format);
    panicHook(format, args);
    va_end(args);
}

void* clistAlloc(std::size_t bytes) {
    return allocHook(bytes);
}

void clistFree(void* memory) {
    if (memory) freeHook(memory);
}

QPOOL* qpool_create() {
    // Neither allocation is tested here, so an alloc hook has to panic rather than return null.
    QPOOL* pool = static_cast<QPOOL*>(clistAlloc(sizeof(QPOOL)));
    pool->blocks = static_cast<CBLOCK*>(clistAlloc(sizeof(CBLOCK) * QPOOL_BLOCKS));
    // Needed before the loop: the first qpool_put links block 0 to this value, which ends the free
    // list.
    pool->free = nullptr;
    // Block 0 goes on first, so the list hands out 159 first.
    for (int i = 0; i < QPOOL_BLOCKS; ++i)
        qpool_put(pool, &pool->blocks[i]);
    return pool;
}

void qpool_free(QPOOL* pool) {
    if (!pool) return;
    // Takes the storage of blocks still linked in queues too, so no queue on this pool may be used
    // afterwards.
    clistFree(pool->blocks);
    clistFree(pool);
}

CBLOCK* qpool_get(QPOOL* pool) {
    CBLOCK* b = pool->free;
    if (!b) return nullptr;
    pool->free = b->next;
    // qpool_put leaves the old indices in place, so they are reset here; the data bytes stay
    // stale.
    b->first = b->last = 0;
    b->next = nullptr;
    return b;
}

void qpool_put(QPOOL* pool, CBLOCK* block) {
    block->next = pool->free;
    pool->free = block;
}

int qpool_count(const QPOOL* pool) {
    int n = 0;
    for (const CBLOCK* b = pool->free; b; b = b->next)
        ++n;
    return n;
}

int qhasroom(const CLIST* queue, std::int32_t n) {
    return qroom(queue) >= n ? 1 : 0;
}

std::int32_t qroom(const CLIST* queue) {
    // Bytes already read from the front of the last block don't count as room. With last at 20 and
    // two free blocks the result is 12 + 64 = 76.
    std::int32_t inLast = queue->last ? CBLOCK_DATA - queue->last->last : 0;
    return inLast + CBLOCK_DATA * qpool_count(queue->pool);
}

CBLOCK* qgetb(CLIST* queue) {
    CBLOCK* b = queue->first;
    if (!b) return nullptr;
    queue->first = b->next;
    if (!queue->first) queue->last = nullptr;
    b->next = nullptr;
    queue->cc -= bytesIn(b);
    return b;
}

void qpushb(CLIST* queue, CBLOCK* block) {
    // The block must hold at least one byte, or the next qcheck panics.
    block->next = queue->first;
    queue->first = block;
    if (!queue->last) queue->last = block;
    queue->cc += bytesIn(block);
}

void qputb(CLIST* queue, CBLOCK* block) {
    block->next = nullptr;
    append(queue, block);
    queue->cc += bytesIn(block);
}

CLIST* qcreate(QPOOL* pool) {
    CLIST* q = static_cast<CLIST*>(clistAlloc(sizeof(CLIST)));
    q->cc = 0;
    q->first = q->last = nullptr;
    q->pool = pool;
    return q;
}

void qfree(CLIST* queue) {
    clistFree(queue);
}

void qflush(CLIST* q) {
    // Also keeps the splice below from following a null last pointer.
    if (q->cc == 0) return;
    q->last->next = q->pool->free;
    q->pool->free = q->first;
    q->first = q->last = nullptr;
    q->cc = 0;
}

// Walks the whole chain, so its cost grows with the blocks queued. An empty linked block counts as
// damage, as does a total that differs from cc.
std::int32_t qcheck(CLIST* q, const char* name) {
    if ((q->first == nullptr) != (q->last == nullptr))
        clistPanic("qcheck(%s): pointers wrong\n", name);
    std::int32_t sum = 0;
    for (CBLOCK* b = q->first; b; b = b->next) {
        if (b->first >= b->last) clistPanic("qcheck(%s): f >= l %d, %d\n", name, b->first, b->last);
        if (!b->next && b != q->last) clistPanic("qcheck(%s): cl->l != last\n", name);
        sum += b->last - b->first;
    }
    if (sum != q->cc) clistPanic("qcheck(%s): total != cc\n", name);
    return q->cc;
}

int qputc(CLIST* q, int byte) {
    qcheck(q, "qputc");
    if (!q->last || q->last->last == CBLOCK_DATA) {
        CBLOCK* b = qpool_get(q->pool);
        if (!b) {
            // The queue is unchanged when the pool has run out.
            qcheck(q, "qputc end");
            return -1;
        }
        append(q, b);
    }
    q->last->data[q->last->last++] = static_cast<std::uint8_t>(byte);
    q->cc += 1;
    qcheck(q, "qputc end");
    return 0;
}

// Returns 0 to 255, so the -1 for an empty queue can't be mistaken for a byte FFh.
int qgetc(CLIST* q) {
    qcheck(q, "qgetc");
    if (q->cc == 0) {
        qcheck(q, "qgetc end");
        return -1;
    }
    CBLOCK* b = q->first;
    int c = b->data[b->first++];
    q->cc -= 1;
    // A block read dry goes back even if its tail has room; the next write starts a fresh one.
    if (b->first == b->last) dropFirst(q);
    qcheck(q, "qgetc end");
    return c;
}

std::int32_t qwrite(CLIST* q, const void* bytes, std::int32_t n) {
    qcheck(q, "qwrite");
    const std::uint8_t* src = static_cast<const std::uint8_t*>(bytes);
    std::int32_t stored = 0;
    // Nothing to store must not link an empty block, which would break the queue.
    while (stored < n) {
        if (!q->last || q->last->last == CBLOCK_DATA) {
            CBLOCK* b = qpool_get(q->pool);
            // Running out of blocks gives a short count; what was stored so far stays queued.
            if (!b) break;
            append(q, b);
        }
        CBLOCK* b = q->last;
        // Tops up the last block first: 50 bytes onto a block with last at 20 go in as 12, 32 and
        // 6.
        std::int32_t k = CBLOCK_DATA - b->last;
        if (k > n - stored) k = n - stored;
        std::memcpy(b->data + b->last, src + stored, static_cast<std::size_t>(k));
        b->last = static_cast<std::uint8_t>(b->last + k);
        q->cc += k;
        stored += k;
    }
    qcheck(q, "qwrite end");
    return stored;
}

std::int32_t qread(CLIST* q, void* buffer, std::int32_t n) {
    qcheck(q, "qread");
    std::uint8_t* dst = static_cast<std::uint8_t*>(buffer);
    std::int32_t copied = 0;
    while (copied < n && q->first) {
        CBLOCK* b = q->first;
        // Limits each copy to one block; a request larger than the queue returns just what was
        // there.
        std::int32_t k = b->last - b->first;
        if (k > n - copied) k = n - copied;
        std::memcpy(dst + copied, b->data + b->first, static_cast<std::size_t>(k));
        b->first = static_cast<std::uint8_t>(b->first + k);
        q->cc -= k;
        copied += k;
        if (b->first == b->last) dropFirst(q);
    }
    qcheck(q, "qread end");
    return copied;
}

int qmove(CLIST* target, CLIST* source) {
    if (!source->first) return 0;
    if (target->pool == source->pool) {
        // append leaves last at the source's first block, so the next line moves it to the chain's
        // real end.
        append(target, source->first);
        target->last = source->last;
        target->cc += source->cc;
        source->first = source->last = nullptr;
        source->cc = 0;
        return 0;
    }
    while (source->first) {
        CBLOCK* from = source->first;
        CBLOCK* to = qpool_get(target->pool);
        // Blocks copied so far stay in the target and the rest in the source, in order and with
        // both counts right, so the call can be repeated once blocks are free.
        if (!to) return -1; // `from` is still the source's first block
        // Copies block for block with the same indices, without filling the target's last block,
        // so it needs as many free blocks as the source holds.
        std::memcpy(to->data, from->data, CBLOCK_DATA);
        to->first = from->first;
        to->last = from->last;
        qputb(target, to);
        dropFirst(source);
    }
    return 0;
}
