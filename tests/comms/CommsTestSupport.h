#pragma once
// Shared test scaffolding: panics that throw instead of ending the program, a captured error
// output, and a freshly powered-on PC with a memory line on COM1.

#include "comms/Clist.h"
#include "comms/ErrorOutput.h"
#include "comms/Pserial.h"
#include "platform/pc/Machine.h"
#include "platform/serial/MemoryLine.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

struct Panic : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline void throwingPanic(const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    throw Panic(text);
}

// The text a call panics with (under the throwing hook); empty when it does not panic.
template <class Call>
std::string panicText(Call&& call) {
    try {
        call();
    } catch (const Panic& p) {
        return p.what();
    }
    return {};
}

// Installs the throwing panic hook for its lifetime.
struct PanicTrap {
    PanicTrap() { clist_set_panic(&throwingPanic); }
    ~PanicTrap() { clist_default_hooks(); }
};

// Collects everything written on the error output.
class TraceCapture {
public:
    TraceCapture() : file_(std::tmpfile()) { setErrorOutput(file_); }
    ~TraceCapture() {
        setErrorOutput(nullptr);
        std::fclose(file_);
    }
    std::string text() const {
        std::fflush(file_);
        std::string out;
        std::rewind(file_);
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0)
            out.append(buf, n);
        std::fseek(file_, 0, SEEK_END);
        return out;
    }
    bool contains(const std::string& s) const { return text().find(s) != std::string::npos; }

private:
    FILE* file_;
};

// A PC at power-on with the resident driver at 96 and a memory line behind COM1.
class SerialTest {
public:
    static constexpr int cvec = 96;

    SerialTest() {
        platform::resetMachine();
        platform::setSerialDriverVector(cvec);
        pserial_reset();
        line = std::make_shared<platform::MemoryLine>();
        platform::attachLine(0, line);
    }
    ~SerialTest() {
        platform::resetMachine();
        pserial_reset();
    }

    // ser_setport for all four ports as the serial module does, pmint set first.
    void setUpPorts() {
        ser_setpmint(cvec);
        for (int i = 0; i < 4; ++i)
            ser_setport(i, i, 0, 0);
    }

    TraceCapture trace;
    PanicTrap trap;
    std::shared_ptr<platform::MemoryLine> line;
};
