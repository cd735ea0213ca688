/*
 * Holds the trace stream as a borrowed pointer, never deleted here.
 */
#include "framework/Trace.h"

namespace {
std::ostream* routerTrace = nullptr;
}

std::ostream* traceStream() {
    return routerTrace;
}

void setTraceStream(std::ostream* stream) {
    routerTrace = stream;
}
