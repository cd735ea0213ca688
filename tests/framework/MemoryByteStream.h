/*
 * Bytes wait in one deque: feed() or a peer's write() appends at the back, read() removes from the
 * front, and available() decides how much of it a poll is told about. The forced results are
 * checked before the normal path and stay in force until the test resets them. Two streams linked
 * through peer let two routers talk without a socket.
 */
#pragma once
// An in-memory byte stream for driving a stream router: bytes fed in arrive
// at a chosen rate, every write is captured, and each operation's result can
// be forced.

#include "framework/ByteStream.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class MemoryByteStream : public ByteStream {
public:
    explicit MemoryByteStream(ErrorList* errors = nullptr) : ByteStream(errors) {}

    void feed(const std::vector<uint8_t>& bytes) {
        incoming.insert(incoming.end(), bytes.begin(), bytes.end());
    }

    int32_t read(char* buffer, uint32_t n) override {
        ++reads;
        if (forcedRead) {
            int32_t r = *forcedRead;
            if (r == 0 && n > 0) setEof();
            if (r <= 0) return r;
            // More than asked: the router must notice.
            size_t give = std::min<size_t>(static_cast<size_t>(r), incoming.size());
            std::copy_n(incoming.begin(), give, buffer);
            incoming.erase(incoming.begin(), incoming.begin() + static_cast<long>(give));
            return static_cast<int32_t>(give);
        }
        size_t give = std::min<size_t>(n, incoming.size());
        std::copy_n(incoming.begin(), give, buffer);
        incoming.erase(incoming.begin(), incoming.begin() + static_cast<long>(give));
        // A request for zero bytes says nothing about the end, so end of stream is set only when
        // bytes were wanted and none came.
        if (give == 0 && n > 0) setEof();
        return static_cast<int32_t>(give);
    }

    int32_t write(const char* buffer, int32_t n) override {
        // A forced result returns before anything is captured or passed to the peer.
        if (forcedWrite) return *forcedWrite;
        writes.emplace_back(buffer, buffer + n);
        if (peer) peer->incoming.insert(peer->incoming.end(), buffer, buffer + n);
        return n;
    }

    int32_t available() override {
        if (forcedAvailable) {
            if (*forcedAvailable < 0) setEof();
            return *forcedAvailable;
        }
        // With 20 bytes waiting and perPoll at 8, polls that read all they are told of see 8, 8
        // and then 4.
        return static_cast<int32_t>(std::min(incoming.size(), perPoll));
    }

    int32_t handle() override { return -1; }

    int32_t wait(int32_t) override {
        ++waits;
        if (onWait) return onWait();
        return 0;
    }

    std::vector<uint8_t> written() const {
        std::vector<uint8_t> all;
        for (const auto& w : writes)
            all.insert(all.end(), w.begin(), w.end());
        return all;
    }

    std::deque<uint8_t> incoming;
    size_t perPoll = SIZE_MAX; // bytes reported ready per poll
    std::vector<std::vector<uint8_t>> writes;
    // Not owned: the peer has to be alive whenever write() runs.
    MemoryByteStream* peer = nullptr; // whatever is written arrives there
    std::optional<int32_t> forcedRead, forcedWrite, forcedAvailable;
    std::function<int32_t()> onWait;
    int reads = 0;
    int waits = 0;
};
