/*
 * Emulates a modem that, once dialled, offers a small terminal server able to join the line to a
 * TCP link. Bytes from the UART enter through write and go either to the link or to the line
 * editor in typed; replies gather in out_ and leave through read, ahead of link data. There is no
 * timer here: read and write call service first, and that is where the escape guard time, the
 * progress of a connection and the loss of a link are noticed. mode_ says who gets the input,
 * while callUp_ and carrier_ follow the call itself and can outlast a mode.
 */
#include "platform/serial/VirtualModem.h"

#include "platform/serial/TcpLink.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace platform {

namespace {

const char* const banner = "\r\nParlomex terminal server\r\n\r\n";
const char* const promptText = "ascend% ";

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Runs of blanks count as one separator and never yield an empty word, so "  tcp  host 23" gives
// three words.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSpace(line[i]))
            ++i;
        std::size_t start = i;
        while (i < line.size() && !isSpace(line[i]))
            ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// Admits only characters of names and numeric addresses, the colon being there for IPv6. 253 is
// the longest a DNS name can be in text form.
bool validHost(const std::string& host) {
    if (host.empty() || host.size() > 253) return false;
    for (char c : host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '-' || c == ':' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// What an AT line asks for, as far as this modem cares.
struct AtRequest {
    bool dial = false;
    bool hangUp = false;
};

// Needs a line of at least two characters, which commandLine checks. Letters it does not know are
// skipped with their digits: "ATE1H0" passes over E1 and then finds the hang-up.
AtRequest parseAt(const std::string& line) {
    AtRequest r;
    std::size_t i = 2; // after "AT"
    while (i < line.size()) {
        char c = upper(line[i++]);
        if (c == 'D') {
            r.dial = true;
            break; // the rest is the number
        }
        if (c == 'H') {
            // H and H0 hang up; H1 goes off hook and does not.
            bool offHook = i < line.size() && line[i] == '1';
            r.hangUp = r.hangUp || !offHook;
        } else if (c == 'Z') {
            r.hangUp = true;
        }
        // Skips the letter after '&', so the D in "AT&D2" is not taken for a dial command.
        if (c == '&' && i < line.size()) ++i;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9')
            ++i;
    }
    return r;
}

} // namespace

VirtualModem::VirtualModem()
    : dialer_([](const std::string& host, const std::string& port) -> std::unique_ptr<ByteLink> {
          return TcpLink::start(host, port);
      }),
      clock_([] {
          return std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
              .count();
      }) {}

VirtualModem::~VirtualModem() = default;

bool VirtualModem::open(std::string& error) {
    (void)error;
    open_ = true;
    return true;
}

void VirtualModem::say(const std::string& text) {
    // Text that does not fit within maxBuffered is dropped.
    std::size_t room = maxBuffered > out_.size() ? maxBuffered - out_.size() : 0;
    out_.insert(out_.end(), text.begin(), text.begin() + std::min(room, text.size()));
}

void VirtualModem::prompt() {
    say(promptText);
}

// Ends the call from any mode. The link and the bytes queued for it go first, then the text is
// queued, because the carrier decision below depends on whether out_ is empty.
void VirtualModem::hangUp(const std::string& text) {
    link_.reset();
    toLink_.clear();
    callUp_ = false;
    mode_ = Mode::Command;
    line_.clear();
    lineTooLong_ = false;
    pluses_ = 0;
    say(text);
    // DCD drops once the UART has taken what was said, so no answer is cut off by it.
    if (out_.empty())
        carrier_ = false;
    else
        dropCarrierWhenDrained_ = true;
}

void VirtualModem::flushToLink() {
    while (link_ && !toLink_.empty()) {
        std::uint8_t chunk[512];
        std::size_t k = std::min(toLink_.size(), sizeof chunk);
        std::copy_n(toLink_.begin(), k, chunk);
        std::size_t put = link_->write(chunk, k);
        // Only what the link took is removed; a short write ends the loop and the rest keeps its
        // place for the next flush.
        toLink_.erase(toLink_.begin(), toLink_.begin() + static_cast<std::ptrdiff_t>(put));
        if (put < k) break;
    }
}

void VirtualModem::service() {
    std::int64_t now = clock_();
    // The third plus must be followed by guardMs of silence: with plusMs_ at 5000 the switch comes
    // at 6000 or later. Any byte in between resets pluses_ in watchEscape.
    if (callUp_ && pluses_ == 3 && now - plusMs_ >= guardMs) {
        pluses_ = 0;
        mode_ = Mode::Command; // the call stays up; ATH ends it
        line_.clear();
        say("\r\nOK\r\n");
    }
    if (mode_ == Mode::Connecting && link_) {
        ByteLink::State s = link_->progress();
        if (s == ByteLink::State::Up) {
            mode_ = Mode::Online;
        } else if (s == ByteLink::State::Down) {
            // The error text is fetched before the link is destroyed. Unlike hangUp, a failed
            // connection keeps the call and the carrier and returns to the prompt, but drops what
            // was typed ahead.
            say("tcp: " + target_ + ": " + link_->error() + "\r\n");
            link_.reset();
            toLink_.clear();
            mode_ = Mode::Terminal;
            prompt();
        }
    }
    // Runs after the change to Online, so bytes typed while connecting go out in the same pass.
    if (link_ && link_->progress() == ByteLink::State::Up) flushToLink();
    if (link_ && link_->progress() == ByteLink::State::Down && mode_ != Mode::Connecting)
        hangUp("\r\nNO CARRIER\r\n");
}

std::size_t VirtualModem::read(std::uint8_t* buffer, std::size_t n) {
    service();
    std::size_t k = std::min(n, out_.size());
    std::copy_n(out_.begin(), k, buffer);
    out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(k));
    if (out_.empty() && dropCarrierWhenDrained_) {
        dropCarrierWhenDrained_ = false;
        carrier_ = false;
    }
    // Link data waits until every queued reply has been read, which keeps the order on the line.
    // Outside Online it is left in the link.
    if (k < n && out_.empty() && link_ && callUp_ && mode_ == Mode::Online) {
        k += link_->read(buffer + k, n - k);
        if (link_->progress() == ByteLink::State::Down) hangUp("\r\nNO CARRIER\r\n");
    }
    return k;
}

// The first plus counts only after guardMs without input: with the last byte at 1000, one at 2000
// counts and one at 1999 does not. The second and third may follow at any pace; a fourth, or any
// other byte, starts over.
void VirtualModem::watchEscape(std::uint8_t c, std::int64_t now) {
    if (c == '+' && (pluses_ > 0 ? pluses_ < 3 : now - lastInputMs_ >= guardMs)) {
        ++pluses_;
        plusMs_ = now;
    } else {
        pluses_ = 0;
    }
    lastInputMs_ = now;
}

std::size_t VirtualModem::write(const std::uint8_t* bytes, std::size_t n) {
    service();
    std::int64_t now = clock_();
    std::size_t taken = 0;
    while (taken < n) {
        std::uint8_t c = bytes[taken];
        // Checked anew for each byte, since typed can change the mode: what follows the carriage
        // return of a tcp command in the same buffer already goes to the link.
        if (mode_ == Mode::Online || mode_ == Mode::Connecting) {
            // Writing directly is allowed only with toLink_ empty, or new bytes would overtake
            // queued ones.
            if (mode_ == Mode::Online && toLink_.empty() && link_) {
                // Straight through; what the socket does not take now stays with the UART.
                std::size_t run = n - taken;
                std::size_t put = link_->write(bytes + taken, run);
                // Only bytes the link accepted are watched; the others stay with the caller and
                // would be counted twice.
                for (std::size_t i = 0; i < put; ++i)
                    watchEscape(bytes[taken + i], now);
                taken += put;
                if (put < run) break;
                continue;
            }
            if (toLink_.size() >= maxBuffered) break;
            toLink_.push_back(c);
            watchEscape(c, now);
            ++taken;
            continue;
        }
        if (out_.size() >= maxBuffered) break; // nobody reads the echo: hold the line
        if (callUp_)
            watchEscape(c, now);
        else
            lastInputMs_ = now;
        typed(c);
        ++taken;
    }
    if (mode_ == Mode::Online) flushToLink();
    return taken;
}

void VirtualModem::typed(std::uint8_t c) {
    out_.push_back(c); // echo
    if (c == '\r') {
        std::string line;
        // The handlers get their own copy, because hangUp clears line_ while commandLine is
        // running.
        line.swap(line_);
        bool tooLong = lineTooLong_;
        lineTooLong_ = false;
        if (mode_ == Mode::Terminal) {
            say("\n");
            if (tooLong) {
                say("?Line too long\r\n");
                prompt();
            } else {
                terminalLine(line);
            }
        } else if (tooLong) {
            say("\r\nERROR\r\n");
        } else {
            commandLine(line);
        }
        return;
    }
    // The line feed of a CR LF pair is echoed but adds nothing to the line.
    if (c == '\n') return;
    if (c == 8 || c == 127) {
        if (!line_.empty()) line_.pop_back();
        return;
    }
    if (c < 32) return;
    // The flag outlives backspaces, so a line that lost characters is refused at the carriage
    // return instead of being run cut short.
    if (line_.size() >= maxLine)
        lineTooLong_ = true;
    else
        line_.push_back(static_cast<char>(c));
}

void VirtualModem::commandLine(const std::string& raw) {
    std::size_t start = 0;
    while (start < raw.size() && isSpace(raw[start]))
        ++start;
    std::string line = raw.substr(start);
    if (line.size() < 2 || upper(line[0]) != 'A' || upper(line[1]) != 'T')
        return; // not for the modem
    AtRequest r = parseAt(line);
    // Hanging up wins over dialling in the same line: "ATHDT5" during a call only ends it. Without
    // a call, ATH just answers OK.
    if (r.hangUp && callUp_) {
        hangUp("\r\nOK\r\n");
        return;
    }
    // The number is ignored; every dial reaches the terminal server. Dialling during a call falls
    // through to OK.
    if (r.dial && !callUp_) {
        say("\r\nCONNECT " + std::to_string(rate_ ? rate_ : 9600) + "\r\n");
        callUp_ = true;
        carrier_ = true;
        // An earlier hang-up may still be waiting for out_ to drain; left set, it would drop the
        // carrier of this new call.
        dropCarrierWhenDrained_ = false;
        mode_ = Mode::Terminal;
        lastInputMs_ = clock_();
        say(banner);
        prompt();
        return;
    }
    say("\r\nOK\r\n");
}

void VirtualModem::terminalLine(const std::string& line) {
    std::vector<std::string> w = words(line);
    if (w.empty()) {
        prompt();
        return;
    }
    if (w[0] != "tcp") {
        say("?Unknown command\r\n");
        prompt();
        return;
    }
    if (w.size() != 3 || !validHost(w[1]) || !validTcpPort(w[2])) {
        say("usage: tcp <host> <port>\r\n");
        prompt();
        return;
    }
    // Kept in a member because service needs it if the connection fails later.
    target_ = w[1] + " " + w[2];
    link_ = dialer_(w[1], w[2]);
    if (!link_) {
        say("tcp: " + target_ + ": cannot connect\r\n");
        prompt();
        return;
    }
    mode_ = Mode::Connecting;
    // Acts at once on a link that is already up or has already failed, without waiting for the
    // next read or write.
    service();
}

void VirtualModem::setControl(bool dtr, bool rts) {
    (void)rts;
    // Only the fall of DTR counts; repeated calls with it low change nothing.
    if (dtr_ && !dtr) {
        // Nobody is listening any more: end any call and forget what was still to be said,
        // including an answer whose reading would have dropped the carrier.
        if (callUp_) hangUp("");
        out_.clear();
        line_.clear();
        carrier_ = false;
        dropCarrierWhenDrained_ = false;
    }
    dtr_ = dtr;
}

ModemStatus VirtualModem::status() {
    ModemStatus s;
    s.cts = s.dsr = true; // powered and ready
    s.dcd = carrier_;
    return s;
}

int VirtualModem::waitFd() const {
    return link_ ? link_->fd() : -1;
}

// Bytes in toLink_ count too, so that the caller waits for the socket to become writable and they
// get flushed.
bool VirtualModem::wantsWrite() const {
    return link_ && (!toLink_.empty() || link_->wantsWrite());
}

} // namespace platform
