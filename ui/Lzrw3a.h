#pragma once
// LZRW3-A: an LZ77 coder whose copy items name an entry of a 4096-entry hash
// table of earlier positions (512 sets of 8). The client only decompresses;
// the compressor serves the build-time resource tool.
//
// Block layout: a 4-byte little-endian flag (0 compressed, 1 stored: a plain
// copy follows), then groups of a 16-bit little-endian control word and up to
// 16 items; control bit 0 describes the first item, 0 a literal byte, 1 a
// two-byte copy item (12-bit table index, length 3-18).

#include <cstddef>
#include <cstdint>
#include <vector>

struct Lzrw3aIdentity {
    std::uint32_t id;
    std::uint32_t memory;
    const char* name;
    const char* version;
    const char* date;
    const char* copyright;
    const char* author;
    const char* affiliation;
    const char* vendor;
};

extern const Lzrw3aIdentity lzrw3aIdentity;

inline constexpr std::int16_t kLzrw3aIdentify = 0;
inline constexpr std::int16_t kLzrw3aCompress = 1;
inline constexpr std::int16_t kLzrw3aDecompress = 2;

// Work memory the decompressor needs: the table as 32-bit positions.
inline constexpr std::size_t kLzrw3aTableBytes = 4096 * 4;

// Compresses into the stored form when that is not larger. Empty input gives
// the 4 flag bytes alone.
std::vector<std::uint8_t> lzrw3aCompressBlock(const std::uint8_t* src, std::size_t length);

// Expands `length` bytes at src into dst, writing at most `capacity` bytes.
// False when the block is corrupt: a bad flag, a cut item, a copy that would
// run past `capacity`. `produced` is set in every case.
bool lzrw3aDecompressBlock(void* work, std::size_t workBytes, const std::uint8_t* src,
                           std::size_t length, std::uint8_t* dst, std::size_t capacity,
                           std::size_t* produced);

// The entry point: action 0 stores the identity in *identity; 1 compresses
// (dst must hold length + 4 bytes); 2 decompresses with the capacity given in
// *dstLength on entry. *dstLength is the number of bytes produced. The work
// memory is aligned up to a multiple of 4 first. False when the action failed
// or is unknown.
bool lzrw3aCompress(std::int16_t action, void* work, std::size_t workBytes, const std::uint8_t* src,
                    std::uint32_t length, std::uint8_t* dst, std::uint32_t* dstLength,
                    const Lzrw3aIdentity** identity = nullptr);
