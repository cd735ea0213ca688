/*
 * Keeps a fixed set of text rows in buffers allocated once and draws them through a Frame. The
 * constructor sizes the buffers with listMetrics; later calls change their text, order or
 * selection and then draw through RedrawLine. Until Show sets shown, RedrawLine does nothing, so
 * the contents can be prepared before the box appears. A drawing failure is kept as a message in
 * error.
 */
#include "ui/ListBox.h"

#include "ui/Font.h"
#include "ui/Frame.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Dividing by the narrowest glyph gives the most characters a row could hold, so one buffer size
// serves both fonts. A rectangle 200 wide with narrowest glyphs of 4 and 5 gives max(50, 40) = 50.
ListMetrics listMetrics(Rect rect, const Font* font, const Font* selectedFont) {
    ListMetrics m;
    auto perLine = [&](const Font* f) {
        int narrowest = f->MinSize().w;
        return narrowest > 0 ? rect.w() / narrowest : 0;
    };
    m.width = std::max(perLine(font), perLine(selectedFont));
    int h1 = font->MaxSize().h, h2 = selectedFont->MaxSize().h;
    if (h1 <= 0 || h2 <= 0) return m;
    int n1 = rect.h() / h1, n2 = rect.h() / h2;
    m.lines = std::min(n1, n2);
    m.lineHeight = n1 <= n2 ? h1 : h2;
    return m;
}

ListBox::ListBox(const char* nameArg, Frame* frameArg, Rect rectArg, Font* fontArg, Font* selArg,
                 int framedArg)
    : name(nameArg), framed(framedArg), frame(frameArg), rect(rectArg), font(fontArg),
      selectedFont(selArg) {
    ListMetrics m = listMetrics(rect, font, selectedFont);
    width = m.width;
    lineHeight = m.lineHeight;
    if (m.lines <= 0) return;
    lines = static_cast<char**>(toolkitAlloc(sizeof(char*) * static_cast<std::size_t>(m.lines)));
    if (lines == nullptr) {
        error = "Failed to allocate space in ListBox::ListBox";
        return;
    }
    for (int i = 0; i < m.lines; ++i) {
        lines[i] = static_cast<char*>(toolkitAlloc(static_cast<std::size_t>(width) + 1));
        if (lines[i] == nullptr) {
            error = "Failed to allocate space in ListBox::ListBox";
            return;
        }
        // Counts only the rows already allocated, so release frees exactly those when a later
        // allocation fails.
        lineCount = i + 1;
    }
    Clear();
}

ListBox::~ListBox() {
    release();
}

void ListBox::release() {
    for (int i = 0; i < lineCount; ++i)
        toolkitFree(lines[i]);
    if (lines != nullptr) toolkitFree(lines);
    lines = nullptr;
    lineCount = 0;
}

int ListBox::RedrawLine(int line) {
    // A hidden box reports success, so that SetField and Clear can work on the buffers alone.
    if (!shown) return 1;
    if (line < 0 || line >= lineCount) return 1;
    Rect row(rect.x(), rect.y() + line * lineHeight, rect.w(), lineHeight);
    error = drawTextLine(lines[line], frame, row, 0, line == selected ? selectedFont : font);
    return error == nullptr ? 1 : 0;
}

int ListBox::Clear() {
    error = nullptr;
    for (int i = 0; i < lineCount; ++i)
        if (!SetField(i, "")) break;
    return error == nullptr ? 1 : 0;
}

int ListBox::SetField(int line, const char* text) {
    if (line < 0 || line >= lineCount) {
        error = "Line out of range in ListBox::SetField";
        return 0;
    }
    char* buffer = lines[line];
    std::memset(buffer, 0, static_cast<std::size_t>(width) + 1);
    // Text longer than width is cut, and null text leaves the row empty.
    if (text != nullptr) std::strncpy(buffer, text, static_cast<std::size_t>(width));
    buffer[width] = '\0';
    return RedrawLine(line);
}

const char* ListBox::GetField(int line) {
    if (line < 0 || line >= lineCount) {
        error = "Line out of range in ListBox::GetField";
        return nullptr;
    }
    return lines[line];
}

// Rotates the row pointers instead of copying text, blanks the rows that wrapped round and redraws
// them all. a is how many rows the text moves up: with 5 rows, option 2 gives a = 4, so old row 4
// becomes row 0 and rows 1 to 4 are emptied.
int ListBox::Scroll(std::uint8_t option) {
    int a;
    switch (option) {
    case 0:
        a = 1;
        break;
    case 1:
        a = -1;
        break;
    case 2:
        a = lineCount - 1;
        break;
    case 3:
        a = 1 - lineCount;
        break;
    default:
        error = "Bad option in ListBox::Scroll";
        return 0;
    }
    error = nullptr;
    if (lineCount == 0) return 1;
    std::vector<char*> old(lines, lines + lineCount);
    // Adding lineCount before the second remainder keeps the index from going negative: k = 0, a =
    // -1 and 5 rows give -1 + 5 = 4.
    for (int k = 0; k < lineCount; ++k)
        lines[k] = old[static_cast<std::size_t>(((k + a) % lineCount + lineCount) % lineCount)];
    if (a > 0) {
        for (int k = lineCount - a; k < lineCount; ++k)
            std::memset(lines[k], 0, static_cast<std::size_t>(width) + 1);
    } else {
        for (int k = 0; k < -a; ++k)
            std::memset(lines[k], 0, static_cast<std::size_t>(width) + 1);
    }
    // The selection follows its text and is dropped when that text scrolls out.
    if (selected >= 0) {
        selected -= a;
        if (selected < 0 || selected >= lineCount) selected = -1;
    }
    for (int i = 0; i < lineCount; ++i)
        if (!RedrawLine(i)) break;
    return error == nullptr ? 1 : 0;
}

int ListBox::SetState(int line) {
    if (line < -1 || line >= lineCount) {
        error = "Line out of range in ListBox::SetState";
        return 0;
    }
    int old = selected;
    // Cleared first so that the old row is drawn in the normal font. If that drawing fails,
    // nothing stays selected.
    selected = -1;
    if (old >= 0 && !RedrawLine(old)) return 0;
    selected = line;
    if (line == -1) return 1;
    return RedrawLine(line);
}

int ListBox::HitTest(Point screen) {
    error = nullptr;
    Point local = frame->ToLocal(screen, rect);
    // lineHeight is 0 when a font has no height, and the division below must not be reached then.
    if (local == Point(-1, -1) || lineHeight <= 0) return -1;
    return local.y / lineHeight;
}

int ListBox::Show() {
    // Has to come before the loop, because RedrawLine skips a hidden box.
    shown = 1;
    if (framed && !frame->PutBox(Rect(rect.x() - 2, rect.y() - 2, rect.w() + 4, rect.h() + 4), 0)) {
        error = frame->error;
        return 0;
    }
    for (int i = 0; i < lineCount; ++i)
        if (!RedrawLine(i)) return 0;
    return 1;
}
