#pragma once
// The TCP server: one poll(2) loop for the listening socket, every
// connection, the password workers' answers and the service's timers.

#include "matchmaker/Connection.h"
#include "matchmaker/Service.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace matchmaker {

class Server {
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

private:
    void accept(Connection::Clock::time_point now);

    Service& service_;
    PasswordHasher& hasher_;
    ConnectionConfig config_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::map<int, std::unique_ptr<Connection>> connections_;
    std::atomic<bool> stopping_{false};
};

} // namespace matchmaker
