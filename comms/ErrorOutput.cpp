/*
 * Formats trace lines onto a replaceable stream; while none is set, each call falls back to
 * stderr.
 */
#include "comms/ErrorOutput.h"

#include <cstdarg>

namespace {
FILE* output = nullptr;
}

FILE* errorOutput() {
    return output ? output : stderr;
}

void setErrorOutput(FILE* stream) {
    output = stream;
}

void commsTrace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(errorOutput(), format, args);
    va_end(args);
}
