#include "matchmaker/Server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace matchmaker {

namespace {

std::string peerName(const sockaddr_storage& addr) {
    char host[NI_MAXHOST], serv[NI_MAXSERV];
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&addr), sizeof addr, host, sizeof host, serv,
                    sizeof serv, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "?";
    return std::string(host) + ":" + serv;
}

} // namespace

Server::Server(Service& service, PasswordHasher& hasher, ConnectionConfig config)
    : service_(service), hasher_(hasher), config_(config) {}

Server::~Server() {
    closeAll("server stopped");
    if (listenFd_ >= 0) ::close(listenFd_);
}

bool Server::listen(const std::string& host, const std::string& port, std::string& error) {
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
        if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 128) != 0) {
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
    return listenFd_ >= 0;
}

void Server::accept(Connection::Clock::time_point now) {
    for (;;) {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len,
                         SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        connections_[fd] = std::make_unique<Connection>(service_, fd, peerName(addr), config_, now);
    }
}

void Server::runOnce(int maxWaitMs) {
    using Clock = Connection::Clock;
    std::vector<pollfd> fds;
    fds.push_back({listenFd_, POLLIN, 0});
    fds.push_back({hasher_.wakeFd(), POLLIN, 0});
    for (auto& [fd, c] : connections_)
        fds.push_back({fd, short(POLLIN | (c->wantsWrite() ? POLLOUT : 0)), 0});
    Clock::time_point now = Clock::now();
    auto untilTimer = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::max(service_.nextTimer(), now) - now);
    int wait = int(std::min<long long>(maxWaitMs, untilTimer.count()));
    if (hasher_.outstanding() > 0 && hasher_.wakeFd() < 0) wait = 0;
    int ready = ::poll(fds.data(), fds.size(), wait);
    now = Clock::now();
    service_.tick(now);
    hasher_.complete();
    if (ready > 0) {
        for (std::size_t i = 2; i < fds.size(); ++i) {
            auto it = connections_.find(fds[i].fd);
            if (it == connections_.end()) continue;
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) it->second->onReadable(now);
            if (fds[i].revents & POLLOUT) it->second->onWritable();
        }
        if (fds[0].revents & POLLIN) accept(now);
    }
    for (auto it = connections_.begin(); it != connections_.end();) {
        it->second->tick(now);
        if (it->second->finished())
            it = connections_.erase(it);
        else
            ++it;
    }
}

void Server::run() {
    while (!stopping_)
        runOnce(100);
}

void Server::closeAll(const char* why) {
    for (auto& [fd, c] : connections_)
        c->shutdown(why);
    connections_.clear();
}

} // namespace matchmaker
