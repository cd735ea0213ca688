/*
 * Blocks are packed and unpacked again, damaged blocks must be refused, and the combined entry
 * point is called once for each action. A block starts with a four-byte flag, 0 for compressed and
 * 1 for stored data, and the payload follows. The helpers supply a guarded decompression and
 * repeatable picture-like input. The random data comes from fixed seeds, so a failure can be
 * reproduced.
 */
#include "ui/Lzrw3a.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> expand(const std::vector<std::uint8_t>& packed, std::size_t capacity,
                                 bool* ok) {
    std::vector<std::uint8_t> work(kLzrw3aTableBytes);
    // One guard byte follows the permitted output. It reveals a write just past the capacity, and
    // keeps the buffer non-empty when the capacity is 0.
    std::vector<std::uint8_t> out(capacity + 1, 0xEE);
    std::size_t produced = 0;
    *ok = lzrw3aDecompressBlock(work.data(), work.size(), packed.data(), packed.size(), out.data(),
                                capacity, &produced);
    EXPECT_EQ(out[capacity], 0xEE) << "wrote past the capacity";
    // Drops the guard and any unused room. produced starts at 0, so a block refused before it is
    // set gives an empty result.
    out.resize(produced);
    return out;
}

// The generator's raw values are reduced with % because the standard fixes the output of mt19937
// but not that of its distributions. The same seed thus gives the same picture on every platform.
std::vector<std::uint8_t> imageLike(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> p(static_cast<size_t>(w) * h, 255);
    for (int k = 0; k < 12; ++k) { // boxes and text-like strokes
        int x = static_cast<int>(rng() % w), y = static_cast<int>(rng() % h);
        // Boxes are 1 to 30 wide and 1 to 12 high, so none is empty.
        int bw = 1 + static_cast<int>(rng() % 30), bh = 1 + static_cast<int>(rng() % 12);
        auto c = static_cast<std::uint8_t>(rng() % 16);
        // Both loops are clipped to the picture: a box 10 wide at x 95 of 99 stops after four
        // columns, where it would otherwise run into the next row.
        for (int j = y; j < std::min(h, y + bh); ++j)
            for (int i = x; i < std::min(w, x + bw); ++i)
                p[static_cast<size_t>(j) * w + i] = c;
    }
    return p;
}

} // namespace

