#pragma once
// The far end of a session as the service sees it: a TCP connection (through
// the data link and the envelope) or a scripted player inside the matchmaker.

#include <cstddef>

class Message;

namespace matchmaker {

class Peer {
public:
    virtual ~Peer() = default;
    // Sends the message in the next envelope; the order of all sends is kept.
    virtual void deliver(Message& m) = 0;
    // The greeting: sent once everything before it has been acknowledged and
    // both data-link sequence numbers have gone back to 0. What is sent after
    // it waits behind it.
    virtual void deliverAfterLinkReset(Message& m) = 0;
    // Bulk data (page and file chunks): sent no faster than the client can take it.
    virtual void deliverPaced(Message& m) = 0;
    // The client has been told to play: nothing more is sent to it until it
    // is back from the game; then the peer calls Service::returned. In mode
    // 'N' the game owns the line meanwhile: what it writes goes to
    // Service::relay, and what the other players' games write comes back
    // through gameBytes.
    virtual void enterGame(char mode) = 0;
    // Bytes another player's game wrote, for this player's game: raw on the
    // line once the game owns it (held until then).
    virtual void gameBytes(const char* bytes, std::size_t n) = 0;
};

} // namespace matchmaker
