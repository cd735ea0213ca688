/*
 * Keeps an array of separately allocated strings and draws the part of it that falls in the
 * window. Calls that change the list or the marks end in RedrawLine, directly or through
 * redrawVisible, and it picks row, text and font from count, top, selected and hot; these must
 * therefore be updated before it runs. Until Show sets shown, drawing is skipped and counts as
 * success, so a list can be filled first.
 */
#include "ui/ScrollBox.h"

#include "ui/Font.h"
#include "ui/Frame.h"
#include "ui/ListBox.h"

#include <cstdlib>
#include <cstring>

ScrollBox::ScrollBox(const char* nameArg, Frame* frameArg, Rect rectArg, Font* fontArg,
                     Font* selArg, Font* hotArg, int selectableArg, int framedArg)
    : name(nameArg), framed(framedArg), frame(frameArg), rect(rectArg), font(fontArg),
      selectedFont(selArg), hotFont(hotArg != nullptr ? hotArg : fontArg),
      selectable(selectableArg) {
    ListMetrics m = listMetrics(rect, font, selectedFont);
    visibleLines = m.lines;
    lineHeight = m.lineHeight;
}

ScrollBox::~ScrollBox() {
    freeAll();
}

// Resetting strings and count leaves a valid empty list: a later realloc on null works as malloc,
// and a second call frees nothing.
void ScrollBox::freeAll() {
    for (int i = 0; i < count; ++i)
        std::free(strings[i]);
    std::free(strings);
    strings = nullptr;
    count = 0;
}

int ScrollBox::RedrawLine(int i) {
    if (!shown) return 1;
    if (i >= top && i < top + visibleLines) {
        Rect row(rect.x(), rect.y() + (i - top) * lineHeight, rect.w(), lineHeight);
        const char* text = i < count ? strings[i] : "";
        Font* f = i == selected ? selectedFont : (i == hot ? hotFont : font);
        error = drawTextLine(text, frame, row, 0, f);
    } else {
        error = nullptr;
    }
    return error == nullptr ? 1 : 0;
}

int ScrollBox::redrawVisible() {
    error = nullptr;
    for (int r = 0; r < visibleLines; ++r)
        if (!RedrawLine(top + r)) break;
    return error == nullptr ? 1 : 0;
}

int ScrollBox::Clear() {
    freeAll();
    selected = -1;
    top = 0;
    return redrawVisible();
}

int ScrollBox::SetField(int index, const char* text) {
    if (index < 0) {
        error = "Line out of range in ScrollBox::SetField";
        return 0;
    }
    if (index >= count) {
        // realloc may move the array, so the new pointer is stored at once; on failure the old
        // array is still valid.
        auto* grown = static_cast<char**>(
            std::realloc(strings, sizeof(char*) * (static_cast<std::size_t>(index) + 1)));
        if (grown == nullptr) {
            error = "Out of memory in ScrollBox::SetField";
            return 0;
        }
        strings = grown;
        // count rises only after its slot holds a string, so a failure midway leaves the slots
        // below count fit to free. With count 2 and index 5, slots 2 to 5 become empty strings
        // first.
        while (count <= index) {
            strings[count] = static_cast<char*>(std::calloc(1, 1));
            if (strings[count] == nullptr) {
                error = "Out of memory in ScrollBox::SetField";
                return 0;
            }
            ++count;
        }
    }
    const char* source = text != nullptr ? text : "";
    std::size_t n = std::strlen(source);
    // The copy is made before the old string is freed, so text may be the line's own string from
    // GetField, and running out of memory keeps the old one.
    auto* copy = static_cast<char*>(std::malloc(n + 1));
    if (copy == nullptr) {
        error = "Out of memory in ScrollBox::SetField";
        return 0;
    }
    std::memcpy(copy, source, n + 1);
    std::free(strings[index]);
    strings[index] = copy;
    return RedrawLine(index);
}

int ScrollBox::DeleteField(int index) {
    if (index < 0 || index >= count) {
        error = "Line out of range in ScrollBox::DeleteField";
        return 0;
    }
    std::free(strings[index]);
    std::memmove(strings + index, strings + index + 1,
                 sizeof(char*) * static_cast<std::size_t>(count - index - 1));
    --count;
    selected = -1;
    top = 0;
    return redrawVisible();
}

int ScrollBox::Find(const char* text) const {
    for (int i = 0; i < count; ++i)
        if (std::strcmp(strings[i], text) == 0) return i;
    return -1;
}

int ScrollBox::Scroll(std::uint8_t option) {
    int a;
    switch (option) {
    case 0:
        a = 1;
        break;
    case 1:
        a = -1;
        break;
    // A window of 10 lines moves by 9, so one line stays in view.
    case 2:
        a = visibleLines - 1;
        break;
    case 3:
        a = 1 - visibleLines;
        break;
    default:
        error = "Bad option in ScrollBox::Scroll";
        return 0;
    }
    top += a;
    // The end limit comes before the zero limit: 3 strings in a 10-line window give top -7, which
    // then becomes 0.
    if (top + visibleLines > count) top = count - visibleLines;
    if (top < 0) top = 0;
    return redrawVisible();
}

// The string still belongs to the list; replacing or deleting the line, or clearing the list, ends
// its life.
const char* ScrollBox::GetField(int index) {
    if (index < 0 || index >= count) {
        error = "Line out of range in ScrollBox::GetField";
        return nullptr;
    }
    return strings[index];
}

// Shared by SetState and SetHot, with member being selected or hot. An unchanged index returns
// early, so repeated calls for one line draw nothing; -1 removes the mark.
int ScrollBox::mark(std::int32_t& member, int index, const char* rangeText) {
    error = nullptr;
    if (!selectable || index == member) return 1;
    if (index < -1 || index >= count) {
        error = rangeText;
        return 0;
    }
    int old = member;
    // The mark is cleared before the old line is redrawn, or that line would keep the marked font.
    member = -1;
    if (old >= 0 && !RedrawLine(old)) return 0;
    member = index;
    if (index == -1) return 1;
    return RedrawLine(index);
}

int ScrollBox::SetState(int index) {
    return mark(selected, index, "Line out of range in ScrollBox::SetState");
}
int ScrollBox::SetHot(int index) {
    return mark(hot, index, "Line out of range in ScrollBox::SetHot");
}

int ScrollBox::HitTest(Point screen) {
    error = nullptr;
    if (!selectable) return -1;
    Point local = frame->ToLocal(screen, rect);
    if (local == Point(-1, -1) || lineHeight <= 0) return -1;
    // With 12-pixel lines and top 5, y 30 gives 2 + 5 = 7. The index is not compared with count;
    // mark does that.
    return local.y / lineHeight + top;
}

int ScrollBox::Show() {
    shown = 1;
    if (framed && !frame->PutBox(Rect(rect.x() - 2, rect.y() - 2, rect.w() + 4, rect.h() + 4), 0)) {
        error = frame->error;
        return 0;
    }
    return redrawVisible();
}
