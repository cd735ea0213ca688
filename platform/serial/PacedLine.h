#pragma once
// Holds another line to the programmed rate (8N1: ten bits a byte) in both directions, so that
// benchmarks see the timing of a real serial line.

#include "platform/serial/SerialLine.h"

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

class PacedLine : public SerialLine {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit PacedLine(std::unique_ptr<SerialLine> inner, Clock clock = {});

    SerialLine& inner() { return *inner_; }

    bool open(std::string& error) override { return inner_->open(error); }
    bool isOpen() const override { return inner_->isOpen(); }
    std::size_t read(std::uint8_t* buffer, std::size_t n) override;
    std::size_t write(const std::uint8_t* bytes, std::size_t n) override;
    void setControl(bool dtr, bool rts) override { inner_->setControl(dtr, rts); }
    ModemStatus status() override { return inner_->status(); }
    void setRate(std::uint32_t bitsPerSecond) override;
    int waitFd() const override { return inner_->waitFd(); }
    bool wantsWrite() const override { return inner_->wantsWrite(); }
    bool hostBacked() const override { return inner_->hostBacked(); }

private:
    struct Bucket {
        double tokens = 0;
        std::chrono::steady_clock::time_point last{};
    };
    std::size_t allow(Bucket& b, std::size_t n);

    std::unique_ptr<SerialLine> inner_;
    Clock clock_;
    double bytesPerSecond_ = 0; // 0: unpaced
    Bucket rx_;
    Bucket tx_;
};

} // namespace platform
