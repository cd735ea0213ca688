#pragma once
// Envelopes for the soak tests: random sizes and bytes, reproducible from a seed, with more DLE
// bytes than chance would give so that the stuffing is exercised. A first byte of A5h, then four
// bytes of the index, so that a failure names the envelope. (The link's CRC starts from the
// sequence number: a first byte equal to it would clear the CRC, and zero bytes after it would
// then go unnoticed if the line doubled or dropped them.)

#include <cstdint>
#include <string>
#include <vector>

inline std::vector<std::string> makePayloads(std::size_t count, std::size_t maxSize,
                                             std::uint64_t seed) {
    std::uint64_t s = seed * 0x9E3779B97F4A7C15ULL + 7;
    auto next = [&s] {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    };
    std::vector<std::string> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t size = 5 + next() % (maxSize - 4);
        std::string p(size, '\0');
        p[0] = '\xA5';
        for (int k = 0; k < 4; ++k)
            p[static_cast<std::size_t>(k) + 1] = static_cast<char>((i >> (8 * k)) & 0xFF);
        for (std::size_t k = 5; k < size; ++k) {
            std::uint64_t r = next();
            p[k] = (r & 15) == 0 ? '\x10' : static_cast<char>(r >> 8);
        }
        out.push_back(std::move(p));
    }
    return out;
}

inline std::size_t payloadIndex(const std::string& p) {
    std::size_t i = 0;
    for (std::size_t k = 0; k < 4 && k + 1 < p.size(); ++k)
        i |= static_cast<std::size_t>(static_cast<unsigned char>(p[k + 1])) << (8 * k);
    return i;
}
