/*
 * Carries bytes from push() to pull() through the queue line_, damaging them on the way in and
 * delaying them on the way out. push() decides for each byte whether it is dropped, altered,
 * doubled or swapped; pull() applies stalls and the line rate. The random choices share one
 * generator, so the same seed, plan and order of calls give the same faults.
 */
#include "support/FaultInjector.h"

#include <algorithm>

FaultInjector::FaultInjector(FaultPlan plan, std::uint64_t seed)
    : plan_(plan), state_(seed * 0x9E3779B97F4A7C15ULL + 1) {}

std::uint64_t FaultInjector::next() {
    // splitmix64: small, fast and the same everywhere.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double FaultInjector::uniform() {
    // The top 53 bits fit a double exactly, and scaling by 2^-53 keeps the result below 1, so a
    // rate of 1 in chance() always hits.
    return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}

void FaultInjector::push(std::string_view bytes) {
    for (char c : bytes) {
        // chance() draws nothing for a rate of 0, so turning a fault on shifts the draws that
        // follow.
        if (chance(plan_.dropRate)) {
            ++counts_.dropped;
            continue;
        }
        if (plan_.bitErrorRate > 0) {
            for (int bit = 0; bit < 8; ++bit) {
                if (chance(plan_.bitErrorRate)) {
                    c = static_cast<char>(c ^ (1 << bit));
                    ++counts_.flipped;
                }
            }
        }
        int copies = chance(plan_.duplicateRate) ? 2 : 1;
        if (copies == 2) ++counts_.duplicated;
        for (int i = 0; i < copies; ++i) {
            // With a held and b next, the line gets b, then a; b is not itself considered for a
            // swap.
            if (holding_) {
                line_.push_back(c);
                line_.push_back(held_);
                holding_ = false;
            } else if (chance(plan_.reorderRate)) {
                held_ = c;
                holding_ = true;
                ++counts_.swapped;
            } else {
                line_.push_back(c);
            }
        }
    }
}

bool FaultInjector::stalled(std::int64_t nowMs) {
    if (plan_.stallEveryMs <= 0 || plan_.stallMs <= 0) return false;
    // Gaps are uniform from 0 to twice stallEveryMs, which makes that their mean.
    if (nextStallMs_ < 0)
        nextStallMs_ = nowMs + static_cast<std::int64_t>(uniform() * 2.0 * plan_.stallEveryMs);
    if (nowMs >= nextStallMs_ && stallUntilMs_ < nextStallMs_) {
        stallUntilMs_ = nowMs + plan_.stallMs;
        nextStallMs_ =
            stallUntilMs_ + static_cast<std::int64_t>(uniform() * 2.0 * plan_.stallEveryMs);
        ++counts_.stalls;
    }
    return nowMs < stallUntilMs_;
}

std::string FaultInjector::pull(std::size_t max, std::int64_t nowMs) {
    if (stalled(nowMs)) {
        // Moving the time on here means a stall earns no sending credit.
        lastPullMs_ = nowMs;
        return {};
    }
    if (plan_.bytesPerMs > 0) {
        // Credit grows with elapsed time up to 4 ms' worth: at 10 bytes per ms, 3 ms add 30 bytes
        // and a long pause leaves 40.
        if (lastPullMs_ >= 0 && nowMs > lastPullMs_)
            budget_ =
                std::min(budget_ + static_cast<double>((nowMs - lastPullMs_) * plan_.bytesPerMs),
                         static_cast<double>(4 * plan_.bytesPerMs));
        else if (lastPullMs_ < 0)
            budget_ = static_cast<double>(plan_.bytesPerMs);
        max = std::min(max, static_cast<std::size_t>(budget_));
    }
    lastPullMs_ = nowMs;
    // A byte held back for a swap goes out once nothing follows it for a while.
    if (holding_ && line_.empty()) {
        line_.push_back(held_);
        holding_ = false;
    }
    std::size_t k = std::min(max, line_.size());
    std::string out(line_.begin(), line_.begin() + static_cast<std::ptrdiff_t>(k));
    line_.erase(line_.begin(), line_.begin() + static_cast<std::ptrdiff_t>(k));
    budget_ -= static_cast<double>(k);
    counts_.carried += static_cast<std::int64_t>(k);
    return out;
}
