/*
 * Adapts a TcpLink to the serial line interface, with the connection standing in for carrier. open
 * blocks until the connect succeeds or fails, read and write refresh the cached state after each
 * transfer, and isOpen and status report from that state.
 */
#include "platform/serial/TcpLine.h"

namespace platform {

TcpLine::TcpLine(std::string host, std::string port, std::chrono::milliseconds connectTimeout)
    : host_(std::move(host)), port_(std::move(port)), timeout_(connectTimeout) {}

bool TcpLine::open(std::string& error) {
    if (isOpen()) return true;
    link_ = TcpLink::start(host_, port_, timeout_);
    state_ = link_->finish();
    if (state_ != ByteLink::State::Up) {
        // The message must be copied before the link that owns it is destroyed.
        error = "tcp:" + host_ + ":" + port_ + ": " + link_->error();
        link_.reset();
        return false;
    }
    return true;
}

std::size_t TcpLine::read(std::uint8_t* buffer, std::size_t n) {
    if (!isOpen()) return 0;
    std::size_t got = link_->read(buffer, n);
    // The read may have found the connection closed; refreshing here drops carrier at once.
    state_ = link_->progress();
    return got;
}

std::size_t TcpLine::write(const std::uint8_t* bytes, std::size_t n) {
    if (!isOpen()) return 0;
    std::size_t put = link_->write(bytes, n);
    state_ = link_->progress();
    return put;
}

void TcpLine::setControl(bool dtr, bool rts) {
    (void)rts;
    // Only a change from on to off hangs up, so a first call with DTR off leaves a new connection
    // alone.
    if (dtr_ && !dtr) {
        link_.reset(); // hang up
        state_ = ByteLink::State::Down;
    }
    dtr_ = dtr;
}

ModemStatus TcpLine::status() {
    ModemStatus s;
    s.cts = s.dsr = s.dcd = isOpen();
    return s;
}

} // namespace platform
