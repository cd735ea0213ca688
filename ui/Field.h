#pragma once
// A one-line text entry with a character cursor and horizontal scrolling.
// Widgets are created hidden; nothing is drawn until Show, and every later
// change redraws at once while shown. Results: 1 success, 0 failure with the
// text in `error`.

#include "ui/Geometry.h"
#include "ui/ToolkitMemory.h"

#include <cstdint>

class BitMap;
class Font;
class Frame;

class Field : public ToolkitObject {
public:
    static constexpr int defaultCentred = 0;
    static constexpr int defaultFramed = 0;

    // Capacity: the rectangle's width divided by the narrowest glyph width.
    Field(const char* name, Frame* frame, Rect rect, Font* font, BitMap* cursorImage,
          int centred = defaultCentred, int framed = defaultFramed);
    ~Field();
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    int Redraw();
    int Clear();
    int Insert(int ch);
    int Backspace();
    int Delete();
    // The new cursor, or -1 when the redraw failed.
    int MoveCursor(int n);
    // Printable ASCII is inserted; Backspace, Left, Right, Home, End and Del
    // edit; any other key changes nothing and gives 1.
    int NewChar(int key);
    int SetText(const char* text);
    const char* GetText() const { return text; }
    // The point relative to the rectangle, or (-1, -1) outside it.
    Point HitPoint(Point screen);
    // (-1, -1) removes the focus; any other point focuses and places the cursor.
    int FocusAt(Point local);
    int SetFocus(int flag);
    int Show();
    void HaltRender() { shown = 0; }

    const char* name;
    std::int32_t capacity = 0;
    char* text = nullptr;
    std::int32_t cursor = 0;
    std::int32_t scroll = 0;
    std::int32_t focus = 0;
    std::int32_t centred;
    std::int32_t framed;
    std::int32_t shown = 0;
    Frame* frame;
    Rect rect;
    Font* font;
    BitMap* cursorImage;
    const char* error = nullptr;

private:
    int length() const;
    int widthOf(int count) const;
};
