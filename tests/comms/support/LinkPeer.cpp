/*
 * Runs both halves of a go-back-N link end. Incoming bytes pass one at a time through a state
 * machine that collects a frame, checks it in finishFrame() and queues an ACK or NAK in replies_.
 * Outgoing payloads wait in pending_, move to unacked_ when the window has room, and stay there
 * until their ACK arrives. give() merges replies, resends and new frames into out_ and hands that
 * out in pieces, so nothing leaves unless it is called regularly.
 */
#include "support/LinkPeer.h"

#include <array>

namespace {

constexpr std::uint8_t DLE = 0x10, STX = 0x02, ETX = 0x03, ACK = 0x06, NAK = 0x15, ENQ = 0x05;
// One past the numbered range 0 to 127, so a datagram never takes a place in the sequence.
constexpr int DATAGRAM = 0x80;
constexpr std::size_t LOOKAHEAD = 64; // keep this little ready, so that replies are not held up

// Table-driven here; the client folds bit by bit.
const std::array<std::uint16_t, 256>& crcTable() {
    // Entry i is the register after the eight bits of i are shifted out, low bit first, so crc()
    // needs one lookup per byte.
    static const std::array<std::uint16_t, 256> table = [] {
        std::array<std::uint16_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            std::uint16_t c = static_cast<std::uint16_t>(i);
            for (int k = 0; k < 8; ++k)
                c = static_cast<std::uint16_t>((c & 1) ? (c >> 1) ^ 0xA001 : c >> 1);
            t[i] = c;
        }
        return t;
    }();
    return table;
}

std::string two(std::uint8_t a, std::uint8_t b) {
    return std::string{static_cast<char>(a), static_cast<char>(b)};
}

} // namespace

std::uint16_t LinkPeer::crc(int seq, std::string_view payload) {
    // The number is the starting value rather than a byte folded in, so an empty payload has its
    // sequence number as its CRC.
    std::uint16_t c = static_cast<std::uint16_t>(seq);
    for (unsigned char b : payload)
        c = static_cast<std::uint16_t>((c >> 8) ^ crcTable()[(c ^ b) & 0xFF]);
    return c;
}

// Only payload bytes are stuffed: the number and the CRC go out raw, even when they equal DLE, and
// byte() reads them by position. The CRC covers the payload before stuffing. Number 5 with an
// empty payload gives 10 02 05 10 03 05 00.
std::string LinkPeer::encode(int seq, std::string_view payload) {
    std::string line = two(DLE, STX);
    line.push_back(static_cast<char>(seq));
    for (char b : payload) {
        line.push_back(b);
        if (static_cast<std::uint8_t>(b) == DLE) line.push_back(b);
    }
    std::uint16_t c = crc(seq, payload);
    line += two(DLE, ETX);
    line += two(static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>(c >> 8));
    return line;
}

LinkPeer::LinkPeer() : LinkPeer(Options{}) {}

// Until a frame has been judged, an ENQ is answered with a NAK.
LinkPeer::LinkPeer(Options options) : options_(options), lastReply_(two(DLE, NAK)) {}

void LinkPeer::take(std::string_view bytes, std::int64_t nowMs) {
    for (char c : bytes)
        byte(static_cast<std::uint8_t>(c), nowMs);
}

void LinkPeer::byte(std::uint8_t c, std::int64_t nowMs) {
    // Checked before the state because the number may be any byte, DLE included. in_ is left
    // alone, so a frame interrupted by an ACK carries on where it was.
    if (ackNumberNext_) {
        ackNumberNext_ = false;
        onAck(c, nowMs);
        return;
    }
    switch (in_) {
    case In::Hunt:
        if (!escape_) {
            if (c == DLE)
                escape_ = true;
            else
                lastReply_ = two(DLE, NAK); // noise
            return;
        }
        escape_ = false;
        if (c == STX)
            in_ = In::Seq;
        else if (c == ACK)
            ackNumberNext_ = true;
        else if (c == NAK)
            goBack();
        else if (c == ENQ)
            queueReply(lastReply_);
        else
            lastReply_ = two(DLE, NAK);
        return;
    case In::Seq:
        rxSeq_ = c;
        rxPayload_.clear();
        rxTooLong_ = false;
        escape_ = false;
        in_ = In::Payload;
        return;
    case In::Payload:
        if (!escape_) {
            if (c == DLE) {
                escape_ = true;
            } else if (rxPayload_.size() < options_.maxPayload) {
                rxPayload_.push_back(static_cast<char>(c));
            } else {
                // The excess is discarded but reading goes on, so the frame's real end is still
                // found; finishFrame() then refuses it.
                rxTooLong_ = true;
            }
            return;
        }
        escape_ = false;
        if (c == DLE) {
            if (rxPayload_.size() < options_.maxPayload)
                rxPayload_.push_back(static_cast<char>(c));
            else
                rxTooLong_ = true;
        } else if (c == ETX) {
            in_ = In::Crc1;
        } else if (c == STX) {
            ++stats_.badFrames; // cut short; a new frame begins
            in_ = In::Seq;
        } else if (c == ACK) {
            ackNumberNext_ = true; // a reply inside a frame still counts
        } else if (c == NAK) {
            goBack();
        } else {
            ++stats_.badFrames;
            replyNak();
            in_ = In::Hunt;
        }
        return;
    case In::Crc1:
        rxCrc_ = c;
        in_ = In::Crc2;
        return;
    case In::Crc2:
        // The low byte comes first: 34 12 is 1234h.
        rxCrc_ = static_cast<std::uint16_t>(rxCrc_ | (c << 8));
        in_ = In::Hunt;
        finishFrame();
        return;
    }
}

