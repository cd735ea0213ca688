/*
 * Takes the line's bytes to the front until the call is through and to the link from then on,
 * tallies the records in the envelopes that come out, and lets pump() send the service's own.
 * feed() has to be called regularly even with no bytes, because it also keeps the sending going.
 * Once failed_ is set it does nothing more.
 */
#include "ServiceEnd.h"

#include "framework/DataBlock.h"
#include "framework/Message.h"
#include "framework/Messages.h"

#include <algorithm>
#include <memory>

namespace {

// As the matchmaker: an envelope larger than this takes more than one frame.
constexpr std::size_t kFramePayload = 1024;
// Envelopes the service keeps queued ahead of the link, as replies pile up.
constexpr std::size_t kQueued = 4;

} // namespace

ServiceEnd::ServiceEnd(SoakTally& fromClient, SoakTally& toClient)
    : fromClient_(fromClient), toClient_(toClient) {}

void ServiceEnd::feed(const char* bytes, std::size_t n, std::int32_t now) {
    if (failed_) return;
    if (!online_) {
        if (n == 0) return;
        matchmaker::LineFront::Result r = front_.feed(bytes, n);
        output_ += r.reply;
        if (!r.online) return;
        online_ = true;
        // Bytes that came in behind the end of the call already belong to the link and must not be
        // lost.
        bytes = r.rest.data();
        n = r.rest.size();
        // `r` holds the bytes until the link has them.
        if (link_.feed(bytes, n, now) < 0) failed_ = true;
    } else if (link_.feed(bytes, n, now) < 0) {
        failed_ = true;
    }
    std::string payload;
    while (!failed_ && link_.receive(payload)) {
        reader_.feed(payload);
        // One payload can complete several envelopes or none, so the reader is asked until it has
        // neither a message nor an error.
        for (;;) {
            std::string error;
            std::unique_ptr<Message> m = reader_.next(error);
            if (!error.empty()) {
                fromClient_.garbled();
                continue;
            }
            if (!m) break;
            auto* a2p = m->kind() == A2P::Kind ? static_cast<A2P*>(m.get()) : nullptr;
            if (!a2p || a2p->length != a2p->record.length()) {
                fromClient_.garbled();
                continue;
            }
            fromClient_.arrived(std::string(reinterpret_cast<const char*>(a2p->record.data()),
                                            static_cast<std::size_t>(a2p->record.length())));
        }
    }
    if (link_.dead()) failed_ = true;
    if (!failed_) pump(now);
}

void ServiceEnd::pump(std::int32_t now) {
    // At most four encoded envelopes wait here, so memory does not grow with the number of
    // records.
    while (queue_.size() < kQueued && sent_ < toClient_.count()) {
        std::string r = toClient_.record(sent_++);
        P2A m(DataBlock(r.data(), static_cast<std::int32_t>(r.size())),
              static_cast<std::int32_t>(r.size()));
        queue_.push_back(writer_.encode(m));
    }
    while (!queue_.empty()) {
        const std::string& e = queue_.front();
        // An envelope of 2500 bytes goes as 1024, 1024 and 452. begun_ keeps the place when the
        // window fills, and the next call goes on from there.
        while (begun_ < e.size()) {
            std::size_t k = std::min(kFramePayload, e.size() - begun_);
            std::int32_t r = link_.send(e.data() + begun_, static_cast<std::int32_t>(k), now);
            if (r < 0) {
                failed_ = true;
                return;
            }
            if (r == 0) break; // the window is full until the client acknowledges
            begun_ += k;
        }
        // An unfinished envelope stays in front, since a later one must not get between its
        // pieces.
        if (begun_ < e.size()) break;
        queue_.pop_front();
        begun_ = 0;
    }
    output_ += link_.output();
    link_.consumeOutput(link_.output().size());
}
