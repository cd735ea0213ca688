#pragma once
// The service's end of the envelope soak, driven as the matchmaker drives a connection: its
// line front answers the dialler's AT commands and the terminal-server command, then the data
// link's core takes the line; the client's envelopes are read with the matchmaker's own reader,
// and the service's are written with its writer and handed to the link in frames of at most
// 1024 bytes, in order, as the window frees. What the link writes waits in one buffer for the
// line, as it waits in the matchmaker's socket. No I/O and no clock of its own.

#include "SoakTally.h"
#include "comms/BufferedDataLink.h"
#include "matchmaker/Envelope.h"
#include "matchmaker/LineFront.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

class ServiceEnd {
public:
    // Receives what `fromClient` lists and sends what `toClient` lists.
    ServiceEnd(SoakTally& fromClient, SoakTally& toClient);

    // Bytes from the line, then the link's timer and the send queue.
    void feed(const char* bytes, std::size_t n, std::int32_t now);
    // What is to be written to the line; consume() what the line took.
    const std::string& output() const { return output_; }
    void consume(std::size_t n) { output_.erase(0, n); }

    bool online() const { return online_; }
    // The link gave up, or its output overflowed.
    bool failed() const { return failed_; }
    // Every envelope is handed to the link and acknowledged.
    bool drained() const { return sent_ == toClient_.count() && queue_.empty() && link_.drained(); }
    const BufferedDataLink& link() const { return link_; }

private:
    void pump(std::int32_t now);

    SoakTally& fromClient_;
    SoakTally& toClient_;
    matchmaker::LineFront front_;
    bool online_ = false;
    bool failed_ = false;
    BufferedDataLink link_;
    matchmaker::EnvelopeReader reader_;
    matchmaker::EnvelopeWriter writer_;
    std::deque<std::string> queue_; // envelopes to send, the first perhaps begun
    std::size_t begun_ = 0;         // of the first, bytes already handed to the link
    std::uint32_t sent_ = 0;        // records put into envelopes
    std::string output_;
};
