#include "matchmaker/Connection.h"

#include "framework/Message.h"
#include "framework/MessageCatalogue.h"
#include "framework/Messages.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace matchmaker {

namespace {

constexpr char kDle = 0x10;
constexpr char kEnq = 0x05;
// A run of this many 'W' bytes is the client's sign that a game has released the line.
constexpr int kReturnRun = 16;

std::string printable(const std::string& s) {
    std::string out;
    for (char c : s.substr(0, 80))
        out += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    return out;
}

} // namespace

Connection::Connection(Service& service, int fd, const std::string& label, ConnectionConfig config,
                       Clock::time_point now)
    : service_(service), fd_(fd), config_(config), lastInput_(now), lastNow_(now) {
    session_ = service_.open(this, label);
}

Connection::~Connection() {
    if (fd_ >= 0) ::close(fd_);
}

std::int32_t Connection::seconds(Clock::time_point t) const {
    return std::int32_t(
        std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count());
}

std::int32_t Connection::linkSeconds(Clock::time_point t) const {
    return inGame_ ? gameLinkTime_ : seconds(t) - linkLag_;
}

void Connection::logLine(const std::string& text) {
    service_.log(session_, text);
}

void Connection::onReadable(Clock::time_point now) {
    char buffer[4096];
    // A bounded number of reads per turn keeps one busy client from holding up the rest.
    for (int turn = 0; turn < 8 && !finished_; ++turn) {
        ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            bytesIn(buffer, std::size_t(n), now);
            continue;
        }
        if (n == 0) return end("closed by the client");
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        return end(std::string("read failed: ") + std::strerror(errno));
    }
}

