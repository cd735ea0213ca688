// Database requests and their replies on every table.

#include "ApiFixture.h"

#include "framework/RecordHandle.h"
#include "service/RecordHandles.h"
#include "service/Requests.h"

#include <cstring>

namespace {

// A record of the row's type with its first text set and its id.
void sample(const RecordTableRow& row, AnyRecord& rec, std::int32_t id, const char* text) {
    // Zeroing first gives the unset fields the same value in each sample, which the comparisons of
    // encoded records depend on.
    std::memset(&rec, 0, sizeof rec);
    std::memcpy(reinterpret_cast<char*>(&rec) + row.fields[0].offset, &id, 4);
    for (int i = 1; i < row.fieldCount; ++i) {
        const RecordField& f = row.fields[i];
        if (f.kind == FieldKind::Text) {
            // Copies at most size - 1 bytes, so the last byte keeps its zero from the memset and
            // ends the text even when it is cut.
            std::strncpy(reinterpret_cast<char*>(&rec) + f.offset, text, f.size - 1u);
            break;
        }
    }
}

// Table name and record handle of the four database answers.
template <class A>
bool tableAndRecord(const Message& m, std::string& table, std::int32_t& record) {
    // The cast gives null for any other kind of answer, and the two outputs are then left as they
    // were.
    auto* a = dynamic_cast<const A*>(&m);
    if (!a) return false;
    table = a->table.text();
    record = a->record;
    return true;
}

// Compares records by their encoded bytes, because padding in the structs may differ between equal
// records. The length is passed on since the bytes may contain zeros.
std::string encoded(const RecordTableRow& row, const void* rec) {
    std::uint8_t out[600];
    int n = encodeRecord(row, rec, out);
    return std::string(reinterpret_cast<char*>(out), std::size_t(n));
}

} // namespace

TEST_F(ApiTest, CreateFindUpdateDeleteOnEveryTable) {
    login();
    // The service answers each request with the record it got, id 900 + code.
    service.onRequest = [this](const NbMessage& nb) {
        // The range test relies on the four request codes being adjacent.
        if (nb.type < Pcreate || nb.type > Pdelete) return false;
        const RecordTableRow* row = tableByName(nb.u.obj.object);
        if (!row) return false;
        AnyRecord rec;
        std::memset(&rec, 0, sizeof rec);
        const auto& body = service.requests.back().body;
        // A result of 0 means that the body could not be decoded.
        if (decodeRecord(*row, body.data(), &rec, std::int32_t(body.size())) == 0) return false;
        std::int32_t id = 900 + row->code;
        std::memcpy(reinterpret_cast<char*>(&rec) + row->fields[0].offset, &id, 4);
        // Each of the four replies lies 23 above its request, so one expression serves them all.
        service.sendRecord(std::uint8_t(nb.type + 23), row->name, &rec);
        return true;
    };
    struct Op {
        int (*call)(int, const void*);
        std::uint8_t request;
        std::int16_t answer;
    };
    const Op ops[] = {{pxCreate, Pcreate, Acreate::Kind},
                      {pxFind, Pfind, Afind::Kind},
                      {pxUpdate, Pupdate, Aupdate::Kind},
                      {pxDelete, Pdelete, Adelete::Kind}};
    for (const RecordTableRow& row : recordTable) {
        for (const Op& op : ops) {
            SCOPED_TRACE(std::string(row.name) + " " + nbTypeName(op.request));
            AnyRecord rec;
            // The request goes out with id 0 and comes back with 900 plus the table code, for
            // example 903 for code 3. A record that was merely left over from the request would be
            // noticed.
            sample(row, rec, 0, "KEY");
            ASSERT_EQ(op.call(row.code, &rec), 0);
            auto answer = nextAnswer();
            ASSERT_TRUE(answer);
            ASSERT_EQ(answer->kind(), op.answer);
            const NbMessage* sent = service.lastRequest(op.request);
            ASSERT_TRUE(sent);
            EXPECT_STREQ(sent->u.obj.object, row.name);
            EXPECT_EQ(std::string(service.requests.back().body.begin(),
                                  service.requests.back().body.end()),
                      encoded(row, &rec));
            // Every answer carries the table name and refers to dbReplyRecord.
            std::string table;
            std::int32_t handle = 0;
            // Only the type that matches the answer fills in table and handle; the other casts
            // fail and the chain moves on.
            ASSERT_TRUE(tableAndRecord<Acreate>(*answer, table, handle) ||
                        tableAndRecord<Afind>(*answer, table, handle) ||
                        tableAndRecord<Aupdate>(*answer, table, handle) ||
                        tableAndRecord<Adelete>(*answer, table, handle));
            EXPECT_EQ(table, row.name);
            void* got = recordOfHandle(row.code, handle);
            // All tables and operations share one reply record, so the next reply overwrites what
            // this handle refers to.
            EXPECT_EQ(got, &dbReplyRecord);
            AnyRecord expect;
            sample(row, expect, 900 + row.code, "KEY");
            EXPECT_EQ(encoded(row, got), encoded(row, &expect));
        }
    }
}

