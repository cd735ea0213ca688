#pragma once
// A growable byte string of a page: attribute values and the text of text
// elements. Its memory comes from the toolkit allocator, so inside a viewer
// operation it belongs to the page being built and is never freed on its own.
// The bytes follow the header in the same allocation, so growing may move
// the buffer: append takes the pointer by reference.

#include <cstdint>

struct StringBuffer {
    std::int32_t capacity; // bytes after the header
    std::int32_t length;   // without the terminating NUL

    char* text() { return reinterpret_cast<char*>(this + 1); }
    const char* text() const { return reinterpret_cast<const char*>(this + 1); }

    // An empty buffer of 16 bytes; ends the program when none can be had.
    static StringBuffer* create();
    // Appends one byte; the buffer always keeps room for its NUL and one more
    // byte, which layout uses when it closes up a text in place.
    static void append(StringBuffer*& buffer, char byte);
    // Gives back the unused capacity of a finished buffer, keeping that room,
    // when it is still its page's newest allocation; pages hold thousands.
    static void trim(StringBuffer* buffer);
};
