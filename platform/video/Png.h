#pragma once
// Indexed PNG files (colour type 3): the screenshots of the headless back-end,
// whose pixels are palette indices so tests can read them back exactly.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;   // width * height palette indices
    std::vector<std::uint32_t> palette; // 256 entries, 8-bit R | G << 8 | B << 16
};

// The palette is given in six-bit components and written widened to 8 bits.
bool writeIndexedPng(const std::string& path, int width, int height, const std::uint8_t* pixels,
                     const std::uint32_t* palette6);
// Reads an indexed PNG of at most 256 colours; false when the file is not one.
bool readIndexedPng(const std::string& path, IndexedImage& out);

// Six-bit colour component to eight bits.
inline std::uint8_t widenColour(std::uint32_t v) {
    return static_cast<std::uint8_t>(((v & 63) << 2) | ((v & 63) >> 4));
}

} // namespace platform
