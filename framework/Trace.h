#pragma once
// The routers' trace stream: one process-wide stream, null (no traces) until
// set. Ports, routers and dispatchOne write their lines only while it is set.

#include <iosfwd>

std::ostream* traceStream();
// Sets the routers' trace stream; null switches message tracing off.
void setTraceStream(std::ostream* stream);
