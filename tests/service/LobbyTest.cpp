// Offers, lock-in, the room and the play signal: Player and Room.

#include "ApiFixture.h"

#include "service/Init.h"
#include "service/Player.h"
#include "service/Room.h"
#include "service/Session.h"

#include <cstring>

namespace {

// The message starts value-initialised, so a test sets just the fields it cares about and the
// others go out as zeros and empty texts.
NbMessage notice(std::uint8_t type) {
    NbMessage r{};
    r.type = type;
    return r;
}

} // namespace

class LobbyTest : public ApiTest {
protected:
    // The base set-up has to run before login(), which works on the fixture it prepares. Each
    // LobbyTest therefore begins with a Player already under the Session.
    void SetUp() override {
        ApiTest::SetUp();
        login();
    }
    // Walks down the chain from Root without testing any link, so it may be called only while Init
    // and Session exist.
    Player* player() { return root->init->session->player; }

    // The request that the last call sent.
    const NbMessage* sent(std::uint8_t type) {
        // The client is pumped before the service takes its step, so that the request has left the
        // chain when the service reads. The search is by type, and the tests take a null as "no
        // such request arrived".
        pump(2);
        service.step();
        return service.lastRequest(type);
    }
};

TEST_F(LobbyTest, OffersAndAnswersInTheLobby) {
    ASSERT_EQ(pxOffer(5), 0);
    ASSERT_TRUE(sent(Poffer));
    EXPECT_EQ(service.lastRequest(Poffer)->u.id, 5);
    ASSERT_EQ(pxRetract(5), 0);
    ASSERT_TRUE(sent(Pretract));
    EXPECT_EQ(service.lastRequest(Pretract)->u.id, 5);
    // The nickname has 24 characters and the field holds 20 plus the NUL, so the last four are
    // dropped on the way out.
    ASSERT_EQ(pxAccept(5, "bobbobbobbobbobbobbobbob"), 0);
    const NbMessage* accept = sent(Paccept);
    ASSERT_TRUE(accept);
    EXPECT_EQ(accept->u.choice.pid, 5);
    EXPECT_STREQ(accept->u.choice.nick, "bobbobbobbobbobbobbo");
    ASSERT_EQ(pxReject(6, "eve"), 0);
    const NbMessage* reject = sent(Preject);
    ASSERT_TRUE(reject);
    EXPECT_EQ(reject->u.choice.pid, 6);
    EXPECT_STREQ(reject->u.choice.nick, "eve");

    // The other direction: the service's Raccept comes out as Aaccept, with choice.pid as the
    // answer's id and choice.nick as its nickname.
    NbMessage r = notice(Raccept);
    r.u.choice.pid = 5;
    std::strcpy(r.u.choice.nick, "ANN");
    std::strcpy(r.u.choice.reason, "welcome");
    service.sendNb(r);
    auto a = expectAnswer<Aaccept>();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->id, 5);
    EXPECT_STREQ(a->nickname.text(), "ANN");
    // The room's own notices mean nothing before a lock-in.
    r = notice(Larrived);
    service.sendNb(r);
    pump(3);
    // The pumping gives an answer time to appear, so an empty queue here means that the notice was
    // swallowed, not that it is still on its way.
    EXPECT_TRUE(drainA().empty());
}

TEST_F(LobbyTest, LockInToStartAndPlay) {
    lockIn(7);
    Room* room = player()->room;
    ASSERT_TRUE(room);
    EXPECT_EQ(room->roomId, 7);

    // Both texts are cut to 15 characters, which with the NUL fill 16 bytes: the name loses three
    // of its 18 characters and the value six of its 21. The call takes no id; the pid 7 seen below
    // is the Room's own.
    ASSERT_EQ(pxSetParam("difficultyxxxxxxxx", "hardest-of-all-levels"), 0);
    const NbMessage* set = sent(Psetparam);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->u.param.pid, 7);
    EXPECT_STREQ(set->u.param.name, "difficultyxxxxx");
    EXPECT_STREQ(set->u.param.value, "hardest-of-all-");
    // Far longer than the chat field, which holds 127 characters and the NUL.
    std::string longText(300, 'x');
    ASSERT_EQ(pxMessage("ANN", longText.c_str()), 0);
    const NbMessage* chat = sent(Pmessage);
    ASSERT_TRUE(chat);
    EXPECT_STREQ(chat->u.msg.nick, "ANN");
    EXPECT_EQ(std::strlen(chat->u.msg.text), 127u);
    ASSERT_EQ(pxOffer(7), 0); // the Room takes offers too
    ASSERT_TRUE(sent(Poffer));

    // Play before the start carries match id 0.
    ASSERT_EQ(pxPlay('A'), 0);
    pump(2);
    service.step();
    // Cplay is a message class of its own and not an NbMessage, so sent() cannot find it. The
    // newest received message is taken instead, and the cast gives null if it is of another class.
    auto* early = dynamic_cast<Cplay*>(service.received.back().get());
    ASSERT_TRUE(early);
    EXPECT_EQ(early->roomId, 7);
    EXPECT_EQ(early->matchId, 0);
    EXPECT_EQ(early->mode, 'A');

    ASSERT_EQ(pxStart(), 0);
    const NbMessage* start = sent(Pstart);
    ASSERT_TRUE(start);
    // The start request names the room by its id, in the offer field.
    EXPECT_EQ(start->u.match.offer, 7);
    NbMessage ls = notice(Lstart);
    ls.u.match.offer = 7;
    ls.u.match.matchid = 12;
    service.sendNb(ls);
    // The answer is awaited before matchId is read, because the Room learns the number from this
    // same notice.
    EXPECT_TRUE(expectAnswer<Astart>());
    EXPECT_EQ(room->matchId, 12);

    ASSERT_EQ(pxPlay('N'), 0);
    pump(2);
    service.step();
    auto* play = dynamic_cast<Cplay*>(service.received.back().get());
    ASSERT_TRUE(play);
    EXPECT_EQ(play->roomId, 7);
    EXPECT_EQ(play->matchId, 12);
    // 78 is the character code of 'N': the mode travels as a number. The match id is now the 12
    // from Lstart, where the earlier play request had 0.
    EXPECT_EQ(play->mode, 78);
    // Sent with send() and not sendNb(), since Pnowplay too is a class of its own.
    Pnowplay now;
    service.send(now);
    EXPECT_TRUE(expectAnswer<Aplay>());
}

