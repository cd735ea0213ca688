#pragma once
// Flips bits of another line at a given bit error rate, in both directions, for tests and
// demonstrations of the data link on a bad line. The positions come from a seeded generator,
// so a run that moves the same bytes in the same calls is repeatable; bytes a write did not
// take are not counted as sent.

#include "platform/serial/WrappedLine.h"

#include <cstdint>
#include <memory>

namespace platform {

// The positions of flipped bits in one direction: the generator and the number of clean bits
// before the next flip.
class BitNoise {
public:
    BitNoise(double bitErrorRate, std::uint64_t seed);

    // Flips the bits of n bytes that fall on error positions; returns how many it flipped.
    std::uint64_t apply(std::uint8_t* bytes, std::size_t n);

private:
    std::uint64_t nextGap();

    double logClean_; // log(1 - rate); 0 when every bit flips
    std::uint64_t state_;
    std::uint64_t gap_;
};

class NoisyLine : public WrappedLine {
public:
    NoisyLine(std::unique_ptr<SerialLine> inner, double bitErrorRate, std::uint64_t seed);

    // Bits flipped so far in the bytes received and in the bytes sent.
    std::uint64_t receivedFlips() const { return receivedFlips_; }
    std::uint64_t sentFlips() const { return sentFlips_; }

    std::size_t read(std::uint8_t* buffer, std::size_t n) override;
    std::size_t write(const std::uint8_t* bytes, std::size_t n) override;

private:
    BitNoise rx_;
    BitNoise tx_;
    std::uint64_t receivedFlips_ = 0;
    std::uint64_t sentFlips_ = 0;
};

} // namespace platform