void LinkPeer::finishFrame() {
    bool datagram = rxSeq_ == DATAGRAM;
    if (rxTooLong_ || crc(rxSeq_, rxPayload_) != rxCrc_ || rxSeq_ > DATAGRAM) {
        ++stats_.badFrames;
        // Datagrams are not acknowledged, so a damaged one is only counted.
        if (!datagram) replyNak();
        return;
    }
    if (datagram) {
        datagrams_.push_back(std::move(rxPayload_));
        return;
    }
    // Distance ahead of the expected number, modulo 128. Expecting 2, frame 127 gives 125, which
    // is 64 or more and so an old frame; expecting 126, frame 1 gives 3, so frames are missing in
    // between.
    int ahead = (rxSeq_ - expected_ + 128) % 128;
    if (ahead == 0) {
        delivered_.push_back(std::move(rxPayload_));
        expected_ = (expected_ + 1) % 128;
        replyAck(rxSeq_);
    } else if (ahead >= 64) {
        ++stats_.duplicates;
        // Acknowledged again because the first ACK may have been lost; without this the sender
        // would keep repeating the frame.
        replyAck(rxSeq_);
    } else {
        ++stats_.outOfOrder;
        replyNak();
    }
}

void LinkPeer::replyAck(int n) {
    lastReply_ = two(DLE, ACK);
    lastReply_.push_back(static_cast<char>(n));
    ++stats_.acksSent;
    queueReply(lastReply_);
}

void LinkPeer::replyNak() {
    lastReply_ = two(DLE, NAK);
    ++stats_.naksSent;
    queueReply(lastReply_);
}

void LinkPeer::queueReply(std::string bytes) {
    // lastReply_ and the counters are already updated here, so they change even when the options
    // keep the reply off the line.
    if (options_.acknowledge && !options_.silent) replies_ += bytes;
}

void LinkPeer::onAck(int n, std::int64_t nowMs) {
    if (unacked_.empty()) return;
    // ACKs are not cumulative: only the oldest frame's number is accepted, and any other number
    // makes the whole window go again.
    if (unacked_.front().seq == n) {
        unacked_.pop_front();
        // The timer restarts for the next frame if that is already on the line; otherwise give()
        // starts it when the frame is written.
        waitingSinceMs_ = unacked_.empty() || !unacked_.front().onLine ? -1 : nowMs;
        return;
    }
    goBack();
}

void LinkPeer::goBack() {
    if (unacked_.empty()) return;
    ++stats_.goBacks;
    // The frames keep their number and encoded bytes; clearing onLine is what makes give() write
    // them again, oldest first.
    for (OutFrame& f : unacked_)
        f.onLine = false;
    waitingSinceMs_ = -1;
}

void LinkPeer::send(std::string payload, bool datagram) {
    pending_.push_back({std::move(payload), datagram});
}

void LinkPeer::resetSequence() {
    // Frames already in unacked_ keep the numbers they were encoded with.
    nextSeq_ = 0;
    expected_ = 0;
}

std::string LinkPeer::give(std::size_t max, std::int64_t nowMs) {
    if (options_.silent) {
        replies_.clear();
        return {};
    }
    if (!unacked_.empty() && waitingSinceMs_ >= 0 &&
        nowMs - waitingSinceMs_ > options_.enqAfterMs) {
        if (options_.acknowledge) {
            replies_ += two(DLE, ENQ);
            ++stats_.enqsSent;
        }
        // Restarting the wait spaces the ENQs by enqAfterMs instead of sending one on every call.
        waitingSinceMs_ = nowMs;
    }
    // out_ may begin with the rest of a frame partly handed out, so replies go behind it, never
    // into it.
    out_ += replies_;
    replies_.clear();
    while (out_.size() < LOOKAHEAD) {
        OutFrame* next = nullptr;
        for (OutFrame& f : unacked_) {
            if (!f.onLine) {
                next = &f;
                break;
            }
        }
        // Resends come before anything new, which keeps the numbered frames in sequence on the
        // line.
        if (next) {
            out_ += next->line;
            next->onLine = true;
            if (next->everSent) {
                ++stats_.resent;
            } else {
                ++stats_.framesSent;
                next->everSent = true;
            }
            if (waitingSinceMs_ < 0) waitingSinceMs_ = nowMs;
            continue;
        }
        if (pending_.empty()) break;
        if (pending_.front().datagram) {
            out_ += encode(DATAGRAM, pending_.front().payload);
            ++stats_.datagramsSent;
            pending_.pop_front();
            continue;
        }
        // A numbered frame held back by a full window also holds back the datagrams queued behind
        // it.
        if (unacked_.size() >= options_.window) break;
        // Only queued here; the next pass finds it not on the line and writes it as it would a
        // resend.
        unacked_.push_back({nextSeq_, encode(nextSeq_, pending_.front().payload)});
        nextSeq_ = (nextSeq_ + 1) % 128;
        pending_.pop_front();
    }
    std::string chunk = out_.substr(0, max);
    out_.erase(0, chunk.size());
    return chunk;
}
