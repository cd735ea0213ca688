/*
 * Checks the byte ring through its C-style calls and by looking straight at its header fields. The
 * tests fix the memory layout, the accepted sizes, wrap-around, and what a full or empty ring
 * answers. A ring comes from ring_create and goes back through ring_free, which RingDeleter calls
 * when a test ends.
 */
#include "comms/SerialRing.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <string>

namespace {

struct RingDeleter {
    void operator()(SerialRing* r) const { ring_free(r); }
};
using RingPtr = std::unique_ptr<SerialRing, RingDeleter>;

TEST(SerialRing, HeaderIsFiveLittleEndianInt16s) {
    RingPtr r(ring_create(300));
    ASSERT_TRUE(r);
    r->put = 0x0102;
    r->get = 0x0304;
    r->count = 0x0506;
    r->hwm = 0x0708;
    const auto* bytes = reinterpret_cast<const unsigned char*>(r.get());
    // The first pair is the size: 300 is 0x012C, stored low byte first as 2C 01.
    const unsigned char expected[10] = {0x2C, 0x01, 0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(bytes[i], expected[i]) << "offset " << i;
    EXPECT_EQ(r->data(), bytes + 10);
}

TEST(SerialRing, CreateRefusesSizesOutsideInt16) {
    EXPECT_EQ(ring_create(0), nullptr);
    EXPECT_EQ(ring_create(32768), nullptr);
    RingPtr r(ring_create(32767));
    EXPECT_TRUE(r);
}

TEST(SerialRing, BytesWrapAroundInOrder) {
    RingPtr r(ring_create(8));
    for (int round = 0; round < 5; ++round) {
        std::string in = "abcdef";
        in[0] = static_cast<char>('a' + round);
        EXPECT_EQ(ring_write(r.get(), in.data(), 6), 6);
        char out[8];
        EXPECT_EQ(ring_read(r.get(), out, 8), 6);
        EXPECT_EQ(std::string(out, 6), in);
        EXPECT_EQ(r->count, 0);
    }
    // Five rounds move 30 bytes through 8 slots, so both positions end at 30 mod 8 = 6.
    EXPECT_EQ(r->get, r->put);
    EXPECT_EQ(r->hwm, 6);
}

TEST(SerialRing, FullRingReadsCompletelyAndRefusesMore) {
    RingPtr r(ring_create(8));
    ring_write(r.get(), "xyz", 3);
    char skip[3];
    ring_read(r.get(), skip, 3); // get and put now at 3
    EXPECT_EQ(ring_write(r.get(), "0123456789", 10), 8);
    // Equal positions occur both when the ring is empty and when it is full, so count has to tell
    // the two apart.
    EXPECT_EQ(r->get, r->put);
    EXPECT_EQ(ring_putc(r.get(), 'z'), -1);
    char out[10];
    EXPECT_EQ(ring_read(r.get(), out, 10), 8);
    EXPECT_EQ(std::string(out, 8), "01234567");
    EXPECT_EQ(ring_read(r.get(), out, 10), 0);
    EXPECT_EQ(ring_getc(r.get()), -1);
}

TEST(SerialRing, SingleBytesAndHighWaterMark) {
    RingPtr r(ring_create(4));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ring_putc(r.get(), 0xF0 + i), 0);
    EXPECT_EQ(r->hwm, 4);
    EXPECT_EQ(ring_getc(r.get()), 0xF0);
    EXPECT_EQ(ring_putc(r.get(), 0x11), 0);
    // The fourth byte wrapped put to 0, and 0x11 then went into slot 0.
    EXPECT_EQ(r->put, 1);
    const int expected[] = {0xF1, 0xF2, 0xF3, 0x11};
    for (int e : expected)
        EXPECT_EQ(ring_getc(r.get()), e);
}

TEST(SerialRing, ReadStopsAtWhatWasAsked) {
    RingPtr r(ring_create(16));
    ring_write(r.get(), "hello world", 11);
    char out[5];
    EXPECT_EQ(ring_read(r.get(), out, 5), 5);
    EXPECT_EQ(std::string(out, 5), "hello");
    EXPECT_EQ(r->count, 6);
}

} // namespace
