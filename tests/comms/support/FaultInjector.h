#pragma once
// One direction of a line that damages what it carries: flipped bits, dropped, duplicated and
// swapped bytes, and stalls during which nothing gets through (nothing is lost by a stall).
// Deterministic for a seed. Time is passed in milliseconds.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

struct FaultPlan {
    double bitErrorRate = 0;       // per bit
    double dropRate = 0;           // per byte
    double duplicateRate = 0;      // per byte
    double reorderRate = 0;        // per byte: it swaps places with the byte after it
    std::int64_t stallEveryMs = 0; // mean time between stalls; 0: none
    std::int64_t stallMs = 0;      // length of each stall
    std::size_t bytesPerMs = 0;    // line rate; 0: as fast as it is asked
};

class FaultInjector {
public:
    struct Counts {
        std::int64_t carried = 0;
        std::int64_t flipped = 0;
        std::int64_t dropped = 0;
        std::int64_t duplicated = 0;
        std::int64_t swapped = 0;
        std::int64_t stalls = 0;
    };

    FaultInjector(FaultPlan plan, std::uint64_t seed);

    void setPlan(const FaultPlan& plan) { plan_ = plan; }
    const FaultPlan& plan() const { return plan_; }

    // Bytes entering the line.
    void push(std::string_view bytes);
    // Bytes leaving it: at most `max`, none while stalled, at most the line rate allows.
    std::string pull(std::size_t max, std::int64_t nowMs);
    std::size_t held() const { return line_.size() + (holding_ ? 1 : 0); }
    bool stalled(std::int64_t nowMs);
    const Counts& counts() const { return counts_; }

    // A uniform number in [0, 1).
    double uniform();
    std::uint64_t next();

private:
    bool chance(double p) { return p > 0 && uniform() < p; }

    FaultPlan plan_;
    std::uint64_t state_;
    std::deque<char> line_;
    bool holding_ = false; // a byte held back to go after the next one
    char held_ = 0;
    std::int64_t stallUntilMs_ = -1;
    std::int64_t nextStallMs_ = -1;
    std::int64_t lastPullMs_ = -1;
    double budget_ = 0;
    Counts counts_;
};
