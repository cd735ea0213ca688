#pragma once
// Message envelopes through the client's connection router over a stream handle, for the
// end-to-end tests of the whole stack: the router's byte stream over the handle, records that
// exercise the link's stuffing, the envelopes a router writes for them, and the client's side of
// an exchange (records up in A2P, records down in P2A).

#include "comms/StreamHandle.h"
#include "framework/ByteStream.h"
#include "framework/DataBlock.h"
#include "framework/ErrorList.h"
#include "framework/StreamRouter.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The connection router's byte stream over the stream handle.
class HandleStream : public ByteStream {
public:
    HandleStream(StreamHandle& h, ErrorList* errors) : ByteStream(errors), h_(h) {}
    std::int32_t read(char* buffer, std::uint32_t n) override;
    std::int32_t write(const char* buffer, std::int32_t n) override;
    std::int32_t available() override;
    std::int32_t handle() override { return h_.handle(); }
    std::int32_t wait(std::int32_t timeout) override { return h_.wait(timeout); }

private:
    StreamHandle& h_;
};

// Collects each envelope a router writes.
class Capture : public ByteStream {
public:
    Capture() : ByteStream(nullptr) {}
    std::int32_t read(char*, std::uint32_t) override { return 0; }
    std::int32_t write(const char* buffer, std::int32_t n) override {
        envelopes.emplace_back(buffer, static_cast<std::size_t>(n));
        return n;
    }
    std::int32_t available() override { return 0; }
    std::int32_t handle() override { return -1; }
    std::int32_t wait(std::int32_t) override { return 0; }
    std::vector<std::string> envelopes;
};

// Record i of `size` bytes, with a DLE now and then.
std::string record(std::size_t i, std::size_t size);

// The envelopes a router writes for the records, each in a message M.
template <class M>
std::vector<std::string> envelopesOf(const std::vector<std::string>& records) {
    Capture capture;
    ErrorList errors;
    StreamRouter router(&capture, "X", &errors);
    for (const std::string& r : records) {
        M m(DataBlock(r.data(), static_cast<std::int32_t>(r.size())),
            static_cast<std::int32_t>(r.size()));
        router.send(&m);
    }
    return capture.envelopes;
}

// The records of an end-to-end exchange: `count` up of growing size, and as many down of
// shrinking size, the first of which all but fills an envelope.
std::vector<std::string> recordsUp(std::size_t count = 12);
std::vector<std::string> recordsDown(std::size_t count = 12);

// An envelope without its sequence number, which the receiving router restarts when the other
// side's numbering starts at 0 again.
std::string unnumbered(std::string envelope);

// Checks that the envelopes the far side received are those of the records sent up in A2P,
// their numbering aside (a fatal failure when there are not as many).
void expectEnvelopesOfUp(const std::vector<std::string>& received,
                         const std::vector<std::string>& up);

// The client's side of an exchange through one router "C" over the stream.
class RouterClient {
public:
    explicit RouterClient(StreamHandle& stream);

    // Sends each record of `up` in an A2P while collecting the P2A records that come, until
    // `downCount` more have come and `farDone` holds; empty, or what went wrong (the router
    // reported an error, something else came, or `limit` passed).
    std::string exchange(const std::vector<std::string>& up, std::size_t downCount,
                         const std::function<bool()>& farDone, std::chrono::seconds limit);
    // Every record received so far, in order.
    const std::vector<std::string>& received() const { return down_; }

private:
    StreamHandle& stream_;
    ErrorList errors_;
    HandleStream bytes_;
    StreamRouter router_;
    std::vector<std::string> down_;
};
