/*
 * Frames outgoing messages into checked envelopes and rebuilds incoming ones from whatever bytes a
 * stream has ready. poll() runs pump(), which moves state_ from 0 through header and body to 3 and
 * may stop partway, keeping its place in state_, need_ and in_ for the next call. receive() then
 * decodes the collected envelope and returns state_ to 0, so it has to be called before another
 * envelope can be read. Faults go into the shared error list, which poll() checks both before and
 * after reading.
 */
#include "framework/StreamRouter.h"

#include "framework/ByteStream.h"
#include "framework/ErrorList.h"
#include "framework/Message.h"
#include "framework/Messages.h"
#include "framework/Trace.h"

#include <algorithm>
#include <ostream>

StreamRouter::StreamRouter(ByteStream* stream, const char* name, ErrorList* errors,
                           KindFilter accept)
    : StackRouter(name, errors), stream_(stream), out_(Block::RouterCapacity, errors),
      in_(Block::RouterCapacity, errors), accept_(accept) {}

StreamRouter::~StreamRouter() = default;

void StreamRouter::fail(uint8_t kind, const char* text) {
    if (errors_) errors_->add(kind, text);
}

// This is the default filter that receive() hands to readMessage(), so a new kind sent by the
// service must be added here before a client accepts it.
bool StreamRouter::isServiceKind(int16_t kind) {
    switch (kind) {
    case Pdisconnect::Kind:
    case Plogin_ack::Kind:
    case Plogin_nak::Kind:
    case Phello::Kind:
    case Pnowplay::Kind:
    case PloadChunk::Kind:
    case PloadFile::Kind:
    case P2A::Kind:
        return true;
    default:
        return false;
    }
}

bool StreamRouter::isClientKind(int16_t kind) {
    switch (kind) {
    case Cdisconnect::Kind:
    case Clogin_begin::Kind:
    case Chello::Kind:
    case Clogin::Kind:
    case Cplay::Kind:
    case CrequestChunk::Kind:
    case CsubmitForm::Kind:
    case A2P::Kind:
        return true;
    default:
        return false;
    }
}

int16_t StreamRouter::checksum(const Block& b) {
    // Reducing once at the end gives the same value as after every byte.
    uint32_t sum = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(b.start());
    // Starting after the envelope lets send() fill in the length and checksum without changing the
    // sum. Five body bytes of 255 add up to 1275, which gives 252.
    for (int32_t i = EnvelopeSize; i < b.length(); ++i)
        sum += p[i];
    return static_cast<int16_t>(sum % 1023);
}

void StreamRouter::resetSequence() {
    expectedSeq_ = 0;
    sendSeq_ = 0;
}

void StreamRouter::send(Message* m) {
    if (!m) return;
    out_.reset();
    uint32_t errorsBefore = out_.errorCount();
    out_.outshort(Magic);
    // Length and checksum are placeholders here, because neither is known until the body is
    // encoded; they are patched at offsets 2 and 4 below.
    out_.outshort(0);
    out_.outshort(0);
    out_.outshort(static_cast<int16_t>(sendSeq_));
    m->writeHeader(out_);
    Message::writeBody(out_, *m);
    // Never put a half-encoded message on the line: the peer could not tell.
    if (out_.errorCount() == errorsBefore) {
        out_.putshort(static_cast<int16_t>(out_.length()), 2);
        out_.putshort(checksum(out_), 4);
        // The number is used up before the write, so a failed write still advances the sequence.
        ++sendSeq_;
        if (stream_ && stream_->write(out_.start(), out_.length()) < 0)
            fail(ErrComms, "write failed");
    }
    if (std::ostream* os = traceStream()) {
        *os << name_ << "<<";
        printMessage(*os, *m);
        *os << std::endl;
    }
}

