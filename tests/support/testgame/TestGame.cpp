// A stand-in for a two-player game in play mode 'N'. It opens the serial line the client lent it
// (the path in PARLOMEX_GAME_LINE) raw, says who it is and what it was asked to play, waits for
// the other player's line and prints it:
//
//   testgame [-tSECONDS] [-iMILLISECONDS] NICKNAME [ARGUMENT...]
//
// The line it writes is "TESTGAME NICKNAME" and, when there are arguments, a blank and the
// arguments joined by '|', ended by a line feed. It repeats the line every -i milliseconds
// (default 500), since the other side may not be listening yet, until the other player's line has
// come; then it writes it once more, for a side that came late, and ends. Anything on the line
// before "TESTGAME " (link bytes, the filler) is skipped.
//
// Exit status: 0 a well-formed line came from the other side, 1 bad usage, 2 no line to open,
// 3 the line failed, 4 nothing came within -t seconds (default 10), 5 a malformed line came.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr const char* kMarker = "TESTGAME ";
constexpr std::size_t kMaxLine = 512;

using Clock = std::chrono::steady_clock;

bool printable(const std::string& s) {
    for (unsigned char c : s)
        if (c < 32 || c > 126) return false;
    return true;
}

bool validNickname(const std::string& s) {
    if (s.empty() || s.size() > 20) return false;
    for (unsigned char c : s)
        if (!(std::isalnum(c) || c == '_' || c == '-')) return false;
    return true;
}

// "TESTGAME NICK" or "TESTGAME NICK ARGS", printable.
bool wellFormed(const std::string& line) {
    if (line.compare(0, std::strlen(kMarker), kMarker) != 0 || !printable(line)) return false;
    std::string rest = line.substr(std::strlen(kMarker));
    return validNickname(rest.substr(0, rest.find(' ')));
}

bool writeAll(int fd, const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
        ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
            continue;
        }
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int usage() {
    std::fprintf(stderr, "usage: testgame [-tSECONDS] [-iMILLISECONDS] NICKNAME [ARGUMENT...]\n");
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    int timeoutSeconds = 10, intervalMs = 500;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
        char* end = nullptr;
        long v = std::strtol(argv[i] + 2, &end, 10);
        if (*end != '\0' || v <= 0 || v > 3600000) return usage();
        if (argv[i][1] == 't')
            timeoutSeconds = static_cast<int>(v);
        else if (argv[i][1] == 'i')
            intervalMs = static_cast<int>(v);
        else
            return usage();
    }
    if (i >= argc || !validNickname(argv[i])) return usage();
    std::string mine = std::string(kMarker) + argv[i];
    for (int a = i + 1; a < argc; ++a)
        mine += std::string(a == i + 1 ? " " : "|") + argv[a];
    mine += "\n";

    const char* path = std::getenv("PARLOMEX_GAME_LINE");
    if (!path || !*path) {
        std::fprintf(stderr, "testgame: PARLOMEX_GAME_LINE is not set\n");
        return 2;
    }
    int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "testgame: %s: %s\n", path, std::strerror(errno));
        return 2;
    }
    termios t{};
    if (::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
    }
    std::printf("sent: %.*s\n", static_cast<int>(mine.size() - 1), mine.c_str());

    auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    auto nextSend = Clock::now();
    std::string pending; // bytes of the line being received
    for (;;) {
        auto now = Clock::now();
        if (now >= nextSend) {
            if (!writeAll(fd, mine)) {
                std::fprintf(stderr, "testgame: write: %s\n", std::strerror(errno));
                return 3;
            }
            nextSend = now + std::chrono::milliseconds(intervalMs);
        }
        if (now >= deadline) {
            std::fprintf(stderr, "testgame: no line from the other player\n");
            return 4;
        }
        auto wait = std::min(deadline, nextSend) - now;
        int ms =
            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count());
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms + 1) <= 0) continue;
        char buf[1024];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) {
            std::fprintf(stderr, "testgame: read: %s\n",
                         n == 0 ? "end of line" : std::strerror(errno));
            return 3;
        }
        for (ssize_t k = 0; k < n; ++k) {
            char c = buf[k];
            if (c != '\n') {
                pending.push_back(c);
                // Far from any line of ours: keep only the tail, where the marker may start.
                if (pending.size() > 4 * kMaxLine) pending.erase(0, pending.size() - kMaxLine);
                continue;
            }
            std::size_t at = pending.find(kMarker);
            std::string line = at == std::string::npos ? std::string() : pending.substr(at);
            pending.clear();
            if (at == std::string::npos) continue;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::printf("got: %s\n", line.c_str());
            if (line.size() > kMaxLine || !wellFormed(line)) {
                std::fprintf(stderr, "testgame: malformed line from the other player\n");
                return 5;
            }
            writeAll(fd, mine); // for the other side, should it have missed the earlier ones
            ::close(fd);
            return 0;
        }
    }
}
