#pragma once
// A font file (PCF bitmap fonts of xfonts-base, or TrueType) rendered through
// FreeType into two-level glyph cells: one cell per character code, as wide as
// the character's advance and as tall as the font's line.

#include "Canvas.h"

#include <memory>
#include <string>

class GlyphFont {
public:
    // pixelSize is used for scalable fonts; bitmap fonts use their own size.
    GlyphFont(const std::string& path, int pixelSize);
    ~GlyphFont();
    GlyphFont(const GlyphFont&) = delete;
    GlyphFont& operator=(const GlyphFont&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    int lineHeight() const { return ascender_ + descender_; }
    int ascender() const { return ascender_; }
    // Whether the font has a picture of its own for the code.
    bool has(unsigned code) const;
    int advance(unsigned code) const;
    // The cell of a code: ink where the glyph is set, paper elsewhere.
    Canvas cell(unsigned code, std::uint8_t ink, std::uint8_t paper) const;
    int textWidth(const std::string& text) const;
    // Draws text with its top-left corner at (x, y), ink only.
    void draw(Canvas& target, const std::string& text, int x, int y, std::uint8_t ink) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool ok_ = false;
    std::string error_;
    int ascender_ = 0;
    int descender_ = 0;
};
