#pragma once
// A host serial device as the line (`tty:/dev/...`): raw 8N1 without flow control, HUPCL cleared
// so that closing or suspending does not hang the modem up; DTR and RTS follow the UART's MCR,
// DCD, DSR and CTS come from the device (all on when the device has no modem lines).

#include "platform/serial/SerialLine.h"

#include <chrono>

namespace platform {

class TtyLine : public SerialLine {
public:
    explicit TtyLine(std::string path);
    ~TtyLine() override;
    TtyLine(const TtyLine&) = delete;
    TtyLine& operator=(const TtyLine&) = delete;

    bool open(std::string& error) override;
    bool isOpen() const override { return fd_ >= 0; }
    std::size_t read(std::uint8_t* buffer, std::size_t n) override;
    std::size_t write(const std::uint8_t* bytes, std::size_t n) override;
    void setControl(bool dtr, bool rts) override;
    ModemStatus status() override;
    void setRate(std::uint32_t bitsPerSecond) override;
    int waitFd() const override { return fd_; }
    bool wantsWrite() const override { return blocked_; }

private:
    void applyControl();
    void applyRate();

    std::string path_;
    int fd_ = -1;
    bool dtr_ = false;
    bool rts_ = false;
    bool broken_ = false;
    bool blocked_ = false;
    std::uint32_t rate_ = 0;
    ModemStatus last_;
    std::chrono::steady_clock::time_point nextSample_{};
};

// The termios speed closest to a rate in bits per second (at least 50).
unsigned ttySpeedFor(std::uint32_t bitsPerSecond);

} // namespace platform
