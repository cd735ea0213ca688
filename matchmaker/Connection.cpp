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
constexpr char kAck = 0x06;
constexpr char kEnq = 0x05;
// A run of this many 'W' bytes is the client's sign that a game has released the line (it
// writes 1024 of them); a game is not expected to write so many in a row.
constexpr int kReturnRun = 256;
// 'W' bytes held back that turn out not to be the return go on after this quiet spell.
constexpr auto kWHold = std::chrono::milliseconds(100);

std::string printable(const std::string& s) {
    std::string out;
    for (char c : s.substr(0, 80))
        out += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    return out;
}

} // namespace

Connection::Connection(Service& service, int fd, const std::string& label, ConnectionConfig config,
                       Clock::time_point now, ConnectionWatcher* watcher)
    : service_(service), fd_(fd), config_(config), watcher_(watcher), commandSince_(now),
      lastInput_(now), lastNow_(now) {
    session_ = service_.open(this, label);
}

Connection::~Connection() {
    release();
    if (fd_ >= 0) ::close(fd_);
}

void Connection::release() {
    if (finished_ && !sessionClosed_) {
        sessionClosed_ = true;
        service_.close(session_);
    }
}

// Around the calls a connection's owner makes: once the outermost returns, a connection that
// has ended tells the service.
struct Connection::Call {
    Connection& c;
    explicit Call(Connection& owner) : c(owner) { ++c.depth_; }
    ~Call() {
        if (--c.depth_ == 0) c.release();
    }
};

std::int32_t Connection::seconds(Clock::time_point t) const {
    return std::int32_t(
        std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count());
}

std::int32_t Connection::linkSeconds(Clock::time_point t) const {
    return play_ != Play::None ? gameLinkTime_ : seconds(t) - linkLag_;
}

void Connection::logLine(const std::string& text) {
    service_.log(session_, text);
}

void Connection::touch() {
    if (watcher_ && !marked) {
        marked = true;
        watcher_->changed(*this);
    }
}

std::size_t Connection::pending() const {
    return socketOut_.size() - socketSent_ + queuedBytes_ + gameHold_.size() +
           link_.output().size();
}

bool Connection::withinCap() {
    if (finished_) return false;
    std::size_t now = pending();
    mostPending_ = std::max(mostPending_, now);
    if (now <= config_.maxPending) return true;
    end("closed: " + std::to_string(pending()) +
        " bytes wait to be sent and the client does not read them");
    return false;
}

void Connection::onReadable(Clock::time_point now) {
    Call call(*this);
    char buffer[4096];
    // A bounded number of reads per turn keeps one busy client from holding up the rest.
    for (int turn = 0; turn < 8 && !finished_; ++turn) {
        ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            bytesIn(buffer, std::size_t(n), now);
            if (std::size_t(n) < sizeof buffer) return;
            continue;
        }
        if (n == 0) return end("closed by the client");
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        return end(std::string("read failed: ") + std::strerror(errno));
    }
}

