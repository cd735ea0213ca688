/*
 * Saves a framebuffer of palette indices as an 8-bit palette PNG and loads one back, so the index
 * bytes survive the round trip. Both directions hold the file in a File, which closes it on each
 * return, and set up libpng's structures before a setjmp that receives its errors. The palette is
 * not symmetric: six-bit components go in, eight-bit ones come out.
 */
#include "platform/video/Png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

namespace platform {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f != nullptr) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

bool writeIndexedPng(const std::string& path, int width, int height, const std::uint8_t* pixels,
                     const std::uint32_t* palette6) {
    if (width <= 0 || height <= 0 || pixels == nullptr || palette6 == nullptr) return false;
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    // libpng reports an error in a later call by jumping back here, where setjmp then returns
    // non-zero. One branch thus frees the structures for a failed info struct and for a failed
    // write.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (int i = 0; i < 256; ++i) {
        // Red is in the low byte, then green, then blue. A component of 63 becomes 255 and one of
        // 32 becomes 130.
        colours[i].red = widenColour(palette6[i]);
        colours[i].green = widenColour(palette6[i] >> 8);
        colours[i].blue = widenColour(palette6[i] >> 16);
    }
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * width));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The deleter drops the result of fclose, so the flush is what turns a late write error, such
    // as a full disk, into false.
    return std::fflush(file.get()) == 0;
}

// A file refused by the format check leaves `out` as it was; an error while the rows are read
// returns false with `out` partly filled.
bool readIndexedPng(const std::string& path, IndexedImage& out) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    // The row loop below needs one byte per pixel and a single pass, so other depths, colour types
    // and interlaced files are refused.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
        png_get_bit_depth(png, info) != 8 ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    int w = static_cast<int>(png_get_image_width(png, info));
    int h = static_cast<int>(png_get_image_height(png, info));
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    out.width = w;
    out.height = h;
    // A file may hold fewer than 256 colours; the entries past its count stay 0.
    out.palette.assign(256, 0);
    for (int i = 0; i < count && i < 256; ++i)
        out.palette[i] = colours[i].red | (colours[i].green << 8) | (colours[i].blue << 16);
    out.pixels.assign(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        png_read_row(png, out.pixels.data() + static_cast<size_t>(y) * w, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace platform
