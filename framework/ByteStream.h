#pragma once
// The byte stream under a stream router. Implementations report their own
// failures into the error list and set the end-of-stream flag themselves.

#include <cstdint>

class ErrorList;

class ByteStream {
public:
    explicit ByteStream(ErrorList* errors) : errors_(errors) {}
    virtual ~ByteStream();
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

    // At most n bytes copied into buffer: the count, at least 1 when available()
    // has just reported bytes; 0 at the end of the stream (set the flag); < 0 error.
    virtual int32_t read(char* buffer, uint32_t n) = 0;
    // The whole buffer as one unit: the count accepted, < 0 on error.
    virtual int32_t write(const char* buffer, int32_t n) = 0;
    // Bytes ready to read without blocking; < 0 when the stream is gone (set the flag).
    virtual int32_t available() = 0;
    // The device handle; -1 for none.
    virtual int32_t handle() = 0;
    // Waits up to `timeout` seconds: > 0 input arrived (or the line dropped),
    // 0 time-out, < 0 error or cancelled.
    virtual int32_t wait(int32_t timeout) = 0;

    // 1 once the end of the stream has been seen.
    int32_t eof() const { return flags_ & 1; }
    ErrorList* errors() const { return errors_; }

protected:
    void setEof() { flags_ |= 1; }

private:
    uint8_t flags_ = 0;
    ErrorList* errors_;
};
