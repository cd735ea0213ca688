/*
 * Edits one line of text in a buffer of fixed capacity and draws it through drawTextLine. Keys
 * arrive at NewChar, which picks an edit method; each of those updates the text or the cursor and
 * ends in Redraw, which works out the scroll offset and draws. Redraw does nothing until Show sets
 * `shown`, so a field can be filled beforehand. The cursor stays between 0 and the text length.
 */
#include "ui/Field.h"

#include "ui/BitMap.h"
#include "ui/Font.h"
#include "ui/Frame.h"
#include "ui/Keyboard.h"

#include <cstring>

Field::Field(const char* nameArg, Frame* frameArg, Rect rectArg, Font* fontArg, BitMap* cursorArg,
             int centredArg, int framedArg)
    : name(nameArg), centred(centredArg), framed(framedArg), frame(frameArg), rect(rectArg),
      font(fontArg), cursorImage(cursorArg) {
    int narrowest = font->MinSize().w;
    capacity = narrowest > 0 ? rect.w() / narrowest : rect.w() / 2;
    if (capacity < 0) capacity = 0;
    text = static_cast<char*>(toolkitAlloc(static_cast<std::size_t>(capacity) + 1));
    if (text == nullptr) {
        error = "Unable to allocate space in Field::Field";
        return;
    }
    Clear();
}

Field::~Field() {
    if (text != nullptr) toolkitFree(text);
}

int Field::length() const {
    return static_cast<int>(std::strlen(text));
}

int Field::widthOf(int count) const {
    int w = 0;
    for (int i = 0; i < count && text[i] != '\0'; ++i)
        w += font->CharWidth(static_cast<unsigned char>(text[i]));
    return w;
}

int Field::Redraw() {
    if (!shown) return 1;
    int p = widthOf(cursor);
    if (focus && cursorImage != nullptr) p += cursorImage->Size().w;
    if (centred) {
        // Negative while the part up to the cursor is narrower than the field: 40 in a width of
        // 100 gives -30, and drawing starts 30 pixels in.
        scroll = (p - rect.w()) / 2;
    } else {
        int widest = font->MaxSize().w;
        // Near the left edge, scroll back so that five characters before the cursor show. Past the
        // right edge, scroll just far enough: p 130 in a width of 100 gives 30.
        if (p <= scroll + widest)
            scroll = cursor > 5 ? widthOf(cursor - 5) : 0;
        else if (p > scroll + rect.w())
            scroll = p - rect.w();
    }
    error = drawTextLine(text, frame, rect, static_cast<std::int16_t>(scroll), font,
                         focus ? cursorImage : nullptr, cursor);
    return error == nullptr ? 1 : 0;
}

int Field::Clear() {
    text[0] = '\0';
    cursor = 0;
    scroll = 0;
    return Redraw();
}

int Field::Insert(int ch) {
    int n = length();
    if (n < capacity) {
        // The count includes the terminator: with "abd" and cursor 2, two bytes move before 'c'
        // goes in. A full field drops the character and still returns the redraw's result.
        std::memmove(text + cursor + 1, text + cursor, static_cast<std::size_t>(n - cursor) + 1);
        text[cursor] = static_cast<char>(ch);
        ++cursor;
    }
    return Redraw();
}

int Field::Backspace() {
    if (cursor > 0) {
        std::memmove(text + cursor - 1, text + cursor, std::strlen(text + cursor) + 1);
        --cursor;
    }
    return Redraw();
}

int Field::Delete() {
    if (cursor < length())
        std::memmove(text + cursor, text + cursor + 1, std::strlen(text + cursor + 1) + 1);
    return Redraw();
}

int Field::MoveCursor(int n) {
    long c = static_cast<long>(cursor) + n;
    int len = length();
    cursor = static_cast<std::int32_t>(c < 0 ? 0 : (c > len ? len : c));
    return Redraw() ? cursor : -1;
}

int Field::NewChar(int k) {
    if (k >= 32 && k <= 126) return Insert(k);
    switch (k) {
    case key::Backspace:
        return Backspace();
    case key::Left:
        // MoveCursor returns the new position, where 0 is a success, so the test against -1 turns
        // it into 1 or 0.
        return MoveCursor(-1) != -1;
    case key::Right:
        return MoveCursor(1) != -1;
    case key::Home:
        return MoveCursor(-1000) != -1;
    case key::End:
        return MoveCursor(1000) != -1;
    case key::Del:
        return Delete();
    default:
        return 1;
    }
}

int Field::SetText(const char* newText) {
    std::size_t n = newText != nullptr ? std::strlen(newText) : 0;
    if (n > static_cast<std::size_t>(capacity)) n = static_cast<std::size_t>(capacity);
    if (n > 0) std::memmove(text, newText, n);
    text[n] = '\0';
    cursor = static_cast<std::int32_t>(n);
    return Redraw();
}

Point Field::HitPoint(Point screen) {
    error = nullptr;
    return frame->ToLocal(screen, rect);
}

int Field::FocusAt(Point local) {
    if (local == Point(-1, -1)) {
        focus = 0;
        return Redraw();
    }
    int total = 0, i = 0;
    for (; text[i] != '\0'; ++i) {
        total += font->CharWidth(static_cast<unsigned char>(text[i]));
        // A glyph counts as passed while its right edge is at most 3 pixels beyond the point: with
        // 8-pixel glyphs, x 20 stops at a total of 24 and puts the cursor at 2.
        if (total > local.x + 3) break;
    }
    cursor = i;
    focus = 1;
    return Redraw();
}

int Field::SetFocus(int flag) {
    focus = flag;
    return Redraw();
}

int Field::Show() {
    shown = 1;
    if (framed && !frame->PutBox(Rect(rect.x() - 2, rect.y() - 2, rect.w() + 4, rect.h() + 4), 0)) {
        error = frame->error;
        return 0;
    }
    return Redraw();
}
