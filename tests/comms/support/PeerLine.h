#pragma once
// A serial line whose far end is a LinkPeer behind a fault injector in each direction, run
// whenever the UART services the line; time is read from a callback in milliseconds.

#include "platform/serial/SerialLine.h"
#include "support/FaultInjector.h"
#include "support/LinkPeer.h"

#include <cstdint>
#include <functional>

class PeerLine : public platform::SerialLine {
public:
    using Clock = std::function<std::int64_t()>;

    PeerLine(LinkPeer& peer, FaultInjector& toPeer, FaultInjector& fromPeer, Clock clock)
        : peer_(peer), toPeer_(toPeer), fromPeer_(fromPeer), clock_(std::move(clock)) {}

    bool open(std::string&) override {
        open_ = true;
        return true;
    }
    bool isOpen() const override { return open_; }
    std::size_t read(std::uint8_t* buffer, std::size_t n) override {
        run();
        std::string got = fromPeer_.pull(n, clock_());
        std::copy(got.begin(), got.end(), buffer);
        return got.size();
    }
    std::size_t write(const std::uint8_t* bytes, std::size_t n) override {
        toPeer_.push(std::string_view(reinterpret_cast<const char*>(bytes), n));
        run();
        return n;
    }
    void setControl(bool, bool) override {}
    platform::ModemStatus status() override { return {true, true, false, carrier_}; }
    void setCarrier(bool on) { carrier_ = on; }

    // Moves what the injector carried to the peer, and what the peer has into the injector.
    void run() {
        std::int64_t now = clock_();
        peer_.take(toPeer_.pull(SIZE_MAX, now), now);
        if (fromPeer_.held() < 64) fromPeer_.push(peer_.give(64, now));
    }

private:
    LinkPeer& peer_;
    FaultInjector& toPeer_;
    FaultInjector& fromPeer_;
    Clock clock_;
    bool open_ = false;
    bool carrier_ = true;
};
