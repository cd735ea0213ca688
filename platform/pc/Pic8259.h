#pragma once
// The master 8259 interrupt controller: mask register at 21h, commands at 20h, lines 0-7,
// edge-triggered with fixed priority (line 0 highest).

#include <cstdint>

namespace platform {

class Pic8259 {
public:
    static constexpr std::uint16_t commandPort = 0x20;
    static constexpr std::uint16_t maskPort = 0x21;

    Pic8259() { reset(); }
    void reset();

    std::uint8_t read(std::uint16_t port) const;
    void write(std::uint16_t port, std::uint8_t value);

    // The level of an input line; a rising edge latches a request, masked or not.
    void setLevel(int line, bool high);

    // The line whose request would be delivered now, -1 for none.
    int nextRequest() const;
    // The CPU takes the request: it moves from IRR to ISR.
    void acknowledge(int line);
    // End of interrupt as an unconfigured vector's handler would send it.
    void specificEoi(int line);

    std::uint8_t irr() const { return irr_; }
    std::uint8_t isr() const { return isr_; }
    std::uint8_t imr() const { return imr_; }

private:
    std::uint8_t irr_ = 0;
    std::uint8_t isr_ = 0;
    std::uint8_t imr_ = 0;
    std::uint8_t levels_ = 0;
    bool readIsr_ = false;
};

} // namespace platform
