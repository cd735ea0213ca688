#include "SoakWire.h"

#include <algorithm>

namespace {

// What may wait on the line ahead of the far end, each way: about a UART's FIFO. Beyond it
// the sender is held back, so a stall stops the sender rather than piling up its bytes.
constexpr std::size_t kOnTheLine = 64;

// The line while the call is made: its rate, and no faults.
FaultPlan rateOnly(const FaultPlan& plan) {
    FaultPlan p;
    p.bytesPerMs = plan.bytesPerMs;
    return p;
}

} // namespace

SoakWire::SoakWire(ServiceEnd& service, const FaultPlan& up, const FaultPlan& down,
                   std::uint64_t seed, Clock micros)
    : service_(service), upPlan_(up), downPlan_(down), up_(rateOnly(up), seed),
      down_(rateOnly(down), seed + 1), micros_(std::move(micros)) {}

void SoakWire::run() {
    std::int64_t us = micros_();
    std::int64_t ms = us / 1000;
    // The link's clock: whole seconds, the same the client's reads.
    auto seconds = static_cast<std::int32_t>(1000 + us / 1000000);
    if (!faulty_ && service_.online()) {
        faulty_ = true;
        up_.setPlan(upPlan_);
        down_.setPlan(downPlan_);
    }
    std::string in = up_.pull(SIZE_MAX, ms);
    service_.feed(in.data(), in.size(), seconds);
    std::size_t room = down_.held() < kOnTheLine ? kOnTheLine - down_.held() : 0;
    std::size_t k = std::min(room, service_.output().size());
    if (k > 0) {
        down_.push(std::string_view(service_.output().data(), k));
        service_.consume(k);
    }
}

std::size_t SoakWire::read(std::uint8_t* buffer, std::size_t n) {
    run();
    std::string got = down_.pull(n, micros_() / 1000);
    std::copy(got.begin(), got.end(), buffer);
    return got.size();
}

std::size_t SoakWire::write(const std::uint8_t* bytes, std::size_t n) {
    run();
    std::size_t k = up_.held() < kOnTheLine ? std::min(n, kOnTheLine - up_.held()) : 0;
    up_.push(std::string_view(reinterpret_cast<const char*>(bytes), k));
    return k;
}
