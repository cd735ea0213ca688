/*
 * Implements a circular byte queue whose header and data lie in one heap block. The single-byte
 * and block calls work on the same indices: a writer stores at put, a reader takes from get, and
 * both wrap to 0 at size. Because put equals get both when empty and when full, count alone tells
 * the two apart.
 */
#include "comms/SerialRing.h"

#include <cstdlib>
#include <cstring>

SerialRing* ring_create(int n) {
    if (n < 1 || n > 32767) return nullptr;
    // Ten of the 12 extra bytes hold the header; the zeroed block makes the ring start empty with
    // both indices at 0.
    void* block = std::calloc(1, static_cast<std::size_t>(n) + 12);
    if (!block) return nullptr;
    SerialRing* ring = static_cast<SerialRing*>(block);
    ring->size = static_cast<std::int16_t>(n);
    return ring;
}

void ring_free(SerialRing* ring) {
    std::free(ring);
}

int ring_getc(SerialRing* r) {
    if (r->count <= 0 || r->size <= 0) return -1;
    int c = r->data()[r->get];
    r->get = static_cast<std::int16_t>(r->get + 1 == r->size ? 0 : r->get + 1);
    r->count = static_cast<std::int16_t>(r->count - 1);
    return c;
}

int ring_putc(SerialRing* r, int byte) {
    if (r->count >= r->size) return -1;
    r->data()[r->put] = static_cast<std::uint8_t>(byte);
    r->put = static_cast<std::int16_t>(r->put + 1 == r->size ? 0 : r->put + 1);
    r->count = static_cast<std::int16_t>(r->count + 1);
    if (r->count > r->hwm) r->hwm = r->count;
    return 0;
}

int ring_read(SerialRing* r, void* buffer, int n) {
    std::uint8_t* dst = static_cast<std::uint8_t*>(buffer);
    int taken = 0;
    // At most two runs: get up to put, or get up to the end of the data and then from 0.
    while (taken < n && r->count > 0 && r->size > 0) {
        // With size 8, get 6, put 2 and count 4, the first run copies bytes 6 and 7, and the
        // second starts at 0 and copies 2.
        int end = r->get < r->put ? r->put : r->size;
        int run = end - r->get;
        if (run > r->count) run = r->count;
        if (run > n - taken) run = n - taken;
        std::memcpy(dst + taken, r->data() + r->get, static_cast<std::size_t>(run));
        int get = r->get + run;
        r->get = static_cast<std::int16_t>(get == r->size ? 0 : get);
        r->count = static_cast<std::int16_t>(r->count - run);
        taken += run;
    }
    return taken;
}

int ring_write(SerialRing* r, const void* bytes, int n) {
    const std::uint8_t* src = static_cast<const std::uint8_t*>(bytes);
    int stored = 0;
    while (stored < n && r->count < r->size) {
        // The run stops at the physical end first: with size 8, put 6, count 3 and n 5, it stores
        // 2 bytes, wraps, then stores 3.
        int run = r->size - r->put;
        if (run > r->size - r->count) run = r->size - r->count;
        if (run > n - stored) run = n - stored;
        std::memcpy(r->data() + r->put, src + stored, static_cast<std::size_t>(run));
        int put = r->put + run;
        r->put = static_cast<std::int16_t>(put == r->size ? 0 : put);
        r->count = static_cast<std::int16_t>(r->count + run);
        stored += run;
    }
    if (r->count > r->hwm) r->hwm = r->count;
    return stored;
}
