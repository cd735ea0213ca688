#pragma once
// The matchmaker's log: one line per event, stamped with the time and the id
// of the connection it concerns. Passwords and typed texts never go into it.
// The transcript, kept apart, shows every message both ways (passwords and
// form data masked) for tests and debugging.

#include <cstdint>
#include <iosfwd>
#include <string>

class Message;

namespace matchmaker {

class Log {
public:
    explicit Log(std::ostream* out = nullptr) : out_(out) {}
    void setStream(std::ostream* out) { out_ = out; }
    // `connection` 0 for the server itself.
    void line(std::uint32_t connection, const std::string& text);

private:
    std::ostream* out_;
};

class Transcript {
public:
    explicit Transcript(std::ostream* out = nullptr) : out_(out) {}
    void setStream(std::ostream* out) { out_ = out; }
    bool enabled() const { return out_ != nullptr; }
    // "#<connection> >> " for what the client sent, "#<connection> << " for what it is sent.
    void record(std::uint32_t connection, bool fromClient, const Message& m);

private:
    std::ostream* out_;
};

// The one-line transcript text of a message: its kind name and fields, the
// service request or reply inside an A2P/P2A with the record it carries.
std::string describeMessage(const Message& m);

} // namespace matchmaker
