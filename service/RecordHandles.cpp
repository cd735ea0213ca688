/*
 * Expands Records.def into one switch case per record type, so that a numeric code selects the C++
 * type under which a handle is registered or resolved. A handle must be resolved with the code it
 * was made with.
 */
#include "service/RecordHandles.h"

#include "framework/RecordHandle.h"
#include "service/Records.h"

std::int32_t handleOfRecord(int code, const void* record) {
    switch (code) {
#define PX_RECORD(c, name, Codec, fields)                                                          \
    case c:                                                                                        \
        return recordHandle(static_cast<const ::name*>(record));
#include "service/Records.def"
#undef PX_RECORD
    default:
        return 0;
    }
}

void* recordOfHandle(int code, std::int32_t handle) {
    switch (code) {
// Codec and fields go unused here; the same list also feeds Records.cpp.
#define PX_RECORD(c, name, Codec, fields)                                                          \
    case c:                                                                                        \
        return recordFromHandle<::name>(handle);
#include "service/Records.def"
#undef PX_RECORD
    default:
        return nullptr;
    }
}
