/*
 * Builds fonts from one picture per character and lays out text with them. Load and
 * LoadSingleGlyph fill the 128-entry table through DefChar, which also tracks the largest and
 * smallest glyph sizes; PutText and drawTextLine draw through PutChar and advance by CharWidth.
 * Table entries start as the shared empty picture, so lookups make no null test and DefChar must
 * be given a real glyph.
 */
#include "ui/Font.h"

#include "ui/BitMap.h"
#include "ui/Frame.h"

#include <cstdio>
#include <vector>

namespace {

// Fonts and their glyphs live until the program ends; the list keeps them
// reachable after their users have gone.
Font* keep(Font* font) {
    static auto* fonts = new std::vector<Font*>; // never destroyed
    fonts->push_back(font);
    return font;
}

// Loads one glyph picture; null when it does not exist or failed.
BitMap* loadGlyph(const char* name, std::int32_t colour) {
    auto* glyph = new BitMap(name, colour, 0);
    if (glyph != nullptr && glyph->error != nullptr) {
        delete glyph;
        glyph = nullptr;
    }
    return glyph;
}

} // namespace

Font::Font() : maxSize(0, 0), minSize(32767, 32767) {
    for (auto& g : glyphs)
        g = emptyBitMap();
}

int Font::DefChar(std::int32_t code, BitMap* glyph) {
    if (code < 0 || code > 127) {
        error = "Bad character index in Font::DefChar";
        return 0;
    }
    glyphs[code] = glyph;
    error = nullptr;
    ::Size s = glyph->Size();
    maxSize = ::Size::max(maxSize, s);
    // The minimum starts at 32767, so the first glyph with a real size replaces it. Zero sizes are
    // passed over, which keeps the minimum usable as a divisor.
    if (s.w > 0 && s.w < minSize.w) minSize.w = s.w;
    if (s.h > 0 && s.h < minSize.h) minSize.h = s.h;
    return 1;
}

int Font::PutChar(int code, Frame* frame, Point at) {
    // The mask folds codes above 127 onto the table: 200 draws glyph 72.
    BitMap* glyph = glyphs[code & 127];
    glyph->PutImage(frame, at, 3);
    error = glyph->error;
    return error == nullptr ? 1 : 0;
}

// `pen` belongs to the caller and moves on after each glyph; after a failure it stands at the
// character that could not be drawn.
int Font::PutText(const char* text, int count, Frame* frame, Point& pen) {
    for (int i = 0; i < count; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (!PutChar(c, frame, pen)) return 0;
        pen.x = static_cast<std::int16_t>(pen.x + CharWidth(c));
    }
    return 1;
}

::Size Font::CharSize(int code) const {
    return glyphs[code & 127]->Size();
}
int Font::CharWidth(int code) const {
    return glyphs[code & 127]->Size().w;
}

int Font::TextWidth(const char* text) const {
    int width = 0;
    for (const char* p = text; *p != '\0'; ++p)
        width += CharWidth(static_cast<unsigned char>(*p));
    return width;
}

Font* Font::Load(const char* name, std::int32_t colour) {
    auto* font = new Font();
    if (font == nullptr) return nullptr;
    char picture[64];
    bool any = false;
    std::snprintf(picture, sizeof picture, "%s32", name);
    // The space picture fills all 128 slots first, so a character without a picture of its own
    // shows as a space. The loop below overwrites those that have one; it ends at 126, so code 127
    // stays a space.
    if (BitMap* space = loadGlyph(picture, 255)) {
        any = true;
        for (int code = 0; code < 128; ++code)
            font->DefChar(code, space);
    }
    for (int code = 0; code < 127; ++code) {
        std::snprintf(picture, sizeof picture, "%s%d", name, code);
        if (BitMap* glyph = loadGlyph(picture, colour)) {
            any = true;
            font->DefChar(code, glyph);
        }
    }
    // A font without a single picture would measure every text as 0 and
    // divide widget line counts by zero.
    if (!any) {
        delete font;
        return nullptr;
    }
    return keep(font);
}

Font* Font::LoadSingleGlyph(const char* name, int code) {
    auto* font = new Font();
    if (font == nullptr) return nullptr;
    char picture[64];
    std::snprintf(picture, sizeof picture, "%s%d", name, code);
    BitMap* glyph = loadGlyph(picture, 255);
    if (glyph == nullptr) {
        delete font;
        return nullptr;
    }
    for (int c = 1; c < 128; ++c)
        font->DefChar(c, glyph);
    return keep(font);
}

const char* drawTextLine(const char* text, Frame* frame, Rect line, std::int16_t offset, Font* font,
                         BitMap* cursorImage, std::int32_t cursorIndex) {
    int penX = line.x() - offset;
    const int penY = line.y();
    const int right = line.x() + line.w();
    int cursorX = -1, cursorY = -1;
    std::int32_t index = 0;
    const char* p = text;
    // Skips glyphs that start left of the line, since none is drawn in part. With line x 10,
    // offset 12 and 8-pixel glyphs the pen goes -2, 6, 14, and the four pixels from 10 to 13 are
    // filled.
    while (*p != '\0' && penX < line.x()) {
        penX += font->CharWidth(static_cast<unsigned char>(*p));
        ++index;
        ++p;
    }
    if (!frame->Fill(Rect(line.x(), line.y(), penX - line.x(), line.h()), 1)) return frame->error;
    while (*p != '\0') {
        auto c = static_cast<unsigned char>(*p);
        int w = font->CharWidth(c);
        if (penX + w > right) break;
        if (!font->PutChar(c, frame, Point(penX, penY))) return font->error;
        if (index == cursorIndex) {
            cursorX = penX;
            cursorY = penY;
        }
        penX += w;
        ++index;
        ++p;
    }
    if (!frame->Fill(Rect(penX, penY, right - penX, line.h()), 1)) return frame->error;
    // Covers a cursor behind the last glyph drawn, such as at the end of the text, where the loop
    // had no character to match. A cursor among the skipped glyphs keeps (-1, -1) and isn't drawn.
    if (index <= cursorIndex) {
        cursorX = penX;
        cursorY = penY;
    }
    if (cursorImage != nullptr && !(cursorX == -1 && cursorY == -1)) {
        if (!cursorImage->PutImage(frame, Point(cursorX, cursorY), 4)) return cursorImage->error;
    }
    return nullptr;
}
