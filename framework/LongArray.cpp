/*
 * Keeps int32 values in a heap array whose length is a short. The constructors and assignment all
 * go through resize, the one place that allocates, so pointer and count change together and new
 * slots start at 0.
 */
#include "framework/LongArray.h"

#include <ostream>

LongArray::LongArray(int16_t count) {
    resize(count);
}

LongArray::LongArray(int16_t count, const int32_t* values) {
    resize(count);
    for (int16_t i = 0; values && i < count_; ++i)
        values_[i] = values[i];
}

LongArray::LongArray(const LongArray& other) : LongArray(other.count_, other.values_) {}

LongArray& LongArray::operator=(const LongArray& other) {
    if (this != &other) {
        // Emptying first spares the next resize from copying old values that the loop overwrites
        // anyway.
        resize(0);
        resize(other.count_);
        for (int16_t i = 0; i < count_; ++i)
            values_[i] = other.values_[i];
    }
    return *this;
}

LongArray::~LongArray() {
    delete[] values_;
}

void LongArray::resize(int16_t count) {
    if (count < 0) count = 0;
    int32_t* fresh = count ? new int32_t[count]() : nullptr;
    // Growing from 2 to 5 copies two values and leaves slots 2 to 4 at 0; shrinking from 5 to 2
    // copies the first two.
    for (int16_t i = 0; i < count && i < count_; ++i)
        fresh[i] = values_[i];
    delete[] values_;
    values_ = fresh;
    count_ = count;
}

int32_t& LongArray::operator[](int32_t index) {
    if (index < 0 || index >= count_) {
        spare_ = 0;
        return spare_;
    }
    return values_[index];
}

int32_t LongArray::operator[](int32_t index) const {
    return index < 0 || index >= count_ ? 0 : values_[index];
}

std::ostream& operator<<(std::ostream& os, const LongArray& a) {
    for (int16_t i = 0; i < a.count(); ++i)
        os << (i ? " " : "") << a[i];
    return os;
}
