#pragma once
// One TCP connection: the modem and terminal-server front, the data link
// (the same protocol core as the client's, driven over the socket), the
// envelope, and the session of the service behind them. Everything sent to
// the client goes through one queue in order; the queue waits for the link
// reset before the greeting, paces bulk data, and holds everything while the
// client is inside a game.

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
};

class Connection final : public Peer {
public:
    using Clock = std::chrono::steady_clock;

    Connection(Service& service, int fd, const std::string& label, ConnectionConfig config,
               Clock::time_point now);
    ~Connection() override;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int fd() const { return fd_; }
    SessionId session() const { return session_; }
    bool wantsWrite() const { return !socketOut_.empty(); }
    // Reads what the socket has and handles it.
    void onReadable(Clock::time_point now);
    // Writes what is waiting.
    void onWritable();
    // Link timers, the send queue, probes; at least a few times a second.
    void tick(Clock::time_point now);
    // The connection is over and may be deleted.
    bool finished() const { return finished_; }
    // Ends the connection now (server shutdown).
    void shutdown(const char* why);

    // Handles bytes as if they had arrived on the socket (also for tests).
    void bytesIn(const char* bytes, std::size_t n, Clock::time_point now);

    void deliver(Message& m) override;
    void deliverAfterLinkReset(Message& m) override;
    void deliverPaced(Message& m) override;
    void enterGame(char mode) override;

private:
    enum class Kind : std::uint8_t { Normal, AfterReset, Paced };
    struct Outgoing {
        std::string envelope;
        std::size_t sent = 0; // bytes already handed to the link
        Kind kind;
        std::uint64_t serial;
    };

    void enqueue(Message& m, Kind kind);
    void linkBytes(const char* bytes, std::size_t n, Clock::time_point now);
    void pumpQueue(Clock::time_point now);
    void collectOutput();
    void back(const char* how, Clock::time_point now);
    void end(const std::string& why);
    std::int32_t seconds(Clock::time_point t) const;
    // The link's clock: it stands still while the client plays.
    std::int32_t linkSeconds(Clock::time_point t) const;
    void logLine(const std::string& text);

    Service& service_;
    int fd_;
    ConnectionConfig config_;
    SessionId session_ = 0;
    LineFront front_;
    bool online_ = false; // bytes go to the data link
    BufferedDataLink link_;
    EnvelopeReader reader_;
    EnvelopeWriter writer_;
    std::deque<Outgoing> queue_;
    std::uint64_t serial_ = 0;
    std::string socketOut_;
    bool finished_ = false;
    bool hangingUp_ = false;
    Clock::time_point lastInput_;
    std::size_t plusesHeld_ = 0; // of an escape that came in pieces
    Clock::time_point lastNow_;
    Clock::time_point resetAt_{};
    bool resetWaiting_ = false;
    Clock::time_point lastPaced_{};
    // While the client plays: everything queued from `gameBarrier_` on waits.
    bool inGame_ = false;
    char gameMode_ = 0;
    std::uint64_t gameBarrier_ = 0;
    Clock::time_point nextProbe_{};
    bool probed_ = false;
    int wRun_ = 0;
    // The client's link does not run during a game, so the link's give-up timer must not
    // either: its clock is behind ours by the time spent in games.
    std::int32_t linkLag_ = 0;
    std::int32_t gameLinkTime_ = 0; // the link's clock while the client plays
};

} // namespace matchmaker
