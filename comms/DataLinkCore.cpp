#include "comms/DataLinkCore.h"

#include "comms/SerialRing.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

namespace {

constexpr std::uint8_t DLE = 0x10;
constexpr std::uint8_t STX = 0x02;
constexpr std::uint8_t ETX = 0x03;
constexpr std::uint8_t ACK = 0x06;
constexpr std::uint8_t NAK = 0x15;
constexpr std::uint8_t ENQ = 0x05;

} // namespace

std::uint16_t linkCrc(std::uint16_t crc, std::uint8_t byte) {
    crc ^= byte;
    for (int i = 0; i < 8; ++i)
        crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    return crc;
}

// Frame lists.

int DataLinkCore::FrameList::count() const {
    int n = 0;
    for (const Frame* f = head; f; f = f->next)
        ++n;
    return n;
}

void DataLinkCore::FrameList::pushBack(Frame* f) {
    f->next = nullptr;
    if (tail)
        tail->next = f;
    else
        head = f;
    tail = f;
}

DataLinkCore::Frame* DataLinkCore::FrameList::popFront() {
    Frame* f = head;
    if (f) {
        head = f->next;
        if (!head) tail = nullptr;
        f->next = nullptr;
    }
    return f;
}

void DataLinkCore::FrameList::prepend(FrameList& front) {
    if (front.empty()) return;
    front.tail->next = head;
    if (!tail) tail = front.tail;
    head = front.head;
    front.head = front.tail = nullptr;
}

void DataLinkCore::FrameList::freeAll() {
    while (Frame* f = popFront())
        std::free(f);
}

// The link.

DataLinkCore::DataLinkCore(LinkFrameStore& store) : store_(store) {
    replies_ = ring_create(ReplyRingSize);
    if (!replies_) throw std::bad_alloc();
}

DataLinkCore::~DataLinkCore() {
    tosend_.freeAll();
    unacked_.freeAll();
    ring_free(replies_);
}

void DataLinkCore::setTrace(TraceFn fn, void* context) {
    traceFn_ = fn;
    traceContext_ = context;
}

void DataLinkCore::trace(const char* format, ...) {
    if (!traceFn_) return;
    va_list args;
    va_start(args, format);
    traceFn_(traceContext_, format, args);
    va_end(args);
}

void DataLinkCore::open() {
    tosend_.freeAll();
    unacked_.freeAll();
    seq_ = 0;
    counters_ = LinkCounters{};
    state_ = RxState::Hunt;
    rxSeq_ = 0;
    rxCrc_ = 0;
    rxLen_ = 0;
    dleSeen_ = overflow_ = ackPending_ = dgram_ = dead_ = false;
    block_ = true;
    expected_ = 0;
    lastReply_ = ReplyNak;
    credit_ = Window;
    enquired_ = false;
    cutLen_ = 0;
    std::memset(extraAcks_, 0, sizeof extraAcks_);
    // A fresh ring, as if it were made anew; one ring serves every open.
    *replies_ = SerialRing{static_cast<std::int16_t>(ReplyRingSize), 0, 0, 0, 0};
}

void DataLinkCore::close() {
    trace("kq417dl stop crc=%d big=%d tim=%d seq=%d\n", counters_.crcErrors, counters_.tooBig,
          counters_.timerExpiries, counters_.sequenceErrors);
    tosend_.freeAll();
    unacked_.freeAll();
}

int DataLinkCore::pendingReplies() const {
    return replies_->count;
}

std::int64_t DataLinkCore::payloadInFlight() const {
    std::int64_t n = 0;
    for (const FrameList* list : {&tosend_, &unacked_})
        for (const Frame* f = list->head; f; f = f->next)
            if (f->seq != DatagramSeq) n += f->payloadLen;
    return n;
}

bool DataLinkCore::drained() const {
    return tosend_.empty() && unacked_.empty() && replies_->count == 0 && cutLen_ == 0;
}

bool DataLinkCore::sending() const {
    return !tosend_.empty() || replies_->count > 0 || cutLen_ > 0;
}

