/*
 * Accepts one client and serves it on a single thread until the client hangs up or the object is
 * destroyed. Each round reads what came, keeps it raw and also feeds it to the link, so framed
 * payloads and unframed game text can both be checked from the same bytes. The mutex covers the
 * raw bytes, the received payloads and the outgoing queue, which the test's thread shares; the
 * link stays local to the loop and needs no lock.
 */
#pragma once
// The far end of the serial line for the tests of play mode 'N': a TCP server on 127.0.0.1 and an
// ephemeral port (reached through the virtual modem's terminal server) that speaks the data link
// on its own thread and keeps every raw byte it got. When the line "TESTGAME <nick>..." of the
// client's game has come, it answers once, raw, with the other player's line.

#include "comms/BufferedDataLink.h"
#include "tests/support/LoopbackListener.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class GameFarEnd {
public:
    GameFarEnd(std::string gameLine, std::string reply)
        : gameLine_(std::move(gameLine)), reply_(std::move(reply)) {
        listen_ = listenOnLoopback(port_, 1);
        // Started in the body, when the members declared after thread_ are initialized too and the
        // port is known.
        thread_ = std::thread([this] { run(); });
    }
    ~GameFarEnd() {
        // The thread must end before listen_ is closed, since it may still be polling it. Its
        // polls wait 20 ms at most, so it sees the flag soon even if no client ever came.
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }
    GameFarEnd(const GameFarEnd&) = delete;
    GameFarEnd& operator=(const GameFarEnd&) = delete;

    std::uint16_t port() const { return port_; }
    std::string raw() {
        std::lock_guard<std::mutex> lock(mutex_);
        return raw_;
    }
    std::vector<std::string> received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    bool answered() const { return answered_; }
    void send(std::string payload) {
        std::lock_guard<std::mutex> lock(mutex_);
        outgoing_.push_back(std::move(payload));
    }

private:
    static std::int32_t seconds() {
        return static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                             std::chrono::steady_clock::now().time_since_epoch())
                                             .count());
    }
    void run() {
        int fd = -1;
        while (!stop_ && fd < 0) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0)
                fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        }
        BufferedDataLink link;
        std::string payload;
        while (!stop_ && fd >= 0) {
            // POLLOUT is asked for only while output waits; a writable socket would otherwise end
            // every poll at once and the loop would spin.
            pollfd p{fd, static_cast<short>(POLLIN | (link.output().empty() ? 0 : POLLOUT)), 0};
            ::poll(&p, 1, 10);
            char buf[4096];
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n == 0) break;
            // The socket does not block, so a quiet round gives -1 and counts as 0 bytes. The link
            // is still fed, which tells it the time.
            std::size_t got = n > 0 ? static_cast<std::size_t>(n) : 0;
            link.feed(buf, got, seconds());
            {
                std::lock_guard<std::mutex> lock(mutex_);
                raw_.append(buf, got);
                std::size_t at = raw_.find(gameLine_);
                // The line can come in pieces: after "TESTGAME al" and "ice 3|FAST" there is still
                // no answer, only the '\n' brings it. The reply goes to the socket directly, not
                // through the link, so it carries no framing.
                if (!answered_ && at != std::string::npos &&
                    raw_.find('\n', at) != std::string::npos) {
                    (void)!::write(fd, reply_.data(), reply_.size());
                    answered_ = true;
                }
                // A payload leaves the queue only once the link has taken it; a refused one stays
                // in front for the next round, which keeps the order.
                while (!outgoing_.empty() &&
                       link.send(outgoing_.front().data(),
                                 static_cast<std::int32_t>(outgoing_.front().size()),
                                 seconds()) > 0)
                    outgoing_.pop_front();
                while (link.receive(payload))
                    received_.push_back(payload);
            }
            if (!link.output().empty()) {
                ssize_t w = ::write(fd, link.output().data(), link.output().size());
                // A write may take only part of the output; the rest stays in the link for the
                // next round.
                if (w > 0) link.consumeOutput(static_cast<std::size_t>(w));
            }
        }
        if (fd >= 0) ::close(fd);
    }

    std::string gameLine_;
    std::string reply_;
    int listen_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> answered_{false};
    std::mutex mutex_;
    std::string raw_;
    std::vector<std::string> received_;
    std::deque<std::string> outgoing_;
};
