#pragma once
// The virtual modem with its terminal server, the default line of every COM port.
//
// Command mode echoes what it gets; every AT line answers OK, ATD answers CONNECT, raises DCD
// and hands over to the terminal server, which prints a banner and the "ascend%" prompt. There
// the line `tcp <host> <port>` opens a TCP connection to that host (and no other) and from then
// on bytes pass both ways untouched. "+++" between guard times returns to command mode, where
// ATH hangs up; dropping DTR or the TCP peer closing hangs up as well, dropping DCD.

#include "platform/serial/ByteLink.h"
#include "platform/serial/SerialLine.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class VirtualModem : public SerialLine {
public:
    enum class Mode { Command, Terminal, Connecting, Online };
    using Dialer =
        std::function<std::unique_ptr<ByteLink>(const std::string& host, const std::string& port)>;
    using Clock = std::function<std::int64_t()>; // milliseconds, any origin

    static constexpr std::int64_t guardMs = 1000;
    static constexpr std::size_t maxLine = 255;
    static constexpr std::size_t maxBuffered = 64 * 1024;

    VirtualModem();
    ~VirtualModem() override;

    void setDialer(Dialer dialer) { dialer_ = std::move(dialer); }
    void setClock(Clock clock) { clock_ = std::move(clock); }
    Mode mode() const { return mode_; }
    bool callUp() const { return callUp_; }

    bool open(std::string& error) override;
    bool isOpen() const override { return open_; }
    std::size_t read(std::uint8_t* buffer, std::size_t n) override;
    std::size_t write(const std::uint8_t* bytes, std::size_t n) override;
    void setControl(bool dtr, bool rts) override;
    ModemStatus status() override;
    void setRate(std::uint32_t bitsPerSecond) override { rate_ = bitsPerSecond; }
    int waitFd() const override;
    bool wantsWrite() const override;
    bool hostBacked() const override { return true; }

private:
    void service();
    void typed(std::uint8_t c);
    void commandLine(const std::string& line);
    void terminalLine(const std::string& line);
    void watchEscape(std::uint8_t c, std::int64_t now);
    void say(const std::string& text);
    void prompt();
    void hangUp(const std::string& text);
    void flushToLink();

    Dialer dialer_;
    Clock clock_;
    Mode mode_ = Mode::Command;
    bool open_ = false;
    bool callUp_ = false;
    bool carrier_ = false;
    bool dropCarrierWhenDrained_ = false;
    bool dtr_ = false;
    std::uint32_t rate_ = 0;
    std::deque<std::uint8_t> out_; // towards the UART
    std::string line_;
    bool lineTooLong_ = false;
    std::unique_ptr<ByteLink> link_;
    std::string target_;
    std::deque<std::uint8_t> toLink_; // typed while connecting, or not yet taken by the socket
    std::int64_t lastInputMs_ = 0;
    int pluses_ = 0;
    std::int64_t plusMs_ = 0;
};

} // namespace platform
