/*
 * Relays bytes between a COM port's SerialLine and a pseudo-terminal that another program opens by
 * its path. open() detaches the line from its UART, pump() serves both directions until neither
 * moves anything, and close() drains the game's last output before attaching the line again. Each
 * direction has its own string, where bytes wait that the receiving side has not taken yet.
 * Between pumps the caller can poll the descriptors from wakeOn().
 */
#include "platform/proc/GameLine.h"

#include "platform/pc/Machine.h"
#include "platform/serial/NonBlockingIo.h"
#include "platform/serial/PtyLine.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t kChunk = 4096;
constexpr auto kQuiet = std::chrono::milliseconds(100);
constexpr auto kDrainAtMost = std::chrono::seconds(2);

} // namespace

bool GameLine::open(int com, std::string& error) {
    // A second open succeeds without looking at com; the line already lent stays.
    if (isOpen()) return true;
    std::string label = "COM" + std::to_string(com + 1);
    std::shared_ptr<SerialLine> line = lineOfCom(com);
    if (!line) {
        error = label + ": no line to lend";
        return false;
    }
    if (!line->open(error)) return false;
    std::string slavePath;
    int master = openRawPtyMaster(slavePath);
    if (master < 0) {
        error = label + ": game line: " + std::strerror(errno);
        return false;
    }
    int slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0) {
        error = label + ": game line " + slavePath + ": " + std::strerror(errno);
        ::close(master);
        return false;
    }
    // Members are set only after every step has succeeded, so isOpen() stays false after a
    // failure.
    com_ = com;
    line_ = std::move(line);
    master_ = master;
    slave_ = slave;
    slavePath_ = slavePath;
    toGame_.clear();
    toLine_.clear();
    toGameCount_ = fromGameCount_ = 0;
    attachLine(com_, nullptr); // the UART hears nothing of the game; DTR stays as it was
    return true;
}

std::string GameLine::environmentEntry() const {
    return std::string(kVariable) + "=" + slavePath_;
}

bool GameLine::lineToGame() {
    bool moved = false;
    // Above the limit the line is not read, so the backlog stays on its side. The test precedes
    // the read, so the string can reach 65535 + 4096 bytes.
    if (toGame_.size() < kHeld) {
        std::uint8_t buf[kChunk];
        std::size_t n = line_->read(buf, sizeof buf);
        toGame_.append(reinterpret_cast<const char*>(buf), n);
        moved = n > 0;
    }
    if (!toGame_.empty()) {
        WriteOutcome w =
            writeOutcome(::write(master_, toGame_.data(), toGame_.size()), toGame_.size());
        toGame_.erase(0, w.taken);
        toGameCount_ += w.taken;
        if (w.failed) toGame_.clear(); // nobody can read them any more
        moved = moved || w.taken > 0;
    }
    return moved;
}

bool GameLine::gameToLine() {
    bool moved = false;
    if (toLine_.size() < kHeld) {
        char buf[kChunk];
        ssize_t n = ::read(master_, buf, sizeof buf);
        // Zero or an error counts as nothing waiting, so the relay carries on while the game has
        // the slave closed.
        if (n > 0) {
            toLine_.append(buf, static_cast<std::size_t>(n));
            moved = true;
        }
    }
    if (!toLine_.empty()) {
        std::size_t put =
            line_->write(reinterpret_cast<const std::uint8_t*>(toLine_.data()), toLine_.size());
        toLine_.erase(0, put);
        fromGameCount_ += put;
        moved = moved || put > 0;
    }
    return moved;
}

void GameLine::pump() {
    if (!isOpen()) return;
    // Each side until it is still, so a burst does not wait for the next turn.
    for (int i = 0; i < 64; ++i) {
        // Both calls run on each pass, even if the first moved something. The 64 passes bound the
        // turn when data keeps flowing.
        bool in = lineToGame();
        bool out = gameToLine();
        if (!in && !out) break;
    }
}

void GameLine::wakeOn(std::vector<pollfd>& fds) const {
    if (!isOpen()) return;
    short masterEvents = POLLIN;
    // Asked for only with bytes waiting; an idle writable descriptor would end every poll at once.
    if (!toGame_.empty()) masterEvents |= POLLOUT;
    fds.push_back({master_, masterEvents, 0});
    int fd = line_->waitFd();
    if (fd >= 0) {
        short events = POLLIN;
        if (!toLine_.empty() || line_->wantsWrite()) events |= POLLOUT;
        fds.push_back({fd, events, 0});
    }
}

void GameLine::close() {
    if (!isOpen()) return;
    // The game's last bytes may still be on their way through the terminal when it has ended.
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now(), lastMoved = start;
    // Each move restarts the 100 ms of quiet, while the two seconds count from the start, so a
    // game that keeps writing cannot hold up the close.
    while (Clock::now() - lastMoved < kQuiet && Clock::now() - start < kDrainAtMost) {
        // Only the game's output is drained; bytes still held for the game are not delivered.
        if (gameToLine()) lastMoved = Clock::now();
        pollfd p{master_, POLLIN, 0};
        ::poll(&p, 1, 10);
    }
    ::close(master_);
    ::close(slave_);
    // Marks the object closed, so the destructor's close() does nothing after an explicit one.
    master_ = slave_ = -1;
    // Has to come before line_ and com_ are cleared, since it needs both.
    attachLine(com_, line_);
    line_.reset();
    com_ = -1;
}

} // namespace platform
