#pragma once
// The image resource file ("parlomex.res"), single image files ("%s.img") and
// the palette file ("%s.pal").
//
// Resource file, little-endian, no file header; records up to the end:
//   9 bytes name (NUL-padded, compared without case), 1 byte flag (' ' read
//   from the file at every request, '!' preloaded and kept, other values
//   preloaded and handed out once), u32 isize, u32 csize, csize packed bytes.
// Single image file: u32 isize, u32 csize, then the packed bytes.
// Packed image: int16 width, int16 height, int16 (unused), then the pixels
// (width * height palette indices, row by row) as an LZRW3-A block. The
// expanded image is the same header and the raw pixels: isize bytes.

#include <cstdint>

inline constexpr std::int32_t kImageHeaderBytes = 6;
inline constexpr std::int32_t kResourceRecordHeader = 18;
// Largest expanded image taken from a file (an 800x600 screen is 480,006 bytes).
inline constexpr std::int32_t kMaxImageBytes = 8 * 1024 * 1024;
inline constexpr std::int32_t kPaletteBytes = 1024;

struct ImageRecord {
    ImageRecord* next;
    char name[9];
    std::uint8_t flag;
    std::int32_t offset;
    std::int32_t isize;
    std::int32_t csize;
    std::uint8_t* data;
};

// Head of the record list, newest first: the last record of a name wins.
ImageRecord* imageRecords();

// Opens the resource file and reads its index; 1 on success, 0 on failure with
// the reason on the standard error output.
int preload_images(const char* fileName);
// The packed image of a name (a toolkitAlloc buffer of csize bytes the caller
// releases), or null.
std::uint8_t* load_image(const char* name, std::int32_t* isize, std::int32_t* csize,
                         std::int16_t* width, std::int16_t* height);
// The expanded image (isize bytes, plus a guard) or null. An image whose header
// does not match its sizes, or whose pixels do not expand to exactly
// width * height bytes, gives null and the "unexpected length" text.
std::uint8_t* decomp_image(const char* name, const std::uint8_t* packed, std::int32_t isize,
                           std::int32_t csize);
std::uint8_t* get_image(const char* name, std::int32_t* isize, std::int32_t* csize,
                        std::int16_t* width, std::int16_t* height);
void free_image(std::uint8_t* image);

// The 256 palette entries of "%s.pal" (a toolkitAlloc buffer), or null.
std::uint32_t* load_palette(const char* name);

// Closes the resource file and drops the index (tests).
void closeImageFile();
