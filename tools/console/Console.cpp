/*
 * Reads console answers a whole line at a time, so the surplus of a long reply never answers the
 * next question. askYesNo loops over readAnswer until a line holds something besides white space
 * or input ends.
 */
#include "tools/console/Console.h"

#include <cctype>
#include <climits>
#include <cstdlib>

bool readAnswer(std::string& answer, size_t maxLength, FILE* in, bool* cut) {
    answer.clear();
    int c = std::fgetc(in);
    if (c == EOF) return false;
    bool dropped = false;
    while (c != EOF && c != '\n') {
        // With maxLength 3, "abc\r" stores four characters, loses the CR below and counts as
        // complete; "abcd" also stores four but is cut to "abc" and reported.
        if (answer.size() < maxLength + 1) // one more, for a trailing CR
            answer.push_back(static_cast<char>(c));
        else
            dropped = true;
        c = std::fgetc(in);
    }
    if (!dropped && !answer.empty() && answer.back() == '\r') answer.pop_back();
    if (answer.size() > maxLength) {
        dropped = true;
        answer.resize(maxLength);
    }
    if (cut) *cut = dropped;
    return true;
}

int askYesNo(FILE* in, FILE* out) {
    std::string line;
    for (;;) {
        if (!readAnswer(line, 127, in)) return 0;
        size_t i = 0;
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i < line.size()) return line[i] == 'y' || line[i] == 'Y';
        std::fputs("Invalid reply [y/n]: ", out);
        std::fflush(out);
    }
}

int answerToInt(const std::string& text) {
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}
