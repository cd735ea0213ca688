#pragma once
// The client's COM1 in the envelope soak: a line with a fault injector each way (flipped bits,
// dropped bytes, stalls, and the line's rate) and the service's end beyond it, run whenever the
// UART services the line. The faults begin once the call is through: the soak is about the
// data link, not the dialler. Time is read from a callback in microseconds.

#include "ServiceEnd.h"
#include "platform/serial/SerialLine.h"
#include "support/FaultInjector.h"

#include <cstdint>
#include <functional>

class SoakWire : public platform::SerialLine {
public:
    using Clock = std::function<std::int64_t()>;

    SoakWire(ServiceEnd& service, const FaultPlan& up, const FaultPlan& down, std::uint64_t seed,
             Clock micros);

    bool open(std::string&) override {
        open_ = true;
        return true;
    }
    bool isOpen() const override { return open_; }
    std::size_t read(std::uint8_t* buffer, std::size_t n) override;
    std::size_t write(const std::uint8_t* bytes, std::size_t n) override;
    void setControl(bool, bool) override {}
    platform::ModemStatus status() override { return {true, true, false, true}; }

    // Moves what reached the service's end to it, and what it has to send onto the line.
    void run();

    // Client to service, and back.
    const FaultInjector& up() const { return up_; }
    const FaultInjector& down() const { return down_; }

private:
    ServiceEnd& service_;
    FaultPlan upPlan_;
    FaultPlan downPlan_;
    bool faulty_ = false;
    FaultInjector up_;
    FaultInjector down_;
    Clock micros_;
    bool open_ = false;
};
