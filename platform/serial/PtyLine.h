#pragma once
// A pseudo-terminal as a serial line (`pty`): another program plays modem and terminal server on
// the slave side, whose name is printed on standard error. The inputs DSR, CTS and DCD are on
// except while the slave has been closed again; bytes written meanwhile wait in the pty.

#include "platform/serial/SerialLine.h"

namespace platform {

// A new pseudo-terminal, its line raw 8-bit as a modem cable is: the master's descriptor
// (non-blocking, closed on exec) with the slave's path in `slaveName`; -1 with errno set.
int openRawPtyMaster(std::string& slaveName);

class PtyLine : public SerialLine {
public:
    explicit PtyLine(std::string label);
    ~PtyLine() override;
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    const std::string& slaveName() const { return slave_; }

    bool open(std::string& error) override;
    bool isOpen() const override { return fd_ >= 0; }
    std::size_t read(std::uint8_t* buffer, std::size_t n) override;
    std::size_t write(const std::uint8_t* bytes, std::size_t n) override;
    void setControl(bool dtr, bool rts) override;
    ModemStatus status() override;
    int waitFd() const override { return fd_; }
    bool wantsWrite() const override { return blocked_; }

private:
    std::string label_;
    std::string slave_;
    int fd_ = -1;
    bool blocked_ = false;
};

} // namespace platform
