#pragma once
// A key and a value, e.g. a configured game: identifier and program path.

#include "framework/String.h"

struct StringPair {
    StringPair() = default;
    StringPair(const String& k, const String& v) {
        key = k;
        value = v;
    }
    String key;
    String value;
};

// qsort comparator over vector slots holding StringPair pointers: strcmp of the keys.
int compareKeyByPointer(const void* a, const void* b);
// find comparator: strcmp of the keys.
int32_t compareKey(const StringPair* key, const StringPair* item);
