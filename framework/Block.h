#pragma once
// The bounded byte buffer in which messages are encoded and decoded. It never
// grows: every operation fits completely or does nothing and reports an
// ErrBuffer error into the Block's list. Integers are big-endian.

#include "framework/DataBlock.h"
#include "framework/ErrorList.h"
#include "framework/LongArray.h"
#include "framework/String.h"

#include <cstdint>

class Block {
public:
    // Every router Block has this capacity.
    static constexpr int32_t RouterCapacity = 2098;

    // Allocates its own buffer. `errors` may be null (errors then go nowhere).
    Block(int32_t capacity, ErrorList* errors);
    // Works on the caller's buffer.
    Block(char* buffer, int32_t capacity, ErrorList* errors);
    ~Block();
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    // Both positions back to the start.
    void reset();
    // Nothing left to read.
    bool empty() const { return readPos_ == writePos_; }
    char* start() const { return start_; }
    int32_t capacity() const { return capacity_; }
    // Free bytes after the write position.
    int32_t space() const { return capacity_ - writePos_; }
    // Bytes written since the start.
    int32_t length() const { return writePos_; }
    // Bytes written and not yet read; offset of the read position.
    int32_t unread() const { return writePos_ - readPos_; }
    int32_t readOffset() const { return readPos_; }
    ErrorList* errors() const { return errors_; }
    // Errors this Block has reported since it was made; lets a caller tell
    // whether one operation failed.
    uint32_t errorCount() const { return errorCount_; }

    // n bytes from the read position: n, or -1 ("read underflow", nothing consumed).
    int32_t read(char* destination, int32_t n);
    // The first n bytes from the start, no position moves: n, or -1 ("peek underflow").
    int32_t peek(char* destination, int32_t n);
    // n bytes at the write position: n, or -1 ("write overflow", nothing written).
    int32_t write(const char* source, uint32_t n);
    // Reserves n bytes at the write position and returns where they go; null
    // ("writeto overflow") when they do not fit. n = 0 gives the write position.
    char* writeto(uint32_t n);

    // A failed read yields 0.
    int16_t inshort();
    int32_t outshort(int16_t value);
    // Writes a short at start + offset; the write position stays where it was.
    void putshort(int16_t value, int32_t offset);
    int32_t inlong();
    int32_t outlong(int32_t value);
    // Reads a 16-bit length and that many characters, appended to s.
    void instring(String& s);
    // A 16-bit length and the characters; -6 ("bad outstring") for a null String.
    int32_t outstring(const String& s);
    // Reads a 16-bit length and that many bytes into b (0 leaves b unchanged).
    void inblock(DataBlock& b);
    void outblock(const DataBlock& b);
    // A short count and that many longs.
    void inlongarray(LongArray& a);
    int32_t outlongarray(const LongArray& a);

    // Moves the unread bytes to the start (the read position becomes 0).
    void compact();
    // Drops written bytes after `length` (never below the read position).
    void truncate(int32_t length);

private:
    void fail(const char* text);

    ErrorList* errors_;
    uint8_t flags_; // bit 0: the buffer is ours
    char* start_;
    int32_t capacity_;
    int32_t readPos_ = 0;
    int32_t writePos_ = 0;
    uint32_t errorCount_ = 0;
};
