// The API's pump, the event poll and game-data packets.

#include "ApiFixture.h"

#include "comms/StreamHandle.h"
#include "comms/StreamHead.h"
#include "framework/Port.h"
#include "framework/Process.h"
#include "service/ClientIo.h"
#include "service/Requests.h"

#include <cstring>
#include <deque>

namespace {

// Stands at the end of a Port and counts the messages that are dispatched to it, whatever their
// kind.
struct Counter : Process {
    int seen = 0;
    void service(Message*) override { ++seen; }
};

} // namespace

TEST_F(ApiTest, PumpDrainsRouterIAndTakesOneUserRequest) {
    Counter inner, outer;
    Port onI(routerI, &inner);
    Port onU(routerU, &outer);
    for (int i = 0; i < 8; ++i) {
        Mplayer_end m;
        routerI->send(&m);
    }
    for (int i = 0; i < 5; ++i) {
        Ustart m;
        routerU->send(&m);
    }
    // One call empties routerI, all 8 messages, but takes a single message from routerU. The other
    // four need four more rounds: 1 + 4 = 5.
    EXPECT_EQ(pumpEvents(), 0);
    EXPECT_EQ(inner.seen, 8);
    EXPECT_EQ(outer.seen, 1);
    pump(4);
    EXPECT_EQ(outer.seen, 5);
}

TEST_F(ApiTest, PumpSkipsRoutersThatHoldAnError) {
    Counter outer;
    Port onU(routerU, &outer);
    Ustart m;
    routerU->send(&m);
    // With an error recorded in apiErrors the waiting message is not dispatched, so the counter
    // stays at 0.
    apiErrors.add(ErrBuffer, "write overflow");
    pumpEvents();
    EXPECT_EQ(outer.seen, 0);
}

TEST_F(ApiTest, EventsFromTheAnswers) {
    PxEvent e;
    // The reason has 200 characters, but the event holds 127 of them and a terminator.
    Aleft left{4, String("BOB"), String(std::string(200, 'r').c_str())};
    routerA->send(&left);
    ASSERT_EQ(pxGetEvent(&e), PxLeft);
    EXPECT_EQ(e.u.left.id, 4);
    EXPECT_STREQ(e.u.left.nick, "BOB");
    EXPECT_EQ(std::strlen(e.u.left.reason), 127u);

    Alogin login;
    routerA->send(&login);
    // A login answer has no event of its own. The poll takes it off the router and reports PxNone,
    // so it cannot block the answers behind it.
    EXPECT_EQ(pxGetEvent(&e), PxNone);
    EXPECT_EQ(routerA->poll(), 0); // dropped

    Merror error{String("no such club")};
    routerA->send(&error);
    ASSERT_EQ(pxGetEvent(&e), PxError);
    EXPECT_STREQ(e.u.error.text, "no such club");

    // The nick has 24 characters and is cut to 20 in the event.
    Aoffer offer{3, String("ANNANNANNANNANNANNANNANN")};
    routerA->send(&offer);
    ASSERT_EQ(pxGetEvent(&e), PxOffer);
    EXPECT_EQ(e.u.choice.id, 3);
    EXPECT_STREQ(e.u.choice.nick, "ANNANNANNANNANNANNAN");

    Asetparam set{String("map"), String("hills")};
    routerA->send(&set);
    ASSERT_EQ(pxGetEvent(&e), PxSetparam);
    // Asetparam brings only a name and a value, so the event's pid is 0.
    EXPECT_EQ(e.u.param.pid, 0);
    EXPECT_STREQ(e.u.param.value, "hills");

    Alockin in{7};
    routerA->send(&in);
    ASSERT_EQ(pxGetEvent(&e), PxLockin);
    EXPECT_EQ(e.u.lockin.roomId, 7);
    EXPECT_EQ(pxGetEvent(&e), PxNone);
}

TEST_F(ApiTest, EventOfADatabaseAnswerPointsAtTheReplyRecord) {
    login();
    club c{};
    c.id = 11;
    std::strcpy(c.name, "Chess");
    service.sendRecord(Rfind, "club", &c);
    PxEvent e;
    int code = PxNone;
    // The answer has to cross the line and be decoded first, so early polls may find nothing. The
    // loop stops at the first event, or after five tries if none comes.
    for (int i = 0; i < 5 && code == PxNone; ++i)
        code = pxGetEvent(&e);
    ASSERT_EQ(code, PxFind);
    EXPECT_STREQ(e.u.db.table, "club");
    // The event carries a pointer to the shared dbReplyRecord, not a record of its own. The table
    // name tells which type to cast it to.
    ASSERT_EQ(e.u.db.record, &dbReplyRecord);
    EXPECT_EQ(static_cast<club*>(e.u.db.record)->id, 11);
}

