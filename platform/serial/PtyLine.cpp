/*
 * Offers the master side of a pseudo-terminal as a serial line. open creates the pair once and
 * prints the slave's path, read and write move bytes through the master without waiting, and
 * status derives the modem inputs from whether the master reports a hang-up. Before open, reads
 * and writes move nothing and the inputs are off.
 */
#include "platform/serial/PtyLine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

PtyLine::PtyLine(std::string label) : label_(std::move(label)) {}

PtyLine::~PtyLine() {
    if (fd_ >= 0) ::close(fd_);
}

int openRawPtyMaster(std::string& slaveName) {
    int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    char name[128];
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || ::ptsname_r(fd, name, sizeof name) != 0) {
        // close may overwrite errno, which the caller turns into its message, so it is saved
        // across the call.
        int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    // Raw mode stops the terminal layer from echoing bytes back or translating line ends.
    termios t{};
    if (::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
    }
    slaveName = name;
    return fd;
}

bool PtyLine::open(std::string& error) {
    if (fd_ >= 0) return true;
    std::string name;
    int fd = openRawPtyMaster(name);
    if (fd < 0) {
        error = label_ + ": pty: " + std::strerror(errno);
        return false;
    }
    fd_ = fd;
    slave_ = name;
    std::fprintf(stderr, "%s: pty %s\n", label_.c_str(), slave_.c_str());
    return true;
}

std::size_t PtyLine::read(std::uint8_t* buffer, std::size_t n) {
    if (fd_ < 0 || n == 0) return 0;
    ssize_t got = ::read(fd_, buffer, n);
    return got > 0 ? static_cast<std::size_t>(got) : 0; // EIO while no slave is open
}

std::size_t PtyLine::write(const std::uint8_t* bytes, std::size_t n) {
    // Cleared first, so wantsWrite reflects the latest write only.
    blocked_ = false;
    if (fd_ < 0 || n == 0) return 0;
    ssize_t put = ::write(fd_, bytes, n);
    if (put < 0) {
        blocked_ = errno == EAGAIN || errno == EWOULDBLOCK;
        return 0;
    }
    blocked_ = static_cast<std::size_t>(put) < n;
    return static_cast<std::size_t>(put);
}

void PtyLine::setControl(bool dtr, bool rts) {
    (void)dtr;
    (void)rts;
}

ModemStatus PtyLine::status() {
    ModemStatus s;
    if (fd_ < 0) return s;
    // No events are requested because poll reports POLLHUP regardless; the zero timeout makes it a
    // mere query.
    pollfd p{fd_, 0, 0};
    ::poll(&p, 1, 0);
    bool hungUp = (p.revents & POLLHUP) != 0;
    s.cts = s.dsr = s.dcd = !hungUp;
    return s;
}

} // namespace platform
