/*
 * Packs and unpacks single blocks with a table of earlier positions that both sides build up in
 * step. The compressor searches the set chosen by the next three bytes and sends a table index,
 * not a distance; the decompressor looks that index up in its own table. Both must therefore start
 * from the same table and make the same put calls in the same order, or a later index would name
 * another position. lzrw3aCompress selects the action and aligns the work memory, which only
 * decompression uses.
 */
#include "ui/Lzrw3a.h"

#include <cstring>
#include <memory>

const Lzrw3aIdentity lzrw3aIdentity = {
    0x01B90B91u,       16400u,         "LZRW3-A",      "1.0", "15-Jul-1990", "Public Domain",
    "The LZRW author", "The LZRW lab", "Public Domain"};

namespace {

constexpr std::uint32_t kFlagCompress = 0;
constexpr std::uint32_t kFlagCopy = 1;
constexpr std::size_t kFlagBytes = 4;
constexpr int kTableLength = 4096;
constexpr int kDepth = 8;
constexpr std::uint32_t kMinMatch = 3;
constexpr std::uint32_t kMaxMatch = 18;
// Two control bytes and 16 copy items of two bytes, 34 in all.
constexpr std::size_t kMaxCompressedGroup = 2 + 16 * 2;
// Positions in the table; this one stands for the start string.
constexpr std::uint32_t kStart = 0xFFFFFFFFu;
// Padded for the decoder's copies of 8 bytes at a time.
const std::uint8_t kStartString[24] = "123456789012345678";

// First entry of the set of the three bytes.
inline std::uint32_t hashSet(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2) {
    std::uint32_t x = (std::uint32_t{b0} << 8) ^ (std::uint32_t{b1} << 4) ^ b2;
    // Keeps 9 bits as the set number and multiplies by the 8 entries of a set. Bytes 0, 0, 1 give
    // x = 1, then 40543 >> 4 = 2533, 2533 & 511 = 485, and so entry 3880.
    return (((40543u * x) >> 4) & 511u) << 3;
}

// Lets the match loop treat an unused entry like a real position. The start string has 18
// characters, which is why k must stay below kMaxMatch for it.
inline std::uint8_t at(const std::uint8_t* data, std::uint32_t pos, std::uint32_t k) {
    return pos == kStart ? kStartString[k] : data[pos + k];
}

// The slots belong to the caller. One cycle counter serves all sets, so a put into one set also
// moves the place that the next put into another set will replace.
struct Table {
    std::uint32_t* slot;
    unsigned cycle = 0;
    void put(std::uint32_t base, std::uint32_t pos) {
        slot[base + cycle] = pos;
        cycle = (cycle + 1) & (kDepth - 1);
    }
};

// Builds the stored form, exactly 4 bytes longer than the input, which is also the upper bound of
// what the compressor returns.
std::vector<std::uint8_t> stored(const std::uint8_t* src, std::size_t length) {
    std::vector<std::uint8_t> out(kFlagBytes + length, 0);
    out[0] = kFlagCopy;
    if (length > 0) std::memcpy(out.data() + kFlagBytes, src, length);
    return out;
}

} // namespace

