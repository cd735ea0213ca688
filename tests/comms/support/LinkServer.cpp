/*
 * Serves one connection on a background thread: run() waits for the client, then serve() shuttles
 * bytes between the socket and a BufferedDataLink until the client closes or stop_ is set. The
 * thread shares received_ with callers under mutex_ and reports its progress through atomic flags.
 */
#include "support/LinkServer.h"

#include "comms/BufferedDataLink.h"
#include "tests/support/LoopbackListener.h"

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::int32_t seconds() {
    return static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
}

} // namespace

LinkServer::LinkServer(std::vector<std::string> toSend) : toSend_(std::move(toSend)) {
    // The thread reads listen_, and callers need port_, so both are set before it starts.
    listen_ = listenOnLoopback(port_, 1);
    thread_ = std::thread([this] { run(); });
}

LinkServer::~LinkServer() {
    stop_ = true;
    // Joined before the close, since the thread may still be polling listen_.
    thread_.join();
    ::close(listen_);
}

std::vector<std::string> LinkServer::received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

void LinkServer::run() {
    while (!stop_) {
        pollfd p{listen_, POLLIN, 0};
        // The short timeout lets the loop notice stop_ when no client comes.
        if (::poll(&p, 1, 20) <= 0) continue;
        int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) continue;
        connected_ = true;
        serve(fd);
        ::close(fd);
        return;
    }
}

void LinkServer::serve(int fd) {
    BufferedDataLink::Limits limits;
    limits.maxInFlight = 3000; // what the client's pool can hold besides its own traffic
    BufferedDataLink link(limits);
    std::size_t next = 0;
    std::string payload;
    while (!stop_) {
        // POLLOUT is asked for only with output waiting; an idle socket is writable, and poll
        // would return at once every time.
        pollfd p{fd, static_cast<short>(POLLIN | (link.output().empty() ? 0 : POLLOUT)), 0};
        ::poll(&p, 1, 10);
        std::int32_t now = seconds();
        char buf[4096];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) {
            closed_ = true;
            return;
        }
        // Called even when nothing was read, so that the link still gets the current time.
        link.feed(buf, n > 0 ? static_cast<std::size_t>(n) : 0, now);
        std::size_t asked;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            asked = received_.size();
        }
        // Reply i waits until i + 1 payloads have arrived: after two, toSend_[0] and toSend_[1]
        // may go. A refused send leaves next unchanged and is tried again next round.
        while (next < toSend_.size() && next < asked && link.mayQueue(toSend_[next].size()) &&
               link.send(toSend_[next].data(), static_cast<std::int32_t>(toSend_[next].size()),
                         now) > 0)
            ++next;
        if (!link.output().empty()) {
            ssize_t w = ::write(fd, link.output().data(), link.output().size());
            // A partial write removes only what the socket took; the rest stays for the next
            // round.
            if (w > 0) link.consumeOutput(static_cast<std::size_t>(w));
        }
        while (link.receive(payload)) {
            std::lock_guard<std::mutex> lock(mutex_);
            received_.push_back(payload);
        }
        if (next == toSend_.size() && link.drained()) delivered_ = true;
    }
}
