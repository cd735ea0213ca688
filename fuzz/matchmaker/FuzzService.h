#pragma once
// A service on an in-memory store with the shipped seed, shared by the fuzz
// targets, and a peer that checks every message the service sends.

#include "framework/Messages.h"
#include "framework/StreamRouter.h"
#include "matchmaker/Seed.h"
#include "matchmaker/Service.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace mmfuzz {

using namespace matchmaker;

// What the service sends must always be something a client can take.
inline void checkSent(Message& m) {
    if (!StreamRouter::isServiceKind(m.kind()) || m.to().value() != 0 || m.from().value() != 0)
        std::abort();
    if (m.kind() != P2A::Kind) return;
    auto& p = static_cast<P2A&>(m);
    NbMessage nb{};
    if (p.length != p.record.length() || decodeMessage(p.record.data(), nb, p.length) != p.length ||
        nb.type < Rarrived)
        std::abort();
    if (nb.type >= Rcreate && nb.type <= Rdelete) {
        const RecordTableRow* row = tableByName(nb.u.obj.object);
        AnyRecord rec{};
        if (!row || decodeRecord(*row, nb.u.obj.body, &rec, std::int32_t(nb.u.obj.size)) !=
                        std::int32_t(nb.u.obj.size))
            std::abort();
        if (row->code == TablePlayer && rec.player.password[0]) std::abort();
    }
}

class CheckingPeer final : public Peer {
public:
    void deliver(Message& m) override { checkSent(m); }
    void deliverAfterLinkReset(Message& m) override { checkSent(m); }
    void deliverPaced(Message& m) override { checkSent(m); }
    void enterGame(char) override {}
    void gameBytes(const char*, std::size_t) override {}
};

struct World {
    std::ostringstream logText;
    Store store;
    PasswordHasher hasher{0, HashCost::Minimal};
    Log log{&logText};
    Transcript transcript{&logText};
    std::unique_ptr<Service> service;

    World() {
        std::string error;
        if (!store.open(":memory:", error) ||
            !loadSeed(store, MATCHMAKER_ASSETS, error, HashCost::Minimal))
            std::abort();
        ServiceConfig config;
        config.pages = std::string(MATCHMAKER_ASSETS) + "/pages";
        service = std::make_unique<Service>(store, hasher, config, log, transcript);
    }
    // Keeps the log from growing without end.
    void settle() {
        hasher.drain();
        service->tick(service->now());
        if (logText.tellp() > (1 << 20)) logText.str("");
    }
};

} // namespace mmfuzz
