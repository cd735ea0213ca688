/*
 * Plays the far side of a serial line on a thread of its own: modem, terminal server, then data
 * link peer. The loop in run polls the descriptor, hands received bytes to input, which treats
 * them according to the current phase, and writes out whatever has gathered in out_. Phases move
 * from Command to Terminal on a dial, to Link on the tcp line, to Escape when the test asks for
 * it, and back to Command after "+++". The test's thread reads the state under the mutex; the stop
 * and unplug requests are atomics.
 */
#include "support/FarEnd.h"

#include "platform/serial/NonBlockingIo.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

const char* const banner = "\r\nterminal server\r\n\r\n";
const char* const prompt = "ascend% ";

std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Changes ASCII letters only, so that "atdt" and "ATDT" are recognised alike.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Splits on runs of spaces without giving empty words: " tcp  host 7" yields three.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

} // namespace

FarEnd::FarEnd(int fd, std::vector<std::string> answers) : fd_(fd), answers_(std::move(answers)) {
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    // Started in the body, after all members are built, because the thread uses the mutex and
    // others declared after thread_.
    thread_ = std::thread([this] { run(); });
}

FarEnd::~FarEnd() {
    stop_ = true;
    // The loop may close the descriptor itself and set fd_ to -1, so fd_ is looked at only after
    // the join.
    thread_.join();
    if (fd_ >= 0) ::close(fd_);
}

FarEnd::Phase FarEnd::phase() {
    std::lock_guard<std::mutex> lock(mutex_);
    return phase_;
}

bool FarEnd::callUp() {
    std::lock_guard<std::mutex> lock(mutex_);
    return callUp_;
}

std::vector<std::string> FarEnd::commandLines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return commandLines_;
}

std::string FarEnd::terminalCommand() {
    std::lock_guard<std::mutex> lock(mutex_);
    return terminalCommand_;
}

std::vector<std::string> FarEnd::received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

std::size_t FarEnd::answered() {
    std::lock_guard<std::mutex> lock(mutex_);
    return answered_;
}

bool FarEnd::idle() {
    std::lock_guard<std::mutex> lock(mutex_);
    return peer_.idle() && out_.empty();
}

// Stricter than idle, which also holds before the answers have been handed to the peer.
bool FarEnd::delivered() {
    std::lock_guard<std::mutex> lock(mutex_);
    return answered_ == answers_.size() && peer_.idle() && out_.empty();
}

LinkPeer::Stats FarEnd::stats() {
    std::lock_guard<std::mutex> lock(mutex_);
    return peer_.stats();
}

void FarEnd::expectHangUp() {
    std::lock_guard<std::mutex> lock(mutex_);
    phase_ = Phase::Escape;
    pluses_ = 0;
}

// Leaves the closing to the loop's thread, so the descriptor never disappears under its poll or
// read.
void FarEnd::unplug() {
    unplug_ = true;
    while (!unplugged_)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void FarEnd::run() {
    while (!stop_) {
        // Comes before the gone_ test, so that unplug also returns when a read has already failed.
        if (unplug_ && fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
            gone_ = true;
            unplugged_ = true;
        }
        if (gone_) {
            // A closed other side keeps the descriptor readable (hung up): do not spin on it.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        // The lock is dropped again before the poll, which may wait 5 ms, so the getters are not
        // held up by it.
        bool writing;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            writing = !out_.empty();
        }
        // POLLOUT is asked for only with bytes waiting; an idle line is nearly always writable and
        // the poll would return at once each time round.
        pollfd p{fd_, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0};
        ::poll(&p, 1, 5);
        char buf[4096];
        // Runs even when the poll timed out, which is why the descriptor was made non-blocking.
        ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n < 0 && !platform::transientIoError(errno)) gone_ = true;

        std::lock_guard<std::mutex> lock(mutex_);
        std::int64_t now = steadyMs();
        if (n > 0) input(buf, static_cast<std::size_t>(n), now);
        if (phase_ == Phase::Link) {
            // One answer goes out per payload received. With three payloads in and two answers
            // given, both are sent and the third payload gets none.
            while (answered_ < answers_.size() && answered_ < received_.size())
                peer_.send(answers_[answered_++]);
            out_ += peer_.give(4096, now);
        }
        if (!out_.empty()) {
            ssize_t w = ::write(fd_, out_.data(), out_.size());
            // A short write keeps the remainder, and a failed one keeps everything, for the next
            // pass.
            if (w > 0) out_.erase(0, static_cast<std::size_t>(w));
        }
    }
}

// Called with the mutex held. It goes byte by byte because the phase can change inside one buffer:
// bytes behind the CR of the tcp line already belong to the link.
void FarEnd::input(const char* bytes, std::size_t n, std::int64_t nowMs) {
    for (std::size_t i = 0; i < n; ++i) {
        char c = bytes[i];
        switch (phase_) {
        case Phase::Link:
            peer_.take(std::string_view(&c, 1), nowMs);
            while (!peer_.delivered().empty()) {
                received_.push_back(std::move(peer_.delivered().front()));
                peer_.delivered().pop_front();
            }
            break;
        case Phase::Escape:
            // Any other byte starts the count again, so "++a+++" takes effect at its last plus.
            pluses_ = c == '+' ? pluses_ + 1 : 0;
            if (pluses_ == 3) {
                say("\r\nOK\r\n");
                phase_ = Phase::Command; // the call stays up until ATH
            }
            break;
        default:
            typed(c);
        }
    }
}

void FarEnd::typed(char c) {
    say(std::string(1, c)); // echo
    if (c == '\r') {
        std::string line;
        // Empties line_ before the line is handled, ready for the next one.
        line.swap(line_);
        if (phase_ == Phase::Terminal) {
            say("\n");
            terminalLine(line);
        } else {
            commandLine(line);
        }
        return;
    }
    // Control characters such as a line feed are echoed but kept out of the line.
    if (static_cast<unsigned char>(c) >= 32) line_.push_back(c);
}

void FarEnd::commandLine(const std::string& line) {
    commandLines_.push_back(line);
    std::string at = upper(line);
    if (at.rfind("AT", 0) != 0) return; // not for the modem
    // A dial while a call is up falls through to the plain OK and changes no phase.
    if (at.rfind("ATD", 0) == 0 && !callUp_) {
        callUp_ = true;
        say("\r\nCONNECT 38400\r\n");
        say(banner);
        say(prompt);
        phase_ = Phase::Terminal;
        return;
    }
    if (at.rfind("ATH", 0) == 0) callUp_ = false;
    say("\r\nOK\r\n");
}

void FarEnd::terminalLine(const std::string& line) {
    std::vector<std::string> w = words(line);
    // Exactly three words open the link, and no prompt follows. An empty line just gets the prompt
    // again.
    if (w.size() == 3 && w[0] == "tcp") {
        terminalCommand_ = line;
        phase_ = Phase::Link;
        return;
    }
    if (!w.empty()) say("?Unknown command\r\n");
    say(prompt);
}
