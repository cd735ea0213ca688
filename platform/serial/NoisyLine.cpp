#include "platform/serial/NoisyLine.h"

#include <cmath>
#include <limits>
#include <vector>

namespace platform {

namespace {

// splitmix64: small, fast and the same on every host, unlike the standard distributions.
std::uint64_t splitmix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

BitNoise::BitNoise(double bitErrorRate, std::uint64_t seed)
    : logClean_(bitErrorRate >= 1 ? 0 : std::log1p(-bitErrorRate)), state_(seed) {
    gap_ = nextGap();
}

// Clean bits before the next flip: geometric with the error rate, so a long run costs one
// draw per flip rather than one per bit.
std::uint64_t BitNoise::nextGap() {
    if (logClean_ == 0) return 0;
    double u = (static_cast<double>(splitmix(state_) >> 11) + 1.0) * 0x1.0p-53; // (0, 1]
    double gap = std::floor(std::log(u) / logClean_);
    constexpr double kMax = static_cast<double>(std::numeric_limits<std::uint64_t>::max() / 2);
    return gap >= kMax ? static_cast<std::uint64_t>(kMax) : static_cast<std::uint64_t>(gap);
}

std::uint64_t BitNoise::apply(std::uint8_t* bytes, std::size_t n) {
    std::uint64_t flips = 0;
    std::uint64_t bits = static_cast<std::uint64_t>(n) * 8;
    std::uint64_t at = 0;
    while (bits - at > gap_) {
        at += gap_;
        if (bytes) bytes[at / 8] ^= static_cast<std::uint8_t>(1u << (at % 8));
        ++flips;
        ++at;
        gap_ = nextGap();
    }
    gap_ -= bits - at;
    return flips;
}

NoisyLine::NoisyLine(std::unique_ptr<SerialLine> inner, double bitErrorRate, std::uint64_t seed)
    : WrappedLine(std::move(inner)), rx_(bitErrorRate, seed),
      tx_(bitErrorRate, seed ^ 0x5A5A5A5Aull) {}

std::size_t NoisyLine::read(std::uint8_t* buffer, std::size_t n) {
    std::size_t k = inner_->read(buffer, n);
    receivedFlips_ += rx_.apply(buffer, k);
    return k;
}

std::size_t NoisyLine::write(const std::uint8_t* bytes, std::size_t n) {
    if (n == 0) return inner_->write(bytes, 0);
    std::vector<std::uint8_t> noisy(bytes, bytes + n);
    BitNoise trial = tx_;
    trial.apply(noisy.data(), n);
    std::size_t k = inner_->write(noisy.data(), n);
    if (k > n) k = n;
    // Only what the line took was sent: the rest comes again and meets the noise then.
    sentFlips_ += tx_.apply(nullptr, k);
    return k;
}

} // namespace platform
