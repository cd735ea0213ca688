#pragma once
// A line that stands in front of another and passes everything on; a wrapper overrides what it
// changes (the pace, the noise).

#include "platform/serial/SerialLine.h"

#include <memory>

namespace platform {

class WrappedLine : public SerialLine {
public:
    explicit WrappedLine(std::unique_ptr<SerialLine> inner) : inner_(std::move(inner)) {}

    SerialLine& inner() { return *inner_; }

    bool open(std::string& error) override { return inner_->open(error); }
    bool isOpen() const override { return inner_->isOpen(); }
    std::size_t read(std::uint8_t* buffer, std::size_t n) override {
        return inner_->read(buffer, n);
    }
    std::size_t write(const std::uint8_t* bytes, std::size_t n) override {
        return inner_->write(bytes, n);
    }
    void setControl(bool dtr, bool rts) override { inner_->setControl(dtr, rts); }
    ModemStatus status() override { return inner_->status(); }
    void setRate(std::uint32_t bitsPerSecond) override { inner_->setRate(bitsPerSecond); }
    int waitFd() const override { return inner_->waitFd(); }
    bool wantsWrite() const override { return inner_->wantsWrite(); }
    bool hostBacked() const override { return inner_->hostBacked(); }

protected:
    std::unique_ptr<SerialLine> inner_;
};

} // namespace platform
