#include "matchmaker/Server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <malloc.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace matchmaker {

namespace {

// Keys of the epoll events that are no connection's; a connection's is its entry.
constexpr std::uint64_t kListenKey = 0;
constexpr std::uint64_t kWakeKey = ~std::uint64_t(0);
// Out of descriptors, the listening socket stays readable: it is left alone this long.
constexpr auto kAcceptPause = std::chrono::milliseconds(250);
// Connections taken in one turn, so that a flood of them does not hold up the others.
constexpr int kAcceptsPerTurn = 64;
// A connection that held this much output is one whose memory is worth giving back to the
// system when it goes, at most once a second.
constexpr std::size_t kLargeOutput = 256 * 1024;
constexpr auto kTrimEvery = std::chrono::seconds(1);

std::string peerName(const sockaddr_storage& addr) {
    char host[NI_MAXHOST], serv[NI_MAXSERV];
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&addr), sizeof addr, host, sizeof host, serv,
                    sizeof serv, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "?";
    return std::string(host) + ":" + serv;
}

} // namespace

Server::Server(Service& service, PasswordHasher& hasher, ConnectionConfig config)
    : service_(service), hasher_(hasher), config_(config) {
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    if (hasher_.wakeFd() >= 0) watch(hasher_.wakeFd(), kWakeKey, EPOLLIN, EPOLL_CTL_ADD);
}

Server::~Server() {
    closeAll("server stopped");
    if (listenFd_ >= 0) ::close(listenFd_);
    if (epollFd_ >= 0) ::close(epollFd_);
}

bool Server::watch(int fd, std::uint64_t key, std::uint32_t events, int op) {
    epoll_event e{};
    e.events = events;
    e.data.u64 = key;
    return epoll_ctl(epollFd_, op, fd, &e) == 0;
}

bool Server::listen(const std::string& host, const std::string& port, std::string& error) {
    if (epollFd_ < 0) {
        error = std::string("cannot make the event loop: ") + std::strerror(errno);
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    int rc = getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &found);
    if (rc != 0) {
        error = "cannot resolve " + host + ":" + port + ": " + gai_strerror(rc);
        return false;
    }
    error = "no address to listen on";
    for (addrinfo* a = found; a; a = a->ai_next) {
        int fd =
            socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 512) != 0) {
            error = "cannot listen on " + host + ":" + port + ": " + std::strerror(errno);
            ::close(fd);
            continue;
        }
        sockaddr_storage bound{};
        socklen_t len = sizeof bound;
        getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
        port_ = bound.ss_family == AF_INET6
                    ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                    : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
        listenFd_ = fd;
        break;
    }
    freeaddrinfo(found);
    if (listenFd_ >= 0 && !watch(listenFd_, kListenKey, EPOLLIN, EPOLL_CTL_ADD)) {
        error = std::string("cannot watch the listening socket: ") + std::strerror(errno);
        ::close(listenFd_);
        listenFd_ = -1;
    }
    return listenFd_ >= 0;
}

void Server::pauseAccept(Clock::time_point now, int error) {
    watch(listenFd_, kListenKey, 0, EPOLL_CTL_DEL);
    acceptPaused_ = true;
    acceptAgain_ = now + kAcceptPause;
    if (!limitLogged_)
        service_.log(0, std::string("cannot accept connections: ") + std::strerror(error) +
                            "; trying again every " + std::to_string(kAcceptPause.count()) + " ms");
    limitLogged_ = true;
}

void Server::accept(Clock::time_point now) {
    for (int i = 0; i < kAcceptsPerTurn; ++i) {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len,
                         SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                pauseAccept(now, errno);
            return;
        }
        if (limitLogged_) {
            limitLogged_ = false;
            service_.log(0, "accepting connections again");
        }
        int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto c = std::make_unique<Connection>(service_, fd, peerName(addr), config_, now,
                                              static_cast<ConnectionWatcher*>(this));
        Connection& made = *c;
        SessionId key = made.session();
        // Entries stay where they are in the map until erased: the event carries the address.
        Entry& e = connections_[key];
        e.connection = std::move(c);
        e.fd = fd;
        if (!watch(fd, keyOf(e), EPOLLIN | EPOLLRDHUP, EPOLL_CTL_ADD))
            made.shutdown("cannot watch the connection");
        mark(made);
    }
}

