/*
 * Plays a serial line from two buffers: feed fills the one that read drains, and write fills the
 * one that takeSent empties. Each accepted write also goes to onSent, where a subclass can react
 * by feeding an answer.
 */
#include "platform/serial/MemoryLine.h"

#include <algorithm>

namespace platform {

MemoryLine::MemoryLine() {
    status_.dsr = true;
    status_.cts = true;
    status_.dcd = true;
}

void MemoryLine::feed(std::string_view bytes) {
    inbound_.insert(inbound_.end(), bytes.begin(), bytes.end());
}

std::string MemoryLine::takeSent() {
    std::string out;
    out.swap(sent_);
    return out;
}

bool MemoryLine::open(std::string& error) {
    if (!openError_.empty()) {
        error = openError_;
        return false;
    }
    // Counts changes from closed to open, so repeated calls add nothing.
    if (!open_) ++opens_;
    open_ = true;
    return true;
}

std::size_t MemoryLine::read(std::uint8_t* buffer, std::size_t n) {
    std::size_t k = std::min(n, inbound_.size());
    std::copy_n(inbound_.begin(), k, buffer);
    inbound_.erase(inbound_.begin(), inbound_.begin() + static_cast<std::ptrdiff_t>(k));
    return k;
}

std::size_t MemoryLine::write(const std::uint8_t* bytes, std::size_t n) {
    if (stalled_) return 0;
    if (writeLimit_ != 0) n = std::min(n, writeLimit_);
    std::string_view run(reinterpret_cast<const char*>(bytes), n);
    sent_.append(run);
    // Only the accepted part is passed on, after the stall and the limit have been applied.
    onSent(run);
    return n;
}

void MemoryLine::setControl(bool dtr, bool rts) {
    dtr_ = dtr;
    rts_ = rts;
}

} // namespace platform
