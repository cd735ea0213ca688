#pragma once
// ZMODEM's side of the goodput benchmark: the same bytes over the same line model, on the real
// clock, between lrzsz's sz and rz.

#include "BenchRun.h"
#include "LinkRun.h"

#include <string>

bool haveZmodem();

// Sends `data` as one file; cut off after `cutoffSeconds`.
RunResult runZmodem(const LineModel& line, const std::string& data, double cutoffSeconds);
