#pragma once
// A multi-line text entry: one Field per line, as many lines as the rectangle's
// height holds of the font's tallest glyph.

#include "ui/Geometry.h"
#include "ui/ToolkitMemory.h"

#include <cstdint>

class BitMap;
class Field;
class Font;
class Frame;

class TextBox : public ToolkitObject {
public:
    static constexpr int defaultFramed = 0;

    TextBox(const char* name, Frame* frame, Rect rect, Font* font, BitMap* cursorImage,
            int framed = defaultFramed);
    ~TextBox();
    TextBox(const TextBox&) = delete;
    TextBox& operator=(const TextBox&) = delete;

    int SetField(int line, const char* text);
    const char* GetField(int line);
    // Splits at newlines (runs of newlines count as one) into the lines.
    int SetText(const char* text);
    // The lines joined with newlines, at most `length` characters; the buffer
    // must hold length + 2 bytes.
    int GetText(char* buffer, int length);
    Point HitPoint(Point screen);
    int FocusAt(Point local);
    // Focuses a line; -1 for none.
    int Focus(int line);
    // Enter moves to the next line (from the last to the first with wrap); on
    // the last line without wrap the focus goes and *consumed becomes 0.
    int NewChar(int key, int* consumed, int wrap);
    int Show();
    int Lines() const { return lineCount; }
    void HaltRender() { shown = 0; }

    const char* name;
    Frame* frame;
    Rect rect;
    Font* font;
    Field** lines = nullptr;
    std::int32_t lineCount = 0;
    std::int32_t focusLine = -1;
    std::int32_t shown = 0;
    std::int32_t framed;
    const char* error = nullptr;
};
