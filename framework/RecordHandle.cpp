/*
 * Maps record addresses to int32 handles and back through two tables that mirror each other.
 * Adding and releasing change both; if one were missed, a handle could still lead to a released
 * record, or a record to a dead handle.
 */
#include "framework/RecordHandle.h"

#include <limits>
#include <unordered_map>

namespace {

struct Entry {
    const void* record;
    const std::type_info* type;
};

struct Table {
    std::unordered_map<int32_t, Entry> byHandle;
    std::unordered_map<const void*, int32_t> byRecord;
    int32_t next = 1;
};

Table& table() {
    // Built on first use, so a call made during static initialisation finds it ready.
    static Table t;
    return t;
}

} // namespace

namespace recordhandles_detail {

int32_t add(const void* record, const std::type_info& type) {
    if (!record) return 0;
    Table& t = table();
    auto known = t.byRecord.find(record);
    if (known != t.byRecord.end()) {
        if (*t.byHandle[known->second].type == type) return known->second;
        // The memory now holds another kind of record: the old handle is stale.
        t.byHandle.erase(known->second);
        // This must follow the byHandle erase, which still reads the handle through this iterator.
        t.byRecord.erase(known);
    }
    // Stopping here keeps the increment below from overflowing; the last handle given out is
    // 2147483646.
    if (t.next == std::numeric_limits<int32_t>::max()) return 0;
    int32_t h = t.next++;
    t.byHandle[h] = Entry{record, &type};
    t.byRecord[record] = h;
    return h;
}

const void* find(int32_t handle, const std::type_info& type) {
    Table& t = table();
    auto it = t.byHandle.find(handle);
    if (it == t.byHandle.end() || *it->second.type != type) return nullptr;
    return it->second.record;
}

} // namespace recordhandles_detail

void releaseRecordHandle(int32_t handle) {
    Table& t = table();
    auto it = t.byHandle.find(handle);
    if (it == t.byHandle.end()) return;
    // With the address forgotten too, a later record in the same memory gets a new handle.
    t.byRecord.erase(it->second.record);
    t.byHandle.erase(it);
}

void releaseRecord(const void* record) {
    Table& t = table();
    auto it = t.byRecord.find(record);
    if (it == t.byRecord.end()) return;
    t.byHandle.erase(it->second);
    t.byRecord.erase(it);
}

int32_t recordHandleCount() {
    return static_cast<int32_t>(table().byHandle.size());
}
