#pragma once
// Text values whose copies share one reference-counted text. Changing the
// characters through text() changes every copy; assignment and append give
// the String a new text of its own.

#include <cstdint>
#include <iosfwd>

struct StringRep {
    char* text;    // NUL-terminated; null only when a copy was not allocated
    int32_t refs;  // Strings sharing this rep
    uint8_t owned; // 1: the rep frees text; 0: borrowed characters
};

class String {
public:
    // The empty String (it has a rep).
    String();
    // borrow false: an owned copy (a null text gives ""); borrow true: the rep
    // points at the caller's characters, which must outlive every copy; a
    // borrowed null gives a null String.
    String(const char* text, bool borrow = false);
    // At most n characters of the bytes, stopping at a NUL.
    String(const char* bytes, int32_t n);
    String(const String& other);
    ~String();

    String& operator=(const String& other);
    String& operator=(const char* text);
    // New owned copy of the characters; the String becomes null when the copy
    // cannot be allocated.
    void set(const char* text);
    // Releases the rep; the String becomes null.
    void clear();

    // Characters before the NUL; 0 for a null String.
    int32_t length() const;
    // The writable characters of the rep, shared by every copy ("" for a null String).
    char* text() const;
    bool isNull() const { return rep_ == nullptr; }
    const StringRep* rep() const { return rep_; }

    // New owned rep: the old text followed by at most n of the bytes, stopping at a NUL.
    void appendBytes(const char* bytes, int32_t n);
    void append(const char* text);
    String& operator+=(const String& other);
    String& operator+=(const char* text);

private:
    void release();
    StringRep* rep_;
};

String operator+(const String& a, const String& b);
// Equal when both share one text or the texts are equal byte for byte; a null
// String counts as "".
bool operator==(const String& a, const String& b);
bool operator!=(const String& a, const String& b);

std::ostream& operator<<(std::ostream& os, const String& s);
// The String becomes "", then every character read until the stream fails is appended.
std::istream& operator>>(std::istream& is, String& s);

// qsort comparator over vector slots holding String pointers (PtrVector::sort).
int compareStringPtrs(const void* a, const void* b);
// find comparator: strcmp of the two texts.
int32_t compareStrings(const String* key, const String* item);
