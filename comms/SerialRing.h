#pragma once
// The byte ring shared between the UART driver and the resident serial driver, and used by the
// data link for its reply codes. Little-endian layout: int16 size, put, get, count, high-water
// mark, then `size` data bytes. The writer moves put and raises count; the reader moves get and
// lowers count.

#include <bit>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the ring layout is little-endian");

struct SerialRing {
    std::int16_t size;
    std::int16_t put;
    std::int16_t get;
    std::int16_t count;
    std::int16_t hwm;

    std::uint8_t* data() { return reinterpret_cast<std::uint8_t*>(this) + sizeof(SerialRing); }
};
static_assert(sizeof(SerialRing) == 10, "ring header is five int16 fields");

// A ring of n data bytes on the heap (a block of n + 12 bytes); null when out of memory or when
// n is not 1 to 32767.
SerialRing* ring_create(int n);
void ring_free(SerialRing* ring);

int ring_getc(SerialRing* ring);           // byte, or -1 when empty
int ring_putc(SerialRing* ring, int byte); // 0, or -1 when full
int ring_read(SerialRing* ring, void* buffer, int n);
int ring_write(SerialRing* ring, const void* bytes, int n);
