#pragma once
// The connection router: every message it is sent goes out in one envelope
// (magic 0x7EAF, total length, checksum, sequence) written to a byte stream in
// one write; incoming bytes are collected one envelope at a time, checked and
// given out as new objects.

#include "framework/Block.h"
#include "framework/StackRouter.h"

#include <cstdint>

class ByteStream;

class StreamRouter : public StackRouter {
public:
    static constexpr int16_t Magic = 0x7EAF;
    static constexpr int32_t EnvelopeSize = 8;

    // Decides which catalogued kinds the peer may send; any other kind is
    // handled like a kind outside the catalogue.
    using KindFilter = bool (*)(int16_t kind);

    // The stream is not owned. The client's router "C" keeps the default
    // filter (what the service sends); the service side passes isClientKind.
    StreamRouter(ByteStream* stream, const char* name, ErrorList* errors,
                 KindFilter accept = isServiceKind);
    ~StreamRouter() override;

    // One envelope to the stream. A message whose encoding fails is not sent
    // at all (the error is in the list) and uses no sequence number.
    void send(Message* m) override;
    // Collects what the stream has ready; -1 after the end of the stream or
    // once the list holds an error, 1 when a whole message is in, else 0.
    int32_t poll() override;
    // The collected message as a new object; null when none is complete or
    // its body did not decode.
    Message* receive() override;
    // Polls; while nothing is complete, waits on the stream up to `timeout`
    // seconds and polls again. Null on time-out, error or end of stream.
    Message* wait(int32_t timeout) override;
    int32_t handle() override;
    int32_t eof() override;

    // Both sequence counters back to 0.
    void resetSequence();

    uint16_t sendSequence() const { return sendSeq_; }
    uint16_t expectedSequence() const { return expectedSeq_; }
    uint8_t state() const { return state_; }

    // Sum of the bytes from offset 8 to the write position, modulo 1023 after each byte.
    static int16_t checksum(const Block& b);

    // The kinds the service sends, and the kinds the client sends.
    static bool isServiceKind(int16_t kind);
    static bool isClientKind(int16_t kind);

private:
    void pump();
    void fail(uint8_t kind, const char* text);

    ByteStream* stream_;
    Block out_;
    Block in_;
    KindFilter accept_;
    uint16_t expectedSeq_ = 0;
    uint16_t sendSeq_ = 0;
    uint16_t receivedChecksum_ = 0;
    uint8_t state_ = 0; // 0 idle, 1 envelope header, 2 message, 3 message complete
    int32_t need_ = 0;
};
