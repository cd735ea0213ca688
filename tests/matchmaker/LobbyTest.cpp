// The lobby: who hears of what, and the way from a lock-in to the end of a match.

#include "ServiceFixture.h"

#include <functional>

namespace mmtest {
namespace {

// Follows several clients through the room of one proposal: locking in, offering, choosing,
// chatting, starting and leaving. A client sends a request, and the test then looks at what each
// of the others received, which shows who is told and who is not. Reading replies also empties the
// queue, so notices from the preparation must be taken before the step under test or they would be
// counted with it. SetUp logs in CAROL, ANN and BOB but puts nobody in the room, and each test
// locks in those it needs.
class LobbyTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        carol = &login("CAROL", "CHECKMAT"); // proposer of a CHESS proposal
        ann = &login("ANN", "SECRET");
        bob = &login("BOB", "PASSWORD");
        pid = proposalOf("CAROL");
    }

    // Takes the waiting replies, so a second call shows only what has come since. An error carries
    // its text, as in Rerror(This room is full), so one comparison covers the refusal and its
    // reason.
    std::vector<std::string> types(Client& c) {
        std::vector<std::string> out;
        for (const Reply& r : c.replies()) {
            std::string t = nbTypeName(r.type());
            if (r.type() == Rerror) t += "(" + r.error() + ")";
            out.push_back(t);
        }
        return out;
    }

    // Takes only the newcomer's own answer. Those already in the room are left with an Larrived to
    // read.
    void lockin(Client& c) {
        sendId(c, Plockin, pid);
        Reply r = c.only();
        ASSERT_EQ(r.type(), Rlockin) << r.error();
        EXPECT_EQ(r.nb.u.id, pid);
    }

    // The record has to exist before the notice, or Poffer is refused with "You have not offered
    // to play". The replies to the notice are left for the caller.
    void makeOffer(Client& c) {
        ASSERT_NO_FATAL_FAILURE(createOffer(c, pid));
        sendId(c, Poffer, pid);
    }

    // As the lobby does it: the offer record first, then the notice.
    void acceptOffer(const char* nick) {
        offer o{};
        o.proposal = pid;
        std::strcpy(o.player, nick);
        o.type = 'P';
        o.status = 'A';
        sendRecord(*carol, Pupdate, TableOffer, o);
        // Only the answer to the record is taken here; what Paccept sends out is still waiting
        // when this returns.
        ASSERT_EQ(carol->only().type(), Rupdate);
        sendChoice(*carol, Paccept, pid, nick);
    }

    // These point to clients that login returned and own nothing. A test that calls makeService
    // logs in again and uses its own references.
    Client* carol = nullptr;
    Client* ann = nullptr;
    Client* bob = nullptr;
    // The id of CAROL's proposal, which is also the name of its room.
    std::int32_t pid = 0;
};

using Strings = std::vector<std::string>;

TEST_F(LobbyTest, ArrivalsAndDeparturesAreAnnounced) {
    lockin(*carol);
    lockin(*ann);
    // CAROL's own Rlockin was taken by lockin, so just the notice of ANN is left.
    std::vector<Reply> r = carol->replies();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].type(), Larrived);
    EXPECT_STREQ(r[0].nb.u.arrive.nick, "ANN");
    player annRecord{};
    ASSERT_TRUE(store.first(TablePlayer, {Match("nickname", "ANN")}, annRecord));
    EXPECT_EQ(r[0].nb.u.arrive.id, annRecord.id);
    EXPECT_EQ(r[0].nb.u.arrive.status, 'L');

    // The room list: both, with their status.
    std::vector<std::string> room;
    std::string path = "room/" + std::to_string(pid);
    for (const user& u : list<user>(*ann, TableUser, 7, path.c_str(), ""))
        room.push_back(std::string(u.nickname) + ":" + u.status + u.online);
    EXPECT_EQ(room, (Strings{"CAROL:AI", "ANN:LI"}));

    sendId(*ann, Plockout, pid);
    EXPECT_EQ(types(*ann), (Strings{"Rlockout"}));
    r = carol->replies();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].type(), Lleft);
    EXPECT_STREQ(r[0].nb.u.leave.nick, "ANN");
    // A lock-out is answered even when the user is not in the room.
    sendId(*ann, Plockout, pid);
    EXPECT_EQ(types(*ann), (Strings{"Rlockout"}));
    // The repeated lock-out is answered to ANN alone; the room does not hear a second time that
    // she left.
    EXPECT_TRUE(carol->replies().empty());
}