// Makes one pass, taking the longest match found at each position or sending one literal, and
// falls back to the stored form when the output outgrows its limit.
std::vector<std::uint8_t> lzrw3aCompressBlock(const std::uint8_t* src, std::size_t length) {
    std::vector<std::uint32_t> slots(kTableLength, kStart);
    Table table{slots.data()};
    std::vector<std::uint8_t> out(kFlagBytes, 0);
    out[0] = kFlagCompress;
    out.reserve(length + kFlagBytes + kMaxCompressedGroup);
    auto hashAt = [&](std::size_t p) {
        // Bytes past the end count as 0. This touches only the last two positions, where no match
        // is searched and which never enter the table.
        auto byte = [&](std::size_t i) { return i < length ? src[i] : std::uint8_t{0}; };
        return hashSet(byte(p), byte(p + 1), byte(p + 2));
    };

    std::size_t pos = 0;
    // The control word precedes its items, so two bytes are held here and filled in once the group
    // ends.
    std::size_t control = out.size();
    out.resize(out.size() + 2);
    unsigned items = 0;
    std::uint16_t bits = 0;
    // Sets of the last two literals whose positions are not yet in the table.
    bool have1 = false, have2 = false;
    std::uint32_t set1 = 0, set2 = 0;

    while (pos < length) {
        // Inputs of 1 to 5 bytes are stored at once, since the flag and the first control word
        // already take 6 bytes.
        if (out.size() > length) return stored(src, length);
        std::uint32_t set0 = hashAt(pos);
        std::uint32_t bestLen = 0, bestEntry = 0;
        // The search reads up to 18 bytes without a bounds check, so the last 17 bytes of the
        // input go out as literals unless an earlier match covers them.
        if (length - pos >= kMaxMatch) {
            for (int d = 0; d < kDepth; ++d) {
                std::uint32_t p = slots[set0 + d];
                std::uint32_t n = 0;
                while (n < kMaxMatch && at(src, p, n) == src[pos + n])
                    ++n;
                if (n > bestLen) {
                    bestLen = n;
                    bestEntry = static_cast<std::uint32_t>(d);
                }
            }
        }
        auto here = static_cast<std::uint32_t>(pos);
        if (bestLen < kMinMatch) {
            out.push_back(src[pos]);
            ++pos;
            // A literal's position enters the table two literals later, when the decompressor also
            // has the three bytes to hash. With literals at 10, 11 and 12, handling 12 puts 10.
            if (have2) table.put(set2, here - 2);
            set2 = set1;
            have2 = have1;
            set1 = set0;
            have1 = true;
        } else {
            std::uint32_t index = set0 + bestEntry;
            // Index 0xA5C with length 7 becomes the bytes 0xA4 and 0x5C.
            out.push_back(
                static_cast<std::uint8_t>(((index & 0xF00) >> 4) | (bestLen - kMinMatch)));
            out.push_back(static_cast<std::uint8_t>(index & 0xFF));
            bits = static_cast<std::uint16_t>(bits | (1u << items));
            pos += bestLen;
            // The matched bytes complete the triples of the waiting literals, so these are put
            // now, oldest first, and the item's own position last. Positions inside the match are
            // not entered. The decompressor repeats exactly this order.
            if (have1) {
                if (have2) table.put(set2, here - 2);
                table.put(set1, here - 1);
            }
            have1 = have2 = false;
            table.put(set0, here);
        }
        if (++items == 16) {
            out[control] = static_cast<std::uint8_t>(bits & 0xFF);
            out[control + 1] = static_cast<std::uint8_t>(bits >> 8);
            items = 0;
            bits = 0;
            control = out.size();
            out.resize(out.size() + 2);
        }
    }
    if (items == 0) {
        out.resize(control); // no items after the last full group
    } else {
        out[control] = static_cast<std::uint8_t>(bits & 0xFF);
        out[control + 1] = static_cast<std::uint8_t>(bits >> 8);
    }
    // The check in the loop runs before an item is added, so the size after the last item is
    // checked here.
    if (out.size() > length + kFlagBytes) return stored(src, length);
    return out;
}

namespace {

// Copies one copy item of `len` bytes (3 to 18) from `src`, which lies before `dst` in the
// output or is the start string. With room for 24 bytes and 8 or more bytes between the two,
// it copies 8 bytes at a time (the few past `len` are overwritten by what follows); closer
// sources repeat a short run and go byte by byte, as the format asks.
inline void copyItem(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t len,
                     bool roomForWide) {
    if (roomForWide && (src == kStartString || dst - src >= 8)) {
        std::uint8_t chunk[8];
        // The longest item, 18 bytes, takes three chunks, hence the room for 24.
        for (std::uint32_t k = 0; k < len; k += 8) {
            std::memcpy(chunk, src + k, 8);
            std::memcpy(dst + k, chunk, 8);
        }
        return;
    }
    // With a source 3 bytes back and a length of 6, abc must grow to abcabc, so the later bytes
    // are read only after this loop has written them.
    for (std::uint32_t k = 0; k < len; ++k)
        dst[k] = src[k];
}

} // namespace

