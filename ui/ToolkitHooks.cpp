/*
 * Keeps one trace stream and one fatal hook for the whole program; the stream is borrowed, so
 * whoever sets it must clear it before destroying it.
 */
#include "ui/ToolkitHooks.h"

#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace {

std::ostream* trace = nullptr;

void defaultFatal(const char* text, int) {
    std::fprintf(stderr, "Error::fatal called: %s\n", text);
    std::fflush(stderr);
    std::exit(1);
}

FatalHook fatalHook = &defaultFatal;

} // namespace

std::ostream* toolkitTrace() {
    return trace;
}
void setToolkitTrace(std::ostream* stream) {
    trace = stream;
}

void toolkitTraceLine(const char* text) {
    if (trace == nullptr) return;
    *trace << text << '\n';
    trace->flush();
}

FatalHook setFatalHook(FatalHook hook) {
    FatalHook old = fatalHook;
    // Null brings back the default, so fatalHook can be called without a check.
    fatalHook = hook != nullptr ? hook : &defaultFatal;
    return old;
}

void toolkitFatal(const char* text) {
    fatalHook(text, 1);
    // A hook must not return from an immediate fatal error.
    std::exit(1);
}