TEST_F(ApiTest, DatabaseCallsRefuseBadArguments) {
    login();
    player p{};
    EXPECT_EQ(pxFind(22, &p), -1);
    EXPECT_EQ(apiErrorText, apiBadArgument);
    EXPECT_EQ(pxCreate(-1, &p), -1);
    EXPECT_EQ(apiErrorText, apiBadArgument);
    EXPECT_EQ(pxUpdate(TablePlayer, nullptr), -1);
    EXPECT_EQ(apiErrorText, apiBadArgument);
    service.step();
    // The single request counted is the find made by the login; none of the refused calls reached
    // the service.
    EXPECT_EQ(service.countNb(Pfind) + service.countNb(Pcreate) + service.countNb(Pupdate), 1);
}

TEST_F(ApiTest, DatabaseCallWithoutConnectionPostsNothing) {
    player p{};
    EXPECT_EQ(pxFind(TablePlayer, &p), -1);
    EXPECT_EQ(apiErrorText, apiOperationFailed);
    EXPECT_TRUE(drainA().empty());
}

TEST_F(ApiTest, RepliesThatDoNotFitBecomeProtocolErrorsAndKeepTheLastRecord) {
    login();
    player good{};
    good.id = 5;
    std::strcpy(good.nickname, "GOOD");
    service.sendRecord(Rfind, "player", &good);
    auto first = expectAnswer<Afind>();
    ASSERT_TRUE(first);
    auto* kept = recordFromHandle<player>(first->record);
    ASSERT_TRUE(kept);

    // The table name differs in letter case; the body is cut short; the
    // table is unknown.
    std::uint8_t body[600];
    int n = encodePlayer(&good, body);
    for (int variant = 0; variant < 3; ++variant) {
        NbMessage r{};
        r.type = Rfind;
        std::strcpy(r.u.obj.object, variant == 0 ? "Player" : variant == 1 ? "player" : "nothing");
        // Variant 1 announces 9 bytes of a body that is otherwise correct, so the size alone makes
        // it fail; the other two fail on the table name.
        r.u.obj.size = std::uint32_t(variant == 1 ? 9 : n);
        r.u.obj.body = body;
        service.sendNb(r);
        auto m = nextAnswer();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->kind(), Mproto::Kind) << variant;
    }
    // kept points into the shared reply record, so a bad reply that was decoded even in part would
    // show here.
    EXPECT_EQ(kept->id, 5);
    EXPECT_STREQ(kept->nickname, "GOOD");

    // A P2A whose bytes are no NB message at all.
    std::uint8_t junk[] = {Rfind, 0, 0};
    P2A p{DataBlock(junk, 3), 3};
    service.send(p);
    EXPECT_TRUE(expectAnswer<Mproto>());
    // The bad replies are answered but not queued as errors, since an error in this list would
    // stop the API routers.
    EXPECT_EQ(apiErrors.lastCode(), 0);
}

