/*
 * A CR costs one character of look-ahead: LF swallows the pair, while a different character waits
 * on a last-in, first-out stack.
 */
#include "shell/TextReader.h"

int TextReader::get() {
    if (count_ > 0) return pending_[--count_];
    int c = std::fgetc(file_);
    if (c != '\r') return c;
    int next = std::fgetc(file_);
    if (next == '\n') return '\n';
    unget(next);
    return c;
}

void TextReader::unget(int c) {
    if (c == EOF || count_ == static_cast<int>(sizeof pending_ / sizeof pending_[0])) return;
    pending_[count_++] = c;
}
