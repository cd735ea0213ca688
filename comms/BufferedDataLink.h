#pragma once
// The data link's protocol core with its received frames and its output in ordinary buffers,
// for an end that drives the link over a socket or in a test: hand it what arrived, take what
// it has to send, read the payloads it received. No I/O and no clock of its own.

#include "comms/DataLinkCore.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

class BufferedDataLink {
public:
    struct Limits {
        std::size_t maxPayload = 4096;     // larger received frames are refused ("too big")
        std::size_t maxFrames = 64;        // received frames not yet taken
        std::size_t maxOutput = 64 * 1024; // bytes waiting in the output buffer
        // Payload bytes of numbered frames in flight, beyond the window's three frames; a frame
        // is always let go when nothing is in flight. The client keeps what it receives in a
        // pool of 5120 bytes, so a server end holds this to about 3000. 0: no limit.
        std::size_t maxInFlight = 0;
    };

    BufferedDataLink();
    explicit BufferedDataLink(Limits limits);
    BufferedDataLink(const BufferedDataLink&) = delete;
    BufferedDataLink& operator=(const BufferedDataLink&) = delete;

    // A fresh link (also what the constructor leaves): empty buffers, sequence numbers 0.
    void open();
    // Traces the counters; frames not yet sent are dropped.
    void close();

    // Bytes from the peer, then the timer and the transmitter: 0, or -1 when the output
    // buffer refused a reply.
    std::int32_t feed(const void* bytes, std::size_t n, std::int32_t now);
    // The timer and the transmitter without input; call it at least once a second.
    std::int32_t poll(std::int32_t now) { return feed(nullptr, 0, now); }

    // One payload as one frame (a datagram in datagram mode): n, 0 when the window (or the
    // limit in flight) is full (try again after feeding the peer's replies), -1 when the link
    // is dead or n is bad.
    std::int32_t send(const void* bytes, std::int32_t n, std::int32_t now);

    // The oldest received payload, taken; false when none is waiting.
    bool receive(std::string& payload);
    std::size_t received() const { return frames_.size(); }

    // What is to be written to the peer, taken; or looked at and consumed in parts.
    std::string takeOutput();
    const std::string& output() const { return output_; }
    void consumeOutput(std::size_t n);

    bool dead() const { return core_.dead(); }
    // Whether a payload of n bytes would be taken now.
    bool mayQueue(std::size_t n = 0) const;
    // Everything sent has been acknowledged and every reply is out of the core.
    bool drained() const { return core_.drained(); }

    DataLinkCore& core() { return core_; }
    const DataLinkCore& core() const { return core_; }

private:
    class Store final : public LinkFrameStore {
    public:
        explicit Store(BufferedDataLink& owner) : owner_(owner) {}
        void clear() override { owner_.building_.clear(); }
        bool put(std::uint8_t byte) override;
        bool commit() override;

    private:
        BufferedDataLink& owner_;
    };
    class Output final : public LinkLine {
    public:
        explicit Output(BufferedDataLink& owner) : owner_(owner) {}
        std::int32_t room() override;
        std::int32_t write(const std::uint8_t* bytes, std::int32_t n) override;

    private:
        BufferedDataLink& owner_;
    };

    Limits limits_;
    std::string building_;
    std::deque<std::string> frames_;
    std::string output_;
    Store store_{*this};
    Output line_{*this};
    DataLinkCore core_{store_};
};
