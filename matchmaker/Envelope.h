#pragma once
// The message envelope on the server's side of a connection. Outgoing
// messages are encoded by the framework's own stream router (its sequence
// numbering included); incoming bytes are checked envelope by envelope here,
// so that a bad one is dropped and reported without stopping the connection.

#include "framework/ByteStream.h"
#include "framework/ErrorList.h"
#include "framework/StreamRouter.h"

#include <cstdint>
#include <memory>
#include <string>

class Message;

namespace matchmaker {

class EnvelopeWriter {
public:
    EnvelopeWriter();
    // The envelope of the message; empty when it could not be encoded.
    std::string encode(Message& m);

private:
    class Capture final : public ByteStream {
    public:
        explicit Capture(ErrorList* errors) : ByteStream(errors) {}
        std::int32_t read(char*, std::uint32_t) override { return 0; }
        std::int32_t write(const char* buffer, std::int32_t n) override;
        std::int32_t available() override { return 0; }
        std::int32_t handle() override { return -1; }
        std::int32_t wait(std::int32_t) override { return 0; }
        std::string bytes;
    };
    ErrorList errors_;
    Capture capture_;
    StreamRouter router_;
};

class EnvelopeReader {
public:
    // Takes the bytes of one frame. Whole envelopes are then taken with next().
    void feed(const std::string& bytes);
    // The next whole message, or null: when `error` is set the envelope was bad
    // and has been dropped (the rest of its frame with it); otherwise more
    // bytes are needed.
    std::unique_ptr<Message> next(std::string& error);
    std::uint16_t expected() const { return expected_; }
    // Bytes held of an envelope that is not complete yet.
    std::size_t pending() const { return buffer_.size(); }

private:
    std::string buffer_;
    std::uint16_t expected_ = 0;
};

} // namespace matchmaker
