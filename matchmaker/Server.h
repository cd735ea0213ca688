#pragma once
// The TCP server: one epoll(7) loop for the listening socket, every
// connection, the password workers' answers and the service's timers. A turn
// of the loop costs what the ready connections need: the connections that
// had input, that were given something to send, or whose own timer is due.

#include "matchmaker/Connection.h"
#include "matchmaker/Service.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace matchmaker {

class Server final : private ConnectionWatcher {
public:
    Server(Service& service, PasswordHasher& hasher, ConnectionConfig config);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and listens; port "0" takes a free one.
    bool listen(const std::string& host, const std::string& port, std::string& error);
    std::uint16_t port() const { return port_; }

    // One turn of the loop, waiting at most `maxWaitMs` for something to happen.
    void runOnce(int maxWaitMs);
    // Turns until stop() (safe from a signal handler through the flag).
    void run();
    void stop() { stopping_ = true; }
    // Closes every connection.
    void closeAll(const char* why);

    std::size_t connections() const { return connections_.size(); }
    // True while accepting is paused because the process is out of file descriptors.
    bool acceptPaused() const { return acceptPaused_; }

private:
    using Clock = Connection::Clock;

    void changed(Connection& c) override;
    // On the list of connections to settle at the end of the turn.
    void mark(Connection& c);
    void accept(Clock::time_point now);
    void pauseAccept(Clock::time_point now, int error);
    // Brings the connection's epoll interest and timer up to date, or deletes it when done.
    void settle(Connection& c);
    void settleChanged();
    bool watch(int fd, std::uint64_t key, std::uint32_t events, int op);

    Service& service_;
    PasswordHasher& hasher_;
    ConnectionConfig config_;
    int epollFd_ = -1;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    // By session id, which is never given out twice (a file descriptor is, as soon as it
    // is closed).
    struct Entry {
        std::unique_ptr<Connection> connection;
        int fd = -1;
        bool writing = false; // EPOLLOUT is asked for
        Clock::time_point deadline = Clock::time_point::max();
    };
    static std::uint64_t keyOf(Entry& e) {
        return std::uint64_t(reinterpret_cast<std::uintptr_t>(&e));
    }
    std::unordered_map<SessionId, Entry> connections_;
    std::set<std::pair<Clock::time_point, SessionId>> deadlines_;
    std::vector<Connection*> changed_;
    bool acceptPaused_ = false;
    bool limitLogged_ = false;
    Clock::time_point acceptAgain_{};
    bool trimWanted_ = false; // a connection that held much has gone
    Clock::time_point lastTrim_{};
    std::atomic<bool> stopping_{false};
};

} // namespace matchmaker
