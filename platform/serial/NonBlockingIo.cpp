/*
 * Sorts the results of non-blocking calls into progress, waiting and failure.
 */
#include "platform/serial/NonBlockingIo.h"

#include <cerrno>

namespace platform {

bool transientIoError(int err) {
    return err == EAGAIN || err == EWOULDBLOCK || err == EINTR;
}

// Call it before errno can change. Taking 3 of 8 bytes counts as blocked.
WriteOutcome writeOutcome(ssize_t put, std::size_t n) {
    WriteOutcome w;
    if (put >= 0) {
        w.taken = static_cast<std::size_t>(put);
        w.blocked = w.taken < n;
    } else if (transientIoError(errno)) {
        w.blocked = true;
    } else {
        w.failed = true;
    }
    return w;
}

} // namespace platform
