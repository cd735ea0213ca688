#pragma once
// The service with the shipped seed data, an in-memory store and clients that
// speak to it at the level of messages.

#include "framework/Block.h"
#include "framework/Messages.h"
#include "framework/StreamRouter.h"
#include "matchmaker/Seed.h"
#include "matchmaker/Service.h"
#include "service/NbMessage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#ifndef MATCHMAKER_ASSETS
#define MATCHMAKER_ASSETS "assets/matchmaker"
#endif

namespace mmtest {

using namespace matchmaker;

// A copy of a message through its encoding.
inline std::unique_ptr<Message> copyOf(const Message& m) {
    Block b(Block::RouterCapacity, nullptr);
    m.writeHeader(b);
    Message::writeBody(b, m);
    std::unique_ptr<Message> copy(readMessage(b, nullptr));
    Message::readBody(b, *copy);
    return copy;
}

// One NB reply or notice as the client received it.
struct Reply {
    std::vector<std::uint8_t> bytes;
    NbMessage nb{}; // its pointers are not to be used: see view()
    std::uint8_t type() const { return nb.type; }
    // The message decoded again, its pointers into this reply's bytes.
    NbMessage view() const {
        NbMessage v{};
        decodeMessage(bytes.data(), v, std::int32_t(bytes.size()));
        return v;
    }
    // The record of a database reply.
    template <class T>
    T record() const {
        T t{};
        NbMessage nb = view();
        const RecordTableRow* row = tableByName(nb.u.obj.object);
        EXPECT_TRUE(row) << "no table " << nb.u.obj.object;
        if (row) {
            EXPECT_EQ(decodeRecord(*row, nb.u.obj.body, &t, std::int32_t(nb.u.obj.size)),
                      std::int32_t(nb.u.obj.size));
        }
        return t;
    }
    // The records of an Rread.
    template <class T>
    std::vector<T> records(TableCode code) const {
        std::vector<T> out;
        NbMessage nb = view();
        const RecordTableRow& row = *tableByCode(code);
        std::int32_t at = 0, n = std::int32_t(nb.u.io.count);
        while (at < n) {
            T t{};
            int used = decodeRecord(row, nb.u.io.data + at, &t, n - at);
            EXPECT_GT(used, 0);
            if (used <= 0) break;
            out.push_back(t);
            at += used;
        }
        return out;
    }
    std::string error() const { return nb.type == Rerror ? nb.u.error.reason : "(not an error)"; }
};

class Client final : public Peer {
public:
    // Everything delivered, in order.
    std::vector<std::unique_ptr<Message>> got;
    std::vector<int> kinds; // 0 normal, 1 after the link reset, 2 paced
    int games = 0;
    char gameMode = 0;
    SessionId id = 0;
    std::string nick;
    std::size_t seen = 0; // messages already looked at by the test

    void deliver(Message& m) override { keep(m, 0); }
    void deliverAfterLinkReset(Message& m) override { keep(m, 1); }
    void deliverPaced(Message& m) override { keep(m, 2); }
    void enterGame(char mode) override {
        ++games;
        gameMode = mode;
    }
    std::string game; // what the other players' games wrote
    void gameBytes(const char* bytes, std::size_t n) override { game.append(bytes, n); }

