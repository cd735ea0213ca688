/*
 * Runs a TCP client connection as a small state machine. start resolves the host, collects its
 * addresses and begins the first connect; progress polls the pending attempt and moves to the next
 * address when one fails, until the link is Up or Down. read and write call progress themselves,
 * so a caller may simply keep trying them. Failures go through fail, which closes the socket and
 * keeps the reason for error.
 */
#include "platform/serial/TcpLink.h"

#include "platform/serial/NonBlockingIo.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

namespace platform {

bool validTcpPort(const std::string& port) {
    // Five digits at most keep the value below 100000, so the sum cannot overflow.
    if (port.empty() || port.size() > 5) return false;
    long value = 0;
    for (char c : port) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

std::unique_ptr<TcpLink> TcpLink::start(const std::string& host, const std::string& port,
                                        std::chrono::milliseconds timeout) {
    std::unique_ptr<TcpLink> link(new TcpLink);
    link->where_ = host + " " + port;
    // Set before the name lookup and shared by all addresses, so a slow lookup uses up connect
    // time.
    link->deadline_ = std::chrono::steady_clock::now() + timeout;
    if (host.empty()) {
        link->fail("no host");
        return link;
    }
    if (!validTcpPort(port)) {
        link->fail("bad port");
        return link;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    if (rc != 0) {
        link->fail(gai_strerror(rc));
        return link;
    }
    for (addrinfo* a = found; a; a = a->ai_next) {
        Address entry{};
        std::memcpy(&entry.addr, a->ai_addr, a->ai_addrlen);
        entry.len = a->ai_addrlen;
        link->addresses_.push_back(entry);
    }
    freeaddrinfo(found);
    link->state_ = State::Connecting;
    link->tryNext();
    return link;
}

TcpLink::~TcpLink() {
    closeFd();
}

void TcpLink::closeFd() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void TcpLink::fail(const std::string& why) {
    closeFd();
    state_ = State::Down;
    error_ = why;
}

// Leaves the link Up, still Connecting on a new socket, or Down once the list is used up, with the
// last error as the reason.
void TcpLink::tryNext() {
    while (nextAddress_ < addresses_.size()) {
        const Address& a = addresses_[nextAddress_++];
        closeFd();
        fd_ = ::socket(a.addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0) {
            error_ = std::strerror(errno);
            continue;
        }
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&a.addr), a.len) == 0) {
            state_ = State::Up;
            return;
        }
        // The connect goes on in the background; progress picks up its result.
        if (errno == EINPROGRESS) return;
        error_ = std::strerror(errno);
    }
    fail(error_.empty() ? "no address" : error_);
}

ByteLink::State TcpLink::progress() {
    while (state_ == State::Connecting) {
        pollfd p{fd_, POLLOUT, 0};
        int ready = ::poll(&p, 1, 0);
        if (ready == 0) {
            if (std::chrono::steady_clock::now() >= deadline_) fail("connection timed out");
            break;
        }
        int err = 0;
        socklen_t len = sizeof err;
        // A writable socket only means the attempt has ended; SO_ERROR tells whether it succeeded.
        if (ready < 0 || ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        if (err == 0) {
            state_ = State::Up;
            break;
        }
        error_ = std::strerror(err);
        // If the next address is also pending, the loop polls it straight away; otherwise the
        // state has changed and the loop ends.
        tryNext();
    }
    return state_;
}

ByteLink::State TcpLink::finish() {
    while (progress() == State::Connecting) {
        // Waits in slices of 50 ms so that progress gets to check the deadline even if the socket
        // stays silent.
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, 50);
    }
    return state_;
}

std::size_t TcpLink::read(std::uint8_t* buffer, std::size_t n) {
    // The zero-length case must return here: recv would give 0, which below means that the peer
    // closed.
    if (progress() != State::Up || n == 0) return 0;
    ssize_t got = ::recv(fd_, buffer, n, MSG_DONTWAIT);
    if (got > 0) return static_cast<std::size_t>(got);
    if (got == 0)
        fail("connection closed by peer");
    else if (!transientIoError(errno))
        fail(std::strerror(errno));
    return 0;
}

std::size_t TcpLink::write(const std::uint8_t* bytes, std::size_t n) {
    blocked_ = false;
    if (progress() != State::Up || n == 0) return 0;
    WriteOutcome w = writeOutcome(::send(fd_, bytes, n, MSG_DONTWAIT | MSG_NOSIGNAL), n);
    blocked_ = w.blocked;
    // The error text is built before fail runs, so closing the socket cannot alter it.
    if (w.failed) fail(std::strerror(errno));
    return w.taken;
}

} // namespace platform
