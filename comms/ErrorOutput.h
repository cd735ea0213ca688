#pragma once
// The client API's error output, on which the communication stack writes its diagnostic lines.
// It is the process's standard error until the API points it elsewhere ("nul", "api.err").

#include <cstdio>

FILE* errorOutput();
void setErrorOutput(FILE* stream); // null: standard error again

// printf-style line onto the error output.
void commsTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
