/*
 * Implements text values that share a counted rep until one of them is given new text. Assigning a
 * String only moves counts, while set() and the append functions build a fresh rep and then let go
 * of the old one, so other copies keep their text. A null String, left by clear() or a failed
 * allocation, reads as empty text throughout. The counts are plain integers, so Strings sharing a
 * rep must not be copied or destroyed in different threads without a lock.
 */
#include "framework/String.h"

#include <cstring>
#include <istream>
#include <new>
#include <ostream>

namespace {

// text() hands this out for every null String, so it must keep holding just the NUL.
char emptyText[1] = {0};

// An owned rep holding a copy of exactly n bytes and a NUL; null when out of memory.
StringRep* makeRep(const char* a, size_t na, const char* b = nullptr, size_t nb = 0) {
    char* text = new (std::nothrow) char[na + nb + 1];
    if (!text) return nullptr;
    // The length tests also keep a null pointer with length 0 away from memcpy.
    if (na) std::memcpy(text, a, na);
    if (nb) std::memcpy(text + na, b, nb);
    text[na + nb] = 0;
    StringRep* rep = new (std::nothrow) StringRep{text, 1, 1};
    if (!rep) delete[] text;
    return rep;
}

// For the bytes "ab", NUL, "cd" and n = 5 the result is 2; a null pointer or a negative n gives 0.
size_t boundedLength(const char* bytes, int32_t n) {
    if (!bytes || n <= 0) return 0;
    const void* nul = std::memchr(bytes, 0, static_cast<size_t>(n));
    return nul ? static_cast<size_t>(static_cast<const char*>(nul) - bytes)
               : static_cast<size_t>(n);
}

const char* textOf(const StringRep* rep) {
    return rep && rep->text ? rep->text : "";
}

} // namespace

String::String() : rep_(makeRep("", 0)) {}

String::String(const char* text, bool borrow) : rep_(nullptr) {
    if (borrow) {
        // With owned at 0 the last release frees the rep but not the caller's characters.
        if (text) rep_ = new (std::nothrow) StringRep{const_cast<char*>(text), 1, 0};
    } else {
        rep_ = makeRep(text ? text : "", text ? std::strlen(text) : 0);
    }
}

String::String(const char* bytes, int32_t n) : rep_(makeRep(bytes, boundedLength(bytes, n))) {}

String::String(const String& other) : rep_(other.rep_) {
    if (rep_) ++rep_->refs;
}

String::~String() {
    release();
}

void String::release() {
    if (rep_ && --rep_->refs == 0) {
        if (rep_->owned) delete[] rep_->text;
        delete rep_;
    }
    rep_ = nullptr;
}

String& String::operator=(const String& other) {
    // Counting up first makes self-assignment harmless: a count of 1 goes to 2 and back to 1
    // instead of reaching 0 and freeing the text.
    if (other.rep_) ++other.rep_->refs;
    StringRep* old = rep_;
    rep_ = other.rep_;
    if (old && --old->refs == 0) {
        if (old->owned) delete[] old->text;
        delete old;
    }
    return *this;
}

String& String::operator=(const char* text) {
    set(text);
    return *this;
}

void String::set(const char* text) {
    // The copy is made before the release because the argument may point into this String's own
    // text.
    StringRep* copy = makeRep(text ? text : "", text ? std::strlen(text) : 0);
    release();
    rep_ = copy;
}

void String::clear() {
    release();
}

int32_t String::length() const {
    return static_cast<int32_t>(std::strlen(textOf(rep_)));
}

char* String::text() const {
    return rep_ && rep_->text ? rep_->text : emptyText;
}

void String::appendBytes(const char* bytes, int32_t n) {
    const char* old = textOf(rep_);
    // The whole old text is copied on each call, so building a long text byte by byte grows
    // costly.
    StringRep* next = makeRep(old, std::strlen(old), bytes, boundedLength(bytes, n));
    release();
    rep_ = next;
}

void String::append(const char* text) {
    appendBytes(text, text ? static_cast<int32_t>(std::strlen(text)) : 0);
}

String& String::operator+=(const String& other) {
    // Keep the other's rep alive: it may be our own.
    String keep(other);
    append(textOf(keep.rep_));
    return *this;
}

String& String::operator+=(const char* text) {
    append(text);
    return *this;
}

String operator+(const String& a, const String& b) {
    String result(a);
    result += b;
    return result;
}

bool operator==(const String& a, const String& b) {
    const StringRep* ra = a.rep();
    const StringRep* rb = b.rep();
    // This shortcut also holds for two separate reps that borrow the same characters.
    if (ra && rb && ra->text == rb->text) return true;
    return std::strcmp(textOf(ra), textOf(rb)) == 0;
}

bool operator!=(const String& a, const String& b) {
    return !(a == b);
}

std::ostream& operator<<(std::ostream& os, const String& s) {
    if (!s.isNull()) os << s.text();
    return os;
}

std::istream& operator>>(std::istream& is, String& s) {
    s = "";
    char c;
    // Reading goes on past spaces and line ends until the stream fails. A NUL byte adds nothing,
    // because appendBytes() stops at it.
    while (is.get(c))
        s.appendBytes(&c, 1);
    return is;
}

int compareStringPtrs(const void* a, const void* b) {
    // qsort passes the address of a slot, and the slot holds the String pointer, hence the extra
    // dereference.
    const String* sa = static_cast<const String*>(*static_cast<void* const*>(a));
    const String* sb = static_cast<const String*>(*static_cast<void* const*>(b));
    return std::strcmp(sa->text(), sb->text());
}

int32_t compareStrings(const String* key, const String* item) {
    return std::strcmp(key->text(), item->text());
}
