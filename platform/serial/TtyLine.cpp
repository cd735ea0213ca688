/*
 * Drives a host tty through termios and modem-line ioctls on one non-blocking descriptor. The rate
 * and the DTR and RTS levels are remembered even while the device is closed, and open applies them
 * once the new descriptor is set up. A hard read or write error only sets broken_: the descriptor
 * is kept, transfers return 0, and the next open closes it and starts afresh.
 */
#include "platform/serial/TtyLine.h"

#include "platform/serial/NonBlockingIo.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {
struct SpeedEntry {
    std::uint32_t rate;
    speed_t code;
};
constexpr SpeedEntry speeds[] = {
    {50, B50},       {75, B75},         {110, B110},   {134, B134},     {150, B150},
    {200, B200},     {300, B300},       {600, B600},   {1200, B1200},   {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600}, {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200},
};
} // namespace

unsigned ttySpeedFor(std::uint32_t bitsPerSecond) {
    const SpeedEntry* best = &speeds[0];
    // The strict comparison keeps the earlier, slower entry on a tie: 122 is 12 away from both 110
    // and 134 and gives B110. A rate of 0 gives B50.
    for (const SpeedEntry& e : speeds) {
        auto gap = [&](const SpeedEntry& x) {
            // The rates are unsigned, so the smaller is taken from the larger; otherwise the
            // difference would wrap.
            return x.rate > bitsPerSecond ? x.rate - bitsPerSecond : bitsPerSecond - x.rate;
        };
        if (gap(e) < gap(*best)) best = &e;
    }
    return static_cast<unsigned>(best->code);
}

TtyLine::TtyLine(std::string path) : path_(std::move(path)) {}

TtyLine::~TtyLine() {
    if (fd_ >= 0) ::close(fd_);
}

bool TtyLine::open(std::string& error) {
    if (fd_ >= 0 && !broken_) return true;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    broken_ = false;
    int fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // The message is built before close, which may overwrite errno.
    auto failed = [&] {
        error = "tty:" + path_ + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    };
    if (fd < 0) return failed();
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return failed();
    ::cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With both at 0 a read returns at once, with 0 when nothing has arrived, so read must not
    // take 0 for a lost device.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &t) != 0) return failed();
    fd_ = fd;
    // fd_ has to be set by now, because both helpers return early while it is negative.
    applyRate();
    applyControl();
    // Makes the next status call sample this device instead of repeating a cached answer.
    nextSample_ = {};
    return true;
}

void TtyLine::applyRate() {
    // Rate 0 means none was requested yet; the device keeps its speed.
    if (fd_ < 0 || rate_ == 0) return;
    termios t{};
    if (::tcgetattr(fd_, &t) != 0) return;
    speed_t code = static_cast<speed_t>(ttySpeedFor(rate_));
    ::cfsetispeed(&t, code);
    ::cfsetospeed(&t, code);
    ::tcsetattr(fd_, TCSANOW, &t);
}

void TtyLine::applyControl() {
    if (fd_ < 0) return;
    // Each ioctl touches only the bits it is given, so the levels are split into two masks: DTR on
    // with RTS off sets TIOCM_DTR and clears TIOCM_RTS.
    int set = (dtr_ ? TIOCM_DTR : 0) | (rts_ ? TIOCM_RTS : 0);
    int clear = (dtr_ ? 0 : TIOCM_DTR) | (rts_ ? 0 : TIOCM_RTS);
    // Devices without modem lines (a pty, some adapters) refuse these; that is fine.
    if (set) ::ioctl(fd_, TIOCMBIS, &set);
    if (clear) ::ioctl(fd_, TIOCMBIC, &clear);
}

void TtyLine::setRate(std::uint32_t bitsPerSecond) {
    rate_ = bitsPerSecond;
    applyRate();
}

void TtyLine::setControl(bool dtr, bool rts) {
    dtr_ = dtr;
    rts_ = rts;
    applyControl();
}

std::size_t TtyLine::read(std::uint8_t* buffer, std::size_t n) {
    if (fd_ < 0 || broken_ || n == 0) return 0;
    ssize_t got = ::read(fd_, buffer, n);
    if (got > 0) return static_cast<std::size_t>(got);
    if (got < 0 && !transientIoError(errno)) broken_ = true; // device gone
    return 0;
}

std::size_t TtyLine::write(const std::uint8_t* bytes, std::size_t n) {
    // Reset first, so that an early return does not leave wantsWrite true.
    blocked_ = false;
    if (fd_ < 0 || broken_ || n == 0) return 0;
    WriteOutcome w = writeOutcome(::write(fd_, bytes, n), n);
    blocked_ = w.blocked;
    if (w.failed) broken_ = true;
    return w.taken;
}

ModemStatus TtyLine::status() {
    if (fd_ < 0 || broken_) return {};
    // The modem lines are an ioctl each; sampling them every few milliseconds is plenty.
    auto now = std::chrono::steady_clock::now();
    if (now < nextSample_) return last_;
    // Moved on before the ioctl, so a refusal is cached for 5 ms as well.
    nextSample_ = now + std::chrono::milliseconds(5);
    int bits = 0;
    if (::ioctl(fd_, TIOCMGET, &bits) != 0) {
        last_ = ModemStatus{true, true, false, true};
        return last_;
    }
    last_.cts = (bits & TIOCM_CTS) != 0;
    last_.dsr = (bits & TIOCM_DSR) != 0;
    last_.ri = (bits & TIOCM_RI) != 0;
    last_.dcd = (bits & TIOCM_CD) != 0;
    return last_;
}

} // namespace platform
