#include "shell/Error.h"

#include "framework/ErrorList.h"
#include "framework/String.h"
#include "service/ApiState.h"
#include "service/ClientApi.h"
#include "shell/Globals.h"
#include "ui/DisplayContext.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <unistd.h>

namespace {

constexpr char kFatalPrefix[] = "Error::fatal called: ";

// Set while a fatal error is being handled: a second one (an allocation that
// fails while the API or the display shuts down) ends the process at once.
std::atomic<bool> inFatal{false};

// Traced and shown without building a String, since the heap may be exhausted.
void reportFatal(const char* text) {
    traceLog << kFatalPrefix << text << std::endl;
    std::fprintf(stderr, "%s\n", text);
}

} // namespace

Error::Error() {
    std::set_new_handler(&Error::noMemory);
}

void Error::noMemory() {
    if (theError == nullptr || inFatal.load()) endAtOnce();
    theError->fatal("No memory", 1);
    endAtOnce();
}

void Error::endAtOnce() {
    std::fflush(stderr);
    _exit(1);
}

void Error::finish(int immediate) {
    inFatal = false;
    if (immediate) std::exit(1);
    rawexit(0);
}

void Error::fatal(const char* text, int immediate) {
    if (inFatal.exchange(true)) endAtOnce();
    reportFatal(text);
    pxExit();
    if (displayContext != nullptr) StopDisplay(displayContext);
    finish(immediate);
}

void Error::fatal(const char* text, ErrorList& errors, int immediate) {
    if (inFatal.exchange(true)) endAtOnce();
    reportFatal(text);
    if (displayContext != nullptr) StopDisplay(displayContext);
    String line;
    while (errors.nextText(line))
        traceLine(line.text());
    finish(immediate);
}

void Error::exit(std::int32_t code) {
    traceLine("Error::exit called");
    rawexit(code);
}

void Error::rawexit(std::int32_t code) {
    traceLine("Error::rawexit called");
    setExit(code);
}

void Error::setExit(std::int32_t code) {
    code_ = code;
    exitFlag_ = 1;
}

void Error::msg(const char* text) {
    traceLog << "Error::msg called: " << text << std::endl;
}
