/*
 * Loads one font through FreeType and turns characters into small canvases of ink and paper. The
 * constructor opens the library, then the face, then reads the line metrics; ok_ is set only at
 * the end. Drawing and measuring both step by advance, so textWidth matches the distance draw
 * covers. FreeType keeps a single glyph slot per face, and each load overwrites it.
 */
#include "GlyphFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

// Both handles start null so that the destructor can tell how far the constructor got.
struct GlyphFont::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

GlyphFont::GlyphFont(const std::string& path, int pixelSize) : impl_(std::make_unique<Impl>()) {
    if (FT_Init_FreeType(&impl_->library) != 0) {
        error_ = "FreeType cannot start";
        return;
    }
    if (FT_New_Face(impl_->library, path.c_str(), 0, &impl_->face) != 0) {
        error_ = "cannot read font " + path;
        return;
    }
    FT_Face face = impl_->face;
    if (FT_IS_SCALABLE(face)) {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    } else if (face->num_fixed_sizes > 0) {
        // A bitmap font cannot be scaled, so its first built-in size is taken.
        FT_Select_Size(face, 0);
    }
    // FreeType measures in 1/64 pixel. The descender is negative below the baseline and is turned
    // into a positive depth: -192 becomes 3.
    ascender_ = static_cast<int>(face->size->metrics.ascender >> 6);
    descender_ = static_cast<int>(-(face->size->metrics.descender >> 6));
    ok_ = true;
}

GlyphFont::~GlyphFont() {
    // The face belongs to the library, so it has to go first.
    if (impl_->face != nullptr) FT_Done_Face(impl_->face);
    if (impl_->library != nullptr) FT_Done_FreeType(impl_->library);
}

bool GlyphFont::has(unsigned code) const {
    // Glyph index 0 is FreeType's mark for a missing character.
    return ok_ && FT_Get_Char_Index(impl_->face, code) != 0;
}

int GlyphFont::advance(unsigned code) const {
    if (!has(code) || FT_Load_Char(impl_->face, code, FT_LOAD_DEFAULT) != 0) return 0;
    return static_cast<int>(impl_->face->glyph->advance.x >> 6);
}

Canvas GlyphFont::cell(unsigned code, std::uint8_t ink, std::uint8_t paper) const {
    int w = advance(code);
    Canvas c(w, lineHeight(), paper);
    // Width 0 also covers a font that failed to open, so the null face is never reached. The glyph
    // is loaded again because advance did not render it.
    if (w == 0 || FT_Load_Char(impl_->face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
        return c;
    const FT_GlyphSlot g = impl_->face->glyph;
    const FT_Bitmap& b = g->bitmap;
    for (unsigned row = 0; row < b.rows; ++row) {
        for (unsigned col = 0; col < b.width; ++col) {
            const unsigned char* line = b.buffer + static_cast<long>(row) * b.pitch;
            // One-bit rows keep the leftmost pixel in the highest bit: column 10 is byte 1, mask
            // 0x20.
            bool set = b.pixel_mode == FT_PIXEL_MODE_MONO
                           ? (line[col >> 3] & (0x80 >> (col & 7))) != 0
                           : line[col] >= 128;
            if (set)
                c.set(g->bitmap_left + static_cast<int>(col),
                      ascender_ - g->bitmap_top + static_cast<int>(row), ink);
        }
    }
    return c;
}

int GlyphFont::textWidth(const std::string& text) const {
    int w = 0;
    for (unsigned char ch : text)
        w += advance(ch);
    return w;
}

void GlyphFont::draw(Canvas& target, const std::string& text, int x, int y,
                     std::uint8_t ink) const {
    // Each byte is taken as one character code; unsigned keeps codes from 128 up positive.
    for (unsigned char ch : text) {
        Canvas g = cell(ch, 1, 0);
        for (int j = 0; j < g.height; ++j)
            for (int i = 0; i < g.width; ++i)
                if (g.get(i, j) == 1) target.set(x + i, y + j, ink);
        x += g.width;
    }
}
