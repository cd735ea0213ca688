/*
 * Encodes and decodes values in a fixed buffer with two positions, where readPos_ follows
 * writePos_ and writePos_ stays within the capacity. The typed calls are built on read and write,
 * which check bounds before they copy and report through fail. A reader must take values in the
 * order and with the types in which they were written, since the buffer holds no type marks. reset
 * and compact make room again.
 */
#include "framework/Block.h"

#include <cstring>
#include <new>

Block::Block(int32_t capacity, ErrorList* errors)
    : errors_(errors), flags_(1), start_(nullptr), capacity_(capacity < 0 ? 0 : capacity) {
    // At least one byte is requested, so start_ is null only after a failed allocation. Capacity
    // then drops to 0 and later writes of one byte or more are refused by the ordinary space
    // check.
    start_ = new (std::nothrow) char[capacity_ > 0 ? capacity_ : 1];
    if (!start_) capacity_ = 0;
}

Block::Block(char* buffer, int32_t capacity, ErrorList* errors)
    : errors_(errors), flags_(0), start_(buffer), capacity_(buffer && capacity > 0 ? capacity : 0) {
}

Block::~Block() {
    if (flags_ & 1) delete[] start_;
}

void Block::fail(const char* text) {
    // Counted even without a list, so a caller can compare errorCount() before and after a call.
    ++errorCount_;
    if (errors_) errors_->add(ErrBuffer, text);
}

void Block::reset() {
    readPos_ = writePos_ = 0;
}

int32_t Block::read(char* destination, int32_t n) {
    if (n < 0 || n > unread()) {
        fail("read underflow");
        return -1;
    }
    if (n) std::memcpy(destination, start_ + readPos_, static_cast<size_t>(n));
    readPos_ += n;
    return n;
}

int32_t Block::peek(char* destination, int32_t n) {
    // The limit is writePos_, not unread(), because peek copies from the start: bytes already read
    // can be seen again until compact or reset.
    if (n < 0 || n > writePos_) {
        fail("peek underflow");
        return -1;
    }
    if (n) std::memcpy(destination, start_, static_cast<size_t>(n));
    return n;
}

int32_t Block::write(const char* source, uint32_t n) {
    // A negative count cast to unsigned becomes huge and is refused here, as space() is never
    // negative.
    if (n > static_cast<uint32_t>(space())) {
        fail("write overflow");
        return -1;
    }
    if (n) std::memcpy(start_ + writePos_, source, n);
    writePos_ += static_cast<int32_t>(n);
    return static_cast<int32_t>(n);
}

char* Block::writeto(uint32_t n) {
    if (n > static_cast<uint32_t>(space())) {
        fail("writeto overflow");
        return nullptr;
    }
    char* at = start_ + writePos_;
    // The position moves before the bytes exist, so the caller must fill all n of them before the
    // block is read.
    writePos_ += static_cast<int32_t>(n);
    return at;
}

int16_t Block::inshort() {
    unsigned char b[2];
    if (read(reinterpret_cast<char*>(b), 2) < 0) return 0;
    return static_cast<int16_t>((b[0] << 8) | b[1]);
}

int32_t Block::outshort(int16_t value) {
    uint16_t v = static_cast<uint16_t>(value);
    char b[2] = {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
    return write(b, 2);
}

void Block::putshort(int16_t value, int32_t offset) {
    int32_t saved = writePos_;
    if (offset < 0 || offset > capacity_) {
        fail("write overflow");
        return;
    }
    // Borrows outshort by moving the write position for a moment. An offset of capacity_ - 1
    // passes the test above, but outshort then finds one free byte and refuses.
    writePos_ = offset;
    outshort(value);
    writePos_ = saved;
}

int32_t Block::inlong() {
    unsigned char b[4];
    if (read(reinterpret_cast<char*>(b), 4) < 0) return 0;
    // The bytes are widened to unsigned before shifting, so a high first byte cannot overflow a
    // signed int. 00 00 01 02 gives 258.
    return static_cast<int32_t>((static_cast<uint32_t>(b[0]) << 24) |
                                (static_cast<uint32_t>(b[1]) << 16) |
                                (static_cast<uint32_t>(b[2]) << 8) | b[3]);
}

int32_t Block::outlong(int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    char b[4] = {static_cast<char>(v >> 24), static_cast<char>((v >> 16) & 0xFF),
                 static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
    return write(b, 4);
}

void Block::instring(String& s) {
    if (unread() < 2) {
        fail("read underflow");
        return;
    }
    // The cast keeps lengths above 32767 positive: FF FE means 65534 characters, not -2.
    int32_t n = static_cast<uint16_t>(inshort());
    if (readPos_ + n > capacity_) {
        fail("instring overflow");
        return;
    }
    if (readPos_ + n > writePos_) {
        fail("instring underflow");
        return;
    }
    s.appendBytes(start_ + readPos_, n);
    readPos_ += n;
}

int32_t Block::outstring(const String& s) {
    if (s.isNull()) {
        ++errorCount_;
        if (errors_) return errors_->add(ErrBuffer, "bad outstring");
        return -6;
    }
    int32_t n = s.length();
    if (outshort(static_cast<int16_t>(n)) < 0) return -1;
    return write(s.text(), static_cast<uint32_t>(n));
}

void Block::inblock(DataBlock& b) {
    if (unread() < 2) {
        fail("read underflow");
        return;
    }
    int16_t n = inshort();
    if (n == 0) return;
    // Unlike instring, the length stays signed here, so one above 32767 arrives negative and is
    // refused.
    if (n < 0) {
        fail("malloc() in Block failed");
        return;
    }
    // Refuse before allocating: a short block must not cost a large allocation.
    if (n > unread()) {
        fail("read underflow");
        return;
    }
    if (!b.resize(n)) {
        fail("malloc() in Block failed");
        return;
    }
    read(reinterpret_cast<char*>(b.data()), n);
}

void Block::outblock(const DataBlock& b) {
    if (outshort(static_cast<int16_t>(b.length())) < 0) return;
    if (b.length() != 0)
        write(reinterpret_cast<const char*>(b.data()), static_cast<uint32_t>(b.length()));
}

void Block::inlongarray(LongArray& a) {
    if (unread() < 2) {
        fail("read underflow");
        return;
    }
    int16_t n = inshort();
    if (n < 0 || readPos_ + 4 * n > capacity_) {
        fail("inlongarray overflow");
        return;
    }
    if (readPos_ + 4 * n > writePos_) {
        fail("inlongarray underflow");
        return;
    }
    a.resize(n);
    for (int16_t i = 0; i < n; ++i)
        a[i] = inlong();
}

int32_t Block::outlongarray(const LongArray& a) {
    int32_t n = a.count();
    // The full size is checked first, so that no count goes out without its values: three longs
    // need 2 + 4 * 3 = 14 bytes.
    if (2 + 4 * n > space()) {
        fail("write overflow (outlongarray)");
        return -1;
    }
    outshort(static_cast<int16_t>(n));
    for (int32_t i = 0; i < n; ++i)
        outlong(a[i]);
    return 2 + 4 * n;
}

void Block::compact() {
    if (readPos_ == 0) return;
    int32_t n = unread();
    // memmove, because the ranges can overlap. With positions 3 and 10, seven bytes move to the
    // start and the positions become 0 and 7.
    if (n) std::memmove(start_, start_ + readPos_, static_cast<size_t>(n));
    readPos_ = 0;
    writePos_ = n;
}

void Block::truncate(int32_t length) {
    // Raising the length to the read position keeps unread() from going negative.
    if (length < readPos_) length = readPos_;
    if (length < writePos_) writePos_ = length;
}
