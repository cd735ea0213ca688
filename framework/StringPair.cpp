/*
 * Orders pairs by the bytes of their keys alone, so pairs with equal keys compare as 0 whatever
 * their values.
 */
#include "framework/StringPair.h"

#include <cstring>

int compareKeyByPointer(const void* a, const void* b) {
    // The argument is a slot's address, not the pair's.
    const StringPair* pa = static_cast<const StringPair*>(*static_cast<void* const*>(a));
    const StringPair* pb = static_cast<const StringPair*>(*static_cast<void* const*>(b));
    return std::strcmp(pa->key.text(), pb->key.text());
}

int32_t compareKey(const StringPair* key, const StringPair* item) {
    return std::strcmp(key->key.text(), item->key.text());
}
