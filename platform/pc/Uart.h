#pragma once
// Register-level model of the 8250, 16450, 16550 and 16550A UARTs (registers at base+0..7).
// The line side is a SerialLine; received bytes are pulled only while the receiver has room,
// so whatever the FIFO cannot take stays with the host end.

#include "platform/serial/SerialLine.h"

#include <array>
#include <cstdint>
#include <deque>

namespace platform {

enum class UartKind {
    Ins8250 = 1,  // no scratch register
    Ns16450 = 2,  // scratch register, no FIFO
    Ns16550 = 3,  // FIFO bits show, but the FIFO is not usable
    Ns16550A = 4, // 16-byte FIFOs
};

class Uart {
public:
    // Register offsets.
    enum : int {
        RBR = 0,
        THR = 0,
        DLL = 0,
        IER = 1,
        DLM = 1,
        IIR = 2,
        FCR = 2,
        LCR = 3,
        MCR = 4,
        LSR = 5,
        MSR = 6,
        SCR = 7
    };

    explicit Uart(UartKind kind);

    UartKind kind() const { return kind_; }

    std::uint8_t read(int reg);
    void write(int reg, std::uint8_t value);

    // The line behind the UART (not owned); bytes move only while it is open.
    void attach(SerialLine* line);
    void setLineOpen(bool open);
    bool lineOpen() const { return line_ && lineOpen_; }

    // Exchanges bytes and modem status with the line; true when anything moved or changed.
    bool service();

    // The INTR output: OUT2 and an enabled, pending condition.
    bool interruptPending() const;

    // For tests.
    std::uint16_t divisor() const { return static_cast<std::uint16_t>(dll_ | (dlm_ << 8)); }
    std::uint8_t lcr() const { return lcr_; }
    std::uint8_t mcr() const { return mcr_; }
    std::uint8_t ier() const { return ier_; }
    bool fifoEnabled() const { return fifoOn_; }
    std::size_t rxLevel() const { return rx_.size(); }
    std::size_t txLevel() const { return tx_.size(); }

private:
    std::size_t capacity() const { return kind_ == UartKind::Ns16550A && fifoOn_ ? 16 : 1; }
    std::size_t trigger() const;
    void refill();
    bool pushTx();
    bool sampleStatus();
    std::uint8_t iir();

    UartKind kind_;
    SerialLine* line_ = nullptr;
    bool lineOpen_ = false;
    std::uint8_t ier_ = 0, lcr_ = 0, mcr_ = 0, scr_ = 0, dll_ = 0, dlm_ = 0, fcr_ = 0;
    std::uint8_t lastRbr_ = 0;
    std::uint8_t msrDelta_ = 0;
    ModemStatus status_;
    bool fifoOn_ = false;
    bool threPending_ = false;
    bool overrun_ = false;
    std::deque<std::uint8_t> rx_;
    std::deque<std::uint8_t> tx_;
    std::array<std::uint8_t, 256> staging_{};
    std::size_t stagingPos_ = 0;
    std::size_t stagingLen_ = 0;
};

} // namespace platform