void Connection::onWritable() {
    while (!socketOut_.empty() && !finished_) {
        ssize_t n = ::send(fd_, socketOut_.data(), socketOut_.size(), MSG_NOSIGNAL);
        if (n > 0) {
            socketOut_.erase(0, std::size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        return end(std::string("write failed: ") + std::strerror(errno));
    }
}

void Connection::bytesIn(const char* bytes, std::size_t n, Clock::time_point now) {
    if (finished_ || n == 0) return;
    lastNow_ = now;
    // The client's guard is two ticks of a whole-second clock, so barely more than a second at
    // worst, and a busy loop here reads the bytes before it late: half a second of quiet will do.
    bool quiet = now - lastInput_ >= std::chrono::milliseconds(500);
    lastInput_ = now;
    if (!online_) {
        LineFront::Result r = front_.feed(bytes, n);
        socketOut_ += r.reply;
        if (r.hangUp) {
            hangingUp_ = true;
        } else if (r.online) {
            online_ = true;
            if (!r.command.empty()) logLine("terminal server: " + printable(r.command));
            if (!r.rest.empty()) linkBytes(r.rest.data(), r.rest.size(), now);
        }
        onWritable();
        return;
    }
    // The modem's escape: "+++" alone after a quiet spell, between frames. The pluses can come
    // in more than one read; held ones are noise to a link between frames, so nothing is lost.
    bool pluses = std::all_of(bytes, bytes + n, [](char c) { return c == '+'; });
    if (pluses && (plusesHeld_ > 0 || quiet) && plusesHeld_ + n <= 3 && !inGame_ &&
        link_.core().rxState() == DataLinkCore::RxState::Hunt) {
        plusesHeld_ += n;
        if (plusesHeld_ < 3) return;
        plusesHeld_ = 0;
        socketOut_ += front_.escape();
        online_ = false;
        onWritable();
        return;
    }
    plusesHeld_ = 0;
    linkBytes(bytes, n, now);
    onWritable();
}

void Connection::linkBytes(const char* bytes, std::size_t n, Clock::time_point now) {
    if (inGame_) {
        if (gameMode_ == 'N') {
            for (std::size_t i = 0; i < n && inGame_; ++i) {
                wRun_ = bytes[i] == 'W' ? wRun_ + 1 : 0;
                if (wRun_ >= kReturnRun) back("released the line", now);
            }
        } else if (probed_) {
            back("answered a probe", now);
        }
    }
    const LinkCounters before = link_.core().counters();
    if (link_.feed(bytes, n, linkSeconds(now)) < 0) return end("the link's output overflowed");
    const LinkCounters& after = link_.core().counters();
    for (int i = before.crcErrors; i < after.crcErrors; ++i)
        logLine("refused a frame: bad check sum");
    for (int i = before.tooBig; i < after.tooBig; ++i)
        logLine("refused a frame: too long, or no room for it");
    std::string payload;
    while (!finished_ && link_.receive(payload)) {
        if (inGame_) back("sent a frame", now);
        reader_.feed(payload);
        for (;;) {
            std::string error;
            std::unique_ptr<Message> m = reader_.next(error);
            if (!error.empty()) {
                logLine("dropped an envelope: " + error);
                continue;
            }
            if (!m) break;
            service_.receive(session_, *m);
            if (finished_) return;
        }
    }
    collectOutput();
    pumpQueue(now);
}

void Connection::back(const char* how, Clock::time_point now) {
    // The link's clock goes on from where it stood, so no frame is overdue for the game's sake.
    linkLag_ = seconds(now) - gameLinkTime_;
    inGame_ = false;
    probed_ = false;
    wRun_ = 0;
    logLine(std::string("back from the game: ") + how);
    service_.returned(session_);
}

void Connection::collectOutput() {
    if (!link_.output().empty()) socketOut_ += link_.takeOutput();
}

void Connection::enqueue(Message& m, Kind kind) {
    if (finished_) return;
    std::string envelope = writer_.encode(m);
    if (envelope.empty()) {
        const char* name = messageName(m.kind());
        logLine(std::string("could not encode a ") + (name ? name : "message"));
        return;
    }
    queue_.push_back(Outgoing{std::move(envelope), 0, kind, serial_++});
    pumpQueue(lastNow_);
    onWritable();
}

void Connection::deliver(Message& m) {
    enqueue(m, Kind::Normal);
}

void Connection::deliverAfterLinkReset(Message& m) {
    enqueue(m, Kind::AfterReset);
}

void Connection::deliverPaced(Message& m) {
    enqueue(m, Kind::Paced);
}

void Connection::enterGame(char mode) {
    gameLinkTime_ = linkSeconds(lastNow_);
    inGame_ = true;
    gameMode_ = mode;
    // What is queued now (the play signal) still goes out; the rest waits.
    gameBarrier_ = serial_;
    nextProbe_ = lastNow_ + config_.probeEvery;
    probed_ = false;
    wRun_ = 0;
}

void Connection::pumpQueue(Clock::time_point now) {
    while (!queue_.empty() && !finished_ && online_) {
        Outgoing& o = queue_.front();
        if (inGame_ && o.serial >= gameBarrier_) break;
        if (o.sent == 0 && o.kind == Kind::AfterReset) {
            // Both ends count frames from 0 again once the acknowledgement of the
            // login is through; the client resets when it handles that message.
            if (!link_.drained()) break;
            if (!resetWaiting_) {
                resetWaiting_ = true;
                resetAt_ = now + config_.resetDelay;
                break;
            }
            if (now < resetAt_) break;
            resetWaiting_ = false;
            link_.core().resetSequence();
            o.kind = Kind::Normal;
        } else if (o.sent == 0 && o.kind == Kind::Paced) {
            if (!link_.drained() || now < lastPaced_ + config_.pace) break;
            lastPaced_ = now;
            o.kind = Kind::Normal;
        }
        while (o.sent < o.envelope.size()) {
            std::size_t k = std::min(config_.framePayload, o.envelope.size() - o.sent);
            std::int32_t r =
                link_.send(o.envelope.data() + o.sent, std::int32_t(k), linkSeconds(now));
            if (r < 0) return end("the data link failed");
            if (r == 0) break; // the window is full: the peer's acknowledgements free it
            o.sent += k;
        }
        if (o.sent < o.envelope.size()) break;
        queue_.pop_front();
    }
    collectOutput();
}

void Connection::tick(Clock::time_point now) {
    if (finished_) return;
    lastNow_ = now;
    if (online_) {
        if (link_.poll(linkSeconds(now)) < 0) return end("the link's output overflowed");
        if (link_.dead()) return end("the data link gave up (no acknowledgement)");
        pumpQueue(now);
        // The link's own ENQ waits with its clock, so the probe also asks for a frame still
        // unacknowledged; only between frames.
        const DataLinkCore& core = link_.core();
        if (inGame_ && gameMode_ != 'N' && core.framesToSend() == 0 && core.pendingReplies() == 0 &&
            now >= nextProbe_ && (queue_.empty() || queue_.front().serial >= gameBarrier_)) {
            // Answered by the client's link only once the client runs again.
            socketOut_ += kDle;
            socketOut_ += kEnq;
            probed_ = true;
            nextProbe_ = now + config_.probeEvery;
        }
    }
    if (hangingUp_ && socketOut_.empty() && (queue_.empty() || !online_)) return end("hung up");
    onWritable();
}

void Connection::shutdown(const char* why) {
    if (finished_) return;
    // The client shows the reason while it is not logged in yet.
    if (online_ && !inGame_) {
        Pdisconnect bye{String(why)};
        enqueue(bye, Kind::Normal);
        onWritable();
    }
    end(why);
}

void Connection::end(const std::string& why) {
    if (finished_) return;
    finished_ = true;
    logLine(why);
    service_.close(session_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

} // namespace matchmaker
