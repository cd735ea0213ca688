#pragma once
// A fixed window of text lines of fixed width with an optional selected line,
// drawn in the selected font. Row r lies at (x, y + r * lineHeight, w, lineHeight).

#include "ui/Geometry.h"
#include "ui/ToolkitMemory.h"

#include <cstdint>

class Font;
class Frame;

class ListBox : public ToolkitObject {
public:
    static constexpr int defaultFramed = 0;

    ListBox(const char* name, Frame* frame, Rect rect, Font* font, Font* selectedFont,
            int framed = defaultFramed);
    ~ListBox();
    ListBox(const ListBox&) = delete;
    ListBox& operator=(const ListBox&) = delete;

    int RedrawLine(int line);
    int Clear();
    int SetField(int line, const char* text);
    const char* GetField(int line);
    // 0 up one line, 1 down one line, 2 a page forward, 3 a page back.
    int Scroll(std::uint8_t option);
    int SetState(int line);
    int GetState() const { return selected; }
    int GetLines() const { return lineCount; }
    // The row under the point, -1 outside the rectangle.
    int HitTest(Point screen);
    int Show();
    void HaltRender() { shown = 0; }

    const char* name;
    char** lines = nullptr;
    std::int32_t width = 0;
    std::int32_t lineCount = 0;
    std::int32_t lineHeight = 0;
    std::int32_t framed;
    std::int32_t shown = 0;
    Frame* frame;
    Rect rect;
    Font* font;
    Font* selectedFont;
    std::int32_t selected = -1;
    const char* error = nullptr;

private:
    void release();
};

// Line metrics shared by both list widgets: characters per line, lines, and the
// height of a line (0 lines when a font has no height).
struct ListMetrics {
    std::int32_t width = 0;
    std::int32_t lines = 0;
    std::int32_t lineHeight = 0;
};
ListMetrics listMetrics(Rect rect, const Font* font, const Font* selectedFont);
