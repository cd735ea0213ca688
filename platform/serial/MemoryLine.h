#pragma once
// An in-memory line for tests: the test plays the far end, feeding bytes, reading what the UART
// sent and setting the modem-status inputs.

#include "platform/serial/SerialLine.h"

#include <deque>
#include <string>
#include <string_view>

namespace platform {

class MemoryLine : public SerialLine {
public:
    MemoryLine();

    // Far end.
    void feed(std::string_view bytes);
    std::size_t pending() const { return inbound_.size(); }
    const std::string& sent() const { return sent_; }
    std::string takeSent();
    void setDcd(bool on) { status_.dcd = on; }
    void setDsr(bool on) { status_.dsr = on; }
    void setCts(bool on) { status_.cts = on; }
    void setRi(bool on) { status_.ri = on; }
    bool dtr() const { return dtr_; }
    bool rts() const { return rts_; }
    std::uint32_t rate() const { return rate_; }
    // A stalled line takes no bytes; a limit caps what one write takes (0 = none).
    void stall(bool on) { stalled_ = on; }
    void limitWrites(std::size_t perCall) { writeLimit_ = perCall; }
    void failOpen(std::string error) { openError_ = std::move(error); }
    int opens() const { return opens_; }

    bool open(std::string& error) override;
    bool isOpen() const override { return open_; }
    std::size_t read(std::uint8_t* buffer, std::size_t n) override;
    std::size_t write(const std::uint8_t* bytes, std::size_t n) override;
    void setControl(bool dtr, bool rts) override;
    ModemStatus status() override { return status_; }
    void setRate(std::uint32_t bitsPerSecond) override { rate_ = bitsPerSecond; }

protected:
    // Called with every byte run the UART sent, after it was recorded.
    virtual void onSent(std::string_view bytes) { (void)bytes; }

private:
    std::deque<std::uint8_t> inbound_;
    std::string sent_;
    ModemStatus status_;
    bool dtr_ = false;
    bool rts_ = false;
    bool open_ = false;
    bool stalled_ = false;
    std::size_t writeLimit_ = 0;
    std::uint32_t rate_ = 0;
    std::string openError_;
    int opens_ = 0;
};

} // namespace platform
