#pragma once
// The data link's protocol, without any I/O of its own: DLE framing with a CRC-16 seeded with
// the sequence number, 7-bit sequence numbers, a window of 3 numbered frames, ACK/NAK/ENQ
// replies, go-back-N retransmission and unacknowledged datagrams.
//
// Bytes from the peer go in through receive(); frames and replies come out through the
// LinkLine the caller passes to the calls that may send; received payloads go into the
// caller's LinkFrameStore. The clock (whole seconds) is passed in. The stream module kq417dl
// drives it over the serial line, BufferedDataLink over a socket.

#include "comms/StreamModule.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

struct SerialRing;

// Where received payloads go: one payload is collected byte by byte and then kept as a whole
// frame, or dropped.
class LinkFrameStore {
public:
    // Drops the payload being collected.
    virtual void clear() = 0;
    // Appends to the payload being collected; false when there is no room for it.
    virtual bool put(std::uint8_t byte) = 0;
    // Keeps the collected payload as the newest received frame; false when no frame is free
    // (the payload is then dropped at the next clear).
    virtual bool commit() = 0;

protected:
    ~LinkFrameStore() = default;
};

// The line below as the transmitter sees it.
class LinkLine {
public:
    // Bytes the line can take now.
    virtual std::int32_t room() = 0;
    // Bytes taken (0: none now, try later), or negative when the line failed.
    virtual std::int32_t write(const std::uint8_t* bytes, std::int32_t n) = 0;
    // Bytes taken that have not yet left for the wire, where the line can tell.
    virtual std::int32_t backlog() { return 0; }

protected:
    ~LinkLine() = default;
};

struct LinkCounters {
    std::int32_t requeues = 0;
    std::int32_t received = 0; // numbered frames taken
    std::int32_t crcErrors = 0;
    std::int32_t tooBig = 0; // also frames that found no free frame
    std::int32_t timerExpiries = 0;
    std::int32_t sequenceErrors = 0;
};

class DataLinkCore {
public:
    static constexpr int Window = 3;
    static constexpr int DatagramSeq = 0x80;
    static constexpr int ReplyNak = 0x81;
    static constexpr int ReplyEnq = 0x82;
    static constexpr int ReplyRingSize = Window + 16;
    static constexpr std::int32_t TimerSeconds = 4;
    // The link dies at the expiry after this many.
    static constexpr std::int32_t MaxRetries = 5;
    // Line bytes of a frame with n payload bytes, at most.
    static constexpr std::int64_t lineBytesFor(std::int64_t n) { return 2 * n + 7; }

    enum class RxState : std::uint8_t { Hunt, Sequence, Data, CrcLow, CrcHigh };

    // Trace lines of the link; the format ends in a line end.
    using TraceFn = void (*)(void* context, const char* format, va_list args);

    explicit DataLinkCore(LinkFrameStore& store);
    ~DataLinkCore();
    DataLinkCore(const DataLinkCore&) = delete;
    DataLinkCore& operator=(const DataLinkCore&) = delete;

    // Null for no traces.
    void setTrace(TraceFn fn, void* context);

    // A fresh link: sequence numbers and counters 0, credit 3, last reply NAK, blocking on,
    // datagram mode off, nothing queued. The store is the caller's to empty.
    void open();
    // Traces the error counters and frees every frame still to send or unacknowledged.
    void close();

    // Sending. queue() builds one frame of all pieces (numbered, or a datagram in datagram
    // mode), takes a credit for a numbered one and puts it last in the send queue; the caller
    // checks dead() and mayQueue() first and then runs the transmitter. The total, or -1 when
    // the pieces are malformed or there is no memory for the frame.
    bool dead() const { return dead_; }
    bool mayQueue() const { return dgram_ || credit_ > 0; }
    std::int32_t queue(const IoPiece* pieces, std::int32_t count);
    std::int32_t queue(const void* bytes, std::int32_t n);

    // Bytes from the line below, one at a time through the receiver. Replies it queues are
    // sent through `line` at once where the line has room.
    void receive(const std::uint8_t* bytes, std::size_t n, LinkLine& line, std::int32_t now);
    // The retransmission timer: an ENQ when the oldest unacknowledged frame is overdue.
    void timer(std::int32_t now);
    // Writes queued replies and frames while the line takes them: 0, or -1 when the line
    // failed or did not take a whole reply.
    std::int32_t transmit(LinkLine& line, std::int32_t now);
    // One turn without I/O of its own: receive, timer, transmit.
    std::int32_t pump(const std::uint8_t* bytes, std::size_t n, LinkLine& line, std::int32_t now) {
        receive(bytes, n, line, now);
        timer(now);
        return transmit(line, now);
    }

