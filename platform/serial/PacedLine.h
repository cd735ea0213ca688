#pragma once
// Holds another line to the programmed rate (8N1: ten bits a byte) in both directions, so that
// benchmarks see the timing of a real serial line.

#include "platform/serial/WrappedLine.h"

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

class PacedLine : public WrappedLine {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit PacedLine(std::unique_ptr<SerialLine> inner, Clock clock = {});

    std::size_t read(std::uint8_t* buffer, std::size_t n) override;
    std::size_t write(const std::uint8_t* bytes, std::size_t n) override;
    void setRate(std::uint32_t bitsPerSecond) override;

private:
    struct Bucket {
        double tokens = 0;
        std::chrono::steady_clock::time_point last{};
    };
    std::size_t allow(Bucket& b, std::size_t n);

    Clock clock_;
    double bytesPerSecond_ = 0; // 0: unpaced
    Bucket rx_;
    Bucket tx_;
};

} // namespace platform
