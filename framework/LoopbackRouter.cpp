/*
 * Stores sent messages as bytes in one Block and rebuilds them in the same order. send appends a
 * header and a body, and receive must consume both, so that the next read starts at a header
 * again.
 */
#include "framework/LoopbackRouter.h"

#include "framework/Message.h"
#include "framework/Trace.h"

#include <ostream>

LoopbackRouter::LoopbackRouter(const char* name, ErrorList* errors)
    : StackRouter(name, errors), queue_(Block::RouterCapacity, errors) {}

LoopbackRouter::~LoopbackRouter() = default;

void LoopbackRouter::send(Message* m) {
    if (!m) return;
    int32_t size = 6 + Message::bodyLength(*m);
    // Reuse the space of messages already read rather than overflowing.
    if (size > queue_.space()) queue_.compact();
    // Taken after compact, so that it matches the layout the message is appended to.
    int32_t mark = queue_.length();
    // Comparing counts before and after tells a failure of this message from older errors.
    uint32_t errorsBefore = queue_.errorCount();
    m->writeHeader(queue_);
    Message::writeBody(queue_, *m);
    // A half-written message would be misread by every later receive.
    if (queue_.errorCount() != errorsBefore) queue_.truncate(mark);
    if (std::ostream* os = traceStream()) {
        *os << name_ << "<<";
        printMessage(*os, *m);
        *os << std::endl;
    }
}

int32_t LoopbackRouter::poll() {
    return queue_.empty() ? 0 : 1;
}

Message* LoopbackRouter::receive() {
    if (queue_.empty()) return nullptr;
    uint32_t errorsBefore = queue_.errorCount();
    Message* m = readMessage(queue_, errors_);
    Message::readBody(queue_, *m);
    if (queue_.empty()) queue_.reset();
    if (queue_.errorCount() != errorsBefore) {
        // A partly decoded object is deleted here, so the caller sees null instead.
        delete m;
        return nullptr;
    }
    return m;
}
