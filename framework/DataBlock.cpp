/*
 * Owns a heap array whose size changes only in resize. Copying and assigning go through assign,
 * which resizes first, so two blocks never share bytes.
 */
#include "framework/DataBlock.h"

#include <cstdlib>
#include <cstring>
#include <ostream>

DataBlock::DataBlock(const void* bytes, int32_t n) {
    if (bytes && n > 0) assign(bytes, n);
}

DataBlock::DataBlock(const DataBlock& other) {
    if (other.length_ > 0) assign(other.data_, other.length_);
}

DataBlock& DataBlock::operator=(const DataBlock& other) {
    if (this != &other) {
        if (other.length_ > 0)
            assign(other.data_, other.length_);
        else
            resize(0);
    }
    return *this;
}

DataBlock::~DataBlock() {
    std::free(data_);
}

int32_t DataBlock::resize(int32_t n) {
    if (n < 0) return 0;
    if (n == 0) {
        std::free(data_);
        data_ = nullptr;
        length_ = 0;
        return 1;
    }
    // The result goes into a separate pointer because a failed realloc leaves the old array
    // allocated, and data_ must still own it.
    void* p = std::realloc(data_, static_cast<size_t>(n));
    if (!p) return 0;
    data_ = static_cast<uint8_t*>(p);
    // realloc leaves added bytes undefined. Growing from 4 to 10 zeroes bytes 4 to 9.
    if (n > length_) std::memset(data_ + length_, 0, static_cast<size_t>(n - length_));
    length_ = n;
    return 1;
}

void DataBlock::assign(const void* bytes, int32_t n) {
    if (resize(n) && n > 0 && bytes) std::memmove(data_, bytes, static_cast<size_t>(n));
}

std::ostream& operator<<(std::ostream& os, const DataBlock& b) {
    return os << "<block size=" << b.length() << ">";
}