    // Nothing to send, nothing unacknowledged and no reply waiting.
    bool drained() const;
    // Frame bytes or replies wait for room on the line.
    bool sending() const;
    // Frame bytes go to the line only while its backlog is under this many bytes (0: as many
    // as it takes). Bytes in the line's backlog go out whatever happens, so a deep backlog is
    // sent in vain after a NAK and delays the frames sent again.
    void setSendAhead(std::int32_t bytes) { sendAhead_ = bytes; }
    // Both sequence numbers back to 0 (after the login acknowledgement).
    void resetSequence();

    bool blocking() const { return block_; }
    void setBlocking(bool on) { block_ = on; }
    bool datagram() const { return dgram_; }
    void setDatagram(bool on) { dgram_ = on; }

    // Inspection.
    int sendSequence() const { return seq_; }
    int expected() const { return expected_; }
    int credit() const { return credit_; }
    int lastReply() const { return lastReply_; }
    RxState rxState() const { return state_; }
    const LinkCounters& counters() const { return counters_; }
    int pendingReplies() const;
    int framesToSend() const { return tosend_.count(); }
    int framesUnacked() const { return unacked_.count(); }
    // Payload bytes of the numbered frames not yet acknowledged, sent or not.
    std::int64_t payloadInFlight() const;

private:
    struct Frame {
        Frame* next;
        std::int32_t sentAt;
        std::int32_t retries;
        std::int32_t seq;
        std::int32_t lineLen;
        std::int32_t written;
        std::int32_t payloadLen;
        std::int32_t copies; // times it went out whole
        std::uint8_t* line() { return reinterpret_cast<std::uint8_t*>(this + 1); }
    };
    struct FrameList {
        Frame* head = nullptr;
        Frame* tail = nullptr;
        bool empty() const { return head == nullptr; }
        int count() const;
        void pushBack(Frame* f);
        Frame* popFront();
        // All of `front`, in order, before this list's frames; `front` is left empty.
        void prepend(FrameList& front);
        void freeAll();
    };

    // One byte through the receiver; true when it went through the receive states, after
    // which the caller clears the DLE flag and sends what replies are queued.
    bool rx(std::uint8_t c);
    void frameEnd();
    void reply(int code);
    void ack(int n);
    void requeue();
    // A frame partly written is given up: it starts again from its first byte, or is freed.
    void abandon(Frame& f);
    // Frees an acknowledged frame, noting the ACKs its other copies may still bring.
    void release(Frame* f);
    void trace(const char* format, ...) __attribute__((format(printf, 2, 3)));

    LinkFrameStore& store_;
    TraceFn traceFn_ = nullptr;
    void* traceContext_ = nullptr;

    std::uint8_t seq_ = 0;
    LinkCounters counters_;
    RxState state_ = RxState::Hunt;
    bool dleSeen_ = false;
    bool overflow_ = false;
    bool ackPending_ = false;
    bool block_ = true;
    bool dgram_ = false;
    bool dead_ = false;
    std::uint8_t rxSeq_ = 0;
    std::uint16_t rxCrc_ = 0;
    std::uint16_t rxLen_ = 0;
    FrameList tosend_;
    FrameList unacked_;
    SerialRing* replies_ = nullptr;
    std::int32_t lastReply_ = ReplyNak;
    std::int32_t expected_ = 0;
    std::int32_t credit_ = Window;
    std::int32_t sendAhead_ = 0;
    // An ENQ went out for the oldest unacknowledged frame and no answer has moved it yet.
    bool enquired_ = false;
    // By sequence number: ACKs still to come for copies of frames acknowledged already.
    std::uint8_t extraAcks_[128] = {};
    // The last bytes of a frame given up, still to go out before anything else.
    std::uint8_t cut_[3] = {};
    std::int32_t cutLen_ = 0;
};

// The CRC of the frame format: reflected polynomial A001h, no final inversion, seeded with the
// frame's sequence number.
std::uint16_t linkCrc(std::uint16_t crc, std::uint8_t byte);
