/*
 * Finds packed images by name, expands them into checked buffers, and reads palettes.
 * preload_images builds the records list from one resource file and keeps that file open, because
 * load_image goes back to it for data that is not in memory. A name without a record is looked up
 * as a single file instead. get_image runs the whole path: load_image, decomp_image, then release
 * of the packed copy. The list, the file handle and the work buffer are shared state without
 * locking, so calls must not overlap.
 */
#include "ui/ImageFile.h"

#include "platform/dos/DosFiles.h"
#include "ui/Lzrw3a.h"
#include "ui/ToolkitHooks.h"
#include "ui/ToolkitMemory.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

ImageRecord* records = nullptr;
std::FILE* imageFile = nullptr;

constexpr std::size_t kWorkBytes = 20480;
constexpr std::uint8_t guardPattern[8] = {0xDE, 0xC0, 0xAD, 0x0B, 0x5A, 0xA5, 0x3C, 0xC3};
// Scratch memory for the LZRW3-A expander, with eight extra bytes at the end for the guard pattern
// that decomp_image writes before each expansion and compares afterwards.
alignas(8) std::uint8_t decompWork[kWorkBytes + sizeof guardPattern];

void report(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

// Joins the bytes lowest first: 10 02 00 00 (hex) gives 528. The top byte is shifted as unsigned
// so that it cannot overflow a signed int; a value from 80000000 hex up comes out negative, which
// is why sizes are tested for it.
std::int32_t readLe32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) |
                                     (static_cast<std::uint32_t>(p[3]) << 24));
}

// Both names must end within nine characters, which the forced NUL in record->name and the length
// test in load_image ensure.
bool sameName(const char* a, const char* b) {
    for (int i = 0; i < 9; ++i) {
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
    return true;
}

// Reads csize bytes at the file's position into a new buffer; null on failure.
std::uint8_t* readPacked(std::FILE* f, const char* label, std::int32_t csize) {
    char text[160];
    // A negative size would turn into a huge size_t in toolkitAlloc and fread, so the range is
    // tested before either.
    if (csize < 0 || csize > kMaxImageBytes + 64) {
        std::snprintf(text, sizeof text, "load_image: allocate image %s %ld failed\n", label,
                      static_cast<long>(csize));
        report(text);
        return nullptr;
    }
    auto* buffer = static_cast<std::uint8_t*>(toolkitAlloc(static_cast<std::size_t>(csize)));
    if (buffer == nullptr) {
        std::snprintf(text, sizeof text, "load_image: allocate image %s %ld failed\n", label,
                      static_cast<long>(csize));
        report(text);
        return nullptr;
    }
    if (std::fread(buffer, 1, static_cast<std::size_t>(csize), f) !=
        static_cast<std::size_t>(csize)) {
        std::snprintf(text, sizeof text, "load_image: read %s failed\n", label);
        report(text);
        toolkitFree(buffer);
        return nullptr;
    }
    return buffer;
}

// Either output pointer may be null. With fewer than four bytes there is no complete width and
// height, and both come out as 0.
void setSize(const std::uint8_t* packed, std::int32_t csize, std::int16_t* width,
             std::int16_t* height) {
    std::int16_t w = 0, h = 0;
    if (csize >= 4) {
        std::memcpy(&w, packed, 2);
        std::memcpy(&h, packed + 2, 2);
    }
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
}

} // namespace

ImageRecord* imageRecords() {
    return records;
}