void StreamRouter::pump() {
    if (!stream_) return;
    int32_t ready = stream_->available();
    if (ready <= 0) return;
    // While a complete message waits, state_ is 3 and need_ is 0, so repeated polls skip the loop
    // and leave the next envelope in the stream.
    while (state_ == 0 || (ready > 0 && need_ != 0)) {
        if (state_ == 0) {
            need_ = EnvelopeSize;
            state_ = 1;
            continue;
        }
        if (state_ == 3) {
            fail(ErrInternal, "bad process state");
            return;
        }
        if (need_ < 0 || need_ > in_.space()) {
            fail(ErrBuffer, "buffer full");
            return;
        }
        // Never asking for more than need_ keeps the following envelope out of in_. With 30 bytes
        // ready and a 20-byte envelope first, the reads take 8 and 12 and leave 10.
        int32_t ask = std::min(need_, ready);
        char* at = in_.writeto(0);
        int32_t got = stream_->read(at, static_cast<uint32_t>(ask));
        if (got < 0) {
            fail(ErrComms, "read failed");
            return;
        }
        // Nothing although bytes were reported: the stream has ended.
        if (got == 0) return;
        if (got > ask || !in_.writeto(static_cast<uint32_t>(got))) {
            fail(ErrBuffer, "read overflow");
            return;
        }
        need_ -= got;
        ready -= got;
        if (need_ == 0 && state_ == 1) {
            if (in_.inshort() != Magic) {
                fail(ErrComms, "bad message (magic)");
                return;
            }
            int32_t length = in_.inshort();
            // Too short to hold a message header.
            if (length >= EnvelopeSize && length < EnvelopeSize + 6) {
                fail(ErrComms, "bad message (length)");
                return;
            }
            // The length counts the envelope itself, so 20 leaves 12 bytes to read. A length of 5
            // gives -3 and is refused below, and the smallest accepted length, 14, leaves 6.
            need_ = length - EnvelopeSize;
            if (need_ < 0 || need_ > in_.space()) {
                fail(ErrBuffer, "buffer full");
                return;
            }
            receivedChecksum_ = static_cast<uint16_t>(in_.inshort());
            uint16_t seq = static_cast<uint16_t>(in_.inshort());
            // Number 0 is accepted whatever was expected. It restarts both counters, so 1 is
            // expected next and this side's own next message goes out as 0.
            if (seq == 0) {
                resetSequence();
            } else if (seq != expectedSeq_) {
                fail(ErrComms, "bad message (sequence)");
                return;
            }
            ++expectedSeq_;
            state_ = 2;
        }
        if (need_ == 0 && state_ == 2) {
            if (static_cast<uint16_t>(checksum(in_)) != receivedChecksum_) {
                fail(ErrComms, "bad message (crc)");
                return;
            }
            state_ = 3;
            break;
        }
    }
}

int32_t StreamRouter::poll() {
    auto stopped = [this] {
        return (stream_ && stream_->eof()) || (errors_ && errors_->lastCode() != 0);
    };
    // Once stopped the router reads nothing more, so one fault leaves one record.
    if (stopped()) return -1;
    pump();
    if (stopped()) return -1;
    return state_ == 3 ? 1 : 0;
}

Message* StreamRouter::receive() {
    if (state_ != 3) return nullptr;
    uint32_t errorsBefore = in_.errorCount();
    Message* m = readMessage(in_, errors_, accept_);
    Message::readBody(in_, *m);
    bool decoded = in_.errorCount() == errorsBefore;
    // The buffer and state are cleared even when decoding failed, so a bad body cannot block the
    // next envelope. That one must start at offset 0 again, since checksum() skips a fixed 8
    // bytes.
    in_.reset();
    state_ = 0;
    if (!decoded) {
        delete m;
        return nullptr;
    }
    return m;
}

Message* StreamRouter::wait(int32_t timeout) {
    for (;;) {
        int32_t ready = poll();
        if (ready > 0) return receive();
        if (ready < 0 || !stream_) return nullptr;
        // The time-out starts afresh on each round, so an envelope arriving in pieces may take
        // longer than one time-out in total.
        int32_t r = stream_->wait(timeout);
        if (r == 0) return nullptr;
        if (r < 0) {
            fail(ErrComms, "error while waiting");
            return nullptr;
        }
    }
}

int32_t StreamRouter::handle() {
    return stream_ ? stream_->handle() : -1;
}

int32_t StreamRouter::eof() {
    return stream_ ? stream_->eof() : 0;
}
