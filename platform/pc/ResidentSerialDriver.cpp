/*
 * Dispatches the driver's calls on registers: call() takes the function from AX, lets a forced
 * failure answer first, then works on the ports_ entry that BX selects and leaves the result in
 * AX. A port has to be set with function 3 before function 1 can install it, and installing is
 * what runs the opener. The ring headers sit in the caller's memory and are rewritten from txSize_
 * and rxSize_.
 */
#include "platform/pc/ResidentSerialDriver.h"

#include <cstring>

namespace platform {

void ResidentSerialDriver::reset(std::uint8_t* memory, std::uint32_t size) {
    memory_ = memory;
    memorySize_ = size;
    ports_ = {};
    failures_ = {};
    // Sizes chosen earlier are dropped here, so setRingSizes has to come after reset. The opener
    // is kept.
    txSize_ = rxSize_ = 4096;
    lastError_.clear();
    writeRingHeaders();
}

void ResidentSerialDriver::setRingSizes(int tx, int rx) {
    // Keeps the size positive in the header's signed 16-bit field: 0 becomes 1 and 40000 becomes
    // 32000.
    auto clamp = [](int n) { return n < 1 ? 1 : (n > 32000 ? 32000 : n); };
    txSize_ = clamp(tx);
    rxSize_ = clamp(rx);
    writeRingHeaders();
}

void ResidentSerialDriver::failFunction(int function, std::uint16_t code) {
    if (function >= 0 && function < 4) failures_[static_cast<std::size_t>(function)] = code;
}

void ResidentSerialDriver::writeRingHeaders() {
    auto header = [this](std::uint16_t segment, int size) {
        std::uint32_t at = linearAddress(segment, 0);
        if (!memory_ || at + 10 > memorySize_) return;
        std::uint8_t* p = memory_ + at;
        std::memset(p, 0, 10);
        p[0] = static_cast<std::uint8_t>(size & 0xFF); // little-endian int16 size
        p[1] = static_cast<std::uint8_t>((size >> 8) & 0xFF);
    };
    header(txSegment, txSize_);
    header(rxSegment, rxSize_);
}

void ResidentSerialDriver::call(Regs& r) {
    int function = r.ax;
    if (function < 0 || function > 3) {
        r.ax = 1;
        return;
    }
    // Tested before any work, so an injected failure leaves the port settings untouched.
    if (failures_[static_cast<std::size_t>(function)] != 0) {
        r.ax = failures_[static_cast<std::size_t>(function)];
        return;
    }
    if (function == 0) {
        writeRingHeaders();
        r.ax = txSegment;
        r.bx = 0;
        r.cx = rxSegment;
        r.dx = 0;
        return;
    }
    if (r.bx >= ports_.size()) {
        r.ax = 1;
        return;
    }
    PortSetting& p = ports_[r.bx];
    switch (function) {
    case 1:
        if (!p.set) {
            lastError_ = "port " + std::to_string(r.bx) + " was never set up";
            r.ax = 2;
            return;
        }
        lastError_.clear();
        // With no opener the install simply succeeds. A refusal leaves the port's installed flag
        // as it was.
        if (opener_ && !opener_(p.com, lastError_)) {
            r.ax = 3;
            return;
        }
        p.installed = true;
        p.fifo = r.cx != 0;
        p.timeout = r.dx;
        r.ax = 0;
        return;
    case 2:
        p.installed = false;
        r.ax = 0;
        return;
    case 3:
        if (r.cx > 3) {
            r.ax = 1;
            return;
        }
        p.set = true;
        p.com = r.cx;
        p.irq = r.dx >> 8;
        p.baseLow = r.dx & 0xFF;
        r.ax = 0;
        return;
    }
}

} // namespace platform
