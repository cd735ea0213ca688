/*
 * Makes each record from the seed and its index alone, and judges an arrival by making the record
 * again and comparing. Both sides therefore need the same seed and maxSize.
 */
#include "SoakTally.h"

namespace {

std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

} // namespace

std::string soakRecord(std::uint64_t seed, std::uint32_t index, std::size_t maxSize) {
    std::uint64_t s = mix(seed * 0x9E3779B97F4A7C15ULL + index + 1);
    auto next = [&s] { return mix(s += 0x9E3779B97F4A7C15ULL); };
    // Gives 5 to maxSize bytes. maxSize must be at least 5, as 4 would divide by zero.
    std::size_t size = 5 + next() % (maxSize - 4);
    std::string r(size, '\0');
    r[0] = '\xA5';
    for (int k = 0; k < 4; ++k)
        r[static_cast<std::size_t>(k) + 1] = static_cast<char>((index >> (8 * k)) & 0xFF);
    for (std::size_t k = 5; k < size; k += 8) {
        std::uint64_t bits = next();
        // Eight of the 256 byte values have their low five bits clear and become 10h, so with 10h
        // itself 9 in 256 are DLEs instead of 1.
        for (std::size_t b = k; b < size && b < k + 8; ++b, bits >>= 8)
            r[b] = (bits & 0x1F) == 0 ? '\x10' : static_cast<char>(bits & 0xFF);
    }
    return r;
}

SoakTally::SoakTally(std::uint64_t seed, std::uint32_t count, std::size_t maxSize)
    : seed_(seed), count_(count), maxSize_(maxSize), seen_(count, false) {}

void SoakTally::arrived(const std::string& bytes) {
    std::uint32_t index = 0;
    bool named = bytes.size() >= 5 && bytes[0] == '\xA5';
    for (int k = 0; named && k < 4; ++k)
        index |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k + 1])) << (8 * k);
    if (!named || index >= count_) {
        ++corrupted_;
        return;
    }
    if (seen_[index]) {
        ++duplicated_;
        return;
    }
    seen_[index] = true;
    ++distinct_;
    // For arrivals 0, 2, 1 only the last counts, being below the highest so far.
    if (static_cast<std::int64_t>(index) < highest_) ++outOfOrder_;
    if (static_cast<std::int64_t>(index) > highest_) highest_ = index;
    // The record is already marked as seen, so a damaged one counts as both distinct and corrupted
    // but adds no bytes.
    if (bytes != record(index)) {
        ++corrupted_;
        return;
    }
    bytes_ += static_cast<std::int64_t>(bytes.size());
}
