// Arbitrary bytes as an LZRW3-A block, expanded into a buffer of exactly the capacity given (so
// that a write past it is caught), and checked against a plain decoder that follows the format
// one byte at a time: the same bytes, the same count and the same verdict.
//
// Input: bytes 0-1 the capacity (little-endian), the rest the block.

#include "ui/Lzrw3a.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The format as written, with a bounds check on every byte it reads or writes.
bool plainDecode(const std::uint8_t* src, std::size_t length, std::vector<std::uint8_t>& out,
                 std::size_t capacity) {
    static const char start[] = "123456789012345678";
    const std::uint32_t fromStart = 0xFFFFFFFFu;
    out.clear();
    if (length < 4) return false;
    std::uint32_t flag = src[0] | (src[1] << 8) | (src[2] << 16) | (std::uint32_t{src[3]} << 24);
    if (flag == 1) {
        if (length - 4 > capacity) return false;
        out.assign(src + 4, src + length);
        return true;
    }
    if (flag != 0) return false;
    std::vector<std::uint32_t> table(4096, fromStart);
    unsigned cycle = 0;
    auto put = [&](std::uint32_t pos) {
        std::uint32_t x =
            (std::uint32_t{out[pos]} << 8) ^ (std::uint32_t{out[pos + 1]} << 4) ^ out[pos + 2];
        table[((((40543u * x) >> 4) & 511u) << 3) + cycle] = pos;
        cycle = (cycle + 1) & 7;
    };
    std::size_t at = 4;
    std::size_t pending = 0; // literals not yet hashed
    while (at < length) {
        if (length - at < 2) return false; // a lone trailing byte starts no group
        unsigned control = src[at] | (src[at + 1] << 8);
        at += 2;
        for (int item = 0; item < 16 && at < length; ++item, control >>= 1) {
            if (control & 1) {
                if (length - at < 2) return false;
                std::uint32_t index = ((src[at] & 0xF0u) << 4) | src[at + 1];
                std::uint32_t len = (src[at] & 0x0Fu) + 3;
                at += 2;
                if (out.size() + len > capacity) return false;
                std::uint32_t from = table[index];
                auto here = static_cast<std::uint32_t>(out.size());
                for (std::uint32_t k = 0; k < len; ++k)
                    out.push_back(from == fromStart ? static_cast<std::uint8_t>(start[k])
                                                    : out.at(from + k));
                for (std::size_t k = pending; k > 0; --k)
                    put(here - static_cast<std::uint32_t>(k));
                pending = 0;
                table[(index & ~7u) + cycle] = here; // the set the item named
                cycle = (cycle + 1) & 7;
            } else {
                if (out.size() == capacity) return false;
                out.push_back(src[at++]);
                if (++pending == 3) {
                    put(static_cast<std::uint32_t>(out.size() - 3));
                    pending = 2;
                }
            }
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::size_t capacity = data[0] | (data[1] << 8);
    const std::uint8_t* block = data + 2;
    std::size_t length = size - 2;

    std::vector<std::uint8_t> work(kLzrw3aTableBytes);
    // Exactly the capacity, on the heap: a byte written past it is an error the sanitizer sees.
    auto* dst = static_cast<std::uint8_t*>(std::malloc(capacity == 0 ? 1 : capacity));
    std::size_t produced = 0;
    bool ok =
        lzrw3aDecompressBlock(work.data(), work.size(), block, length, dst, capacity, &produced);
    std::vector<std::uint8_t> expected;
    bool plainOk = plainDecode(block, length, expected, capacity);
    if (ok != plainOk) std::abort();
    if (ok && (produced != expected.size() || !std::equal(expected.begin(), expected.end(), dst)))
        std::abort();
    std::free(dst);
    return 0;
}
