#include "platform/pc/Pic8259.h"

namespace platform {

void Pic8259::reset() {
    irr_ = isr_ = 0;
    levels_ = 0;
    readIsr_ = false;
    imr_ = 0xF8; // as the BIOS leaves it: timer, keyboard and cascade open, the rest masked
}

std::uint8_t Pic8259::read(std::uint16_t port) const {
    if (port == maskPort) return imr_;
    return readIsr_ ? isr_ : irr_;
}

void Pic8259::write(std::uint16_t port, std::uint8_t value) {
    if (port == maskPort) {
        imr_ = value;
        return;
    }
    if (value & 0x10) return; // initialisation words: the BIOS set-up stays as it is
    if (value & 0x08) {
        // OCW3: which register a read of 20h returns.
        if ((value & 0x02) != 0) readIsr_ = (value & 0x01) != 0;
        return;
    }
    // OCW2
    switch (value & 0xE0) {
    case 0x20: // non-specific EOI: the highest-priority request in service
        for (int n = 0; n < 8; ++n) {
            if (isr_ & (1 << n)) {
                isr_ = static_cast<std::uint8_t>(isr_ & ~(1 << n));
                break;
            }
        }
        break;
    case 0x60: // specific EOI
        specificEoi(value & 0x07);
        break;
    default:
        break; // rotation modes are not used on a PC
    }
}

void Pic8259::setLevel(int line, bool high) {
    if (line < 0 || line > 7) return;
    std::uint8_t bit = static_cast<std::uint8_t>(1 << line);
    if (high && !(levels_ & bit)) irr_ |= bit;
    levels_ = high ? (levels_ | bit) : static_cast<std::uint8_t>(levels_ & ~bit);
}

int Pic8259::nextRequest() const {
    std::uint8_t open = static_cast<std::uint8_t>(irr_ & ~imr_);
    for (int n = 0; n < 8; ++n) {
        if (isr_ & (1 << n)) return -1; // equal or lower priority waits for this one's EOI
        if (open & (1 << n)) return n;
    }
    return -1;
}

void Pic8259::acknowledge(int line) {
    irr_ = static_cast<std::uint8_t>(irr_ & ~(1 << line));
    isr_ = static_cast<std::uint8_t>(isr_ | (1 << line));
}

void Pic8259::specificEoi(int line) {
    isr_ = static_cast<std::uint8_t>(isr_ & ~(1 << (line & 7)));
}

} // namespace platform
