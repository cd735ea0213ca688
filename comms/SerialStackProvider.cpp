/*
 * Builds a three-layer serial stream and takes it down again. start() creates the holders, pushes
 * their modules bottom to top and then configures the lower two; a failure of either undoes the
 * whole through remove(). The control calls go to the link or the serial holder and give a fixed
 * value while there is none. stop() and the destructor share remove(), which may run more than
 * once because it clears its pointers.
 */
#include "comms/SerialStackProvider.h"

#include "comms/DialModule.h"
#include "comms/LinkModule.h"
#include "comms/SerialModule.h"
#include "comms/StreamHandle.h"

// argv_ is kept as a pointer only, so the argument array must still exist when start() passes it
// to configure().
SerialStackProvider::SerialStackProvider(const LinkConfig& config, IdleHook idle,
                                         const String& command, const String& prompt,
                                         const String& reply)
    : argc_(config.argc), argv_(config.argv), port_(config.port), irq_(config.irq),
      base_(config.base), speed_(static_cast<std::int32_t>(config.speed)), timeout_(config.timeout),
      idle_(idle), init_(config.init.text()), prefix_(config.prefix.text()),
      number_(config.number.text()), prompt_(prompt.text()), command_(command.text()),
      reply_(reply.text()) {}

SerialStackProvider::~SerialStackProvider() {
    remove();
}

const char* SerialStackProvider::start(StreamHandle* handle, SerialModule** lineHolder) {
    if (serial_ || dial_ || link_) return "Already started";
    serial_ = new SerialModule;
    dial_ = new DialModule;
    link_ = new LinkModule;
    stream_ = handle->head();
    // The push order sets the layering, since each push links onto the current top: serial ends
    // lowest of the three, link on top.
    handle->push(*serial_);
    handle->push(*dial_);
    handle->push(*link_);
    if (serial_->configure(port_, irq_, base_, speed_, timeout_, idle_, argc_, argv_) < 0) {
        remove();
        return "Serial configuration failed";
    }
    if (dial_->configure(init_.text(), number_.text(), prefix_.text(), prompt_.text(),
                         command_.text(), reply_.text()) < 0) {
        remove();
        return "Dial configuration failed";
    }
    if (lineHolder) *lineHolder = serial_;
    return nullptr;
}

void SerialStackProvider::stop(StreamHandle* handle) {
    if (handle) stream_ = handle->head();
    remove();
}

namespace {

// A holder whose record is still linked into a stream (something else was pushed above it) is
// left alone: freeing the record would leave the stream pointing at freed memory.
template <class Holder>
void release(Holder*& holder) {
    if (holder && !holder->stream()) delete holder;
    holder = nullptr;
}

} // namespace

// Pops from the top of the stream while the top is one of the three, then frees the holders.
void SerialStackProvider::remove() {
    if (stream_) {
        for (;;) {
            StreamModule* top = stream_->top;
            // A foreign module on top ends the loop, even with one of the three further down;
            // release() then spares those still linked.
            bool ours =
                top && ((link_ && top == link_->module()) || (dial_ && top == dial_->module()) ||
                        (serial_ && top == serial_->module()));
            if (!ours) break;
            top->pop(top, stream_);
        }
    }
    release(link_);
    release(dial_);
    release(serial_);
    stream_ = nullptr;
}

int SerialStackProvider::online() {
    return link_ ? link_->reset() : -1;
}

int SerialStackProvider::suspend() {
    // Without a serial holder there is no port to give up, so this counts as done, while resume()
    // fails.
    return serial_ ? serial_->suspend() : 0;
}

int SerialStackProvider::resume() {
    return serial_ ? serial_->resume() : -1;
}

int SerialStackProvider::drain() {
    return link_ ? link_->drain() : -1;
}
