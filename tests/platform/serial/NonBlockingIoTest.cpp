// How the host lines judge the result of a non-blocking write or read.

#include "platform/serial/NonBlockingIo.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

TEST(NonBlockingIo, WriteOutcomes) {
    struct Case {
        const char* what;
        ssize_t put;
        int err;
        std::size_t taken;
        bool blocked;
        bool failed;
    };
    const Case cases[] = {
        {"all taken", 10, 0, 10, false, false},     {"short write", 4, 0, 4, true, false},
        {"nothing taken", 0, 0, 0, true, false},    {"would block", -1, EAGAIN, 0, true, false},
        {"interrupted", -1, EINTR, 0, true, false}, {"peer gone", -1, EPIPE, 0, false, true},
        {"device gone", -1, EIO, 0, false, true},
    };
    for (const Case& c : cases) {
        // A result of -1 carries no reason of its own, so errno must hold it before the call, just
        // as after a real write. With 4 of 10 bytes put, taken is 4 and blocked is true: the rest
        // waits for a later try instead of counting as a failure.
        errno = c.err;
        platform::WriteOutcome w = platform::writeOutcome(c.put, 10);
        EXPECT_EQ(w.taken, c.taken) << c.what;
        EXPECT_EQ(w.blocked, c.blocked) << c.what;
        EXPECT_EQ(w.failed, c.failed) << c.what;
        EXPECT_EQ(errno, c.err) << c.what << ": errno is left for the caller's message";
    }
    // An interrupted call counts as transient along with a full buffer; 0, meaning no error, does
    // not.
    for (int err : {EAGAIN, EWOULDBLOCK, EINTR})
        EXPECT_TRUE(platform::transientIoError(err)) << err;
    for (int err : {0, EIO, EPIPE, ECONNRESET, EBADF})
        EXPECT_FALSE(platform::transientIoError(err)) << err;
}

} // namespace