TEST_F(LobbyTest, LockinNeedsAnOpenProposal) {
    sendId(*ann, Plockin, 999);
    EXPECT_EQ(types(*ann), (Strings{"Rerror(There is no such proposal)"}));
    // A withdrawn proposal is still found, so the refusal differs from the one for an id that does
    // not exist.
    proposal w{};
    w.id = pid;
    w.status = 'W';
    sendRecord(*carol, Pupdate, TableProposal, w);
    carol->replies();
    sendId(*ann, Plockin, pid);
    EXPECT_EQ(types(*ann), (Strings{"Rerror(This proposal has been withdrawn)"}));
}

TEST_F(LobbyTest, ARoomHasRoomForItsCapacity) {
    // The proposer takes a place like anyone else: with a capacity of 2, CAROL and ANN fill the
    // room and BOB is turned away. The id found in SetUp is used again with the new service.
    config.roomCapacity = 2;
    makeService();
    Client& c = login("CAROL", "CHECKMAT");
    Client& a = login("ANN", "SECRET");
    Client& b = login("BOB", "PASSWORD");
    for (Client* x : {&c, &a}) {
        sendId(*x, Plockin, pid);
        EXPECT_EQ(x->only().type(), Rlockin);
    }
    sendId(b, Plockin, pid);
    EXPECT_EQ(types(b), (Strings{"Rerror(This room is full)"}));
}

TEST_F(LobbyTest, OffersAndTheirWithdrawalReachTheRightPeople) {
    // The proposer stays on the Board; ANN and BOB are in the room.
    lockin(*ann);
    lockin(*bob);
    // Drops the notice of BOB's arrival. BOB came last and has nothing waiting, and CAROL, outside
    // the room, was told of neither.
    ann->replies();
    makeOffer(*ann);
    EXPECT_EQ(types(*carol), (Strings{"Roffer"})) << "the proposer hears it wherever he is";
    EXPECT_EQ(types(*ann), (Strings{"Roffer"}));
    EXPECT_EQ(types(*bob), (Strings{"Roffer"}));

    offer o{};
    o.proposal = pid;
    std::strcpy(o.player, "ANN");
    // The record is deleted first and the notice follows, the same order as for making an offer.
    sendRecord(*ann, Pdelete, TableOffer, o);
    ann->replies();
    sendId(*ann, Pretract, pid);
    EXPECT_EQ(types(*ann), (Strings{"Rretract"}));
    std::vector<Reply> r = bob->replies();
    ASSERT_EQ(r.size(), 1u);
    // The sender gets Rretract as an answer, while others in the room get Rretraction with the
    // nickname.
    EXPECT_EQ(r[0].type(), Rretraction);
    EXPECT_STREQ(r[0].nb.u.choice.nick, "ANN");
    // Unlike the offer, its withdrawal does not follow the proposer outside the room.
    EXPECT_TRUE(carol->replies().empty());
}

TEST_F(LobbyTest, AcceptAndRejectTellTheChosenAndTheRoom) {
    lockin(*carol);
    lockin(*ann);
    lockin(*bob);
    Client& eve = login("EVE", "GOLF18"); // offered from the Board, not in the room
    carol->replies();
    ann->replies();
    for (Client* c : {ann, &eve}) {
        // EVE's notice is refused because she is not in the room, but her offer record stands, and
        // that is enough for the acceptance below. The refusal is dropped with the other replies.
        makeOffer(*c);
        carol->replies();
        ann->replies();
        bob->replies();
        c->replies();
    }
    sendChoice(*carol, Paccept, pid, "EVE");
    EXPECT_EQ(types(*carol), (Strings{"Raccept"}));
    // The chosen player gets the answer first and the room's notice second. EVE gets both from
    // outside, while ANN and BOB see only the selection.
    EXPECT_EQ(types(eve), (Strings{"Raccept", "Lselect"})) << "wherever he is";
    EXPECT_EQ(types(*ann), (Strings{"Lselect"}));
    EXPECT_EQ(types(*bob), (Strings{"Lselect"}));

    sendChoice(*carol, Preject, pid, "ANN");
    EXPECT_EQ(types(*carol), (Strings{"Rreject"}));
    EXPECT_EQ(types(*ann), (Strings{"Rreject", "Ldeselect"}));
    EXPECT_EQ(types(*bob), (Strings{"Ldeselect"}));
    // EVE was told of her own acceptance, but news about another player stays within the room.
    EXPECT_TRUE(eve.replies().empty()) << "not in the room";

    // BOB has made no offer in this test, yet the refusal is about ANN's role: who is asking is
    // checked before whether the offer exists.
    sendChoice(*ann, Paccept, pid, "BOB");
    EXPECT_EQ(types(*ann), (Strings{"Rerror(Only the proposer can accept offers)"}));
}

