#pragma once
// What the toolkit needs of the program around it: a trace stream (the client
// API's trace log) and the fatal-error path (the shell's Error::fatal). Both
// are hooks so the toolkit builds and runs on its own.

#include <iosfwd>

// The trace stream; null writes nothing.
std::ostream* toolkitTrace();
void setToolkitTrace(std::ostream* stream);
// Writes one line (the text and a line end) to the trace stream.
void toolkitTraceLine(const char* text);

// Called with the fatal text and the immediate flag; with immediate 1 it must
// not return. The default writes "Error::fatal called: " and the text to the
// standard error output and ends the program with status 1.
using FatalHook = void (*)(const char* text, int immediate);
FatalHook setFatalHook(FatalHook hook);
[[noreturn]] void toolkitFatal(const char* text);