void Connection::onWritable() {
    while (wantsWrite() && !finished_) {
        ssize_t n = ::send(fd_, socketOut_.data() + socketSent_, socketOut_.size() - socketSent_,
                           MSG_NOSIGNAL);
        if (n > 0) {
            socketSent_ += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        return end(std::string("write failed: ") + std::strerror(errno));
    }
    if (socketSent_ == socketOut_.size()) {
        // All out: a buffer that had grown large is given back.
        if (socketOut_.capacity() > 64 * 1024) std::string().swap(socketOut_);
        socketOut_.clear();
        socketSent_ = 0;
    } else if (socketSent_ > 64 * 1024 && socketSent_ * 2 > socketOut_.size()) {
        socketOut_.erase(0, socketSent_);
        socketSent_ = 0;
    }
}

void Connection::writeRaw(const std::string& bytes) {
    if (bytes.empty() || finished_) return;
    socketOut_ += bytes;
    if (withinCap()) onWritable();
}

void Connection::bytesIn(const char* bytes, std::size_t n, Clock::time_point now) {
    Call call(*this);
    if (finished_ || n == 0) return;
    lastNow_ = now;
    // The client's guard is two ticks of a whole-second clock, so barely more than a second at
    // worst, and a busy loop here reads the bytes before it late: half a second of quiet will do.
    bool quiet = now - lastInput_ >= std::chrono::milliseconds(500);
    lastInput_ = now;
    if (!online_) {
        LineFront::Result r = front_.feed(bytes, n);
        socketOut_ += r.reply;
        if (!withinCap()) return;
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
    if (pluses && (plusesHeld_ > 0 || quiet) && plusesHeld_ + n <= 3 && play_ == Play::None &&
        link_.core().rxState() == DataLinkCore::RxState::Hunt) {
        plusesHeld_ += n;
        if (plusesHeld_ < 3) return;
        plusesHeld_ = 0;
        socketOut_ += front_.escape();
        online_ = false;
        commandSince_ = now;
        onWritable();
        return;
    }
    plusesHeld_ = 0;
    linkBytes(bytes, n, now);
    onWritable();
}

void Connection::linkBytes(const char* bytes, std::size_t n, Clock::time_point now) {
    std::size_t used = 0;
    if (play_ == Play::Starting || play_ == Play::Relaying || skipW_)
        used = gameInput(bytes, n, now);
    if (used >= n || finished_) return;
    if (play_ == Play::Held && probed_) back("answered a probe", now);
    feedLink(bytes + used, n - used, now);
}

void Connection::feedLink(const char* bytes, std::size_t n, Clock::time_point now) {
    const LinkCounters before = link_.core().counters();
    if (link_.feed(bytes, n, linkSeconds(now)) < 0) return end("the link's output overflowed");
    const LinkCounters& after = link_.core().counters();
    for (int i = before.crcErrors; i < after.crcErrors; ++i)
        logLine("refused a frame: bad check sum");
    for (int i = before.tooBig; i < after.tooBig; ++i)
        logLine("refused a frame: too long, or no room for it");
    std::string payload;
    while (!finished_ && link_.receive(payload)) {
        if (play_ == Play::Held) back("sent a frame", now);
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
    watchGiveUp(now);
    if (finished_) return;
    collectOutput();
    pumpQueue(now);
}

std::size_t Connection::gameInput(const char* bytes, std::size_t n, Clock::time_point now) {
    std::size_t i = 0;
    // What the client's link still says before the game takes the line (the acknowledgement
    // of the play signal, most likely) goes to the link; the first byte that is no part of a
    // link reply or frame, or any byte once everything sent has been acknowledged, is the
    // game's.
    while (play_ == Play::Starting && i < n) {
        const DataLinkCore& core = link_.core();
        bool settled = link_.drained() && (queue_.empty() || queue_.front().serial >= gameBarrier_);
        char c = bytes[i];
        if (settled ||
            (token_ == Token::None && core.rxState() == DataLinkCore::RxState::Hunt && c != kDle)) {
            startRelay();
            break;
        }
        if (core.rxState() != DataLinkCore::RxState::Hunt)
            token_ = Token::None;
        else if (token_ == Token::None)
            token_ = Token::Dle;
        else if (token_ == Token::Dle && c == kAck)
            token_ = Token::AckNumber;
        else
            token_ = Token::None;
        feedLink(&c, 1, now);
        if (finished_) return n;
        ++i;
    }
    if (play_ == Play::Starting && link_.drained() &&
        (queue_.empty() || queue_.front().serial >= gameBarrier_))
        startRelay();
    if (play_ == Play::Relaying) {
        std::string out;
        out.reserve(n - i);
        for (; i < n; ++i) {
            char c = bytes[i];
            if (c != 'W') {
                if (wRun_) out.append(std::size_t(wRun_), 'W');
                wRun_ = 0;
                out += c;
                continue;
            }
            if (wRun_++ == 0) wSince_ = now;
            if (wRun_ < kReturnRun) continue;
            // The return: the held run is not relayed, nor is the rest of it.
            wRun_ = 0;
            relay(out);
            out.clear();
            back("released the line", now);
            skipW_ = true;
            ++i;
            break;
        }
        relay(out);
    }
    if (skipW_) {
        while (i < n && bytes[i] == 'W')
            ++i;
        if (i < n) skipW_ = false;
    }
    return i;
}

void Connection::startRelay() {
    play_ = Play::Relaying;
    token_ = Token::None;
    std::string held;
    held.swap(gameHold_);
    writeRaw(held);
}

void Connection::relay(const std::string& bytes) {
    if (!bytes.empty()) service_.relay(session_, bytes.data(), bytes.size());
}

void Connection::flushHeldW() {
    if (!wRun_) return;
    std::string run(std::size_t(wRun_), 'W');
    wRun_ = 0;
    relay(run);
}

void Connection::gameBytes(const char* bytes, std::size_t n) {
    if (finished_ || n == 0) return;
    if (play_ == Play::Relaying) {
        writeRaw(std::string(bytes, n));
    } else if (play_ == Play::Starting) {
        gameHold_.append(bytes, n);
        withinCap();
    }
    touch();
}

void Connection::watchGiveUp(Clock::time_point now) {
    const DataLinkCore& core = link_.core();
    const LinkCounters& c = core.counters();
    std::int32_t rounds = c.requeues + c.timerExpiries;
    std::int64_t inFlight = core.framesToSend() + core.framesUnacked();
    std::int64_t acked = framesSent_ - inFlight;
    if (acked != lastAcked_) {
        lastAcked_ = acked;
        retransmits_ = 0;
    }
    if (rounds == lastRounds_) return;
    lastRounds_ = rounds;
    // While the client plays its link is silent; nothing is counted against it.
    if (play_ != Play::None || inFlight == 0) return;
    // The NAKs of one burst (a client short of room, say) count as one round, as the timer's
    // expiries do: one per period of the timer.
    if (retransmits_ == 0 ||
        now - lastRetransmit_ >= std::chrono::seconds(DataLinkCore::TimerSeconds)) {
        ++retransmits_;
        lastRetransmit_ = now;
    }
    if (retransmits_ > DataLinkCore::MaxRetries + 1)
        end("the data link gave up (frames asked for again and again, never acknowledged)");
}

void Connection::back(const char* how, Clock::time_point now) {
    // The link's clock goes on from where it stood, so no frame is overdue for the game's sake.
    linkLag_ = seconds(now) - gameLinkTime_;
    play_ = Play::None;
    probed_ = false;
    wRun_ = 0;
    token_ = Token::None;
    gameHold_.clear();
    logLine(std::string("back from the game: ") + how);
    service_.returned(session_);
}

void Connection::collectOutput() {
    const std::string& out = link_.output();
    if (out.empty()) return;
    // Copied rather than taken, so that neither buffer has to grow again next time.
    socketOut_ += out;
    link_.consumeOutput(out.size());
    withinCap();
}

void Connection::enqueue(Message& m, Kind kind) {
    if (finished_) return;
    std::string envelope = writer_.encode(m);
    if (envelope.empty()) {
        const char* name = messageName(m.kind());
        logLine(std::string("could not encode a ") + (name ? name : "message"));
        return;
    }
    queuedBytes_ += envelope.size();
    queue_.push_back(Outgoing{std::move(envelope), 0, kind, serial_++});
    if (!withinCap()) return;
    pumpQueue(lastNow_);
    onWritable();
    touch();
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
    play_ = mode == 'N' ? Play::Starting : Play::Held;
    gameMode_ = mode;
    // What is queued now (the play signal) still goes out; the rest waits.
    gameBarrier_ = serial_;
    nextProbe_ = lastNow_ + config_.probeEvery;
    probed_ = false;
    wRun_ = 0;
    token_ = Token::None;
    skipW_ = false;
    touch();
}

void Connection::pumpQueue(Clock::time_point now) {
    while (!queue_.empty() && !finished_ && online_) {
        Outgoing& o = queue_.front();
        if (play_ != Play::None && o.serial >= gameBarrier_) break;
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
            queuedBytes_ -= k;
            ++framesSent_;
        }
        if (o.sent < o.envelope.size()) break;
        queue_.pop_front();
    }
    collectOutput();
}

void Connection::tick(Clock::time_point now) {
    Call call(*this);
    if (finished_) return;
    lastNow_ = now;
    if (!online_ && !hangingUp_ && now - commandSince_ >= config_.commandLimit)
        return end("closed: it did not go online within " +
                   std::to_string(config_.commandLimit.count()) + " s");
    if (online_) {
        if (play_ == Play::Relaying) {
            if (wRun_ && now - wSince_ >= kWHold) flushHeldW();
        } else if (play_ != Play::Starting) {
            // During a game of mode 'N' the link says nothing at all: the game owns the line.
            if (link_.poll(linkSeconds(now)) < 0) return end("the link's output overflowed");
            watchGiveUp(now);
            if (finished_) return;
            if (link_.dead()) return end("the data link gave up (no acknowledgement)");
            pumpQueue(now);
        }
        // The link's own ENQ waits with its clock, so the probe also asks for a frame still
        // unacknowledged; only between frames.
        const DataLinkCore& core = link_.core();
        if (play_ == Play::Held && now >= nextProbe_) {
            if (core.framesToSend() == 0 && core.pendingReplies() == 0 &&
                (queue_.empty() || queue_.front().serial >= gameBarrier_)) {
                // Answered by the client's link only once the client runs again.
                socketOut_ += kDle;
                socketOut_ += kEnq;
                probed_ = true;
                nextProbe_ = now + config_.probeEvery;
            } else {
                nextProbe_ = now + std::chrono::milliseconds(100);
            }
        }
    }
    if (hangingUp_ && !wantsWrite() && (queue_.empty() || !online_)) return end("hung up");
    onWritable();
}

Connection::Clock::time_point Connection::nextDeadline() const {
    using namespace std::chrono_literals;
    auto soonest = Clock::time_point::max();
    auto take = [&soonest](Clock::time_point t) { soonest = std::min(soonest, t); };
    if (finished_) return soonest;
    if (hangingUp_ && !wantsWrite()) take(lastNow_);
    if (!online_) {
        take(commandSince_ + config_.commandLimit);
        return soonest;
    }
    switch (play_) {
    case Play::Relaying:
        if (wRun_) take(wSince_ + kWHold);
        return soonest;
    case Play::Starting:
        return soonest;
    case Play::Held:
        take(nextProbe_);
        return soonest;
    case Play::None:
        break;
    }
    const DataLinkCore& core = link_.core();
    // The link's timer counts whole seconds.
    if (core.framesToSend() + core.framesUnacked() + core.pendingReplies() > 0) take(lastNow_ + 1s);
    if (!queue_.empty() && queue_.front().sent == 0) {
        const Outgoing& o = queue_.front();
        if (o.kind == Kind::AfterReset && resetWaiting_) take(resetAt_);
        if (o.kind == Kind::Paced && link_.drained()) take(lastPaced_ + config_.pace);
    }
    return soonest;
}

void Connection::shutdown(const char* why) {
    if (finished_) return;
    // The client shows the reason while it is not logged in yet.
    if (online_ && play_ == Play::None) {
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
    // The service may be in the middle of a request of this session (a reply that did not
    // fit, a write that failed): it is told once that call has returned (release()).
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // What it held is given back now, not when the server gets round to deleting it.
    std::deque<Outgoing>().swap(queue_);
    queuedBytes_ = 0;
    std::string().swap(socketOut_);
    socketSent_ = 0;
    std::string().swap(gameHold_);
    link_.close();
    link_.takeOutput();
    touch();
}

} // namespace matchmaker