TEST_F(LobbyTest, ChatGoesToTheWholeRoomUnderTheSendersName) {
    lockin(*carol);
    lockin(*ann);
    carol->replies();
    NbMessage m{};
    m.type = Pmessage;
    std::strcpy(m.u.msg.nick, "CAROL"); // claims to be someone else
    std::strcpy(m.u.msg.text, "a typed line");
    send(*ann, m);
    // The sender is in the loop too: his own line comes back as Lmessage, and that is the only
    // reply to Pmessage.
    for (Client* c : {carol, ann}) {
        std::vector<Reply> r = c->replies();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].type(), Lmessage);
        EXPECT_STREQ(r[0].nb.u.msg.nick, "ANN");
        EXPECT_STREQ(r[0].nb.u.msg.text, "a typed line");
    }
    EXPECT_TRUE(bob->replies().empty());
    // What people type must not end up in the log.
    EXPECT_EQ(logText.str().find("a typed line"), std::string::npos);
    send(*bob, m);
    EXPECT_EQ(types(*bob), (Strings{"Rerror(You are not in a room)"}));
}

TEST_F(LobbyTest, ParametersCancellationAndStartComeFromTheProposer) {
    lockin(*carol);
    lockin(*ann);
    carol->replies();
    NbMessage set{};
    set.type = Psetparam;
    set.u.param.pid = pid;
    std::strcpy(set.u.param.name, "TIME");
    std::strcpy(set.u.param.value, "60");
    send(*ann, set);
    EXPECT_EQ(types(*ann), (Strings{"Rerror(Only the proposer can set the parameters)"}));
    send(*carol, set);
    // The setter gets the same Lsetparam as the room and no separate answer.
    for (Client* c : {carol, ann}) {
        std::vector<Reply> r = c->replies();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].type(), Lsetparam);
        EXPECT_STREQ(r[0].nb.u.param.value, "60");
    }
    parameter stored{};
    ASSERT_TRUE(
        store.first(TableParameter, {Match("proposal", pid), Match("name", "TIME")}, stored));
    EXPECT_STREQ(stored.value, "60");
    // The game allows 5, 10, 30 and 60 for TIME, so 61 is refused even from the proposer.
    std::strcpy(set.u.param.value, "61");
    send(*carol, set);
    EXPECT_EQ(types(*carol), (Strings{"Rerror(That value is not allowed)"}));

    sendId(*ann, Pcancel, pid);
    EXPECT_EQ(types(*ann), (Strings{"Rerror(Only the proposer can cancel the game)"}));
    sendId(*carol, Pcancel, pid);
    EXPECT_EQ(types(*carol), (Strings{"Lcancel"}));
    // ANN hears both that the game is cancelled and that the proposal is withdrawn; CAROL, who did
    // it, hears only the first.
    EXPECT_EQ(types(*ann), (Strings{"Lcancel", "Rwithdrawn"}));
    proposal p{};
    ASSERT_TRUE(store.first(TableProposal, {Match("id", pid)}, p));
    EXPECT_EQ(p.status, 'W');
}

