#pragma once
// A counted array of int32 values, carried in a Block as a short count and
// that many longs.

#include <cstdint>
#include <iosfwd>

class LongArray {
public:
    explicit LongArray(int16_t count = 0);
    LongArray(int16_t count, const int32_t* values);
    LongArray(const LongArray& other);
    LongArray& operator=(const LongArray& other);
    ~LongArray();

    // New count; kept values stay, new ones are 0. A negative count gives 0.
    void resize(int16_t count);
    int16_t count() const { return count_; }
    // An index outside the array yields a spare slot.
    int32_t& operator[](int32_t index);
    int32_t operator[](int32_t index) const;

private:
    int32_t* values_ = nullptr;
    int16_t count_ = 0;
    int32_t spare_ = 0;
};

// The values in decimal, separated by blanks.
std::ostream& operator<<(std::ostream& os, const LongArray& a);
