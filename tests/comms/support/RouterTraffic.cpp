/*
 * Generates patterned records and drives them through a StreamRouter, which reaches the stream
 * handle by way of HandleStream. RouterClient::exchange() sends and receives in turn on the
 * calling thread and returns its first failure as text. The far side's envelopes are checked by
 * routing the same records into a Capture and comparing the results.
 */
#include "support/RouterTraffic.h"

#include "comms/StreamModule.h"
#include "framework/Messages.h"

#include <gtest/gtest.h>
#include <memory>

std::int32_t HandleStream::read(char* buffer, std::uint32_t n) {
    std::int32_t got = h_.read(buffer, static_cast<std::int32_t>(n));
    // Zero bytes means the end of the stream only if some were asked for.
    if (got == 0 && n > 0) setEof();
    return got;
}

std::int32_t HandleStream::write(const char* buffer, std::int32_t n) {
    return h_.write(buffer, n);
}

std::int32_t HandleStream::available() {
    h_.poll();
    std::int32_t n = h_.nread();
    if (n < 0) setEof();
    return n;
}

std::string record(std::size_t i, std::size_t size) {
    std::string r(size, '\0');
    // Values run from 0 to 250, with 0 replaced by DLE: record 0 begins 10 07 0E. Since 16 is a
    // DLE too, any 251 bytes in a row hold two of them.
    for (std::size_t k = 0; k < size; ++k)
        r[k] = static_cast<char>((i * 31 + k * 7) % 251 == 0 ? 0x10 : (i * 31 + k * 7) % 251);
    return r;
}

std::vector<std::string> recordsUp(std::size_t count) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(record(i, 1 + i * 150));
    return out;
}

std::vector<std::string> recordsDown(std::size_t count) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(record(i + 100, 2070 - i * 160));
    return out;
}

std::string unnumbered(std::string envelope) {
    // The number is in bytes 6 and 7; anything too short to hold it is returned unchanged.
    if (envelope.size() >= 8) envelope[6] = envelope[7] = 0;
    return envelope;
}

void expectEnvelopesOfUp(const std::vector<std::string>& received,
                         const std::vector<std::string>& up) {
    std::vector<std::string> expected = envelopesOf<A2P>(up);
    // Must stop here on a mismatch, because the loop indexes received by the expected count.
    ASSERT_EQ(received.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(unnumbered(received[i]) == unnumbered(expected[i]))
            << "envelope " << i << ": " << received[i].size() << " bytes for "
            << expected[i].size();
}

// bytes_ and router_ are given the address of errors_, and router_ that of bytes_, so the members'
// declaration order matters.
RouterClient::RouterClient(StreamHandle& stream)
    : stream_(stream), bytes_(stream, &errors_), router_(&bytes_, "C", &errors_) {}

std::string RouterClient::exchange(const std::vector<std::string>& up, std::size_t downCount,
                                   const std::function<bool()>& farDone,
                                   std::chrono::seconds limit) {
    using Steady = std::chrono::steady_clock;
    // Counted from what earlier calls collected, so exchange() can be called repeatedly on one
    // client.
    const std::size_t want = down_.size() + downCount;
    std::size_t sent = 0;
    std::string failure;
    auto deadline = Steady::now() + limit;
    while ((down_.size() < want || !farDone()) && Steady::now() < deadline &&
           errors_.count() == 0 && failure.empty()) {
        // A write waits inside the link while there is no credit, and nothing is read then;
        // this client writes when the link can take the frame at once.
        StreamModule* top = stream_.head()->top;
        if (sent < up.size() && top->txroom(top) > 0) {
            const std::string& r = up[sent];
            A2P m(DataBlock(r.data(), static_cast<std::int32_t>(r.size())),
                  static_cast<std::int32_t>(r.size()));
            router_.send(&m);
            ++sent;
        }
        // Takes all that is ready before the next send; a break leaves only this loop, and the
        // failure text then ends the outer one.
        while (router_.poll() == 1) {
            std::unique_ptr<Message> m(router_.receive());
            if (!m) {
                failure = "an envelope did not decode";
                break;
            }
            if (m->kind() != P2A::Kind) {
                failure = "a message of kind " + std::to_string(m->kind()) + " came";
                break;
            }
            // The cast is valid only after the check of the kind above. The record is copied out
            // because m is destroyed at the end of this pass.
            auto* p = static_cast<P2A*>(m.get());
            down_.emplace_back(reinterpret_cast<const char*>(p->record.data()),
                               static_cast<std::size_t>(p->record.length()));
        }
        stream_.wait(0);
    }
    if (failure.empty() && errors_.count() != 0)
        failure = "the router reported " + std::to_string(errors_.count()) + " errors";
    // The loop can also end with records still unsent, when all replies are in and farDone()
    // holds, so sent is checked too.
    if (failure.empty() && (down_.size() < want || !farDone() || sent < up.size()))
        failure = "not done in time: " + std::to_string(sent) + " of " + std::to_string(up.size()) +
                  " sent, " + std::to_string(down_.size()) + " of " + std::to_string(want) +
                  " received";
    return failure;
}
