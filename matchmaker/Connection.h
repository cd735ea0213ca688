#pragma once
// One TCP connection: the modem and terminal-server front, the data link
// (the same protocol core as the client's, driven over the socket), the
// envelope, and the session of the service behind them. Everything sent to
// the client goes through one queue in order; the queue waits for the link
// reset before the greeting, paces bulk data, and holds everything while the
// client is inside a game. While a game of play mode 'N' owns the line, its
// bytes go to the other players of the match and theirs come back raw.
//
// What waits to be sent (socket bytes, queued envelopes, game bytes) is
// capped: a client that stops reading is closed rather than let grow.

#include "comms/BufferedDataLink.h"
#include "matchmaker/Envelope.h"
#include "matchmaker/LineFront.h"
#include "matchmaker/Peer.h"
#include "matchmaker/Service.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

namespace matchmaker {

struct ConnectionConfig {
    std::chrono::milliseconds resetDelay{500};  // after the login acknowledgement is acknowledged
    std::chrono::milliseconds pace{20};         // between bulk envelopes
    std::chrono::milliseconds probeEvery{2000}; // ENQ probes while a client plays
    std::size_t framePayload = 1024;            // an envelope larger than this takes more frames
    std::size_t maxPending = 1u << 20;          // bytes waiting to be sent, at most
    std::chrono::seconds commandLimit{60};      // in command mode without going online
};

class Connection;

// Told when a connection changed outside the owner's own calls into it (a
// message for it from another session, a timer of the service).
class ConnectionWatcher {
public:
    virtual void changed(Connection& c) = 0;

protected:
    ~ConnectionWatcher() = default;
};

class Connection final : public Peer {
public:
    using Clock = std::chrono::steady_clock;

    Connection(Service& service, int fd, const std::string& label, ConnectionConfig config,
               Clock::time_point now, ConnectionWatcher* watcher = nullptr);
    ~Connection() override;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int fd() const { return fd_; }
    SessionId session() const { return session_; }
    bool wantsWrite() const { return socketSent_ < socketOut_.size(); }
    // Reads what the socket has and handles it.
    void onReadable(Clock::time_point now);
    // Writes what is waiting.
    void onWritable();
    // Link timers, the send queue, probes and limits.
    void tick(Clock::time_point now);
    // When tick() has something to do next (max() when only input can bring work).
    Clock::time_point nextDeadline() const;
    // The connection is over and may be deleted.
    bool finished() const { return finished_; }
    // Ends the connection now (server shutdown).
    void shutdown(const char* why);
    // A connection that has ended closes its session in the service; done when the call that
    // ended it returns, by the owner before deleting it, or at the latest by the destructor.
    void release();
    // Bytes waiting to be sent, of every kind, and the most there ever were.
    std::size_t pending() const;
    std::size_t mostPending() const { return mostPending_; }
    // Set by the watcher while it has this connection on its list of changed ones.
    bool marked = false;

    // Handles bytes as if they had arrived on the socket (also for tests).
    void bytesIn(const char* bytes, std::size_t n, Clock::time_point now);

    void deliver(Message& m) override;
    void deliverAfterLinkReset(Message& m) override;
    void deliverPaced(Message& m) override;
    void enterGame(char mode) override;
    void gameBytes(const char* bytes, std::size_t n) override;

private:
    struct Call;
    enum class Kind : std::uint8_t { Normal, AfterReset, Paced };
    struct Outgoing {
        std::string envelope;
        std::size_t sent = 0; // bytes already handed to the link
        Kind kind;
        std::uint64_t serial;
    };
    // Where a game stands. Held: the client plays and its link is silent. Starting (mode
    // 'N'): the client's link may still finish what it was saying before the game takes the
    // line. Relaying: the game owns the line.
    enum class Play : std::uint8_t { None, Held, Starting, Relaying };
    // Where the bytes of a link reply or frame stand, as far as the receiver's state
    // does not show it: after a DLE, after DLE ACK.
    enum class Token : std::uint8_t { None, Dle, AckNumber };

    void enqueue(Message& m, Kind kind);
    void linkBytes(const char* bytes, std::size_t n, Clock::time_point now);
    void feedLink(const char* bytes, std::size_t n, Clock::time_point now);
    // Bytes of a mode-'N' game phase; the number taken (the rest are the link's).
    std::size_t gameInput(const char* bytes, std::size_t n, Clock::time_point now);
    void startRelay();
    void relay(const std::string& bytes);
    void flushHeldW();
    void watchGiveUp(Clock::time_point now);
    void pumpQueue(Clock::time_point now);
    void collectOutput();
    void writeRaw(const std::string& bytes);
    bool withinCap();
    void back(const char* how, Clock::time_point now);
    void end(const std::string& why);
    void touch();
    std::int32_t seconds(Clock::time_point t) const;
    // The link's clock: it stands still while the client plays.
    std::int32_t linkSeconds(Clock::time_point t) const;
    void logLine(const std::string& text);

    Service& service_;
    int fd_;
    ConnectionConfig config_;
    ConnectionWatcher* watcher_;
    SessionId session_ = 0;
    LineFront front_;
    bool online_ = false; // bytes go to the data link
    Clock::time_point commandSince_;
    BufferedDataLink link_;
    EnvelopeReader reader_;
    EnvelopeWriter writer_;
    std::deque<Outgoing> queue_;
    std::size_t queuedBytes_ = 0; // of the queue, not yet handed to the link
    std::uint64_t serial_ = 0;
    std::string socketOut_;
    std::size_t socketSent_ = 0; // of socketOut_, already written
    std::size_t mostPending_ = 0;
    bool finished_ = false;
    bool sessionClosed_ = false;
    int depth_ = 0; // calls of the owner under way
    bool hangingUp_ = false;
    Clock::time_point lastInput_;
    std::size_t plusesHeld_ = 0; // of an escape that came in pieces
    Clock::time_point lastNow_;
    Clock::time_point resetAt_{};
    bool resetWaiting_ = false;
    Clock::time_point lastPaced_{};
    // The link's give-up: rounds of retransmission (a NAK's or the timer's) since the peer
    // last acknowledged a frame. A peer that asks for every batch again is no better than one
    // that never answers.
    std::int64_t framesSent_ = 0;
    std::int64_t lastAcked_ = 0;
    std::int32_t lastRounds_ = 0;
    int retransmits_ = 0;
    Clock::time_point lastRetransmit_{};
    // While the client plays: everything queued from `gameBarrier_` on waits.
    Play play_ = Play::None;
    char gameMode_ = 0;
    std::uint64_t gameBarrier_ = 0;
    Clock::time_point nextProbe_{};
    bool probed_ = false;
    Token token_ = Token::None;
    std::string gameHold_; // other players' game bytes, until the game owns the line
    int wRun_ = 0;         // 'W' bytes held back: they may be the sign of the return
    Clock::time_point wSince_{};
    bool skipW_ = false; // the rest of the return's run of 'W'
    // The client's link does not run during a game, so the link's give-up timer must not
    // either: its clock is behind ours by the time spent in games.
    std::int32_t linkLag_ = 0;
    std::int32_t gameLinkTime_ = 0; // the link's clock while the client plays
};

} // namespace matchmaker
