#pragma once
// One direction of a serial line as the benchmark models it: bytes go onto the wire at the line's
// rate (ten bits a byte), arrive after a propagation delay, and may have bits flipped at a given
// error rate. Time is passed in, in microseconds, so that the same wire serves a run on virtual
// time and one on the real clock.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

class PacedWire {
public:
    // `fifo`: the bytes that may wait ahead of the wire.
    PacedWire(std::uint32_t bitsPerSecond, std::int64_t delayUs, double bitErrorRate,
              std::uint64_t seed, double fifo = 16)
        : byteUs_(10.0e6 / bitsPerSecond), delayUs_(delayUs), ber_(bitErrorRate), fifo_(fifo),
          state_(mix(seed)) {}

    // Bytes the transmitter takes now: what fits in the FIFO ahead of the wire.
    std::size_t room(std::int64_t nowUs) const {
        double busy = std::max(0.0, static_cast<double>(wireFreeUs_ - nowUs));
        double free = fifo_ - busy / byteUs_;
        return free > 0 ? static_cast<std::size_t>(free) : 0;
    }
    void send(const std::uint8_t* bytes, std::size_t n, std::int64_t nowUs) {
        for (std::size_t i = 0; i < n; ++i) {
            double start = std::max(static_cast<double>(nowUs), wireFreeUs_);
            wireFreeUs_ = start + byteUs_;
            std::uint8_t b = bytes[i];
            if (ber_ > 0)
                for (int bit = 0; bit < 8; ++bit)
                    if (uniform() < ber_) {
                        b = static_cast<std::uint8_t>(b ^ (1u << bit));
                        ++flipped_;
                    }
            inFlight_.emplace_back(static_cast<std::int64_t>(wireFreeUs_) + delayUs_, b);
        }
        sent_ += static_cast<std::int64_t>(n);
    }
    // Bytes that have arrived at the far end by now, at most max.
    std::size_t receive(std::uint8_t* out, std::size_t max, std::int64_t nowUs) {
        std::size_t k = 0;
        while (k < max && !inFlight_.empty() && inFlight_.front().first <= nowUs) {
            out[k++] = inFlight_.front().second;
            inFlight_.pop_front();
        }
        return k;
    }
    bool empty() const { return inFlight_.empty(); }
    std::int64_t flipped() const { return flipped_; }
    // Bytes put on the wire so far, and when the wire has sent the last of them.
    std::int64_t sent() const { return sent_; }
    double freeUs() const { return wireFreeUs_; }
    double byteUs() const { return byteUs_; }
    std::int64_t delayUs() const { return delayUs_; }

private:
    // splitmix64. Seeds go through the mixer too: the streams of nearby seeds would otherwise
    // be the same sequence a few steps apart, and so would their error patterns.
    static std::uint64_t mix(std::uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    double uniform() {
        std::uint64_t z = mix(state_ += 0x9E3779B97F4A7C15ULL);
        return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
    }

    double byteUs_;
    std::int64_t delayUs_;
    double ber_;
    double fifo_;
    std::uint64_t state_;
    double wireFreeUs_ = 0;
    std::deque<std::pair<std::int64_t, std::uint8_t>> inFlight_;
    std::int64_t flipped_ = 0;
    std::int64_t sent_ = 0;
};
