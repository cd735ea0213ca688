#pragma once
// Records in memory travel inside local messages as int32 values (the
// `record` field of Anext, Acreate, Afind, Aupdate and Adelete). A pointer
// does not fit in 32 bits, so records are registered here and carried by
// handle. Handles start at 1 and are never given out twice; 0 means "no
// record". A handle whose record has been released resolves to null, so a
// message that outlives its record cannot reach freed memory.

#include <cstdint>
#include <typeinfo>

namespace recordhandles_detail {
int32_t add(const void* record, const std::type_info& type);
const void* find(int32_t handle, const std::type_info& type);
} // namespace recordhandles_detail

// The handle of a record, registering it on first use (the same handle while
// it stays registered). 0 for null, or when the handles have run out.
template <class T>
int32_t recordHandle(const T* record) {
    return recordhandles_detail::add(record, typeid(T));
}

// The record a handle stands for; null for 0, for a released handle, for a
// handle never given out, or when the record was registered as another type.
template <class T>
T* recordFromHandle(int32_t handle) {
    return static_cast<T*>(const_cast<void*>(recordhandles_detail::find(handle, typeid(T))));
}

// Forgets a handle; later look-ups of it give null.
void releaseRecordHandle(int32_t handle);
// Forgets the handle of a record (call it before the record is deleted).
void releaseRecord(const void* record);
// Registered records (for tests and leak checks).
int32_t recordHandleCount();