TEST_F(ApiTest, TwoFindRepliesBeforeTheScreenReadsTheFirstShareTheRecord) {
    login();
    player a{}, b{};
    a.id = 1;
    b.id = 2;
    service.sendRecord(Rfind, "player", &a);
    service.sendRecord(Rfind, "player", &b);
    // Both replies are handled before either answer is read, so the second record has already
    // replaced the first and both handles lead to id 2. A screen that needs a record must use it
    // before it pumps again.
    pump(3);
    auto first = takeA();
    auto second = takeA();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(recordFromHandle<player>(static_cast<Afind*>(first.get())->record)->id, 2);
    EXPECT_EQ(recordFromHandle<player>(static_cast<Afind*>(second.get())->record)->id, 2);
}

TEST_F(ApiTest, RefusalOfTheServiceBecomesMerrorWithItsReason) {
    login();
    service.sendError("Club already exists");
    auto e = expectAnswer<Merror>();
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->text.text(), "Club already exists");
}

TEST_F(ApiTest, LeaveRequestCutsTheNickname) {
    login();
    // 25 letters, of which the request keeps the first 20, A to T.
    apiState.nickname = String("ABCDEFGHIJKLMNOPQRSTUVWXY");
    ASSERT_EQ(sendUserDisconnected(), 0);
    service.step();
    const NbMessage* leave = service.lastRequest(Pleave);
    ASSERT_TRUE(leave);
    EXPECT_STREQ(leave->u.leave.nick, "ABCDEFGHIJKLMNOPQRST");
}

TEST(Notices, EachLobbyNoticeBecomesItsAnswer) {
    LoopbackRouter a("A", nullptr);
    // dispatchNotice posts to the global routerA, so it is pointed at a local router here and put
    // back at the end, before that router goes out of scope.
    LoopbackRouter* saved = routerA;
    routerA = &a;
    struct Case {
        std::uint8_t type;
        std::int16_t kind;
    };
    const Case cases[] = {{Roffer, Aoffer::Kind},       {Raccept, Aaccept::Kind},
                          {Rreject, Areject::Kind},     {Lselect, Aselect::Kind},
                          {Ldeselect, Adeselect::Kind}, {Rretraction, Aretraction::Kind}};
    for (const Case& c : cases) {
        NbMessage r{};
        r.type = c.type;
        r.u.choice.pid = 17;
        std::strcpy(r.u.choice.nick, "BOB");
        std::strcpy(r.u.choice.reason, "because");
        dispatchNotice(r);
        // The received message belongs to the caller, and the unique_ptr deletes it.
        std::unique_ptr<Message> m(a.receive());
        ASSERT_TRUE(m);
        ASSERT_EQ(m->kind(), c.kind);
        // Each of the six has an id and a nickname, in this order.
        std::ostringstream printed;
        Message::printBody(printed, *m);
        // The printed form checks both values and their order at once for all six types. The
        // reason set above is not part of any of these answers.
        EXPECT_EQ(printed.str(), "[17,BOB]");
    }
    NbMessage r{};
    // This notice carries a bare id instead of the choice fields, so it is filled and checked
    // apart from the table.
    r.type = Rretract;
    r.u.id = 9;
    dispatchNotice(r);
    std::unique_ptr<Message> m(a.receive());
    ASSERT_TRUE(m);
    EXPECT_EQ(static_cast<Aretract*>(m.get())->id, 9);
    r.type = Rlockin; // not a notice
    dispatchNotice(r);
    // A type that is no notice is passed over without an answer; nothing is left waiting on the
    // router.
    EXPECT_EQ(a.poll(), 0);
    routerA = saved;
}
