/*
 * Loads named images and puts them on a Frame, trading memory for time by mode. Mode 0 expands the
 * image at construction, mode 1 at the first PutImage, and mode 2 anew for each PutImage. Unload
 * releases whichever buffers are held, and the destructor relies on it. Failures are reported
 * through the error pointer, which drawing calls overwrite with the frame's own.
 */
#include "ui/BitMap.h"

#include "ui/Frame.h"
#include "ui/ImageFile.h"
#include "ui/ToolkitHooks.h"

#include <cstdio>
#include <cstring>
#include <string>

// A header of width 0 and height 0 with no pixels after it. It is static storage, so Unload must
// not free it.
std::uint8_t emptyImage[6] = {0, 0, 0, 0, 8, 0};

namespace {

// Shared by every BitMap; a later failure overwrites it.
char loadErrorText[64];

// Colour 255 means no tint. The colour is ORed into each pixel: with colour 9, index 0 becomes 9
// while 255 stays 255. Negative dimensions count as zero.
void colourise(std::uint8_t* image, std::int32_t colour) {
    if (colour == 255 || image == nullptr) return;
    std::int16_t w, h;
    std::memcpy(&w, image, 2);
    std::memcpy(&h, image + 2, 2);
    std::size_t n =
        static_cast<std::size_t>(w < 0 ? 0 : w) * static_cast<std::size_t>(h < 0 ? 0 : h);
    auto c = static_cast<std::uint8_t>(colour);
    for (std::size_t i = 0; i < n; ++i)
        image[6 + i] |= c;
}

} // namespace

BitMap::BitMap(const char* name, std::int32_t colourArg, std::uint8_t modeArg)
    : mode(modeArg), colour(colourArg) {
    std::int16_t w = 0, h = 0;
    if (mode == 1 || mode == 2)
        packed = load_image(name, &isize, &csize, &w, &h);
    else
        image = get_image(name, &isize, &csize, &w, &h);
    if (packed == nullptr && image == nullptr) {
        std::snprintf(loadErrorText, sizeof loadErrorText, "Failed to load image %s", name);
        error = loadErrorText;
        isize = csize = 0;
        return;
    }
    size = ::Size(w, h);
    // For modes 1 and 2 there are no pixels yet; PutImage tints them after expanding.
    if (mode == 0) colourise(image, colour);
    error = nullptr;
}

BitMap::BitMap() : image(emptyImage) {}

BitMap::~BitMap() {
    Unload();
}

// Clearing both pointers makes a second call harmless, such as the destructor's after an explicit
// Unload.
void BitMap::Unload() {
    if (image != nullptr && image != emptyImage) free_image(image);
    if (packed != nullptr) toolkitFree(packed);
    image = nullptr;
    packed = nullptr;
}

int BitMap::PutImage(Frame* frame, Point at, std::int16_t action) {
    if (mode == 1 || mode == 2) {
        if (packed == nullptr) {
            error = "Bitmap image unloaded in BitMap::PutImage";
            return 0;
        }
        if (image == nullptr) {
            image = decomp_image("<bitmap>", packed, isize, csize);
            if (image == nullptr) {
                error = "BitMap expand failed in BitMap::PutImage";
                return 0;
            }
            colourise(image, colour);
        }
    } else if (image == nullptr) {
        error = "Bitmap image unloaded in BitMap::PutImage";
        return 0;
    }
    int result = frame->PutImage(Rect(at, size), image, action);
    error = frame->error;
    // Mode 1 has its expanded image now, so the packed copy goes and the object continues as mode
    // 0. Mode 2 does the reverse. Both happen whether or not the frame reported an error.
    if (mode == 1) {
        toolkitFree(packed);
        packed = nullptr;
        mode = 0;
    } else if (mode == 2) {
        free_image(image);
        image = nullptr;
    }
    return result;
}

std::uint8_t* BitMap::GetImage(Frame* frame, Point at) {
    std::uint8_t* buffer = frame->GetImage(Rect(at, size));
    error = frame->error;
    return buffer;
}

int BitMap::FillBox(Frame* frame, Point at, int colourFlag) {
    int result = frame->Fill(Rect(at, size), colourFlag);
    error = frame->error;
    return result;
}

// The shared object has static storage, is built on the first call and must not be deleted by
// callers.
BitMap* emptyBitMap() {
    static BitMap* shared = [] {
        static BitMap empty;
        return &empty;
    }();
    return shared;
}

// Loads without tint and expands at once; the caller owns the result. A failed load is traced,
// deleted and passed to toolkitFatal.
BitMap* new_BitMap(const char* name) {
    auto* bitmap = new BitMap(name, 255, 0);
    if (bitmap == nullptr || bitmap->error != nullptr) {
        std::string n = name;
        toolkitTraceLine(("new_BitMap failed: " + n).c_str());
        delete bitmap;
        toolkitFatal(("Cannot load BitMap: " + n).c_str());
    }
    return bitmap;
}