TEST_F(LobbyTest, StartPlayAndTheEndOfTheMatch) {
    lockin(*carol);
    lockin(*ann);
    lockin(*bob);
    // BOB locked in last, so no arrival is waiting for him.
    for (Client* c : {carol, ann})
        c->replies();
    makeOffer(*ann);
    carol->replies();
    acceptOffer("ANN");
    for (Client* c : {carol, ann, bob})
        c->replies();
    // Before the start there is nothing to play.
    Cplay early(pid, 0, 'N');
    // Play requests are messages of their own and not service requests in a block, so they are
    // handed straight to the service.
    service->receive(ann->id, early);
    EXPECT_EQ(types(*ann), (Strings{"Rerror(The game has not started)"}));

    sendId(*ann, Pstart, pid);
    EXPECT_EQ(types(*ann), (Strings{"Rerror(Only the proposer can start the game)"}));
    NbMessage start{};
    start.type = Pstart;
    // This field carries the proposal's id, not that of an offer; Lstart returns it beside the new
    // match id.
    start.u.match.offer = pid;
    send(*carol, start);
    std::int32_t match = 0;
    for (Client* c : {carol, ann, bob}) {
        std::vector<Reply> r = c->replies();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].type(), Lstart);
        EXPECT_EQ(r[0].nb.u.match.offer, pid);
        match = r[0].nb.u.match.matchid;
    }
    EXPECT_GT(match, 0);

    Cplay play(pid, match, 'N');
    service->receive(ann->id, play);
    // Pnowplay is not a P2A message and cannot be decoded as a reply, so the raw messages are
    // examined.
    std::vector<const Message*> got = ann->fresh();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->kind(), Pnowplay::Kind);
    EXPECT_EQ(ann->games, 1);
    EXPECT_EQ(ann->gameMode, 'N');
    // Stands for the player's return from the game; the service answers with the end of the match
    // he was in.
    service->returned(ann->id);
    std::vector<Reply> r = ann->replies();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].type(), Lendplay);
    EXPECT_EQ(r[0].nb.u.match.matchid, match);
    // After the first return no match is left to end, so a second one must stay silent.
    service->returned(ann->id);
    EXPECT_TRUE(ann->replies().empty()) << "one end per match";
    // The match leaves one row for ANN in the store, and returning twice adds none.
    EXPECT_EQ(store.count(*tableByCode(TableInstanceplayer), {Match("player", "ANN")}), 1);

    // In a game of mode 'N' nobody joins who was not accepted.
    service->receive(bob->id, play);
    EXPECT_EQ(types(*bob), (Strings{"Rerror(You are not a player of this game)"}));
    EXPECT_EQ(bob->games, 0);
    // Someone outside the room cannot play its match.
    Client& eve = login("EVE", "GOLF18");
    // EVE was not accepted either, but she is refused for the room: that check comes before the
    // one on players.
    service->receive(eve.id, play);
    EXPECT_EQ(types(eve), (Strings{"Rerror(You are not in that room)"}));
}

