// Bad input from one connection is refused or dropped, logged with the
// connection's id, and harms neither another connection nor the store.

#include "ServiceFixture.h"

namespace mmtest {
namespace {

// Hands the service requests that are malformed, misleading or of the wrong kind, then checks
// three places: the sender's replies, the log and the store. Broken requests go in through a
// helper that builds the message by hand, and well-formed ones with odd contents through the
// fixture's senders. Where a second connection is logged in, it must get no reply to the first
// one's mistakes and must still be served afterwards.
class BadInputTest : public ServiceTest {
protected:
    // The length is passed apart from the bytes, so a test can make the two disagree, which an
    // encoded message would not.
    void raw(Client& c, const std::vector<std::uint8_t>& bytes, std::int32_t length) {
        A2P a(DataBlock(bytes.data(), std::int32_t(bytes.size())), length);
        service->receive(c.id, a);
    }
    // The space after the id keeps connection 1 from matching an entry of connection 12. The text
    // need only be the beginning of what follows the id.
    bool logged(Client& c, const std::string& text) {
        return logText.str().find("#" + std::to_string(c.id) + " " + text) != std::string::npos;
    }
};

TEST_F(BadInputTest, RequestsThatDoNotDecodeAreRefusedOrDropped) {
    Client& c = login("ANN", "SECRET");
    Client& other = login("BOB", "PASSWORD");
    // Counted before the bad requests, so that the comparison after the loop shows that none of
    // them added or removed a player.
    std::int32_t players = store.count(*tableByCode(TablePlayer), {});

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::int32_t length; // -1: the bytes' own length
        bool answered;       // with an Rerror
        const char* log;
    } cases[] = {
        {"a length that is not the record's", {Plockin, 0, 0, 0, 1}, 9, false, "dropped a request"},
        {"an empty record", {}, 0, false, "dropped a request"},
        {"a cut lock-in", {Plockin, 0, 0}, -1, true, "refused a request that does not decode"},
        {"a trailing byte", {Plockout, 0, 0, 0, 1, 7}, -1, true, "refused a request"},
        {"a cut list read (no file id to answer)", {Pread, 0, 0}, -1, false, "refused a request"},
        {"a text without its NUL room", {Pmessage, 0, 0, 0}, -1, true, "refused a request"},
        {"a reply type", {Rlockin, 0, 0, 0, 1}, -1, true, "refused a Rlockin sent as a request"},
        {"an unknown type", {200}, -1, true, "refused a message of an unknown type"},
        {"an unsupported request", {Pwatch}, -1, true, "refused an unsupported Pwatch"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A negative length stands for the true size. The first case claims 9 for 5 bytes and is
        // dropped before it can be answered.
        raw(c, k.bytes, k.length < 0 ? std::int32_t(k.bytes.size()) : k.length);
        std::vector<Reply> r = c.replies();
        if (k.answered) {
            ASSERT_EQ(r.size(), 1u);
            EXPECT_EQ(r[0].type(), Rerror);
            // The error names the request by its first byte, even when that is no known type, such
            // as 200.
            EXPECT_EQ(r[0].nb.u.error.cmd, k.bytes[0]);
        } else {
            EXPECT_TRUE(r.empty());
        }
        EXPECT_TRUE(logged(c, k.log)) << logText.str();
    }
    EXPECT_TRUE(other.replies().empty());
    EXPECT_EQ(store.count(*tableByCode(TablePlayer), {}), players);
    // Both connections still work.
    for (Client* x : {&c, &other}) {
        player p{};
        std::strcpy(p.nickname, "CAROL");
        sendRecord(*x, Pfind, TablePlayer, p);
        EXPECT_EQ(x->only().type(), Rfind);
    }
}

TEST_F(BadInputTest, RecordsThatDoNotDecodeAreRefused) {
    Client& c = login("ANN", "SECRET");
    // The body is a copy that lives until the lambda returns, so the pointer in the message stays
    // good while it is sent and answered.
    auto request = [&](const char* table, std::vector<std::uint8_t> body) {
        NbMessage nb{};
        nb.type = Pcreate;
        std::strcpy(nb.u.obj.object, table);
        nb.u.obj.size = std::uint32_t(body.size());
        nb.u.obj.body = body.data();
        send(c, nb);
        return c.only();
    };
    EXPECT_EQ(request("club", {0, 0, 0, 0, 0, 5, 'A'}).error(), "The record could not be read");
    EXPECT_EQ(request("club", {}).error(), "The record could not be read");
    // A whole club record followed by one more byte.
    club k{};
    std::strcpy(k.name, "TRAILING");
    std::uint8_t bytes[kNbMaxBody];
    int n = encodeRecord(*tableByCode(TableClub), &k, bytes);
    std::vector<std::uint8_t> longer(bytes, bytes + n);
    longer.push_back(0);
    EXPECT_EQ(request("club", longer).error(), "The record could not be read");
    // These are the same bytes without the extra one, so only the capital letter in the table's
    // name can cause this refusal.
    EXPECT_EQ(request("Club", std::vector<std::uint8_t>(bytes, bytes + n)).error(),
              "There is no such table");
    // The record was readable up to its last byte, yet no part of it may have been stored.
    EXPECT_EQ(store.count(*tableByCode(TableClub), {Match("name", "TRAILING")}), 0);
    EXPECT_TRUE(logged(c, "refused a club record that does not decode"));
}

TEST_F(BadInputTest, TextThatLooksLikeSqlIsStoredAsText) {
    Client& c = connect();
    player p{};
    std::strcpy(p.nickname, "X'); DROP TABLE");
    std::strcpy(p.password, "PW");
    std::strcpy(p.cv, "\" OR 1=1 --");
    sendRecord(c, Pcreate, TablePlayer, p);
    ASSERT_EQ(c.only().type(), Rcreate);
    player back{};
    // The search value holds the quote as well, so both storing and looking up must treat it as
    // plain text.
    ASSERT_TRUE(store.first(TablePlayer, {Match("nickname", "X'); DROP TABLE")}, back));
    EXPECT_STREQ(back.cv, "\" OR 1=1 --");
    // The table still exists, with the new player beside the eight others.
    EXPECT_EQ(store.count(*tableByCode(TablePlayer), {}), 9);
}

TEST_F(BadInputTest, ANameCannotForgeALogLine) {
    Client& c = connect();
    player p{};
    // Written unchanged, the line break would start a new log line reading "#9 X registered", like
    // an entry of connection 9. It is logged as a question mark instead.
    std::strcpy(p.nickname, "EVIL\n#9 X");
    std::strcpy(p.password, "PW");
    sendRecord(c, Pcreate, TablePlayer, p);
    ASSERT_EQ(c.only().type(), Rcreate);
    EXPECT_NE(logText.str().find("EVIL?#9 X registered"), std::string::npos) << logText.str();
}

TEST_F(BadInputTest, KindsAClientDoesNotSendAreDropped) {
    Client& c = login("ANN", "SECRET");
    // Both messages are of kinds that the service itself sends to a client. Coming from a client
    // they get no answer.
    Phello hello(1, String("x"));
    service->receive(c.id, hello);
    P2A reply;
    service->receive(c.id, reply);
    EXPECT_TRUE(c.fresh().empty());
    EXPECT_TRUE(logged(c, "dropped an unexpected Phello"));
}

} // namespace
} // namespace mmtest
