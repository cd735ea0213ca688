#pragma once
// What a client meets before the data link when it reaches the matchmaker
// over a raw TCP line: the modem's AT commands and the terminal server's
// prompt. "AT..." lines are answered "OK"; a dial ("ATD...") connects and
// shows the prompt "ascend%"; "tcp <host> <port>" switches the line to the
// data link at once. A client that dialled through a modem of its own starts
// with the data link straight away: the first DLE switches the line too.
// "+++" on the link returns to commands, where "ATH" hangs up and "ATO"
// goes back online.

#include <cstddef>
#include <string>

namespace matchmaker {

class LineFront {
public:
    struct Result {
        std::string reply;   // to write back on the line
        bool online = false; // the data link starts with `rest`
        std::string rest;    // bytes after the switch, for the data link
        bool hangUp = false; // end the call once the reply is out
        std::string command; // the terminal-server command that was taken (for the log)
    };

    // Bytes in command mode.
    Result feed(const char* bytes, std::size_t n);
    // The link saw "+++": back to commands ("OK").
    std::string escape();

    static constexpr const char* prompt = "ascend%";

private:
    Result line(const std::string& text);

    std::string buffer_;
    bool connected_ = false; // dialled: the terminal server's prompt has been shown
    bool wasOnline_ = false;
};

} // namespace matchmaker
