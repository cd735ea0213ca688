#pragma once
// Raw TCP as a serial line (`tcp:HOST:PORT`): carrier while connected; dropping DTR closes the
// connection, and the next open connects again.

#include "platform/serial/SerialLine.h"
#include "platform/serial/TcpLink.h"

#include <chrono>
#include <memory>

namespace platform {

class TcpLine : public SerialLine {
public:
    TcpLine(std::string host, std::string port,
            std::chrono::milliseconds connectTimeout = std::chrono::seconds(5));

    bool open(std::string& error) override;
    bool isOpen() const override { return link_ && state_ == ByteLink::State::Up; }
    std::size_t read(std::uint8_t* buffer, std::size_t n) override;
    std::size_t write(const std::uint8_t* bytes, std::size_t n) override;
    void setControl(bool dtr, bool rts) override;
    ModemStatus status() override;
    int waitFd() const override { return link_ ? link_->fd() : -1; }
    bool wantsWrite() const override { return link_ && link_->wantsWrite(); }

private:
    std::string host_;
    std::string port_;
    std::chrono::milliseconds timeout_;
    std::unique_ptr<TcpLink> link_;
    ByteLink::State state_ = ByteLink::State::Down;
    bool dtr_ = false;
};

} // namespace platform
