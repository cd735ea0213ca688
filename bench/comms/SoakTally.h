#pragma once
// The records of one direction of the envelope soak, and the count of what arrived of them.
//
// Record i is made again from the seed whenever it is needed, so that a run of 10^5 a way
// holds none of them: 5 to `maxSize` bytes, first A5h and the index (four bytes, low first) so
// that a damaged record still names itself where it can, then bytes with more DLEs than chance
// would give, for the link's stuffing.

#include <cstdint>
#include <string>
#include <vector>

std::string soakRecord(std::uint64_t seed, std::uint32_t index, std::size_t maxSize);

class SoakTally {
public:
    SoakTally(std::uint64_t seed, std::uint32_t count, std::size_t maxSize);

    std::string record(std::uint32_t index) const { return soakRecord(seed_, index, maxSize_); }
    std::uint32_t count() const { return count_; }

    // A record as it arrived.
    void arrived(const std::string& bytes);
    // Something arrived that is no record: an envelope that did not decode, a message of
    // another kind, a length that does not match the record.
    void garbled() { ++corrupted_; }

    // Every record has arrived once (damaged ones count).
    bool complete() const { return distinct_ == count_; }
    std::uint32_t distinct() const { return distinct_; }
    std::uint32_t lost() const { return count_ - distinct_; }
    std::uint32_t duplicated() const { return duplicated_; }
    std::uint32_t corrupted() const { return corrupted_; }
    // Records that came after one with a higher index.
    std::uint32_t outOfOrder() const { return outOfOrder_; }
    bool clean() const {
        return lost() == 0 && duplicated_ == 0 && corrupted_ == 0 && outOfOrder_ == 0;
    }
    std::int64_t bytes() const { return bytes_; }

private:
    std::uint64_t seed_;
    std::uint32_t count_;
    std::size_t maxSize_;
    std::vector<bool> seen_;
    std::uint32_t distinct_ = 0;
    std::uint32_t duplicated_ = 0;
    std::uint32_t corrupted_ = 0;
    std::uint32_t outOfOrder_ = 0;
    std::int64_t highest_ = -1;
    std::int64_t bytes_ = 0; // of the intact records
};
