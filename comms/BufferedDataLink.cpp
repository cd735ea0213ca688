/*
 * Runs a data link over memory buffers, leaving the actual transport to the caller. Received bytes
 * go in through feed, and core_ hands payload bytes to Store, which gathers them in building_ and
 * moves each finished payload to frames_ for receive to take in order. Bytes to transmit collect
 * in output_ until takeOutput or consumeOutput removes them. The caller also supplies the time, as
 * now.
 */
#include "comms/BufferedDataLink.h"

#include <algorithm>
#include <climits>

BufferedDataLink::BufferedDataLink() : BufferedDataLink(Limits{}) {}

BufferedDataLink::BufferedDataLink(Limits limits) : limits_(limits) {
    open();
}

void BufferedDataLink::open() {
    building_.clear();
    frames_.clear();
    output_.clear();
    core_.open();
}

void BufferedDataLink::close() {
    // output_ is left alone, so bytes still waiting there can be taken after closing; open
    // discards them.
    core_.close();
    building_.clear();
    frames_.clear();
}

bool BufferedDataLink::Store::put(std::uint8_t byte) {
    if (owner_.building_.size() >= owner_.limits_.maxPayload) return false;
    owner_.building_.push_back(static_cast<char>(byte));
    return true;
}

bool BufferedDataLink::Store::commit() {
    if (owner_.frames_.size() >= owner_.limits_.maxFrames) return false;
    owner_.frames_.push_back(std::move(owner_.building_));
    // A moved-from string has unspecified contents, so it is emptied before the next payload.
    owner_.building_.clear();
    return true;
}

std::int32_t BufferedDataLink::Output::room() {
    std::size_t used = owner_.output_.size();
    std::size_t left = used < owner_.limits_.maxOutput ? owner_.limits_.maxOutput - used : 0;
    return static_cast<std::int32_t>(std::min<std::size_t>(left, INT32_MAX));
}

std::int32_t BufferedDataLink::Output::write(const std::uint8_t* bytes, std::int32_t n) {
    std::int32_t k = std::min(n, room());
    if (k <= 0) return 0;
    owner_.output_.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(k));
    return k;
}

std::int32_t BufferedDataLink::feed(const void* bytes, std::size_t n, std::int32_t now) {
    // Null bytes count as zero input, but the core is still pumped with the current time.
    return core_.pump(static_cast<const std::uint8_t*>(bytes), bytes ? n : 0, line_, now);
}

bool BufferedDataLink::mayQueue(std::size_t n) const {
    if (!core_.mayQueue()) return false;
    if (core_.datagram() || limits_.maxInFlight == 0) return true;
    std::int64_t inFlight = core_.payloadInFlight();
    // With nothing in flight any size passes, or a payload above the limit would wait forever.
    // With a limit of 1000 and 600 in flight, 400 more passes and 401 does not.
    return inFlight == 0 || inFlight + static_cast<std::int64_t>(n) <=
                                static_cast<std::int64_t>(limits_.maxInFlight);
}

std::int32_t BufferedDataLink::send(const void* bytes, std::int32_t n, std::int32_t now) {
    if (core_.dead() || n < 0) return -1;
    // Zero means not now, try again later; -1 means failure.
    if (!mayQueue(static_cast<std::size_t>(n))) return 0;
    std::int32_t r = core_.queue(bytes, n);
    if (r < 0) return -1;
    if (core_.transmit(line_, now) < 0) return -1;
    return r;
}

bool BufferedDataLink::receive(std::string& payload) {
    if (frames_.empty()) return false;
    payload = std::move(frames_.front());
    frames_.pop_front();
    return true;
}

std::string BufferedDataLink::takeOutput() {
    std::string out;
    out.swap(output_);
    return out;
}

void BufferedDataLink::consumeOutput(std::size_t n) {
    output_.erase(0, std::min(n, output_.size()));
}