// Once the file has been opened, further calls return 0 until closeImageFile has run, also when
// reading the index failed part-way. Records linked before a failure stay in the list.
int preload_images(const char* fileName) {
    if (imageFile != nullptr) {
        report("Image file already open");
        return 0;
    }
    imageFile = platform::openFile(fileName, "rb");
    if (imageFile == nullptr) {
        report("Unable to open image file");
        return 0;
    }
    char text[80];
    for (;;) {
        char name[9];
        std::size_t got = std::fread(name, 1, sizeof name, imageFile);
        // Ending exactly between two records is the normal end of the file; one to eight bytes of
        // a name count as rubbish.
        if (got == 0) return 1;
        if (got < sizeof name) {
            report("Trailing rubbish in image file");
            return 0;
        }
        auto* record = static_cast<ImageRecord*>(std::calloc(1, sizeof(ImageRecord)));
        if (record == nullptr) {
            report("Failed to allocate preload block\n");
            return 0;
        }
        std::memcpy(record->name, name, sizeof name);
        record->name[8] = '\0';
        std::uint8_t header[9];
        if (std::fread(header, 1, sizeof header, imageFile) != sizeof header) {
            std::free(record);
            report("Failed to read preload header\n");
            return 0;
        }
        record->flag = header[0];
        record->isize = readLe32(header + 1);
        record->csize = readLe32(header + 5);
        // The position now lies just behind the 18 header bytes. A first record with csize 100
        // gets offset 18, and the next record starts at 118.
        record->offset = static_cast<std::int32_t>(std::ftell(imageFile));
        // Linking comes before the remaining checks, so closeImageFile also frees a record whose
        // data could not be read.
        record->next = records;
        records = record;
        if (record->csize < 0) {
            report("Seek failed in image file");
            return 0;
        }
        if (record->flag == ' ') {
            if (std::fseek(imageFile, record->csize, SEEK_CUR) != 0) {
                report("Seek failed in image file");
                return 0;
            }
            continue;
        }
        // The extra byte keeps the request above zero, so a record with csize 0 also gets a real
        // pointer and null can stand for failure. load_image uses the same null test to tell data
        // in memory from data in the file.
        record->data = record->csize <= kMaxImageBytes + 64
                           ? static_cast<std::uint8_t*>(std::calloc(1, record->csize + 1u))
                           : nullptr;
        if (record->data == nullptr) {
            std::snprintf(text, sizeof text, "Failed to allocate preload memory %d\n",
                          record->csize);
            report(text);
            return 0;
        }
        if (std::fread(record->data, 1, static_cast<std::size_t>(record->csize), imageFile) !=
            static_cast<std::size_t>(record->csize)) {
            report("Failed to preload image\n");
            return 0;
        }
    }
}

std::uint8_t* load_image(const char* name, std::int32_t* isize, std::int32_t* csize,
                         std::int16_t* width, std::int16_t* height) {
    // Record names hold 8 characters: a longer name is never a record's, only a file's.
    ImageRecord* record = std::strlen(name) <= 8 ? records : nullptr;
    while (record != nullptr && !sameName(record->name, name))
        record = record->next;

    std::uint8_t* buffer = nullptr;
    if (record != nullptr && record->data != nullptr) {
        *isize = record->isize;
        *csize = record->csize;
        buffer = static_cast<std::uint8_t*>(toolkitAlloc(static_cast<std::size_t>(record->csize)));
        if (buffer == nullptr) {
            std::string line = std::string("load_image: allocate image ") + name + " " +
                               std::to_string(record->csize) + " failed";
            toolkitTraceLine(line.c_str());
            return nullptr;
        }
        std::memcpy(buffer, record->data, static_cast<std::size_t>(record->csize));
        // After the first copy the memory goes back, and the null pointer sends later requests for
        // this name to the file branch, which reads the same bytes at record->offset. A '!' record
        // keeps its copy for every request.
        if (record->flag != '!') {
            std::free(record->data);
            record->data = nullptr;
        }
    } else if (record != nullptr) {
        if (std::fseek(imageFile, record->offset, SEEK_SET) != 0 ||
            std::ftell(imageFile) != record->offset) {
            toolkitTraceLine("load_image: preload seek failed");
            return nullptr;
        }
        *isize = record->isize;
        *csize = record->csize;
        buffer = readPacked(imageFile, name, record->csize);
        if (buffer == nullptr) return nullptr;
    } else {
        std::string file = std::string(name) + ".img";
        std::FILE* f = platform::openFile(file, "rb");
        if (f == nullptr) {
            toolkitTraceLine(("load_image: open " + file + " failed").c_str());
            return nullptr;
        }
        char text[160];
        std::uint8_t word[4];
        if (std::fread(word, 1, 4, f) != 4) {
            std::snprintf(text, sizeof text, "load_image: isize %s failed\n", file.c_str());
            report(text);
            std::fclose(f);
            return nullptr;
        }
        *isize = readLe32(word);
        if (std::fread(word, 1, 4, f) != 4) {
            std::snprintf(text, sizeof text, "load_image: csize %s failed\n", file.c_str());
            report(text);
            std::fclose(f);
            return nullptr;
        }
        *csize = readLe32(word);
        buffer = readPacked(f, file.c_str(), *csize);
        std::fclose(f);
        if (buffer == nullptr) return nullptr;
    }
    setSize(buffer, *csize, width, height);
    return buffer;
}

