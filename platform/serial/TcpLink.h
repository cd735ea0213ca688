#pragma once
// A TCP client connection, connected without blocking.

#include "platform/serial/ByteLink.h"

#include <chrono>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace platform {

class TcpLink : public ByteLink {
public:
    // Starts connecting to host:port (port decimal 1-65535). Never null; a bad address gives a
    // link that is already Down. The connect gives up after `timeout`.
    static std::unique_ptr<TcpLink>
    start(const std::string& host, const std::string& port,
          std::chrono::milliseconds timeout = std::chrono::seconds(10));
    ~TcpLink() override;
    TcpLink(const TcpLink&) = delete;
    TcpLink& operator=(const TcpLink&) = delete;

    State progress() override;
    const std::string& error() const override { return error_; }
    std::size_t read(std::uint8_t* buffer, std::size_t n) override;
    std::size_t write(const std::uint8_t* bytes, std::size_t n) override;
    int fd() const override { return fd_; }
    bool wantsWrite() const override { return state_ == State::Connecting || blocked_; }

    // Blocks until the connect has finished (or failed); returns the state.
    State finish();

private:
    TcpLink() = default;
    void tryNext();
    void fail(const std::string& why);
    void closeFd();

    int fd_ = -1;
    State state_ = State::Down;
    std::string error_;
    std::string where_;
    struct Address {
        sockaddr_storage addr;
        socklen_t len;
    };
    std::vector<Address> addresses_;
    std::size_t nextAddress_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    bool blocked_ = false;
};

// Checks a TCP port text: decimal digits only, 1 to 65535.
bool validTcpPort(const std::string& port);

} // namespace platform
