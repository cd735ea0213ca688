/*
 * Forwards the ByteStream calls to a StreamHandle and turns its results into the stream's end mark
 * and error list entries, which the code above it can then query.
 */
#include "service/StreamAdapter.h"

#include "comms/StreamHandle.h"
#include "framework/ErrorList.h"

#include <limits>

StreamAdapter::StreamAdapter(StreamHandle* handle, ErrorList* errors)
    : ByteStream(errors), handle_(handle) {}

StreamAdapter::~StreamAdapter() = default;

std::int32_t StreamAdapter::read(char* buffer, std::uint32_t n) {
    // Clamped because the handle takes a signed count: 3,000,000,000 is read as 2,147,483,647
    // instead of turning negative. The caller must expect a short read anyway.
    std::int32_t want = n > std::uint32_t(std::numeric_limits<std::int32_t>::max())
                            ? std::numeric_limits<std::int32_t>::max()
                            : std::int32_t(n);
    std::int32_t got = handle_->read(buffer, want);
    // A request for 0 bytes also yields 0 and must not count as the end.
    if (got == 0 && n > 0) setEof();
    if (got < 0 && errors()) errors()->add(ErrComms, "read failed");
    return got;
}

std::int32_t StreamAdapter::write(const char* buffer, std::int32_t n) {
    std::int32_t put = handle_->write(buffer, n);
    if (put < 0 && errors()) errors()->add(ErrComms, "write failed");
    return put;
}

std::int32_t StreamAdapter::available() {
    handle_->poll();
    std::int32_t n = handle_->nread();
    if (n < 0) setEof();
    return n;
}

std::int32_t StreamAdapter::handle() {
    return handle_->handle();
}

std::int32_t StreamAdapter::wait(std::int32_t timeout) {
    return handle_->wait(timeout);
}
