#pragma once
// A growable list of strings seen through a window of lines, with a top line,
// a selected line and a hot line (under the pointer), each in its own font.
// The strings live on the ordinary heap, not on the toolkit hooks.

#include "ui/Geometry.h"
#include "ui/ToolkitMemory.h"

#include <cstdint>

class Font;
class Frame;

class ScrollBox : public ToolkitObject {
public:
    // hotFont null: the normal font.
    ScrollBox(const char* name, Frame* frame, Rect rect, Font* font, Font* selectedFont,
              Font* hotFont, int selectable, int framed);
    ~ScrollBox();
    ScrollBox(const ScrollBox&) = delete;
    ScrollBox& operator=(const ScrollBox&) = delete;

    int RedrawLine(int index);
    int Clear();
    // Grows the list with empty strings up to index when needed.
    int SetField(int index, const char* text);
    int Append(const char* text) { return SetField(count, text); }
    int DeleteField(int index);
    int Find(const char* text) const;
    // 0 one line on, 1 one back, 2 a window less one on, 3 back.
    int Scroll(std::uint8_t option);
    const char* GetField(int index);
    int GetCount() const { return count; }
    int GetState() const { return selected; }
    int SetState(int index);
    int SetHot(int index);
    // The string index under the point; -1 outside or when not selectable.
    int HitTest(Point screen);
    int Show();
    void HaltRender() { shown = 0; }

    const char* name;
    char** strings = nullptr;
    std::int32_t count = 0;
    std::int32_t visibleLines = 0;
    std::int32_t lineHeight = 0;
    std::int32_t framed;
    std::int32_t shown = 0;
    Frame* frame;
    Rect rect;
    Font* font;
    Font* selectedFont;
    Font* hotFont;
    std::int32_t selected = -1;
    std::int32_t top = 0;
    std::int32_t hot = -1;
    std::int32_t selectable;
    const char* error = nullptr;

private:
    int redrawVisible();
    int mark(std::int32_t& member, int index, const char* rangeText);
    void freeAll();
};
