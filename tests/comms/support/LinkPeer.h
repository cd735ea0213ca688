#pragma once
// The far end of the data link for tests, written apart from the client's link from the same
// description of the line: its own framing, CRC and go-back-N. It is told what arrived, asked
// for what to put on the line, and keeps what it received. Time is passed in milliseconds.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

class LinkPeer {
public:
    struct Options {
        bool acknowledge = true;        // false: sends no replies at all (no ACK, NAK or answer)
        bool silent = false;            // false: sends nothing whatever
        std::int64_t enqAfterMs = 4000; // asks for the last reply when an ACK is this late
        std::size_t window = 3;
        std::size_t maxPayload = 8192; // longer frames are refused
    };
    struct Stats {
        int framesSent = 0; // numbered frames put on the line, first time
        int resent = 0;     // numbered frames put on the line again
        int datagramsSent = 0;
        int acksSent = 0;
        int naksSent = 0;
        int enqsSent = 0;
        int badFrames = 0;  // CRC, stuffing or size
        int duplicates = 0; // frames received again
        int outOfOrder = 0; // frames ahead of the expected one
        int goBacks = 0;
    };

    LinkPeer();
    explicit LinkPeer(Options options);

    // Bytes from the other end.
    void take(std::string_view bytes, std::int64_t nowMs);
    // One payload to send, as a numbered frame or a datagram.
    void send(std::string payload, bool datagram = false);
    // Up to `max` bytes for the line; runs the retransmission timer.
    std::string give(std::size_t max, std::int64_t nowMs);

    // Payloads received, numbered frames and datagrams, in arrival order.
    std::deque<std::string>& delivered() { return delivered_; }
    std::deque<std::string>& datagrams() { return datagrams_; }
    // Nothing queued, nothing unacknowledged, nothing waiting for the line.
    bool idle() const { return pending_.empty() && unacked_.empty() && out_.empty(); }
    std::size_t backlog() const { return pending_.size() + unacked_.size(); }
    // Numbering from 0 again in both directions.
    void resetSequence();

    Options& options() { return options_; }
    const Stats& stats() const { return stats_; }
    int expected() const { return expected_; }
    int nextSequence() const { return nextSeq_; }

    // The frame as this end puts it on the line (seq 0x80: datagram).
    static std::string encode(int seq, std::string_view payload);
    static std::uint16_t crc(int seq, std::string_view payload);

private:
    struct OutFrame {
        int seq;
        std::string line;
        bool onLine = false; // written since the last go-back
        bool everSent = false;
    };
    enum class In { Hunt, Seq, Payload, Crc1, Crc2 };

    void byte(std::uint8_t c, std::int64_t nowMs);
    void finishFrame();
    void onAck(int n, std::int64_t nowMs);
    void goBack();
    void replyAck(int n);
    void replyNak();
    void queueReply(std::string bytes);

    Options options_;
    Stats stats_;

    // Receiving.
    In in_ = In::Hunt;
    bool escape_ = false; // the previous byte was a DLE
    bool ackNumberNext_ = false;
    int rxSeq_ = 0;
    std::string rxPayload_;
    bool rxTooLong_ = false;
    std::uint16_t rxCrc_ = 0;
    int expected_ = 0;
    std::string lastReply_; // what an ENQ is answered with
    std::deque<std::string> delivered_;
    std::deque<std::string> datagrams_;

    // Sending.
    struct Pending {
        std::string payload;
        bool datagram;
    };
    std::deque<Pending> pending_;
    std::deque<OutFrame> unacked_;
    int nextSeq_ = 0;
    std::int64_t waitingSinceMs_ = -1; // oldest unacknowledged frame went out / last ENQ
    std::string replies_;              // replies to put on the line between frames
    std::string out_;                  // whole frames and replies, ready for the line
};