void DataLinkCore::resetSequence() {
    seq_ = 0;
    expected_ = 0;
    std::memset(extraAcks_, 0, sizeof extraAcks_);
}

std::int32_t DataLinkCore::queue(const void* bytes, std::int32_t n) {
    IoPiece piece{bytes, n};
    return queue(&piece, 1);
}

std::int32_t DataLinkCore::queue(const IoPiece* pieces, std::int32_t count) {
    if (count < 0 || (count > 0 && !pieces)) return -1;
    std::int64_t total = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (pieces[i].length < 0 || (pieces[i].length > 0 && !pieces[i].data)) return -1;
        total += pieces[i].length;
    }
    // Room for the worst case: every byte doubled, plus the 9 bytes around the payload.
    if (2 * total + 9 > INT32_MAX) return -1;
    std::size_t room = static_cast<std::size_t>(2 * total + 9);
    Frame* f = static_cast<Frame*>(std::malloc(sizeof(Frame) + room));
    if (!f) return -1;

    f->next = nullptr;
    f->seq = dgram_ ? DatagramSeq : seq_;
    if (!dgram_) seq_ = static_cast<std::uint8_t>((seq_ + 1) % 128);
    std::uint8_t* out = f->line();
    std::int32_t k = 0;
    out[k++] = DLE;
    out[k++] = STX;
    out[k++] = static_cast<std::uint8_t>(f->seq);
    std::uint16_t crc = static_cast<std::uint16_t>(f->seq);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* p = static_cast<const std::uint8_t*>(pieces[i].data);
        for (std::int32_t j = 0; j < pieces[i].length; ++j) {
            crc = linkCrc(crc, p[j]);
            out[k++] = p[j];
            if (p[j] == DLE) out[k++] = DLE;
        }
    }
    out[k++] = DLE;
    out[k++] = ETX;
    out[k++] = static_cast<std::uint8_t>(crc & 0xFF);
    out[k++] = static_cast<std::uint8_t>(crc >> 8);
    f->lineLen = k;
    f->written = 0;
    f->payloadLen = static_cast<std::int32_t>(total);
    f->sentAt = 0;
    f->retries = 0;
    f->copies = 0;
    if (f->seq != DatagramSeq) extraAcks_[f->seq] = 0;

    if (f->seq != DatagramSeq) --credit_;
    tosend_.pushBack(f);
    return static_cast<std::int32_t>(total);
}

std::int32_t DataLinkCore::transmit(LinkLine& line, std::int32_t now) {
    while (sending()) {
        trace("dl:do_transmit() in loop - cb_avail=%d r->tosend=%ld\n", replies_->count,
              static_cast<long>(reinterpret_cast<std::intptr_t>(tosend_.head)));
        // The rest of a frame given up goes first, so that the peer sees the next one start.
        if (cutLen_ > 0) {
            std::int32_t r = line.write(cut_, cutLen_);
            if (r < 0) return -1;
            if (r == 0) return 0;
            cutLen_ -= r;
            std::memmove(cut_, cut_ + r, static_cast<std::size_t>(cutLen_));
            continue;
        }
        // Replies go between frames only: a frame that has begun is finished first.
        if (replies_->count > 0 && (tosend_.empty() || tosend_.head->written == 0)) {
            if (line.room() < 3) return 0;
            int code = ring_getc(replies_);
            std::uint8_t bytes[3] = {DLE, 0, 0};
            std::int32_t n = 2;
            if (code == ReplyNak) {
                trace("REP_NAK\n");
                bytes[1] = NAK;
            } else if (code == ReplyEnq) {
                trace("REP_ENQ\n");
                bytes[1] = ENQ;
            } else {
                trace("REP_ACK %d\n", code);
                bytes[1] = ACK;
                bytes[2] = static_cast<std::uint8_t>(code);
                n = 3;
            }
            if (line.write(bytes, n) < n) return -1;
            if (code != ReplyEnq) lastReply_ = code;
            continue;
        }
        Frame* f = tosend_.head;
        std::int32_t n = f->lineLen - f->written;
        if (sendAhead_ > 0) {
            n = std::min(n, sendAhead_ - line.backlog());
            if (n <= 0) return 0;
        }
        std::int32_t r = line.write(f->line() + f->written, n);
        if (r < 0) return -1;
        if (r == 0) return 0;
        f->written += r;
        if (f->written >= f->lineLen) {
            trace("send block %d len=%d\n", f->seq, f->payloadLen);
            tosend_.popFront();
            if (f->seq == DatagramSeq) {
                std::free(f);
            } else {
                f->written = 0;
                f->sentAt = now;
                f->retries = 0;
                f->copies += 1;
                unacked_.pushBack(f);
            }
        }
    }
    return 0;
}

