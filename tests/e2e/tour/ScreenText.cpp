/*
 * Finds texts in a screenshot by comparing pixels with the fonts' own glyph pictures. load() must
 * succeed first: it turns each font's pictures into ink masks, kept in fonts_. The queries then
 * try every font at every position of the picture, and fitsAt() decides on a single place.
 */
#include "ScreenText.h"

#include "ui/ImageFile.h"

#include <filesystem>

namespace fs = std::filesystem;

bool ScreenText::load(const std::string& resourceFile, const std::vector<std::string>& fonts,
                      std::string& error) {
    closeImageFile();
    // The toolkit opens files by DOS names: from the file's own folder.
    fs::path file(resourceFile);
    // The current folder belongs to the whole process, so it is put back before the result is
    // looked at, on failure as well as on success.
    fs::path here = fs::current_path();
    fs::current_path(file.parent_path());
    bool opened = preload_images(file.filename().string().c_str()) == 1;
    fs::current_path(here);
    if (!opened) {
        error = "cannot read " + resourceFile;
        return false;
    }
    fonts_.clear();
    for (const std::string& name : fonts) {
        Font font(128);
        std::vector<std::vector<std::uint8_t>> pixels(128);
        // Counted over all glyphs of one font together, since a single dense glyph may have more
        // ink than background.
        std::size_t counts[256] = {};
        for (int code = 32; code < 127; ++code) {
            std::string picture = name + std::to_string(code);
            std::int32_t isize = 0, csize = 0;
            std::int16_t w = 0, h = 0;
            std::uint8_t* image = get_image(picture.c_str(), &isize, &csize, &w, &h);
            // A code without a picture keeps its empty glyph of width 0.
            if (image == nullptr) continue;
            font[static_cast<std::size_t>(code)].width = w;
            font[static_cast<std::size_t>(code)].height = h;
            std::vector<std::uint8_t>& p = pixels[static_cast<std::size_t>(code)];
            // The pixels follow the header, one byte each, row by row. They are copied, so the
            // image can be freed at once.
            p.assign(image + kImageHeaderBytes, image + kImageHeaderBytes + w * h);
            for (std::uint8_t v : p)
                ++counts[v];
            free_image(image);
        }
        // A glyph's ink is what is not the font's background: white where the
        // glyph leaves the screen alone, or the colour an opaque font fills in.
        int background = 0;
        for (int v = 1; v < 256; ++v)
            if (counts[v] > counts[background]) background = v;
        for (std::size_t code = 0; code < 128; ++code) {
            Glyph& g = font[code];
            g.ink.resize(pixels[code].size());
            for (std::size_t i = 0; i < g.ink.size(); ++i)
                g.ink[i] = pixels[code][i] != background;
        }
        fonts_.push_back(std::move(font));
    }
    closeImageFile();
    if (fonts_.empty()) error = "no fonts";
    return !fonts_.empty();
}

// Goes over the text twice. The first pass checks that each glyph lies inside the picture and
// takes the colour of the first inked pixel; the second compares every pixel and relies on those
// bounds. x and y must not be negative.
bool ScreenText::fitsAt(const Font& font, const platform::IndexedImage& picture,
                        const std::string& text, int x, int y) const {
    auto at = [&](int px, int py) {
        return picture.pixels[static_cast<std::size_t>(py * picture.width + px)];
    };
    // The ink's colour: that of the first inked pixel.
    int colour = -1;
    for (int gx = x; unsigned char c : text) {
        const Glyph& g = font[c & 127];
        if (gx + g.width > picture.width || y + g.height > picture.height) return false;
        // The index gives the place in the glyph: with a width of 7, pixel 23 is column 2 of row
        // 3.
        for (std::size_t i = 0; colour < 0 && i < g.ink.size(); ++i)
            if (g.ink[i])
                colour = at(gx + static_cast<int>(i) % g.width, y + static_cast<int>(i) / g.width);
        gx += g.width;
    }
    // A text without any ink, such as spaces alone or "", has no colour to compare and never
    // counts as shown.
    if (colour < 0) return false;
    // A pixel must have the ink's colour exactly where the mask has ink, so a stray pixel of that
    // colour between the strokes also rules the place out. x moves along as the left edge of the
    // current glyph.
    for (unsigned char c : text) {
        const Glyph& g = font[c & 127];
        for (int gy = 0; gy < g.height; ++gy)
            for (int gx = 0; gx < g.width; ++gx)
                if (g.ink[static_cast<std::size_t>(gy * g.width + gx)] !=
                    (at(x + gx, y + gy) == colour))
                    return false;
        x += g.width;
    }
    return true;
}

bool ScreenText::showsIn(const Font& font, const platform::IndexedImage& picture,
                         const std::string& text) const {
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (fitsAt(font, picture, text, x, y)) return true;
    return false;
}

// The whole text has to stand in one font; glyphs of different fonts are not mixed.
bool ScreenText::shows(const platform::IndexedImage& picture, const std::string& text) const {
    for (const Font& font : fonts_)
        if (showsIn(font, picture, text)) return true;
    return false;
}

// Keeps the order of `wanted`, so an empty result means that every text was found.
std::vector<std::string> ScreenText::missing(const platform::IndexedImage& picture,
                                             const std::vector<std::string>& wanted) const {
    std::vector<std::string> out;
    for (const std::string& text : wanted)
        if (!shows(picture, text)) out.push_back(text);
    return out;
}