// Replays the compressor's table updates while it writes, using dst itself as the text that the
// table positions point into.
bool lzrw3aDecompressBlock(void* work, std::size_t workBytes, const std::uint8_t* src,
                           std::size_t length, std::uint8_t* dst, std::size_t capacity,
                           std::size_t* produced) {
    *produced = 0;
    // The table memory is required even for a stored block, which does not use it.
    if (length < kFlagBytes || workBytes < kLzrw3aTableBytes) return false;
    std::uint32_t flag = src[0] | (src[1] << 8) | (src[2] << 16) | (std::uint32_t{src[3]} << 24);
    const std::uint8_t* in = src + kFlagBytes;
    const std::uint8_t* end = src + length;
    if (flag == kFlagCopy) {
        std::size_t n = length - kFlagBytes;
        if (n > capacity) return false;
        if (n > 0) std::memcpy(dst, in, n);
        *produced = n;
        return true;
    }
    if (flag != kFlagCompress) return false;

    auto* slots = static_cast<std::uint32_t*>(work);
    for (int i = 0; i < kTableLength; ++i)
        slots[i] = kStart;
    Table table{slots};
    // Every position in the table lies before the output's end when an item reads it, so a
    // copy item needs one check: that its bytes fit in what is left of the capacity.
    std::size_t out = 0;
    unsigned literals = 0;
    // The value 1 means that the group is used up, so the first pass reads a control word.
    std::uint32_t control = 1;
    while (in != end) {
        if (control == 1) {
            if (end - in < 2) break; // a lone trailing byte cannot start a group
            // Bit 16 is a marker above the 16 item bits. After 16 shifts it is all that is left,
            // and control equals 1 again.
            control = 0x10000u | in[0] | (std::uint32_t{in[1]} << 8);
            in += 2;
            // A control word with no items behind it is accepted as the end of the block.
            if (in == end) break;
        }
        if (control & 1) {
            if (end - in < 2) {
                *produced = out;
                return false;
            }
            std::uint32_t index = ((in[0] & 0xF0u) << 4) | in[1];
            std::uint32_t len = (in[0] & 0x0Fu) + kMinMatch;
            in += 2;
            // Cannot wrap, since both branches refuse to move out beyond capacity.
            std::size_t left = capacity - out;
            if (len > left) {
                *produced = out;
                return false;
            }
            std::uint32_t from = slots[index];
            copyItem(dst + out, from == kStart ? kStartString : dst + from, len, left >= 24);
            auto start = static_cast<std::uint32_t>(out);
            out += len;
            // One or two literals may still wait for their following bytes. The copy just made
            // supplied at least 3, so the hashes below read only written output.
            if (literals > 0) {
                std::uint32_t r = start - literals;
                table.put(hashSet(dst[r], dst[r + 1], dst[r + 2]), r);
                if (literals == 2) {
                    ++r;
                    table.put(hashSet(dst[r], dst[r + 1], dst[r + 2]), r);
                }
                literals = 0;
            }
            // Clearing the low three bits gives the first entry of the set, 0xA5C becoming 0xA58.
            // The compressor hashed this position to that same set, so no hash is needed here.
            table.put(index & ~std::uint32_t{kDepth - 1}, start);
        } else {
            if (out == capacity) {
                *produced = out;
                return false;
            }
            dst[out++] = *in++;
            if (++literals == 3) {
                auto p = static_cast<std::uint32_t>(out - 3);
                table.put(hashSet(dst[p], dst[p + 1], dst[p + 2]), p);
                // The oldest of the three is now in the table; the other two still lack following
                // bytes.
                literals = 2;
            }
        }
        control >>= 1;
    }
    *produced = out;
    // False here means that a lone byte was left where a control word should begin.
    return in == end;
}

bool lzrw3aCompress(std::int16_t action, void* work, std::size_t workBytes, const std::uint8_t* src,
                    std::uint32_t length, std::uint8_t* dst, std::uint32_t* dstLength,
                    const Lzrw3aIdentity** identity) {
    auto address = reinterpret_cast<std::uintptr_t>(work);
    // An address with remainder 1 skips 3 bytes, and an aligned one skips none. The skipped bytes
    // are taken off the size, so unaligned memory must be up to 3 bytes larger than the table.
    std::size_t skip = (4 - address % 4) % 4;
    void* aligned =
        work != nullptr && workBytes >= skip ? static_cast<std::uint8_t*>(work) + skip : nullptr;
    std::size_t alignedBytes = aligned != nullptr ? workBytes - skip : 0;
    switch (action) {
    case kLzrw3aIdentify:
        if (identity != nullptr) *identity = &lzrw3aIdentity;
        return true;
    case kLzrw3aCompress: {
        // Compression uses its own table and ignores both work and the value of *dstLength on
        // entry.
        std::vector<std::uint8_t> packed = lzrw3aCompressBlock(src, length);
        if (dst == nullptr || dstLength == nullptr || packed.size() > length + kFlagBytes)
            return false;
        std::memcpy(dst, packed.data(), packed.size());
        *dstLength = static_cast<std::uint32_t>(packed.size());
        return true;
    }
    case kLzrw3aDecompress: {
        if (dstLength == nullptr || aligned == nullptr) return false;
        std::size_t produced = 0;
        // Bytes written before a failure are still counted in *dstLength.
        bool ok =
            lzrw3aDecompressBlock(aligned, alignedBytes, src, length, dst, *dstLength, &produced);
        *dstLength = static_cast<std::uint32_t>(produced);
        return ok;
    }
    default:
        return false;
    }
}
