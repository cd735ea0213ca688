// Arbitrary client input at the level of messages, from a logged-in session:
// the first byte chooses what the rest is (an A2P request, a page URL, form
// data, envelopes, modem text). Every answer must be one a client can take.

#include "FuzzService.h"

#include "matchmaker/Envelope.h"
#include "matchmaker/LineFront.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace mmfuzz;

World& world() {
    static World w;
    return w;
}

SessionId loggedIn(CheckingPeer& peer) {
    World& w = world();
    SessionId id = w.service->open(&peer, "fuzz");
    Clogin_begin begin(String(""), String(""), String("7"), String(""));
    w.service->receive(id, begin);
    NbMessage nb{};
    nb.type = Parrive;
    std::strcpy(nb.u.player.nickname, "ANN");
    std::strcpy(nb.u.player.password, "SECRET");
    DataBlock block;
    int n = encodeBlock(nb, block);
    A2P a(block, n);
    w.service->receive(id, a);
    w.settle();
    return id;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    World& w = world();
    CheckingPeer peer;
    SessionId id = loggedIn(peer);
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 6) {
    case 0: {
        A2P a(DataBlock(rest.data(), std::int32_t(rest.size())), std::int32_t(rest.size()));
        w.service->receive(id, a);
        break;
    }
    case 1: {
        // A length that need not match the record.
        std::int32_t length = rest.empty() ? 0 : std::uint8_t(rest[0]);
        A2P a(DataBlock(rest.data(), std::int32_t(rest.size())), length);
        w.service->receive(id, a);
        break;
    }
    case 2: {
        CrequestChunk request(String(rest.c_str()), 1);
        w.service->receive(id, request);
        break;
    }
    case 3: {
        CsubmitForm form(String("/download"), String(rest.c_str()));
        w.service->receive(id, form);
        break;
    }
    case 4: {
        EnvelopeReader reader;
        reader.feed(rest);
        for (int i = 0; i < 64; ++i) {
            std::string error;
            std::unique_ptr<Message> m = reader.next(error);
            if (m)
                w.service->receive(id, *m);
            else if (error.empty())
                break;
        }
        break;
    }
    default: {
        LineFront front;
        LineFront::Result r = front.feed(rest.data(), rest.size());
        if (r.online && r.rest.size() > rest.size()) std::abort();
        break;
    }
    }
    w.settle();
    w.service->close(id);
    return 0;
}
