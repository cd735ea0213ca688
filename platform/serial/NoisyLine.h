#pragma once
// Flips bits of another line at a given bit error rate, in both directions, for tests and
// demonstrations of the data link on a bad line. The positions come from a seeded generator,
// so a run that moves the same bytes in the same calls is repeatable; bytes a write did not
// take are not counted as sent.

#include "platform/serial/SerialLine.h"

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

class NoisyLine : public SerialLine {
public:
    NoisyLine(std::unique_ptr<SerialLine> inner, double bitErrorRate, std::uint64_t seed);

    SerialLine& inner() { return *inner_; }
    // Bits flipped so far in the bytes received and in the bytes sent.
    std::uint64_t receivedFlips() const { return receivedFlips_; }
    std::uint64_t sentFlips() const { return sentFlips_; }

    bool open(std::string& error) override { return inner_->open(error); }
    bool isOpen() const override { return inner_->isOpen(); }
    std::size_t read(std::uint8_t* buffer, std::size_t n) override;
    std::size_t write(const std::uint8_t* bytes, std::size_t n) override;
    void setControl(bool dtr, bool rts) override { inner_->setControl(dtr, rts); }
    ModemStatus status() override { return inner_->status(); }
    void setRate(std::uint32_t bitsPerSecond) override { inner_->setRate(bitsPerSecond); }
    int waitFd() const override { return inner_->waitFd(); }
    bool wantsWrite() const override { return inner_->wantsWrite(); }
    bool hostBacked() const override { return inner_->hostBacked(); }

private:
    std::unique_ptr<SerialLine> inner_;
    BitNoise rx_;
    BitNoise tx_;
    std::uint64_t receivedFlips_ = 0;
    std::uint64_t sentFlips_ = 0;
};

} // namespace platform