TEST_F(LobbyTest, RoomNoticesBecomeTheirAnswers) {
    lockIn(3);
    NbMessage r = notice(Lsetparam);
    std::strcpy(r.u.param.name, "map");
    std::strcpy(r.u.param.value, "desert");
    service.sendNb(r);
    auto set = expectAnswer<Asetparam>();
    ASSERT_TRUE(set);
    EXPECT_STREQ(set->name.text(), "map");
    EXPECT_STREQ(set->value.text(), "desert");

    // r is made anew for each notice, so nothing set for the one before can leak into the next
    // check.
    r = notice(Larrived);
    r.u.arrive.id = 4;
    r.u.arrive.status = 2;
    std::strcpy(r.u.arrive.nick, "BOB");
    service.sendNb(r);
    auto arrived = expectAnswer<Aarrived>();
    ASSERT_TRUE(arrived);
    EXPECT_EQ(arrived->id, 4);
    EXPECT_EQ(arrived->status, 2);
    EXPECT_STREQ(arrived->nickname.text(), "BOB");

    r = notice(Lleft);
    r.u.leave.id = 4;
    std::strcpy(r.u.leave.nick, "BOB");
    std::strcpy(r.u.leave.reason, "User disconnected");
    service.sendNb(r);
    auto left = expectAnswer<Aleft>();
    ASSERT_TRUE(left);
    EXPECT_STREQ(left->reason.text(), "User disconnected");

    r = notice(Lmessage);
    std::strcpy(r.u.msg.nick, "BOB");
    std::strcpy(r.u.msg.text, "hello");
    service.sendNb(r);
    auto chat = expectAnswer<Amessage>();
    ASSERT_TRUE(chat);
    EXPECT_STREQ(chat->text.text(), "hello");

    // These three are sent with no field set, so only the kind of the answer matters. The kinds
    // are compared at run time because a loop cannot pass a different type to expectAnswer on each
    // pass.
    const std::pair<std::uint8_t, std::int16_t> plain[] = {
        {Lcancel, Acancel::Kind}, {Rwithdrawn, Awithdrawn::Kind}, {Lendplay, Aendplay::Kind}};
    for (auto [type, kind] : plain) {
        service.sendNb(notice(type));
        auto m = nextAnswer();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->kind(), kind);
    }
    // Offers and service errors are not the room's own notices, yet they must still reach the user
    // while a Room is open.
    r = notice(Roffer);
    r.u.choice.pid = 3;
    std::strcpy(r.u.choice.nick, "BOB");
    service.sendNb(r);
    EXPECT_TRUE(expectAnswer<Aoffer>());
    service.sendError("no such room");
    auto e = expectAnswer<Merror>();
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->text.text(), "no such room");
}

TEST_F(LobbyTest, LockOutEndsTheRoomAndKeepsThePlayer) {
    lockIn(7);
    ASSERT_EQ(pxLockout(), 0);
    const NbMessage* out = sent(Plockout);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->u.id, 7);
    // The lock-out has been asked for but not yet confirmed, so the Room still handles the cancel
    // and puts its id 7 into it. It is the Rlockout below that ends the Room.
    ASSERT_EQ(pxCancel(), 0);
    const NbMessage* cancel = sent(Pcancel);
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->u.id, 7);

    NbMessage r = notice(Rlockout);
    r.u.id = 7;
    service.sendNb(r);
    EXPECT_TRUE(expectAnswer<Alockout>());
    // The answer comes out before the Room is gone, and the Player's pointer is checked only after
    // this further pumping.
    pump(2);
    EXPECT_EQ(player()->room, nullptr);
    EXPECT_TRUE(root->init->session->player);
    EXPECT_TRUE(drainA().empty()); // no Mplayer_end: the chain stays

    // Now a lock-out request reaches the Player, which does not take it.
    ASSERT_EQ(pxLockout(), 0);
    EXPECT_TRUE(expectAnswer<Mproto>());
}