    // NB replies not looked at yet (marks them seen); other kinds are skipped.
    std::vector<Reply> replies() {
        std::vector<Reply> out;
        for (; seen < got.size(); ++seen)
            if (got[seen]->kind() == P2A::Kind) out.push_back(decode(*got[seen]));
        return out;
    }
    // The one new reply; fails the test when there is not exactly one.
    Reply only() {
        std::vector<Reply> r = replies();
        EXPECT_EQ(r.size(), 1u) << "replies: " << describe(r);
        return r.empty() ? Reply{} : r.back();
    }
    // New messages of every kind (marks them seen).
    std::vector<const Message*> fresh() {
        std::vector<const Message*> out;
        for (; seen < got.size(); ++seen)
            out.push_back(got[seen].get());
        return out;
    }
    static Reply decode(const Message& m) {
        const auto& p = static_cast<const P2A&>(m);
        Reply r;
        r.bytes.assign(p.record.data(), p.record.data() + p.record.length());
        EXPECT_EQ(p.length, p.record.length());
        EXPECT_EQ(decodeMessage(r.bytes.data(), r.nb, std::int32_t(r.bytes.size())),
                  std::int32_t(r.bytes.size()));
        return r;
    }
    static std::string describe(const std::vector<Reply>& r) {
        std::string s;
        for (const Reply& x : r)
            s += std::string(nbTypeName(x.type()) ? nbTypeName(x.type()) : "?") +
                 (x.type() == Rerror ? "(" + x.error() + ")" : "") + " ";
        return s;
    }

private:
    void keep(Message& m, int kind) {
        got.push_back(copyOf(m));
        kinds.push_back(kind);
    }
};

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(store.open(":memory:", error)) << error;
        ASSERT_TRUE(loadSeed(store, MATCHMAKER_ASSETS, error, HashCost::Minimal)) << error;
        config.pages = std::string(MATCHMAKER_ASSETS) + "/pages";
        makeService();
    }

    void makeService() {
        service = std::make_unique<Service>(store, hasher, config, log, transcript);
        now = service->now();
    }

    // A connected client that has begun its login and been greeted.
    Client& connect() {
        clients.push_back(std::make_unique<Client>());
        Client& c = *clients.back();
        c.id = service->open(&c, "test");
        Clogin_begin begin(String(""), String(""), String("7"), String(""));
        service->receive(c.id, begin);
        Chello hello;
        service->receive(c.id, hello);
        c.fresh();
        return c;
    }

    // Connected and logged in with the seed's password of that player.
    Client& login(const char* nick, const char* password) {
        Client& c = connect();
        arrive(c, nick, password);
        Reply r = c.only();
        EXPECT_EQ(r.type(), Rarrived) << r.error();
        c.nick = nick;
        return c;
    }

    void arrive(Client& c, const char* nick, const char* password) {
        sendArrive(c, nick, password);
        settle();
    }
    // The login request alone: its answer waits for settle().
    void sendArrive(Client& c, const char* nick, const char* password) {
        NbMessage nb{};
        nb.type = Parrive;
        std::snprintf(nb.u.player.nickname, sizeof nb.u.player.nickname, "%s", nick);
        std::snprintf(nb.u.player.password, sizeof nb.u.player.password, "%s", password);
        send(c, nb);
    }

    // Runs the password jobs that are waiting.
    void settle() {
        hasher.drain();
        service->tick(now);
    }

    void advance(std::chrono::milliseconds ms) {
        now += ms;
        service->tick(now);
    }
    // Long enough for the slowest answer to a wrong password.
    void waitOutLoginDelay() { advance(std::chrono::milliseconds(30000)); }

    void send(Client& c, const NbMessage& nb) {
        DataBlock block;
        int n = encodeBlock(nb, block);
        ASSERT_GT(n, 0);
        A2P a(block, n);
        service->receive(c.id, a);
    }

    template <class T>
    void sendRecord(Client& c, std::uint8_t op, TableCode code, const T& record) {
        const RecordTableRow& row = *tableByCode(code);
        std::uint8_t bytes[kNbMaxBody];
        int n = encodeRecord(row, &record, bytes);
        NbMessage nb{};
        nb.type = op;
        std::strncpy(nb.u.obj.object, row.name, 40);
        nb.u.obj.size = std::uint32_t(n);
        nb.u.obj.body = bytes;
        send(c, nb);
        settle();
    }

    // The offer record of `c` on proposal `pid`, as the lobby screen makes it.
    void createOffer(Client& c, std::int32_t pid) {
        offer o{};
        o.proposal = pid;
        std::snprintf(o.player, sizeof o.player, "%s", c.nick.c_str());
        o.type = 'P';
        sendRecord(c, Pcreate, TableOffer, o);
        ASSERT_EQ(c.only().type(), Rcreate);
    }

    void sendId(Client& c, std::uint8_t type, std::int32_t id) {
        NbMessage nb{};
        nb.type = type;
        nb.u.id = id;
        send(c, nb);
    }

    void sendChoice(Client& c, std::uint8_t type, std::int32_t pid, const char* nick) {
        NbMessage nb{};
        nb.type = type;
        nb.u.choice.pid = pid;
        std::strncpy(nb.u.choice.nick, nick, 20);
        send(c, nb);
    }

    // Opens, reads to the end and closes a list; the reads' replies.
    std::vector<Reply> browse(Client& c, TableCode code, std::int32_t fid, const char* path,
                              const char* filter, std::int32_t* sizeOut = nullptr,
                              int maxReads = 50);

    template <class T>
    std::vector<T> list(Client& c, TableCode code, std::int32_t fid, const char* path,
                        const char* filter) {
        std::vector<T> out;
        for (const Reply& r : browse(c, code, fid, path, filter))
            for (const T& t : r.records<T>(code))
                out.push_back(t);
        return out;
    }

    // A proposal record as NewProposal writes it: open to anyone, now, any skill.
    static proposal newProposal(const char* player, const char* game) {
        proposal p{};
        std::snprintf(p.player, sizeof p.player, "%s", player);
        std::snprintf(p.game, sizeof p.game, "%s", game);
        std::strcpy(p.opponent, "ANYONE");
        std::strcpy(p.start, "NOW");
        p.number = 2;
        p.minskill = 1;
        p.maxskill = 10;
        return p;
    }

    // The proposer has accepted the player's offer (written straight into the store).
    void acceptedOffer(std::int32_t pid, const char* nick) {
        offer o{};
        o.proposal = pid;
        std::snprintf(o.player, sizeof o.player, "%s", nick);
        o.type = 'P';
        o.status = 'A';
        store.insert(*tableByCode(TableOffer), &o);
    }

    std::int32_t proposalOf(const char* player) {
        std::vector<proposal> p = store.all<proposal>(TableProposal, {Match("player", player)});
        EXPECT_FALSE(p.empty());
        return p.empty() ? 0 : p.back().id;
    }

    std::ostringstream logText;
    std::ostringstream transcriptText;
    Store store;
    PasswordHasher hasher{0, HashCost::Minimal};
    ServiceConfig config;
    Log log{&logText};
    Transcript transcript{&transcriptText};
    std::unique_ptr<Service> service;
    std::vector<std::unique_ptr<Client>> clients;
    Service::Clock::time_point now;
};