void Server::changed(Connection& c) {
    changed_.push_back(&c);
}

void Server::mark(Connection& c) {
    if (c.marked) return;
    c.marked = true;
    changed_.push_back(&c);
}

void Server::settle(Connection& c) {
    auto it = connections_.find(c.session());
    if (it == connections_.end()) return;
    Entry& e = it->second;
    if (c.finished()) {
        // Its descriptor is closed, and with that out of the epoll set. Its session goes now
        // (what that tells other connections marks them for this or the next round).
        c.release();
        if (c.marked) return; // on the next round's list: deleted then
        if (e.deadline != Clock::time_point::max()) deadlines_.erase({e.deadline, it->first});
        if (c.mostPending() > kLargeOutput) trimWanted_ = true;
        connections_.erase(it);
        return;
    }
    bool writing = c.wantsWrite();
    if (writing != e.writing &&
        watch(e.fd, keyOf(e),
              std::uint32_t(EPOLLIN | EPOLLRDHUP) | (writing ? std::uint32_t(EPOLLOUT) : 0u),
              EPOLL_CTL_MOD))
        e.writing = writing;
    // A timer that is set stays when the next one is later: it does no harm to tick early,
    // and most turns move the link's timer on by a second.
    Clock::time_point next = c.nextDeadline();
    if (next >= e.deadline) return;
    if (e.deadline != Clock::time_point::max()) deadlines_.erase({e.deadline, it->first});
    e.deadline = next;
    deadlines_.insert({e.deadline, it->first});
}

void Server::settleChanged() {
    while (!changed_.empty()) {
        std::vector<Connection*> batch;
        batch.swap(changed_);
        for (Connection* c : batch)
            c->marked = false;
        // Settling one may change another of the batch (a session that ends leaves its room):
        // that one waits for the next round, so that it is on one list at a time.
        for (Connection* c : batch)
            if (!c->marked) settle(*c);
    }
}

void Server::runOnce(int maxWaitMs) {
    Clock::time_point now = Clock::now();
    Clock::time_point until = now + std::chrono::milliseconds(maxWaitMs);
    until = std::min(until, service_.nextTimer());
    if (!deadlines_.empty()) until = std::min(until, deadlines_.begin()->first);
    if (acceptPaused_) until = std::min(until, acceptAgain_);
    int wait = int(
        std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(until - now).count()));
    if ((hasher_.outstanding() > 0 && hasher_.wakeFd() < 0) || !changed_.empty()) wait = 0;

    epoll_event events[256];
    int ready = epoll_wait(epollFd_, events, 256, wait);
    now = Clock::now();
    service_.tick(now);
    hasher_.complete();
    bool accepting = false;
    for (int i = 0; i < ready; ++i) {
        std::uint64_t key = events[i].data.u64;
        if (key == kListenKey) {
            accepting = true;
            continue;
        }
        if (key == kWakeKey) continue; // complete() has run the answers
        Connection& c = *reinterpret_cast<Entry*>(std::uintptr_t(key))->connection;
        if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR | EPOLLRDHUP)) c.onReadable(now);
        if ((events[i].events & EPOLLOUT) && !c.finished()) c.onWritable();
        mark(c);
    }
    // Connections whose own timer is due.
    while (!deadlines_.empty() && deadlines_.begin()->first <= now) {
        auto [at, key] = *deadlines_.begin();
        deadlines_.erase(deadlines_.begin());
        auto it = connections_.find(key);
        if (it == connections_.end()) continue;
        it->second.deadline = Clock::time_point::max();
        Connection& c = *it->second.connection;
        c.tick(now);
        mark(c);
    }
    settleChanged();
    if (acceptPaused_ && now >= acceptAgain_) {
        acceptPaused_ = false;
        watch(listenFd_, kListenKey, EPOLLIN, EPOLL_CTL_ADD);
        accepting = true;
    }
    if (accepting) accept(now);
    settleChanged();
    if (trimWanted_ && now - lastTrim_ >= kTrimEvery) {
        trimWanted_ = false;
        lastTrim_ = now;
        malloc_trim(0);
    }
}

void Server::run() {
    while (!stopping_)
        runOnce(100);
}

void Server::closeAll(const char* why) {
    for (auto& [key, e] : connections_)
        e.connection->shutdown(why);
    connections_.clear();
    deadlines_.clear();
    changed_.clear();
}

} // namespace matchmaker
