#pragma once
// What sits on the far side of an emulated UART: a host device, a socket, the virtual modem or a
// test line. The UART model pulls received bytes, pushes transmitted ones, drives DTR/RTS from
// its MCR and samples the modem-status inputs. Nothing here may block.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Modem-status inputs as the UART's MSR sees them.
struct ModemStatus {
    bool cts = false;
    bool dsr = false;
    bool ri = false;
    bool dcd = false;

    bool operator==(const ModemStatus&) const = default;
};

class SerialLine {
public:
    virtual ~SerialLine() = default;

    // Makes the line usable; idempotent. False with a readable reason when it cannot be opened.
    virtual bool open(std::string& error) = 0;
    virtual bool isOpen() const = 0;

    // Received bytes, at most n; 0 when none are waiting.
    virtual std::size_t read(std::uint8_t* buffer, std::size_t n) = 0;
    // Bytes to send; returns how many were taken now (the rest stays with the caller).
    virtual std::size_t write(const std::uint8_t* bytes, std::size_t n) = 0;

    virtual void setControl(bool dtr, bool rts) = 0;
    virtual ModemStatus status() = 0;

    // Line rate programmed through the divisor, in bits per second.
    virtual void setRate(std::uint32_t bitsPerSecond) { (void)bitsPerSecond; }

    // Host descriptor an idle wait may sleep on, -1 for none; wantsWrite when output is held back.
    virtual int waitFd() const { return -1; }
    virtual bool wantsWrite() const { return false; }
    // True for lines whose far end runs in real time (the host, the virtual modem), where an idle
    // wait may sleep; false for test lines, which only move when the test moves them.
    virtual bool hostBacked() const { return waitFd() >= 0; }
};

} // namespace platform