std::uint8_t* decomp_image(const char* name, const std::uint8_t* packed, std::int32_t isize,
                           std::int32_t csize) {
    char text[160];
    // The header must describe exactly the image the sizes promise; anything
    // else came from a broken or hostile file and is refused, not expanded.
    std::int16_t w = -1, h = -1;
    // Width and height keep their -1 when packed is null or too short to hold the header, and so
    // fail the next test.
    if (packed != nullptr && csize >= kImageHeaderBytes) {
        std::memcpy(&w, packed, 2);
        std::memcpy(&h, packed + 2, 2);
    }
    // Width times height must equal isize less the 6 header bytes: 10 x 4 pixels need isize 46.
    // This ties the buffer length to the picture that the header announces.
    bool fits = packed != nullptr && csize >= kImageHeaderBytes + 4 && w >= 0 && h >= 0 &&
                isize >= kImageHeaderBytes && isize <= kMaxImageBytes &&
                static_cast<std::int64_t>(w) * h == isize - kImageHeaderBytes;
    if (!fits) {
        std::snprintf(text, sizeof text, "decomp_image: unexpected length in %s\n", name);
        report(text);
        return nullptr;
    }
    auto* buffer = static_cast<std::uint8_t*>(toolkitAlloc(static_cast<std::size_t>(isize) + 8));
    if (buffer == nullptr) {
        std::snprintf(text, sizeof text, "decomp_image: allocate image %s %ld failed\n", name,
                      static_cast<long>(csize));
        report(text);
        return nullptr;
    }
    // With isize 46 the guard fills bytes 46 to 53, right behind the pixels; the 8 added to the
    // allocation make room for it.
    std::memcpy(buffer + isize, guardPattern, sizeof guardPattern);
    std::memcpy(decompWork + kWorkBytes, guardPattern, sizeof guardPattern);
    std::uint32_t produced = static_cast<std::uint32_t>(isize - kImageHeaderBytes);
    bool ok = lzrw3aCompress(kLzrw3aDecompress, decompWork, kWorkBytes, packed + kImageHeaderBytes,
                             static_cast<std::uint32_t>(csize - kImageHeaderBytes),
                             buffer + kImageHeaderBytes, &produced);
    // The six header bytes are stored unpacked, so they are copied as they are and only the rest
    // goes through the expander.
    std::memcpy(buffer, packed, kImageHeaderBytes);
    // A changed guard means memory behind the pixels has already been overwritten, so the program
    // ends instead of returning null.
    if (std::memcmp(buffer + isize, guardPattern, sizeof guardPattern) != 0) {
        toolkitTraceLine("decomp_image: decompression overrun");
        std::exit(255);
    }
    if (std::memcmp(decompWork + kWorkBytes, guardPattern, sizeof guardPattern) != 0) {
        toolkitTraceLine("decomp_image: work buffer overrun");
        std::exit(255);
    }
    if (!ok || produced != static_cast<std::uint32_t>(isize - kImageHeaderBytes)) {
        std::snprintf(text, sizeof text, "decomp_image: unexpected length in %s\n", name);
        report(text);
        toolkitFree(buffer);
        return nullptr;
    }
    return buffer;
}

// The packed buffer is released whether or not the expansion worked. The out values come from
// load_image and can be set even when the result is null.
std::uint8_t* get_image(const char* name, std::int32_t* isize, std::int32_t* csize,
                        std::int16_t* width, std::int16_t* height) {
    std::uint8_t* packed = load_image(name, isize, csize, width, height);
    if (packed == nullptr) return nullptr;
    std::uint8_t* image = decomp_image(name, packed, *isize, *csize);
    toolkitFree(packed);
    return image;
}

void free_image(std::uint8_t* image) {
    if (image != nullptr) toolkitFree(image);
}

std::uint32_t* load_palette(const char* name) {
    std::string file = std::string(name) + ".pal";
    std::FILE* f = platform::openFile(file, "rb");
    if (f == nullptr) return nullptr;
    auto* entries = static_cast<std::uint32_t*>(toolkitAlloc(kPaletteBytes));
    std::uint8_t bytes[kPaletteBytes];
    bool ok = entries != nullptr && std::fread(bytes, 1, kPaletteBytes, f) == kPaletteBytes;
    std::fclose(f);
    if (!ok) {
        if (entries != nullptr) toolkitFree(entries);
        return nullptr;
    }
    for (int i = 0; i < 256; ++i)
        entries[i] = static_cast<std::uint32_t>(readLe32(bytes + 4 * i));
    return entries;
}

void closeImageFile() {
    if (imageFile != nullptr) std::fclose(imageFile);
    imageFile = nullptr;
    // The next pointer is saved before its record is freed. free accepts null, so records without
    // data need no test.
    while (records != nullptr) {
        ImageRecord* next = records->next;
        std::free(records->data);
        std::free(records);
        records = next;
    }
}
