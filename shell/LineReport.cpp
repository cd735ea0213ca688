/*
 * Formats line-numbered errors and warnings alike and writes them to one shared stream, chosen
 * anew at each report.
 */
#include "shell/LineReport.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

FILE* output = nullptr;

void report(const char* kind, int line, const char* text, const char* argument) {
    std::string message = text;
    if (argument) {
        // Only "%s" is ever meant; the argument may hold any characters.
        size_t at = message.find("%s");
        if (at != std::string::npos) message.replace(at, 2, argument);
    }
    std::fprintf(output ? output : stderr, "%s, line %d: %s\n", kind, line, message.c_str());
}

} // namespace

void reportError(int line, const char* text, const char* argument) {
    report("Error", line, text, argument);
}

void reportWarning(int line, const char* text, const char* argument) {
    report("Warning", line, text, argument);
}

// The stream is only borrowed: nothing here closes it, so it must stay open until another one, or
// null, is set.
void setReportOutput(FILE* f) {
    output = f;
}
