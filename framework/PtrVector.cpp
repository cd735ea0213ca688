/*
 * Grows, shifts and searches an array of pointers without touching what they point to. A count of
 * -1 marks a failed first allocation, and every loop then runs zero times. insert gets its room
 * from append, so growth happens in one place.
 */
#include "framework/PtrVector.h"

#include <algorithm>
#include <cstdlib>
#include <new>

PtrVector::PtrVector(int32_t capacity, int32_t grow)
    : items_(nullptr), count_(-1), capacity_(capacity < 0 ? 0 : capacity), grow_(grow) {
    items_ = new (std::nothrow) void*[capacity_ > 0 ? capacity_ : 1];
    if (items_) count_ = 0;
}

PtrVector::~PtrVector() {
    delete[] items_;
}

int32_t PtrVector::append(void* p) {
    if (!items_) return 0;
    if (count_ >= capacity_) {
        if (grow_ <= 0 || capacity_ == INT32_MAX) return 0;
        // A fixed step makes filling a long list quadratic in its copies; from
        // kLargeList slots on the array grows by half its size instead.
        int64_t step = grow_;
        // With a step of 10, 990 slots become 1000, but 1000 become 1500.
        if (capacity_ >= kLargeList) step = std::max<int64_t>(grow_, capacity_ / 2);
        // The sum is made in 64 bits, so it is capped at the limit instead of overflowing.
        int32_t larger = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, capacity_ + step));
        void** bigger = new (std::nothrow) void*[larger];
        // The old array is still in place, so a failed growth loses nothing.
        if (!bigger) return 0;
        for (int32_t i = 0; i < count_; ++i)
            bigger[i] = items_[i];
        delete[] items_;
        items_ = bigger;
        capacity_ = larger;
    }
    items_[count_++] = p;
    return 1;
}

int32_t PtrVector::insert(void* p, int32_t index) {
    if (index < 0 || index >= count_) return 0;
    // The null opens a slot at the end for the shift. Inserting p at 1 in A, B, C gives A, B, B, C
    // after the loop, then A, p, B, C.
    if (!append(nullptr)) return 0;
    for (int32_t i = count_ - 1; i > index; --i)
        items_[i] = items_[i - 1];
    items_[index] = p;
    return 1;
}

void PtrVector::remove(int32_t index) {
    if (index < 0 || index >= count_) return;
    for (int32_t i = index; i + 1 < count_; ++i)
        items_[i] = items_[i + 1];
    --count_;
}

void PtrVector::clear() {
    // A count of -1 stays, so a missing array still shows as missing.
    if (count_ > 0) count_ = 0;
}

int32_t PtrVector::find(const void* key, Comparator cmp) const {
    for (int32_t i = 0; i < count_; ++i)
        if (cmp(key, items_[i]) == 0) return i;
    return -1;
}

void PtrVector::sort(int (*cmp)(const void*, const void*)) {
    if (count_ > 1) std::qsort(items_, static_cast<size_t>(count_), sizeof(void*), cmp);
}
