#pragma once
// The resident real-mode serial driver, reached by INT n (the client's "-cvec n"). There is no
// real mode here: the host end buffers what arrives while the client's own handler is not
// installed. Functions (AX in, AX 0 on success):
//   0 rings: transmit ring at AX:BX, receive ring at CX:DX (its own, in conventional memory)
//   1 install for port BX (CX FIFO flag, DX write time-out): opens the port's line; errors
//     1 bad port, 2 port never set, 3 the line could not be opened
//   2 stop for port BX
//   3 set port BX: COM index CX, interrupt line DH (0 default), low byte of the base DL

#include "platform/pc/Pc.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

class ResidentSerialDriver {
public:
    static constexpr std::uint16_t txSegment = 0x9000;
    static constexpr std::uint16_t rxSegment = 0x9800;

    struct PortSetting {
        bool set = false;
        int com = 0;
        int irq = 0;
        int baseLow = 0;
        bool installed = false;
        bool fifo = false;
        int timeout = 0;
    };

    // Opens the line of a COM index; false with a reason.
    using LineOpener = std::function<bool(int com, std::string& error)>;

    // Power-on state; the rings live in `memory`, the first megabyte.
    void reset(std::uint8_t* memory, std::uint32_t size);
    void setLineOpener(LineOpener opener) { opener_ = std::move(opener); }
    // Ring sizes in bytes (1 to 32000); the default is 4096 each.
    void setRingSizes(int tx, int rx);
    // Makes every later call of a function fail with `code` (0 ends the injection).
    void failFunction(int function, std::uint16_t code);

    void call(Regs& regs);

    const PortSetting& port(int index) const { return ports_.at(static_cast<std::size_t>(index)); }
    const std::string& lastError() const { return lastError_; }

private:
    void writeRingHeaders();

    std::array<PortSetting, 4> ports_{};
    int txSize_ = 4096;
    int rxSize_ = 4096;
    std::array<std::uint16_t, 4> failures_{};
    LineOpener opener_;
    std::uint8_t* memory_ = nullptr;
    std::uint32_t memorySize_ = 0;
    std::string lastError_;
};

} // namespace platform
