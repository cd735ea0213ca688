#pragma once
// A counted byte array: the encoded service records, page chunks and file
// chunks that messages carry.

#include <cstdint>
#include <iosfwd>

class DataBlock {
public:
    DataBlock() = default;
    // A copy of n bytes (empty for n <= 0 or null bytes).
    DataBlock(const void* bytes, int32_t n);
    DataBlock(const DataBlock& other);
    DataBlock& operator=(const DataBlock& other);
    ~DataBlock();

    // n = 0 empties the block; otherwise n bytes keeping the old ones that fit,
    // new bytes zeroed. 1 on success; 0 (block unchanged) for n < 0 or when
    // memory runs out.
    int32_t resize(int32_t n);
    // resize to n, then copies the bytes when that succeeded.
    void assign(const void* bytes, int32_t n);

    uint8_t* data() const { return data_; }
    int32_t length() const { return length_; }

private:
    uint8_t* data_ = nullptr;
    int32_t length_ = 0;
};

// Writes "<block size=N>".
std::ostream& operator<<(std::ostream& os, const DataBlock& b);
