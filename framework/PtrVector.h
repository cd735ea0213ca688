#pragma once
// Growable arrays of pointers. PtrVector never deletes its elements; its typed
// view PtrVectorOf<T> neither; OwningPtrVector<T> deletes what it drops.

#include <cstdint>

class PtrVector {
public:
    using Comparator = int32_t (*)(const void* key, const void* element);

    // From this many slots on, a full array grows by half its size (at least
    // by its step), so that filling a long list stays linear.
    static constexpr int32_t kLargeList = 1000;

    // An array of `capacity` slots growing by `grow` (a step of 0 or less: it
    // never grows); count() is -1 when the array could not be allocated
    // (every append and insert is then refused).
    PtrVector(int32_t capacity = 10, int32_t grow = 10);
    ~PtrVector();
    PtrVector(const PtrVector&) = delete;
    PtrVector& operator=(const PtrVector&) = delete;

    // 1 when stored at the end; 0 when the array is missing or cannot grow.
    int32_t append(void* p);
    // Only for 0 <= index < count(): 1 when stored at index; otherwise 0 and
    // nothing changes (use append for the end).
    int32_t insert(void* p, int32_t index);
    // Drops the slot at index (the element is not deleted); a bad index is ignored.
    void remove(int32_t index);
    // count() becomes 0; the array stays, no element is deleted.
    void clear();
    // First index whose element the comparator reports equal (0) to the key; -1 when none.
    int32_t find(const void* key, Comparator cmp) const;
    // The slot at index; not range-checked.
    void*& at(int32_t index) { return items_[index]; }
    void* at(int32_t index) const { return items_[index]; }
    int32_t count() const { return count_; }
    int32_t capacity() const { return capacity_; }
    int32_t growStep() const { return grow_; }
    // qsort over the slots: the comparator gets pointers to two slots.
    void sort(int (*cmp)(const void*, const void*));

private:
    void** items_;
    int32_t count_;
    int32_t capacity_;
    int32_t grow_;
};

template <class T>
class PtrVectorOf {
public:
    PtrVectorOf(int32_t capacity = 10, int32_t grow = 10) : v_(capacity, grow) {}

    int32_t append(T* p) { return v_.append(p); }
    int32_t insert(T* p, int32_t index) { return v_.insert(p, index); }
    void remove(int32_t index) { v_.remove(index); }
    void clear() { v_.clear(); }
    // First index whose element cmp(key, element) reports equal (0); -1 when none.
    template <class K, class E>
    int32_t find(const K* key, int32_t (*cmp)(const K*, const E*)) const {
        for (int32_t i = 0; i < v_.count(); ++i)
            if (cmp(key, at(i)) == 0) return i;
        return -1;
    }
    // Not range-checked.
    T* at(int32_t index) const { return static_cast<T*>(v_.at(index)); }
    T* operator[](int32_t index) const { return at(index); }
    void set(int32_t index, T* p) { v_.at(index) = p; }
    int32_t count() const { return v_.count(); }
    int32_t capacity() const { return v_.capacity(); }
    // qsort: the comparator gets pointers to two slots, each holding a T pointer.
    void sort(int (*cmp)(const void*, const void*)) { v_.sort(cmp); }

    class iterator {
    public:
        iterator(const PtrVector* v, int32_t i) : v_(v), i_(i) {}
        T* operator*() const { return static_cast<T*>(v_->at(i_)); }
        iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator!=(const iterator& o) const { return i_ != o.i_; }

    private:
        const PtrVector* v_;
        int32_t i_;
    };
    iterator begin() const { return iterator(&v_, 0); }
    iterator end() const { return iterator(&v_, v_.count() < 0 ? 0 : v_.count()); }

protected:
    PtrVector v_;
};

template <class T>
class OwningPtrVector : public PtrVectorOf<T> {
public:
    OwningPtrVector() : PtrVectorOf<T>(10, 10) {}
    OwningPtrVector(int32_t capacity, int32_t grow) : PtrVectorOf<T>(capacity, grow) {}
    ~OwningPtrVector() { clear(); }
    OwningPtrVector(const OwningPtrVector&) = delete;
    OwningPtrVector& operator=(const OwningPtrVector&) = delete;

    // Deletes the element at index and drops its slot; a bad index does nothing.
    void remove(int32_t index) {
        if (index < 0 || index >= this->count()) return;
        delete this->at(index);
        this->v_.remove(index);
    }
    // Deletes every element; count() becomes 0.
    void clear() {
        for (int32_t i = 0; i < this->count(); ++i)
            delete this->at(i);
        this->v_.clear();
    }
    // Drops the slot at index and hands its element to the caller; null for a bad index.
    T* release(int32_t index) {
        if (index < 0 || index >= this->count()) return nullptr;
        T* p = this->at(index);
        this->v_.remove(index);
        return p;
    }
};
