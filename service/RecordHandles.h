#pragma once
// Handles of records by table code, so that code that knows a record only by
// its table can register and resolve it with its own type.

#include <cstdint>

// The handle of the record, registered as the table's record type; 0 for an
// unknown code or a null record.
std::int32_t handleOfRecord(int code, const void* record);
// The record behind the handle when it was registered as the table's type.
void* recordOfHandle(int code, std::int32_t handle);