TEST(Lzrw3a, RoundTripsAndCompresses) {
    std::mt19937 rng(7);
    std::vector<std::vector<std::uint8_t>> inputs;
    inputs.push_back({});
    inputs.push_back({42});
    inputs.push_back(std::vector<std::uint8_t>(5000, 0));
    const std::string text = "123456789012345678 the start string, then repeats repeats repeats";
    inputs.push_back(std::vector<std::uint8_t>(text.begin(), text.end()));
    // Lengths just below, at and just above 18 and 36 test the boundaries, and using three byte
    // values makes repeats frequent.
    for (int n : {17, 18, 19, 35, 36, 37, 288, 4097}) {
        std::vector<std::uint8_t> v(static_cast<size_t>(n));
        for (auto& b : v)
            b = static_cast<std::uint8_t>(rng() % 3);
        inputs.push_back(v);
    }
    // Runs shorter than a copy: each copy reads bytes it has only just written.
    for (int period = 1; period <= 9; ++period) {
        // Period 3 gives "abcabc...". Expanding it needs a forward copy byte by byte, as a block
        // move would read bytes not yet written. Since 203 is 7 x 29, the data ends inside a
        // pattern for every period except 1 and 7.
        std::vector<std::uint8_t> v(203);
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = static_cast<std::uint8_t>('a' + i % static_cast<std::size_t>(period));
        inputs.push_back(v);
    }
    std::vector<std::uint8_t> noise(20000);
    for (auto& b : noise)
        b = static_cast<std::uint8_t>(rng());
    inputs.push_back(noise);
    // Heights 23 to 42 give sizes from 2277 to 4158 bytes.
    for (unsigned seed = 1; seed <= 20; ++seed)
        inputs.push_back(imageLike(99, 22 + seed, seed));

    for (const auto& in : inputs) {
        std::vector<std::uint8_t> packed = lzrw3aCompressBlock(in.data(), in.size());
        // Packing may add the four flag bytes but no more, so a buffer of the input size plus 4 is
        // enough for any of these.
        ASSERT_LE(packed.size(), in.size() + 4);
        bool ok = false;
        // The capacity is the exact input size, so decompression has to manage without spare room
        // at the end.
        EXPECT_EQ(expand(packed, in.size(), &ok), in) << "size " << in.size();
        EXPECT_TRUE(ok);
    }
    // Incompressible input falls back to the stored form; repetitive input shrinks.
    std::vector<std::uint8_t> packed = lzrw3aCompressBlock(noise.data(), noise.size());
    EXPECT_EQ(packed[0], 1);
    EXPECT_EQ(packed.size(), noise.size() + 4);
    std::vector<std::uint8_t> image = imageLike(640, 480, 99);
    // The picture has 307200 bytes and must pack into fewer than 76800.
    EXPECT_LT(lzrw3aCompressBlock(image.data(), image.size()).size(), image.size() / 4);
    // Empty input still produces a block, the flag alone, and a null pointer is accepted with
    // length 0.
    EXPECT_EQ(lzrw3aCompressBlock(nullptr, 0), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(Lzrw3a, RefusesCorruptBlocks) {
    std::vector<std::uint8_t> in(300, 'a');
    std::vector<std::uint8_t> packed = lzrw3aCompressBlock(in.data(), in.size());
    // The damaged copies below are made from this block, so it has to be in the compressed form.
    ASSERT_EQ(packed[0], 0);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::size_t capacity;
    };
    // After the flag, the low bit set in 0x01 0x00 announces a copy item, which takes two bytes.
    const std::vector<std::uint8_t> cut = {0, 0, 0, 0, 0x01, 0x00, 0x00}; // copy item of one byte
    std::vector<std::uint8_t> badFlag = packed;
    badFlag[0] = 2;
    std::vector<std::uint8_t> highFlag = packed;
    // The first byte stays 0 here, so a decoder that looked at that byte alone would accept the
    // block. All four have to be checked.
    highFlag[3] = 1;
    // The two capacity cases miss by one byte each: 300 bytes into 299, and three stored bytes
    // into room for two.
    const Case cases[] = {{"copy item cut in half", cut, 300},
                          {"flag 2", badFlag, 300},
                          {"flag with a high byte", highFlag, 300},
                          {"shorter than the flag", {0, 0}, 300},
                          {"output past the capacity", packed, 299},
                          {"stored block too long", {1, 0, 0, 0, 1, 2, 3}, 2}};
    for (const Case& c : cases) {
        bool ok = true;
        expand(c.bytes, c.capacity, &ok);
        EXPECT_FALSE(ok) << c.what;
    }
    bool ok = false;
    // The counterpart to the last case: stored data that fills the capacity exactly is accepted.
    EXPECT_EQ(expand({1, 0, 0, 0, 9, 8}, 2, &ok), (std::vector<std::uint8_t>{9, 8}));
    EXPECT_TRUE(ok);
}

TEST(Lzrw3a, EntryPointAndIdentity) {
    const Lzrw3aIdentity* id = nullptr;
    // Identifying needs neither work memory nor buffers, so these may be null. The result points
    // at the global lzrw3aIdentity itself, and the caller has nothing to free.
    ASSERT_TRUE(lzrw3aCompress(kLzrw3aIdentify, nullptr, 0, nullptr, 0, nullptr, nullptr, &id));
    ASSERT_EQ(id, &lzrw3aIdentity);
    EXPECT_EQ(id->id, 28904337u);
    EXPECT_EQ(id->memory, 16400u);
    EXPECT_STREQ(id->name, "LZRW3-A");
    EXPECT_STREQ(id->version, "1.0");
    EXPECT_STREQ(id->date, "15-Jul-1990");
    EXPECT_STREQ(id->copyright, "Public Domain");
    EXPECT_STREQ(id->vendor, "Public Domain");

    const std::string text(1000, 'z');
    std::vector<std::uint8_t> packed(text.size() + 4);
    // Compression succeeds with length at 0, so it is not read as the room available. The caller
    // has to provide the input size plus 4 itself.
    std::uint32_t length = 0;
    ASSERT_TRUE(lzrw3aCompress(kLzrw3aCompress, nullptr, 0,
                               reinterpret_cast<const std::uint8_t*>(text.data()),
                               static_cast<std::uint32_t>(text.size()), packed.data(), &length));
    // Work memory that starts off the 4-byte grid is aligned first.
    std::vector<std::uint8_t> work(kLzrw3aTableBytes + 8);
    std::vector<std::uint8_t> out(text.size());
    // When decompressing, this value goes in as the room in out and comes back as the number of
    // bytes written.
    std::uint32_t produced = static_cast<std::uint32_t>(out.size());
    // Aligning to 4 bytes skips three at most. The buffer passed here has seven more than the
    // table needs, so the table still fits.
    ASSERT_TRUE(lzrw3aCompress(kLzrw3aDecompress, work.data() + 1, work.size() - 1, packed.data(),
                               length, out.data(), &produced));
    EXPECT_EQ(produced, text.size());
    EXPECT_EQ(std::string(out.begin(), out.end()), text);
    // An unknown action code is refused even though the other arguments are usable.
    EXPECT_FALSE(
        lzrw3aCompress(7, work.data(), work.size(), packed.data(), length, out.data(), &produced));
}
