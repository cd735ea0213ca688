#pragma once
// 128 glyph pictures indexed by character code; codes 128-255 use the glyphs of
// codes 0-127. Glyphs and fonts live until the program ends.

#include "ui/Geometry.h"
#include "ui/ToolkitMemory.h"

#include <cstdint>

class BitMap;
class Frame;

class Font : public ToolkitObject {
public:
    // Every glyph the empty picture; maxSize 0 x 0, minSize 32767 x 32767.
    Font();

    // Sets one glyph (code 0-127) and widens the sizes; 1 or 0.
    int DefChar(std::int32_t code, BitMap* glyph);
    int PutChar(int code, Frame* frame, Point at);
    // Draws exactly `count` bytes, advancing pen.x by each width.
    int PutText(const char* text, int count, Frame* frame, Point& pen);
    ::Size CharSize(int code) const;
    int CharWidth(int code) const;
    int TextWidth(const char* text) const;
    ::Size MaxSize() const { return maxSize; }
    ::Size MinSize() const { return minSize; }

    // Pictures "<name><code>" for codes 0-126 in the colour, "<name>32" (colour
    // 255) for every code without one. Null when no Font can be allocated or
    // when not one picture of the font exists.
    static Font* Load(const char* name, std::int32_t colour);
    // Codes 1-127 all show the picture "<name><code>"; null when it is missing.
    static Font* LoadSingleGlyph(const char* name, int code);

    BitMap* glyphs[128];
    ::Size maxSize;
    ::Size minSize;
    const char* error = nullptr;
};

// One line of text in a rectangle of the Frame, scrolled left by `offset`
// pixels, white on both sides, with the cursor image XORed at the character of
// `cursorIndex` (or right of the last drawn one). Null on success, else the
// error text of the failing step.
const char* drawTextLine(const char* text, Frame* frame, Rect line, std::int16_t offset, Font* font,
                         BitMap* cursorImage = nullptr, std::int32_t cursorIndex = -1);