inline std::vector<Reply> ServiceTest::browse(Client& c, TableCode code, std::int32_t fid,
                                              const char* path, const char* filter,
                                              std::int32_t* sizeOut, int maxReads) {
    NbMessage open{};
    open.type = Popen;
    open.u.open.fid = fid;
    std::strncpy(open.u.open.name, path, 127);
    std::strncpy(open.u.open.filter, filter, 127);
    send(c, open);
    Reply opened = c.only();
    EXPECT_EQ(opened.type(), Ropen);
    EXPECT_EQ(opened.nb.u.open.fid, fid);
    if (sizeOut) *sizeOut = opened.nb.u.open.size;
    const RecordTableRow& row = *tableByCode(code);
    std::vector<Reply> reads;
    std::int32_t offset = 0;
    for (int i = 0; i < maxReads; ++i) {
        NbMessage read{};
        read.type = Pread;
        read.u.io.fid = fid;
        read.u.io.offset = offset;
        read.u.io.count = 4096;
        send(c, read);
        Reply r = c.only();
        EXPECT_EQ(r.type(), Rread);
        if (r.type() != Rread || r.nb.u.io.count == 0) break;
        // As the client does: every whole record moves the offset one slot on.
        offset += std::int32_t(r.records<AnyRecord>(code).size()) * row.slotSize;
        reads.push_back(r);
    }
    NbMessage close{};
    close.type = Pclose;
    close.u.fid = fid;
    send(c, close);
    Reply closed = c.only();
    EXPECT_EQ(closed.type(), Rclose);
    EXPECT_EQ(closed.nb.u.open.fid, fid);
    return reads;
}

} // namespace mmtest
