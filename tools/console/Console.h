#pragma once
// Console questions of the setup and install tools.

#include <cstdio>
#include <string>

// Reads one answer line: the whole line is consumed, its line end (and a
// carriage return before it) removed, and at most maxLength characters kept;
// *cut tells whether there were more. False at end of input with nothing read.
bool readAnswer(std::string& answer, size_t maxLength, FILE* in = stdin, bool* cut = nullptr);

// One line of at most 127 characters: 1 when its first character after white
// space is y or Y, else 0; a blank line asks again; end of input is 0.
int askYesNo(FILE* in = stdin, FILE* out = stdout);

// atoi without its undefined overflow: the value saturates at the int range.
int answerToInt(const std::string& text);
