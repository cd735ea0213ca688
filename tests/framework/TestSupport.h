#pragma once
// Small helpers shared by the framework tests.

#include "framework/Block.h"
#include "framework/ErrorList.h"

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline Bytes blockBytes(const Block& b) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(b.start());
    return Bytes(p, p + b.length());
}

// The texts of every record in the list, oldest first.
inline std::vector<std::string> errorTexts(const ErrorList& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.count(); ++i)
        out.push_back(list.record(i) ? list.record(i)->text : "(null)");
    return out;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes textBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

#include "framework/Message.h"
#include "framework/Process.h"
#include "framework/Trace.h"

#include <sstream>

// A process that remembers what it was given.
class Recorder : public Process {
public:
    struct Got {
        int16_t kind;
        int32_t from;
        int32_t to;
        const Message* object;
    };
    explicit Recorder(const char* name = nullptr) : Process(name) {}
    void service(Message* m) override {
        got.push_back({m->kind(), m->from().value(), m->to().value(), m});
    }
    std::vector<Got> got;
};

// Points the routers' trace stream at a string for the life of the object.
class TraceCapture {
public:
    TraceCapture() { setTraceStream(&os_); }
    ~TraceCapture() { setTraceStream(nullptr); }
    std::string text() const { return os_.str(); }
    void clear() { os_.str(""); }

private:
    std::ostringstream os_;
};

inline std::string printed(const Message& m) {
    std::ostringstream os;
    printMessage(os, m);
    return os.str();
}