TEST_F(LobbyTest, RoomRefusesWhatItDoesNotTakeAsThePlayerDoes) {
    // Capturing starts before the lock-in, so the refusal is sure to be in the text searched
    // below.
    captureTrace();
    lockIn(7);
    ASSERT_EQ(pxLockin(8), 0);
    pump(3);
    // Comparing the whole list shows that the refusal is the one and only answer: nothing about a
    // second lock-in follows it.
    EXPECT_EQ(drainA(), std::vector<std::int16_t>{Mproto::Kind});
    EXPECT_NE(traceText().find("Room::aservice got unexpected message: Ulockin"),
              std::string::npos);
    service.step();
    EXPECT_EQ(service.countNb(Plockin), 1); // the second lock-in never reached the service
    // A refused request does not end the Room.
    EXPECT_TRUE(player()->room);
}

TEST_F(LobbyTest, DisconnectInTheRoomUnwindsToRoot) {
    lockIn(7);
    EXPECT_EQ(pxDisconnect(), 0);
    pump(3);
    // The whole chain below Root is gone and the communication stack is stopped, but the service
    // was still told first: one Pleave and one Cdisconnect.
    EXPECT_EQ(root->init, nullptr);
    EXPECT_FALSE(CommStack::started());
    EXPECT_EQ(service.countNb(Pleave), 1);
    EXPECT_EQ(service.count(Cdisconnect::Kind), 1);
    // The Room's Adisconnect ended the call; Root's is the second.
    EXPECT_EQ(drainA(), std::vector<std::int16_t>{Adisconnect::Kind});
}

TEST_F(LobbyTest, PlayModeIsWidenedWithItsSign) {
    lockIn(7);
    // 0xE9 is 233, which as a signed 8-bit char is 233 - 256 = -23. Widening it without the sign
    // would give 233 in the request.
    ASSERT_EQ(pxPlay(char(0xE9)), 0);
    pump(2);
    service.step();
    auto* play = dynamic_cast<Cplay*>(service.received.back().get());
    ASSERT_TRUE(play);
    EXPECT_EQ(play->mode, -23);
}

// Built on ApiTest and not LobbyTest, because it needs a Session that has no Player yet.
TEST_F(ApiTest, LobbyCallsBeforeTheLoginAreProtocolErrors) {
    connect();
    ASSERT_EQ(pxOffer(1), 0);
    EXPECT_TRUE(expectAnswer<Mproto>()); // the Session does not take offers
    // With gameMode set the call itself fails with -1, whereas the call above was accepted and
    // refused only later by an Mproto. The mode is put back at the end so that it does not outlast
    // this check.
    gameMode = 1;
    EXPECT_EQ(pxOffer(1), -1);
    EXPECT_EQ(apiErrorText, apiOperationFailed);
    gameMode = 0;
}

// Every process of the chain closes its ports newest first, and the unwinding
// from the Room up to Root writes its lines in this order.
TEST_F(LobbyTest, DisconnectInTheRoomTracesTheUnwinding) {
    captureTrace();
    setTraceStream(&traceLog);
    lockIn(7);
    EXPECT_EQ(pxDisconnect(), 0);
    pump(3);
    // Tracing is switched off before the text is read, so no later line goes to this log.
    setTraceStream(nullptr);
    std::istringstream text(traceText());
    std::string kept;
    for (std::string line; std::getline(text, line);) {
        // Keeps the Room's start line, the stop and destructor lines and the port lines, and drops
        // the message traffic, so the comparison depends only on the order of the unwinding.
        bool lifecycle = line == "Room" || line.ends_with("::stop()") || line.starts_with("~");
        if (lifecycle || line.starts_with("% ")) kept += line + "\n";
    }
    // Room, Session and Init each write stop() twice, and ports are closed only under the first.
    // Player writes it once, after its destructor line. The ports open as I, C, U and close as U,
    // C, I.
    EXPECT_EQ(kept, "Room\n% open I on 5\n% open C on 4\n% open U on 4\n"
                    "Room::stop()\n% close U on 4\n% close C on 4\n% close I on 5\n"
                    "Room::stop()\n"
                    "~Player\nPlayer::stop()\n% close U on 3\n% close C on 3\n% close I on 4\n"
                    "Session::stop()\n% close U on 2\n% close C on 2\n% close I on 3\n"
                    "~Session\nSession::stop()\n"
                    "Init::stop()\n% close C on 1\n% close I on 2\n"
                    "~Init\nInit::stop()\n");
}
