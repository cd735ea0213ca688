#pragma once
// Writes pictures in the client's formats: records of the image resource file,
// single image files and the palette file.

#include "Canvas.h"

#include <cstdint>
#include <string>
#include <vector>

// Record flags.
inline constexpr std::uint8_t kFlagFromFile = ' ';
inline constexpr std::uint8_t kFlagKeep = '!';
inline constexpr std::uint8_t kFlagOnce = 'p';

// The packed image: the 6-byte header and the LZRW3-A pixels.
std::vector<std::uint8_t> packImage(const Canvas& picture);

struct PictureRecord {
    std::string name; // at most 8 characters
    std::uint8_t flag = kFlagFromFile;
    std::uint32_t isize = 0;
    std::vector<std::uint8_t> packed;
};

PictureRecord makeRecord(const std::string& name, std::uint8_t flag, const Canvas& picture);
// The bytes of one record of the resource file.
std::vector<std::uint8_t> recordBytes(const PictureRecord& record);
// The bytes of a single image file.
std::vector<std::uint8_t> singleImageBytes(const PictureRecord& record);
// 256 entries of red, green, blue (0-63) and 0.
std::vector<std::uint8_t> paletteBytes(const std::uint32_t* entries);

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
