#pragma once
// The data link's side of the goodput benchmark: the client's whole stack (data link, dialler,
// serial module, UART driver and the emulated UART) sends envelopes over a paced line to a
// server end of the link, on virtual time, so a slow line costs no waiting.

#include "BenchRun.h"

#include <cstdint>
#include <string>
#include <vector>

struct LineModel {
    std::uint32_t bps = 0;
    std::int64_t rttMs = 0;
    double ber = 0;
    std::uint64_t seed = 0; // of the bit errors on the wire
};

// Sends every envelope and waits until all have arrived or `cutoffSeconds` (of line time)
// have passed since the first write.
RunResult runDataLink(const LineModel& line, const std::vector<std::string>& envelopes,
                      double cutoffSeconds);
