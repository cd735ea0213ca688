#pragma once
// The byte stream under router "C": the framework's ByteStream over the
// communication stack's StreamHandle.

#include "framework/ByteStream.h"

class StreamHandle;

class StreamAdapter : public ByteStream {
public:
    // The handle is not owned.
    StreamAdapter(StreamHandle* handle, ErrorList* errors);
    ~StreamAdapter() override;

    // A read of 0 bytes for n > 0 is the end of the stream; a negative result
    // records "read failed".
    std::int32_t read(char* buffer, std::uint32_t n) override;
    // A negative result records "write failed".
    std::int32_t write(const char* buffer, std::int32_t n) override;
    // Lets the stack run once, then the bytes ready; negative: the end.
    std::int32_t available() override;
    std::int32_t handle() override;
    std::int32_t wait(std::int32_t timeout) override;

    StreamHandle* streamHandle() const { return handle_; }

private:
    StreamHandle* handle_;
};
