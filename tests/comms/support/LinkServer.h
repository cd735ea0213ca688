#pragma once
// A TCP server on 127.0.0.1 and an ephemeral port that speaks the data link on its own thread,
// through the link's core (as the matchmaker drives it): it keeps the payloads it receives and
// answers each with the next of the payloads it was given, one frame each, as a service answers
// requests (the client has room for little more than that). One connection.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LinkServer {
public:
    explicit LinkServer(std::vector<std::string> toSend);
    ~LinkServer();
    LinkServer(const LinkServer&) = delete;
    LinkServer& operator=(const LinkServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::vector<std::string> received();
    bool connected() const { return connected_; }
    // Every payload sent and acknowledged.
    bool delivered() const { return delivered_; }
    // The client went away.
    bool closed() const { return closed_; }

private:
    void run();
    void serve(int fd);

    std::vector<std::string> toSend_;
    int listen_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> connected_{false};
    std::atomic<bool> delivered_{false};
    std::atomic<bool> closed_{false};
    std::mutex mutex_;
    std::vector<std::string> received_;
};
