#pragma once
// Characters of a settings file opened in binary, with CR LF delivered as LF
// (what reading in DOS text mode gave), and a few characters of push-back.

#include <cstdio>

class TextReader {
public:
    explicit TextReader(FILE* file) : file_(file) {}

    // The next character as an unsigned char value, or EOF.
    int get();
    // Gives a character back to the next get(); EOF is ignored.
    void unget(int c);

private:
    FILE* file_;
    int pending_[4] = {};
    int count_ = 0;
};