void DataLinkCore::timer(std::int32_t now) {
    if (unacked_.empty() || now - unacked_.head->sentAt <= TimerSeconds) return;
    for (Frame* f = unacked_.head; f; f = f->next) {
        // The next deadline counts from the previous one, not from now.
        f->sentAt += TimerSeconds;
        if (f->retries > MaxRetries) dead_ = true;
        f->retries += 1;
    }
    trace("queueing ENQ - want %d\n", unacked_.head->seq);
    reply(ReplyEnq);
    enquired_ = true;
    counters_.timerExpiries += 1;
}

void DataLinkCore::reply(int code) {
    ring_putc(replies_, code); // a full ring drops the code
}

void DataLinkCore::ack(int n) {
    if (!unacked_.empty()) {
        if (unacked_.head->seq == n) {
            release(unacked_.popFront());
            credit_ += 1;
            enquired_ = false;
        } else if (n < 128 && extraAcks_[n] > 0 && !enquired_) {
            // The ACK of a copy sent again of a frame acknowledged already: the peer misses
            // nothing. Going back for it would send the whole window once more, and those
            // copies would bring back more of these. The answer to an ENQ, which names the
            // frame before the one the peer wants, still goes back.
            extraAcks_[n] -= 1;
        } else {
            requeue();
        }
        return;
    }
    // An acknowledgement of a frame that had been requeued and not yet sent again; its rest
    // is not sent. A datagram is never acknowledged: an ACK 80h can only be noise.
    if (!tosend_.empty() && tosend_.head->seq == n && n != DatagramSeq) {
        Frame* f = tosend_.popFront();
        abandon(*f);
        release(f);
        credit_ += 1;
    }
}

void DataLinkCore::release(Frame* f) {
    // Each copy beyond the one acknowledged may bring back an ACK of its own.
    if (f->copies > 1)
        extraAcks_[f->seq] =
            static_cast<std::uint8_t>(std::min(255, extraAcks_[f->seq] + f->copies - 1));
    std::free(f);
}

void DataLinkCore::abandon(Frame& f) {
    // The peer takes the next DLE STX for the start of a frame only where the bytes sent so
    // far leave it between frames or inside one: not straight after a DLE that asks for a
    // second byte, nor before a frame's sequence byte, nor in its trailer. Up to such a point
    // the frame's own bytes still go out.
    std::int32_t end = f.written;
    if (end == 0 || end >= f.lineLen) return;
    const std::uint8_t* line = f.line();
    if (end < 3) {
        end = 3;
    } else if (end > f.lineLen - 4) {
        end = f.lineLen; // DLE ETX and the CRC: it goes out whole after all
        f.copies += 1;
    } else {
        std::int32_t i = 3;
        while (i < end)
            i += line[i] == DLE ? 2 : 1;
        end = i; // past the second byte of a doubled DLE
    }
    cutLen_ = end - f.written;
    std::memcpy(cut_, line + f.written, static_cast<std::size_t>(cutLen_));
    f.written = 0;
}

void DataLinkCore::requeue() {
    trace("requeueing...\n");
    if (!tosend_.empty()) abandon(*tosend_.head);
    for (Frame* f = unacked_.head; f; f = f->next)
        trace("seq = %d\n", f->seq);
    tosend_.prepend(unacked_);
    counters_.requeues += 1;
    enquired_ = false;
}

