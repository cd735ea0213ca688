/*
 * Handles the line while it is in command mode. feed() collects characters up to a carriage return
 * and passes each trimmed line to line(), which picks the reply and says whether to go online or
 * hang up. Once a result is online, the caller sends later bytes to the data link, until escape()
 * brings the line back here.
 */
#include "matchmaker/LineFront.h"

#include <cctype>

namespace matchmaker {

namespace {

constexpr std::size_t kMaxLine = 256;
constexpr char kDle = 0x10;

std::string lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trimmed(const std::string& s) {
    // The line feed of a CR LF pair arrives at the start of the next line and is stripped here.
    std::size_t a = s.find_first_not_of(" \t\n");
    if (a == std::string::npos) return {};
    std::size_t b = s.find_last_not_of(" \t\n");
    return s.substr(a, b - a + 1);
}

} // namespace

LineFront::Result LineFront::feed(const char* bytes, std::size_t n) {
    Result result;
    for (std::size_t i = 0; i < n; ++i) {
        char c = bytes[i];
        if (c == kDle) {
            // Frames already: the client's own modem dialled.
            result.online = true;
            wasOnline_ = true;
            buffer_.clear();
            // The DLE itself stays in the rest, as it is the first byte of a frame.
            result.rest.assign(bytes + i, n - i);
            return result;
        }
        if (c == '\r') {
            Result r = line(trimmed(buffer_));
            buffer_.clear();
            result.reply += r.reply;
            if (r.hangUp) {
                result.hangUp = true;
                // Bytes after the hang-up command are dropped.
                return result;
            }
            if (r.online) {
                result.online = true;
                result.command = r.command;
                std::size_t from = i + 1;
                // A line feed right after the command still belongs to it.
                if (from < n && bytes[from] == '\n') ++from;
                result.rest.assign(bytes + from, n - from);
                return result;
            }
            continue;
        }
        // Characters past the limit are ignored, but the line still runs on its first 256 at the
        // carriage return.
        if (buffer_.size() < kMaxLine) buffer_ += c;
    }
    return result;
}

LineFront::Result LineFront::line(const std::string& text) {
    Result r;
    if (text.empty()) return r;
    std::string l = lower(text);
    if (l.compare(0, 2, "at") == 0) {
        if (l.compare(0, 3, "atd") == 0) {
            connected_ = true;
            r.reply =
                "\r\nCONNECT 19200\r\n\r\nParlomex terminal server\r\n" + std::string(prompt) + " ";
        } else if (l.compare(0, 3, "ath") == 0) {
            r.reply = "\r\nOK\r\n";
            // Without an earlier data link, ATO falls through to the plain OK and the line stays
            // in command mode.
            r.hangUp = true;
        } else if (l.compare(0, 3, "ato") == 0 && wasOnline_) {
            r.reply = "\r\nCONNECT 19200\r\n";
            r.online = true;
        } else {
            r.reply = "\r\nOK\r\n";
        }
        return r;
    }
    if (l.compare(0, 4, "tcp ") == 0) {
        r.online = true;
        // The original text is kept, not the lowered copy, so a host name keeps its case.
        r.command = text;
        wasOnline_ = true;
        return r;
    }
    r.reply = connected_ ? "\r\nunknown command\r\n" + std::string(prompt) + " "
                         : std::string("\r\nERROR\r\n");
    return r;
}

std::string LineFront::escape() {
    // Only the partial line is cleared; wasOnline_ survives, which is what lets ATO resume.
    buffer_.clear();
    return "\r\nOK\r\n";
}

} // namespace matchmaker
