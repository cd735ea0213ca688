#pragma once
// A COM port's line lent to a game (play mode 'N'). While the client's serial stack is
// suspended, the port's back-end stays as it is (the modem keeps the call, the socket or device
// stays open) and its bytes pass both ways between it and the master of a pseudo-terminal,
// whose slave the game opens by the path in its PARLOMEX_GAME_LINE. The UART is cut off from
// the line meanwhile, so none of the game's bytes reach the client's stack; closing gives the
// line back, and the stack's resume opens it again.

#include "platform/serial/SerialLine.h"

#include <cstddef>
#include <memory>
#include <poll.h>
#include <string>
#include <vector>

namespace platform {

class GameLine {
public:
    // The environment variable that names the slave for the game.
    static constexpr const char* kVariable = "PARLOMEX_GAME_LINE";
    // Bytes held for a side that does not take them; beyond it the other side is not read.
    static constexpr std::size_t kHeld = 64 * 1024;

    GameLine() = default;
    ~GameLine() { close(); }
    GameLine(const GameLine&) = delete;
    GameLine& operator=(const GameLine&) = delete;

    // Takes the line of COM index 0-3 from its UART and opens the pseudo-terminal; false with a
    // reason, and then nothing was taken.
    bool open(int com, std::string& error);
    bool isOpen() const { return master_ >= 0; }
    const std::string& slavePath() const { return slavePath_; }
    // "PARLOMEX_GAME_LINE=<slave>".
    std::string environmentEntry() const;

    // Moves whatever is waiting, both ways; never blocks.
    void pump();
    // What the wait between two pumps should wake on.
    void wakeOn(std::vector<pollfd>& fds) const;
    // Passes on what the game left (until the pseudo-terminal has been quiet for a moment, two
    // seconds at most), then gives the line back to the UART. Idempotent.
    void close();

    // Bytes passed so far, for tests and traces.
    std::size_t bytesToGame() const { return toGameCount_; }
    std::size_t bytesFromGame() const { return fromGameCount_; }

private:
    bool lineToGame();
    bool gameToLine();

    int com_ = -1;
    std::shared_ptr<SerialLine> line_;
    int master_ = -1;
    int slave_ = -1; // held open so that the terminal keeps its settings between the game's opens
    std::string slavePath_;
    std::string toGame_;
    std::string toLine_;
    std::size_t toGameCount_ = 0;
    std::size_t fromGameCount_ = 0;
};

} // namespace platform
