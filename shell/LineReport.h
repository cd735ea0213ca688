#pragma once
// Line-numbered reports of the settings-file readers, on the standard error output.

#include <cstdio>

// "Error, line N: " and the text, then a line end. When an argument is given,
// it takes the place of the "%s" in the text.
void reportError(int line, const char* text, const char* argument = nullptr);

// The same with "Warning, line N: ".
void reportWarning(int line, const char* text, const char* argument = nullptr);

// Where the reports go; null (the default) is the standard error output.
void setReportOutput(FILE* output);
