/*
 * Makes a multi-line text area from a column of one-line Fields. Text is split at newlines over
 * the lines and joined again on the way out. focusLine names the line that receives keys, or is -1
 * for none; Focus, FocusAt and NewChar move it, and it is set only after the line has accepted the
 * focus. Methods that report failure return 0 or null and leave the reason in error.
 */
#include "ui/TextBox.h"

#include "ui/Field.h"
#include "ui/Font.h"
#include "ui/Frame.h"
#include "ui/Keyboard.h"

#include <cstring>
#include <string>

TextBox::TextBox(const char* nameArg, Frame* frameArg, Rect rectArg, Font* fontArg,
                 BitMap* cursorImage, int framedArg)
    : name(nameArg), frame(frameArg), rect(rectArg), font(fontArg), framed(framedArg) {
    int h = font->MaxSize().h;
    // Only whole lines count: a 50-pixel box with a 12-pixel font gets 4 lines and leaves 2 pixels
    // over.
    int wanted = h > 0 ? rect.h() / h : 0; // a font of no height holds no lines
    if (wanted <= 0) return;
    lines = static_cast<Field**>(toolkitAlloc(sizeof(Field*) * static_cast<std::size_t>(wanted)));
    if (lines == nullptr) {
        error = "Out of memory in TextBox::TextBox";
        return;
    }
    for (int i = 0; i < wanted; ++i) {
        auto* line = new Field(name, frame, Rect(rect.x(), rect.y() + i * h, rect.w(), h), font,
                               cursorImage, 0, 0);
        if (line == nullptr) {
            error = "Out of memory in TextBox::TextBox";
            return;
        }
        if (line->error != nullptr) {
            error = line->error;
            delete line;
            return;
        }
        // lineCount grows only once the slot is filled, because the array starts uninitialised.
        // After an early return the destructor thus deletes exactly the lines that were made.
        lines[i] = line;
        lineCount = i + 1;
    }
    error = nullptr;
}

TextBox::~TextBox() {
    for (int i = 0; i < lineCount; ++i)
        delete lines[i];
    // The array came from toolkitAlloc and must go back through toolkitFree; it is null when the
    // constructor stopped before allocating.
    if (lines != nullptr) toolkitFree(lines);
}

int TextBox::SetField(int line, const char* text) {
    if (line < 0 || line >= lineCount) {
        error = "Range error in TextBox::SetField";
        return 0;
    }
    error = nullptr;
    return lines[line]->SetText(text);
}

const char* TextBox::GetField(int line) {
    if (line < 0 || line >= lineCount) {
        error = "Range error in TextBox::GetField";
        return nullptr;
    }
    error = nullptr;
    return lines[line]->GetText();
}

int TextBox::SetText(const char* text) {
    error = nullptr;
    std::string all = text != nullptr ? text : "";
    int piece = 0;
    std::size_t pos = 0;
    while (pos < all.size()) {
        std::size_t start = all.find_first_not_of('\n', pos);
        if (start == std::string::npos) break;
        std::size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        // The pieces that fitted are already in their lines when this is reported.
        if (piece >= lineCount) {
            error = "TextBox::SetText - too many lines";
            return 0;
        }
        SetField(piece++, all.substr(start, end - start).c_str());
        pos = end;
    }
    error = nullptr;
    return 1;
}

int TextBox::GetText(char* buffer, int length) {
    int current = 0;
    buffer[0] = '\0';
    for (int i = 0; i < lineCount; ++i) {
        const char* line = lines[i]->GetText();
        int n = static_cast<int>(std::strlen(line));
        if (current + n > length) {
            int room = length - current > 0 ? length - current : 0;
            std::memcpy(buffer + current, line, static_cast<std::size_t>(room));
            buffer[current + room] = '\0';
            error = "TextBox::GetText - too much text";
            return 0;
        }
        std::memcpy(buffer + current, line, static_cast<std::size_t>(n));
        current += n;
        buffer[current++] = '\n';
        buffer[current] = '\0';
    }
    // The newline added after the last line becomes the terminator, so separators stand only
    // between lines. The test keeps a box without lines from writing before the buffer.
    if (current > 0) buffer[current - 1] = '\0';
    error = nullptr;
    return 1;
}

// The result is in the form FocusAt expects, including (-1, -1), which there means no line.
Point TextBox::HitPoint(Point screen) {
    error = nullptr;
    return frame->ToLocal(screen, rect);
}

// A negative line just removes the focus. focusLine is cleared first, so a failure on the way
// leaves no line receiving keys.
int TextBox::Focus(int line) {
    int old = focusLine;
    focusLine = -1;
    error = nullptr;
    // The old line loses its cursor before a range error is reported, so that
    // no line looks focused while keys go nowhere.
    if (old >= 0 && old < lineCount && !lines[old]->SetFocus(0)) {
        error = lines[old]->error;
        return 0;
    }
    if (line >= lineCount) {
        error = "Range error in TextBox::Focus";
        return 0;
    }
    if (line < 0) return 1;
    if (!lines[line]->SetFocus(1)) {
        error = lines[line]->error;
        return 0;
    }
    focusLine = line;
    return 1;
}

int TextBox::FocusAt(Point local) {
    int old = focusLine;
    focusLine = -1;
    error = nullptr;
    if (old >= 0 && old < lineCount && !lines[old]->SetFocus(0)) {
        error = lines[old]->error;
        return 0;
    }
    if (local == Point(-1, -1) || lineCount == 0) return 1;
    int h = font->MaxSize().h;
    int line = h > 0 ? local.y / h : 0;
    if (line < 0) line = 0;
    // The strip below the last whole line belongs to that line: in the 50-pixel box, y 49 gives 49
    // / 12 = 4, which becomes 3.
    if (line > lineCount - 1) line = lineCount - 1;
    // Only x matters inside the line, so y is passed as 0, the line's top.
    if (!lines[line]->FocusAt(Point(local.x, 0))) {
        error = lines[line]->error;
        return 0;
    }
    focusLine = line;
    return 1;
}

// The return value reports success, while consumed tells whether the box used the key.
int TextBox::NewChar(int k, int* consumed, int wrap) {
    error = nullptr;
    *consumed = 1;
    if (focusLine < 0) return 1;
    if (k == key::Enter) {
        if (focusLine < lineCount - 1) return Focus(focusLine + 1);
        if (wrap) return Focus(0);
        Focus(-1);
        *consumed = 0;
        return 1;
    }
    Field* line = lines[focusLine];
    if (!line->NewChar(k)) {
        error = line->error;
        return 0;
    }
    return 1;
}

int TextBox::Show() {
    shown = 1;
    error = nullptr;
    // Stops at the first line that fails, before the box is drawn.
    for (int i = 0; i < lineCount; ++i) {
        if (!lines[i]->Show()) {
            error = lines[i]->error;
            return 0;
        }
    }
    // The box lies 2 pixels outside rect on each side, hence 4 more in width and height, and so
    // stays clear of the text.
    if (framed) frame->PutBox(Rect(rect.x() - 2, rect.y() - 2, rect.w() + 4, rect.h() + 4), 0);
    return 1;
}
