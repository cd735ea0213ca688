#pragma once
// The far side of a host line (the other end of a pty), on its own thread: a modem that echoes
// and answers every AT line with OK and a dial with CONNECT, then a terminal server that prints
// the "ascend%" prompt and takes one `tcp <host> <port>` line, after which the independent
// LinkPeer speaks the data link on the line. It keeps each payload it receives and answers it
// with the next of the payloads it was given, as a service answers requests.
//
// The escape to command mode is armed by the test once the link is drained (expectHangUp):
// the client keeps its guard times on its own clock, so from then on the bytes are the modem's
// again, and "+++" answers OK, after which ATH ends the call.

#include "support/LinkPeer.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FarEnd {
public:
    enum class Phase { Command, Terminal, Link, Escape };

    // Takes the descriptor (closed at the end at the latest).
    FarEnd(int fd, std::vector<std::string> answers);
    ~FarEnd();
    FarEnd(const FarEnd&) = delete;
    FarEnd& operator=(const FarEnd&) = delete;

    Phase phase();
    // Between the dial and ATH.
    bool callUp();
    // The lines typed in command mode, in order, without their CR.
    std::vector<std::string> commandLines();
    // The line typed at the terminal server's prompt that opened the connection.
    std::string terminalCommand();
    // The payloads the peer received, in order.
    std::vector<std::string> received();
    // Answers handed to the peer so far.
    std::size_t answered();
    // Everything handed to the peer sent and acknowledged, nothing waiting for the line.
    bool idle();
    // Every answer sent and acknowledged.
    bool delivered();
    // The peer's counters, to show that the line was clean.
    LinkPeer::Stats stats();

    // From now on "+++" is the escape and then AT lines again.
    void expectHangUp();
    // Closes the descriptor, as when the program on the far side ends; returns once it is shut.
    void unplug();

private:
    void run();
    void input(const char* bytes, std::size_t n, std::int64_t nowMs);
    void typed(char c);
    void commandLine(const std::string& line);
    void terminalLine(const std::string& line);
    void say(const std::string& text) { out_ += text; }

    int fd_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> gone_{false}; // a read failed (the client's side closed) or unplugged
    std::atomic<bool> unplug_{false};
    std::atomic<bool> unplugged_{false};

    std::mutex mutex_; // everything below
    Phase phase_ = Phase::Command;
    bool callUp_ = false;
    std::string line_;
    std::vector<std::string> commandLines_;
    std::string terminalCommand_;
    int pluses_ = 0;
    LinkPeer peer_;
    std::vector<std::string> answers_;
    std::size_t answered_ = 0;
    std::vector<std::string> received_;
    std::string out_; // towards the client
};