void DataLinkCore::receive(const std::uint8_t* bytes, std::size_t n, LinkLine& line,
                           std::int32_t now) {
    for (std::size_t i = 0; i < n; ++i) {
        if (!rx(bytes[i])) continue;
        dleSeen_ = false;
        if (replies_->count > 0) transmit(line, now);
    }
}

bool DataLinkCore::rx(std::uint8_t c) {
    if (dleSeen_) {
        if (c == ACK) {
            ackPending_ = true;
            dleSeen_ = false;
            return false;
        }
        if (c == NAK) {
            trace("got DLE_NAK\n");
            requeue();
            dleSeen_ = false;
            return false;
        }
    } else {
        if (ackPending_) {
            trace("got DLE_ACK %d\n", c);
            ack(c);
            ackPending_ = false;
            return false;
        }
        if (c == DLE && (state_ == RxState::Hunt || state_ == RxState::Data)) {
            dleSeen_ = true;
            return false;
        }
    }

    switch (state_) {
    case RxState::Hunt:
        if (dleSeen_ && c == ENQ)
            reply(lastReply_);
        else if (dleSeen_ && c == STX)
            state_ = RxState::Sequence;
        else
            lastReply_ = ReplyNak; // noise: the peer's next ENQ gets a NAK
        break;
    case RxState::Sequence:
        rxSeq_ = c;
        rxCrc_ = c;
        rxLen_ = 0;
        overflow_ = false;
        store_.clear();
        state_ = RxState::Data;
        break;
    case RxState::Data:
        if (!dleSeen_ || c == DLE) {
            if (!overflow_ && !store_.put(c)) overflow_ = true;
            rxLen_ = static_cast<std::uint16_t>(rxLen_ + 1);
            rxCrc_ = linkCrc(rxCrc_, c);
        } else if (c == ETX) {
            state_ = RxState::CrcLow;
        } else if (c == STX) {
            trace("aborting block at %d\n", rxLen_);
            state_ = RxState::Sequence;
        } else {
            trace("REP_NAK: in block %02x at %d\n", c, rxLen_);
            reply(ReplyNak);
            state_ = RxState::Hunt;
        }
        break;
    case RxState::CrcLow:
        rxCrc_ ^= c;
        state_ = RxState::CrcHigh;
        break;
    case RxState::CrcHigh:
        rxCrc_ ^= static_cast<std::uint16_t>(c << 8);
        frameEnd();
        state_ = RxState::Hunt;
        break;
    }
    return true;
}

void DataLinkCore::frameEnd() {
    trace("arrived frame %d expecting %d\n", rxSeq_, expected_);
    bool datagram = rxSeq_ == DatagramSeq;
    if (overflow_) {
        counters_.tooBig += 1;
        if (!datagram) reply(ReplyNak);
        trace("too big\n");
        return;
    }
    if (rxCrc_ != 0) {
        counters_.crcErrors += 1;
        if (!datagram) reply(ReplyNak);
        trace("duff crc len=%d\n", rxLen_);
        return;
    }
    // Distance to the expected number on the 7-bit circle: behind (already had) or ahead.
    auto d = static_cast<std::int8_t>(static_cast<std::uint8_t>((rxSeq_ - expected_) * 2));
    if (!datagram && d < 0) {
        trace("duplicate block\n");
        reply(rxSeq_);
        return;
    }
    if (!datagram && d > 0) {
        counters_.sequenceErrors += 1;
        reply(ReplyNak);
        trace("got block %d expecting %d\n", rxSeq_, expected_);
        return;
    }
    if (!store_.commit()) {
        trace("fputq failed\n");
        counters_.tooBig += 1;
        if (!datagram) reply(ReplyNak);
        return;
    }
    if (!datagram) {
        reply(rxSeq_);
        counters_.received += 1;
        expected_ = (expected_ + 1) % 128;
    }
    trace("got frame %d\n", rxSeq_);
}