TEST_F(ApiTest, GameDataModeFromPlayToTheEndPacket) {
    login();
    PxEvent e;
    Aplay play;
    // The Aplay answer is what switches to game-data mode: the poll that reports PxPlay also sets
    // gameMode.
    routerA->send(&play);
    ASSERT_EQ(pxGetEvent(&e), PxPlay);
    EXPECT_EQ(gameMode, 1);
    // Message calls are refused in game-data mode; the pump dispatches nothing.
    EXPECT_EQ(pxOffer(1), -1);
    EXPECT_EQ(apiErrorText, apiOperationFailed);
    EXPECT_EQ(pxGetEvent(&e), PxNone); // nothing has arrived

    // The service announces the own id 5, sends 4 bytes from 2, then ends.
    const std::uint8_t bytes[] = {7,  0, 5, 0, 0, 0, 0,                  // id announcement
                                  10, 0, 5, 0, 2, 0, 'd', 'a', 't', 'a', // a packet
                                  6,  0, 0, 0, 5, 0};                    // the end, from 5
    // The packets go straight onto the line, because in this mode the client reads raw packets and
    // not framed messages.
    service.line.toClient.insert(service.line.toClient.end(), std::begin(bytes), std::end(bytes));
    // All three packets have arrived by now, yet each poll takes just one and turns it into one
    // event.
    ASSERT_EQ(pxGetEvent(&e), PxGameId);
    EXPECT_EQ(e.u.game.id, 5);
    ASSERT_EQ(pxGetEvent(&e), PxGamePacket);
    EXPECT_EQ(e.u.packet.length, 4);
    EXPECT_EQ(e.u.packet.destination, 5);
    EXPECT_EQ(e.u.packet.source, 2);
    EXPECT_EQ(std::memcmp(e.u.packet.data, "data", 4), 0);

    // Drops what the login wrote, so the comparison below sees only the game packets.
    service.line.toService.clear();
    EXPECT_EQ(pxGameWrite("hi!", 3, 9), 0);
    // An empty write is refused; a bare header is the form that pxGameEnd sends.
    EXPECT_EQ(pxGameWrite("x", 0, 9), -1);
    EXPECT_EQ(pxGameEnd(), 0);
    // Three bytes for 9 become length 6 + 3 = 9, destination 9, source 0 and the data. The refused
    // write leaves no trace between this packet and the end packet.
    const std::deque<std::uint8_t> written = {9, 0, 9, 0, 0, 0, 'h', 'i', '!', 6, 0, 0, 0, 0, 0};
    EXPECT_EQ(service.line.toService, written);

    ASSERT_EQ(pxGetEvent(&e), PxGameEnded);
    EXPECT_EQ(e.u.game.id, 5);
    EXPECT_EQ(gameMode, 0);
    EXPECT_EQ(pxGameLeave(), -1); // no longer in game-data mode
}

TEST_F(ApiTest, GameLeaveSwitchesTheStackBack) {
    login();
    gameMode = 1;
    EXPECT_EQ(pxGameLeave(), 0);
    EXPECT_EQ(gameMode, 0);
    EXPECT_EQ(setGameDataMode(1), 0);
    // The test module echoes the requested mode while dgramMode is negative. With 0 it answers 0
    // to a request for 1, and that mismatch is reported as -1.
    provider->dgramMode = 0;
    EXPECT_EQ(setGameDataMode(1), -1);
}

// ---- packets on a stream of their own ----

namespace {

std::deque<std::uint8_t> incoming;
std::vector<std::uint8_t> outgoing;
int writeResult = -2; // -2: all accepted

// Hands out what is there and returns a short count, or 0 when incoming is empty, which is how a
// stream that ends inside a packet is played.
std::int32_t mRead(StreamModule*, void* buffer, std::int32_t n) {
    std::int32_t k = 0;
    for (; k < n && !incoming.empty(); ++k) {
        static_cast<std::uint8_t*>(buffer)[k] = incoming.front();
        incoming.pop_front();
    }
    return k;
}
std::int32_t mWritev(StreamModule*, const IoPiece* pieces, std::int32_t count) {
    std::int32_t total = 0;
    for (int i = 0; i < count; ++i) {
        auto* p = static_cast<const std::uint8_t*>(pieces[i].data);
        // The bytes are recorded before the result is chosen, so outgoing is filled even when
        // writeResult plays a failed or partial write.
        outgoing.insert(outgoing.end(), p, p + pieces[i].length);
        total += pieces[i].length;
    }
    return writeResult == -2 ? total : writeResult;
}

// Puts a single fake module under a StreamHandle, so aread and awrite run without a service. The
// streams and writeResult are globals and are reset for each test.
class PacketTest : public ::testing::Test {
protected:
    void SetUp() override {
        incoming.clear();
        outgoing.clear();
        writeResult = -2;
        module.magic = STREAM_MODULE_MAGIC;
        module.handle1 = module.handle2 = -1;
        module.push = pushLinkOnly;
        module.pop = popLinkOnly;
        module.read = mRead;
        module.writev = mWritev;
        // Pushed last, when the module's slots are filled in.
        handle.push(&module);
    }
    // handle is declared before module, so module is destroyed first. Popping here keeps the
    // handle from linking to a module that is gone.
    void TearDown() override { handle.pop(); }