TEST_F(LobbyTest, NoticesThatDoNotFitTheRoomAreRefusedAndLogged) {
    lockin(*carol);
    lockin(*ann);
    // With a record in place, BOB's Poffer can only fail because he is outside the room, not for
    // want of an offer.
    ASSERT_NO_FATAL_FAILURE(createOffer(*bob, pid)); // BOB's offer, from outside the room
    for (Client* c : {carol, ann, bob})
        c->replies();
    auto param = [&](Client& c) {
        NbMessage nb{};
        nb.type = Psetparam;
        nb.u.param.pid = pid;
        std::strcpy(nb.u.param.name, "TIME");
        std::strcpy(nb.u.param.value, "60");
        send(c, nb);
    };
    auto start = [&](Client& c) {
        NbMessage nb{};
        nb.type = Pstart;
        nb.u.match.offer = pid;
        send(c, nb);
    };
    // Each case sends one request and names who is refused and with what text. The order matters,
    // because the last cases need CAROL to be out of her room.
    struct Case {
        const char* what;
        std::function<void()> act;
        Client* who;
        const char* error;
    } cases[] = {
        {"an offer from outside the room", [&] { sendId(*bob, Poffer, pid); }, bob,
         "You are not in this room"},
        {"an offer without its record", [&] { sendId(*ann, Poffer, pid); }, ann,
         "You have not offered to play"},
        {"a retraction from outside the room", [&] { sendId(*bob, Pretract, pid); }, bob,
         "You are not in this room"},
        {"an acceptance by a player", [&] { sendChoice(*ann, Paccept, pid, "BOB"); }, ann,
         "Only the proposer can accept offers"},
        {"a rejection by a player", [&] { sendChoice(*ann, Preject, pid, "BOB"); }, ann,
         "Only the proposer can reject offers"},
        {"an acceptance of nobody's offer", [&] { sendChoice(*carol, Paccept, pid, "EVE"); }, carol,
         "There is no such offer"},
        {"a parameter set by a player", [&] { param(*ann); }, ann,
         "Only the proposer can set the parameters"},
        {"a start by a player", [&] { start(*ann); }, ann, "Only the proposer can start the game"},
        {"a chat line from outside any room",
         [&] {
             NbMessage nb{};
             nb.type = Pmessage;
             std::strcpy(nb.u.msg.text, "hello");
             send(*bob, nb);
         },
         bob, "You are not in a room"},
        // The proposer away from his room decides nothing in it.
        {"an acceptance from outside the room",
         [&] {
             // CAROL stays outside from here on, and the two cases after this one depend on it.
             // The Rlockout and ANN's notice are taken so that only the refusal remains.
             sendId(*carol, Plockout, pid);
             carol->replies();
             ann->replies();
             sendChoice(*carol, Paccept, pid, "BOB");
         },
         carol, "You are not in this room"},
        {"a parameter set from outside the room", [&] { param(*carol); }, carol,
         "You are not in this room"},
        {"a start from outside the room", [&] { start(*carol); }, carol,
         "You are not in this room"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Remembers where the log ends, so that the search below covers only what this case wrote
        // and cannot match an earlier refusal.
        std::size_t logged = logText.str().size();
        c.act();
        EXPECT_EQ(types(*c.who), (Strings{"Rerror(" + std::string(c.error) + ")"}));
        // A refusal is private: nobody else may learn that the request was made.
        for (Client* other : {carol, ann, bob})
            if (other != c.who) {
                EXPECT_TRUE(other->replies().empty()) << other->nick;
            }
        std::string line = logText.str().substr(logged);
        // The logged line names the refused request, whose type begins with P, and gives the same
        // reason the client was sent.
        EXPECT_NE(line.find("refused P"), std::string::npos) << line;
        EXPECT_NE(line.find(c.error), std::string::npos) << line;
    }
    // Without conditions the count covers the whole table, so neither refused start may have
    // created a match.
    EXPECT_EQ(store.count(*tableByCode(TableInstance), {}), 0) << "nothing was started";
}

TEST_F(LobbyTest, LeavingTheServiceLeavesTheRoom) {
    lockin(*carol);
    lockin(*ann);
    lockin(*bob);
    carol->replies();
    ann->replies();
    makeOffer(*ann);
    for (Client* c : {carol, ann, bob})
        c->replies();
    NbMessage leave{};
    leave.type = Pleave;
    std::strcpy(leave.u.leave.nick, "ANN");
    std::strcpy(leave.u.leave.reason, "User disconnected");
    send(*ann, leave);
    EXPECT_TRUE(ann->fresh().empty()) << "a leave is never answered";
    // ANN never sent a Plockout; leaving the service takes her out of the room, and her reason is
    // passed on to those who remain.
    for (Client* c : {carol, bob}) {
        std::vector<Reply> r = c->replies();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].type(), Lleft);
        EXPECT_STREQ(r[0].nb.u.leave.reason, "User disconnected");
    }
    // A closed connection counts as leaving too. ANN is already gone, so CAROL is the only one
    // left to tell.
    service->close(bob->id);
    EXPECT_EQ(types(*carol), (Strings{"Lleft"}));
    // ANN is offline: the proposer's offer list says so.
    std::string path = "registry/offer/" + std::to_string(pid);
    std::vector<offer> offers = list<offer>(*carol, TableOffer, 8, path.c_str(), "");
    // The offer survives the departure of its player and is only marked as offline.
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_STREQ(offers[0].player, "ANN");
    EXPECT_EQ(offers[0].online, 'O');
}

TEST_F(LobbyTest, NeverSendsWhatTheClientMustNotReceive) {
    lockin(*carol);
    lockin(*ann);
    makeOffer(*ann);
    sendChoice(*carol, Paccept, pid, "ANN");
    NbMessage start{};
    start.type = Pstart;
    start.u.match.offer = pid;
    send(*carol, start);
    // Match id 0 and mode A are used here; the test does not look at how the request is answered,
    // only at the kinds of message that come out.
    Cplay play(pid, 0, 'A');
    service->receive(ann->id, play);
    service->returned(ann->id);
    sendId(*carol, Plockout, pid);
    service->close(ann->id);
    // Goes through everything each client has received since it logged in, including replies that
    // helpers have already taken. BOB, who never enters the room, is checked as well.
    for (Client* c : {carol, ann, bob}) {
        for (const auto& m : c->got) {
            ASSERT_TRUE(StreamRouter::isServiceKind(m->kind())) << m->kind();
            // Both addresses of a message from the service are zero.
            EXPECT_EQ(m->to().value(), 0);
            EXPECT_EQ(m->from().value(), 0);
            // Only a P2A message carries a reply type, so the checks below do not apply to the
            // rest.
            if (m->kind() != P2A::Kind) continue;
            std::uint8_t type = Client::decode(*m).type();
            // Request types are numbered below Rarrived, so anything smaller would be a request
            // sent to a client.
            EXPECT_GE(type, Rarrived) << "a request type";
            for (std::uint8_t never : {Rmessage, Rleft, Rwatch, Rdisconnect, Lnewplayer, Rnotify})
                EXPECT_NE(type, never) << nbTypeName(type);
        }
    }
}

} // namespace
} // namespace mmtest
