/*
 * Limits throughput with one token bucket per direction, a token being one byte. allow refills a
 * bucket from the time elapsed and caps the request; read and write then pay only for what the
 * inner line really moved.
 */
#include "platform/serial/PacedLine.h"

#include <algorithm>

namespace platform {

PacedLine::PacedLine(std::unique_ptr<SerialLine> inner, Clock clock)
    : WrappedLine(std::move(inner)), clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
}

void PacedLine::setRate(std::uint32_t bitsPerSecond) {
    bytesPerSecond_ = bitsPerSecond / 10.0;
    // Both directions restart empty, so no credit earned at the old rate is spent at the new one.
    rx_ = tx_ = Bucket{0, clock_()};
    inner_->setRate(bitsPerSecond);
}

std::size_t PacedLine::allow(Bucket& b, std::size_t n) {
    if (bytesPerSecond_ <= 0) return n;
    auto now = clock_();
    double elapsed = std::chrono::duration<double>(now - b.last).count();
    b.last = now;
    // A burst of at most one FIFO's worth, as the UART could have buffered.
    b.tokens = std::min(b.tokens + elapsed * bytesPerSecond_, 16.0);
    // Fractions stay in the bucket: at 9600 bit/s, 5 ms earn 4.8 tokens, which allow 4 bytes and
    // leave 0.8.
    return std::min(n, static_cast<std::size_t>(b.tokens));
}

std::size_t PacedLine::read(std::uint8_t* buffer, std::size_t n) {
    std::size_t k = inner_->read(buffer, allow(rx_, n));
    rx_.tokens -= static_cast<double>(k);
    return k;
}

std::size_t PacedLine::write(const std::uint8_t* bytes, std::size_t n) {
    std::size_t k = inner_->write(bytes, allow(tx_, n));
    tx_.tokens -= static_cast<double>(k);
    return k;
}

} // namespace platform
