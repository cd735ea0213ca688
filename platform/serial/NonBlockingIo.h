#pragma once
// What came of a read or write on a non-blocking descriptor, as the host lines judge it.

#include <cstddef>
#include <sys/types.h>

namespace platform {

// Errors after which a non-blocking read or write is simply tried again later.
bool transientIoError(int err);

// A write of n bytes that returned `put`, errno as the call left it: the bytes taken, whether
// the rest was held back (a short write or a transient error) and whether the descriptor failed.
struct WriteOutcome {
    std::size_t taken = 0;
    bool blocked = false;
    bool failed = false;
};
WriteOutcome writeOutcome(ssize_t put, std::size_t n);

} // namespace platform