    int read(std::uint8_t* buf, int size) { return aread(handle.head(), buf, size, &dst, &src); }

    StreamHandle handle;
    StreamModule module{};
    int dst = -1, src = -1;
};

} // namespace

TEST_F(PacketTest, HeaderIsLittleEndian) {
    incoming = {0x0A, 0, 2, 0, 1, 0, 'a', 'b', 'c', 'd'};
    std::uint8_t buf[16];
    EXPECT_EQ(read(buf, sizeof buf), 4);
    EXPECT_EQ(dst, 2);
    EXPECT_EQ(src, 1);
    EXPECT_EQ(std::memcmp(buf, "abcd", 4), 0);

    // The destination is read as a signed 16-bit number, so FF FF becomes -1. Length 6 is a header
    // alone, which gives 0 bytes but still sets dst and src.
    incoming = {6, 0, 0xFF, 0xFF, 3, 0};
    EXPECT_EQ(read(buf, sizeof buf), 0);
    EXPECT_EQ(dst, -1);
    EXPECT_EQ(src, 3);
}

TEST_F(PacketTest, ShortStreamsAndRefusedPackets) {
    std::uint8_t buf[4];
    // The stream ends inside the header: the result is 0, and dst and src are set to 0 although
    // part of the destination had arrived.
    incoming = {10, 0, 2};
    EXPECT_EQ(read(buf, sizeof buf), 0);
    EXPECT_EQ(dst, 0);
    EXPECT_EQ(src, 0);

    incoming = {10, 0, 2, 0, 1, 0, 'a', 'b', 'c', 'd'}; // payload = buffer
    EXPECT_EQ(read(buf, 4), 4);
    // 11 - 6 = 5 bytes do not fit into a buffer of 4. Only the header has been taken by then, so
    // the five payload bytes remain in the stream.
    incoming = {11, 0, 2, 0, 1, 0, 'a', 'b', 'c', 'd', 'e'}; // one byte more
    EXPECT_EQ(read(buf, 4), -1);
    EXPECT_EQ(incoming.size(), 5u); // the payload stays unread
    // A length below 6 cannot even cover its own header and is refused.
    for (std::uint8_t len = 0; len < 6; ++len) {
        incoming = {len, 0, 0, 0, 0, 0};
        EXPECT_EQ(read(buf, 4), -1) << int(len);
    }
    // The header promises 4 bytes and one comes: the result is 0, not the partial count.
    incoming = {10, 0, 2, 0, 1, 0, 'a'}; // the stream ends inside the payload
    EXPECT_EQ(read(buf, 4), 0);
}

TEST_F(PacketTest, WriteIsOneGatherWrite) {
    // The result counts payload bytes only: 0 here, although six header bytes were written.
    EXPECT_EQ(awrite(handle.head(), nullptr, 0, 0, 0), 0);
    EXPECT_EQ(outgoing, (std::vector<std::uint8_t>{6, 0, 0, 0, 0, 0}));
    outgoing.clear();
    const std::uint8_t data[] = {1, 2, 3};
    EXPECT_EQ(awrite(handle.head(), data, 3, -2, 258), 3);
    // 3 + 6 gives length 9, -2 is written as FE FF, and 258 = 0x0102 as 02 01, low byte first.
    EXPECT_EQ(outgoing, (std::vector<std::uint8_t>{9, 0, 0xFE, 0xFF, 2, 1, 1, 2, 3}));
    // The whole write would be 9 bytes. A count of 5 means the packet was cut, and this is
    // reported as -1 just like an outright failure.
    writeResult = 5;
    EXPECT_EQ(awrite(handle.head(), data, 3, 0, 0), -1);
    writeResult = -1;
    EXPECT_EQ(awrite(handle.head(), data, 3, 0, 0), -1);
    std::vector<std::uint8_t> huge(70000);
    EXPECT_EQ(awrite(handle.head(), huge.data(), 70000, 0, 0), -1);
}
