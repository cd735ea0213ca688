// The connection phase, login, registration and the player's own details.

#include "ServiceFixture.h"

namespace mmtest {
namespace {

// Adds nothing to ServiceTest. The tests lean on one distinction in its helpers: sendArrive leaves
// the password check pending until settle(), while arrive also sees it through. A refusal for a
// wrong password is still held back after that, so waitOutLoginDelay() or advance() has to come
// before it is read.
class LoginTest : public ServiceTest {};

TEST_F(LoginTest, LoginBeginIsAcknowledgedThenGreetedAfterTheLinkReset) {
    // The name has to be in config before makeService builds the service that will greet with it.
    config.helloName = "DEBUGGER";
    makeService();
    // Opened by hand instead of through connect(), so that got holds the conversation from its
    // very first message and indexes 0 and 1 are the acknowledgement and the greeting.
    clients.push_back(std::make_unique<Client>());
    Client& c = *clients.back();
    c.id = service->open(&c, "test");
    Clogin_begin begin(String(""), String(""), String("7"), String(""));
    service->receive(c.id, begin);
    ASSERT_EQ(c.got.size(), 2u);
    EXPECT_EQ(c.got[0]->kind(), Plogin_ack::Kind);
    // kinds runs parallel to got and tells how each message was handed over: 0 here for the
    // acknowledgement, 1 below for the greeting that has to wait.
    EXPECT_EQ(c.kinds[0], 0);
    auto& ack = static_cast<Plogin_ack&>(*c.got[0]);
    EXPECT_NEAR(ack.serviceTime, std::time(nullptr), 5);
    ASSERT_EQ(c.got[1]->kind(), Phello::Kind);
    EXPECT_EQ(c.kinds[1], 1) << "the greeting waits for the link reset";
    auto& hello = static_cast<Phello&>(*c.got[1]);
    EXPECT_EQ(hello.status, 1);
    EXPECT_STREQ(hello.name.text(), "DEBUGGER");
    // Chello and a second login begin produce nothing.
    Chello chello;
    service->receive(c.id, chello);
    service->receive(c.id, begin);
    EXPECT_EQ(c.got.size(), 2u);
}

TEST_F(LoginTest, NothingButTheLoginBeginIsTakenFirst) {
    clients.push_back(std::make_unique<Client>());
    Client& c = *clients.back();
    c.id = service->open(&c, "test");
    NbMessage find{};
    find.type = Pfind;
    // Sent while the connection is open but no Clogin_begin has come, so it is the order that gets
    // it dropped, with a log line and no answer.
    send(c, find);
    Cdisconnect bye;
    service->receive(c.id, bye);
    EXPECT_TRUE(c.got.empty());
    EXPECT_NE(logText.str().find("#" + std::to_string(c.id) + " dropped A2P before the login"),
              std::string::npos)
        << logText.str();
}

TEST_F(LoginTest, OnlyThePlayerHimselfFindsHisWholeRecord) {
    player stored{};
    ASSERT_TRUE(store.first(TablePlayer, {Match("nickname", "ANN")}, stored));
    // Asks for a player by nickname alone; the other fields go out zeroed. The checks inside are
    // EXPECTs because gtest's ASSERTs return without a value and cannot be used in a function that
    // returns one.
    auto find = [&](Client& c, const char* nick) {
        player p{};
        std::strcpy(p.nickname, nick);
        sendRecord(c, Pfind, TablePlayer, p);
        Reply r = c.only();
        EXPECT_EQ(r.type(), Rfind) << r.error();
        EXPECT_STREQ(r.nb.u.obj.object, "player");
        return r.record<player>();
    };
    // Before the login, and logged in as someone else: the nickname and the CV only.
    Client& before = connect();
    Client& bob = login("BOB", "PASSWORD");
    // Both strangers must get the same reduced record: being logged in as BOB opens no more of
    // ANN's details than not being logged in at all.
    for (Client* c : {&before, &bob}) {
        player seen = find(*c, "ANN");
        EXPECT_STREQ(seen.nickname, "ANN");
        EXPECT_STREQ(seen.cv, stored.cv);
        EXPECT_EQ(seen.id, stored.id) << "the login sends it back";
        for (const char* field : {seen.password, seen.firstname, seen.lastname, seen.address1,
                                  seen.address2, seen.postcode, seen.callbacknumber})
            EXPECT_STREQ(field, "");
        EXPECT_EQ(seen.sendmarketing, 0);
    }
    // ANN herself: everything but the password.
    Client& ann = login("ANN", "SECRET");
    player own = find(ann, "ANN");
    // These fields came back empty to the strangers above, so finding them filled here shows that
    // the answer depends on who is asking.
    EXPECT_STREQ(own.callbacknumber, "01234 567890");
    EXPECT_STREQ(own.address1, stored.address1);
    EXPECT_STREQ(own.lastname, "Archer");
    EXPECT_STREQ(own.password, "");

    player p{};
    std::strcpy(p.nickname, "NOBODY");
    sendRecord(before, Pfind, TablePlayer, p);
    EXPECT_EQ(before.only().error(), "Unknown nickname");
}

TEST_F(LoginTest, LoginAnswersByPasswordAndNickname) {
    Client& c = connect();
    // A wrong password is refused only after a delay, hence the wait before reading. The unknown
    // nickname that follows is answered without one.
    arrive(c, "ANN", "WRONG");
    waitOutLoginDelay();
    EXPECT_EQ(c.only().error(), "bad password");
    arrive(c, "NOBODY", "SECRET");
    EXPECT_EQ(c.only().error(), "Unknown nickname");
    arrive(c, "ANN", "SECRET");
    Reply r = c.only();
    ASSERT_EQ(r.type(), Rarrived);
    EXPECT_STREQ(r.nb.u.arrive.nick, "ANN");
    EXPECT_EQ(r.nb.u.arrive.status, 0);
    player ann{};
    ASSERT_TRUE(store.first(TablePlayer, {Match("nickname", "ANN")}, ann));
    // The reply carries the id of the stored row, the same id that a find hands out before the
    // login.
    EXPECT_EQ(r.nb.u.arrive.id, ann.id);
    // A repeat on the same connection gets its own error, different from the one a second
    // connection gets for a nickname in use.
    arrive(c, "ANN", "SECRET");
    EXPECT_EQ(c.only().error(), "You are already logged in");
}

// The earlier connection keeps the login and the newcomer is refused, even with the right
// password. That refusal is not slowed, so it can be read straight after arrive, and closing the
// first connection is enough to free the nickname.
TEST_F(LoginTest, ASecondLoginOfTheSameUserIsSignedOnElsewhere) {
    Client& first = login("BOB", "PASSWORD");
    Client& second = connect();
    arrive(second, "BOB", "PASSWORD");
    EXPECT_EQ(second.only().error(), "already signed on elsewhere");
    // Once the first has gone, the second may log in.
    service->close(first.id);
    arrive(second, "BOB", "PASSWORD");
    EXPECT_EQ(second.only().type(), Rarrived);
}

// A nickname counts as taken only by a login that succeeded. Were it reserved when an attempt
// arrives, anyone guessing could keep its owner out, so the owner is tried at both stages of a
// failed attempt: during the check and during the delayed refusal.
TEST_F(LoginTest, AWrongPasswordPendingForANicknameDoesNotLockItsOwnerOut) {
    Client& intruder = connect();
    // sendArrive, not arrive, so that this check is still open when the owner's login comes in.
    sendArrive(intruder, "ANN", "GUESS");
    // The owner logs in while the guess is being checked ...
    Client& ann = connect();
    arrive(ann, "ANN", "SECRET");
    EXPECT_EQ(ann.only().type(), Rarrived);
    EXPECT_TRUE(intruder.replies().empty()) << "its refusal is slowed";
    waitOutLoginDelay();
    EXPECT_EQ(intruder.only().error(), "bad password");
    // ... and while a refusal is held back.
    service->close(ann.id);
    // This time arrive sees the check through, and only the delayed refusal is outstanding when
    // the owner logs in again.
    arrive(intruder, "ANN", "GUESS");
    Client& again = connect();
    arrive(again, "ANN", "SECRET");
    EXPECT_EQ(again.only().type(), Rarrived);
}

// The table fits a delay of 500 ms that doubles with each further failure, going by the larger of
// the nickname's count and the connection's. In the fourth row BOB has 4 failures and connection 1
// has 1, which gives 500 * 2 * 2 * 2 = 4000 ms. In the last row EVE has only 2, but connection 0
// has 4, so it is 4000 ms again. The rows build on each other's counts and cannot be reordered.
TEST_F(LoginTest, WrongPasswordsAreAnsweredEverMoreSlowlyPerNicknameAndPerConnection) {
    using std::chrono::milliseconds;
    // The delay before each refusal, and which connection and nickname tried.
    struct Try {
        int connection;
        const char* nick;
        int delayMs;
    } tries[] = {
        {0, "BOB", 500},  {0, "BOB", 1000}, {0, "BOB", 2000}, // one connection, one nickname
        {1, "BOB", 4000},                                     // the nickname's count goes on
        {2, "EVE", 500},                                      // another nickname, elsewhere
        {0, "EVE", 4000},                                     // the connection's count goes on
    };
    // Three connections opened up front, so that the connection numbers in the table index this
    // array and each keeps its own count of failures.
    Client* c[3] = {&connect(), &connect(), &connect()};
    for (const Try& t : tries) {
        SCOPED_TRACE(std::string(t.nick) + " on connection " + std::to_string(t.connection));
        Client& who = *c[t.connection];
        arrive(who, t.nick, "WRONG");
        // Stopping one millisecond short and then adding it pins the delay from both sides:
        // silence at 3999 ms and the refusal at 4000 ms, for instance.
        advance(milliseconds(t.delayMs - 1));
        EXPECT_TRUE(who.replies().empty()) << "answered too soon";
        advance(milliseconds(1));
        EXPECT_EQ(who.only().error(), "bad password");
    }
    // The fourth row as the log tells it, with the two counts kept apart and the delay that the
    // larger one led to.
    EXPECT_NE(logText.str().find("login as BOB refused: bad password (4 for the nickname, 1 on "
                                 "this connection); answered in 4000 ms"),
              std::string::npos)
        << logText.str();
    // The right password is answered at once and forgets the nickname's failures.
    arrive(*c[1], "BOB", "PASSWORD");
    EXPECT_EQ(c[1]->only().type(), Rarrived);
    service->close(c[1]->id);
    Client& fresh = connect();
    arrive(fresh, "BOB", "WRONG");
    // A new connection has no failures of its own, so 500 ms is enough only if BOB's count was
    // reset by the good login. Otherwise this would be his fifth failure and still unanswered.
    advance(milliseconds(500));
    EXPECT_EQ(fresh.only().error(), "bad password");
}

// While a connection's password is being checked, its later requests wait in line instead of being
// refused as coming before the login. The test leaves two checks open at once and lets both finish
// in settle().
TEST_F(LoginTest, NothingReachesTheClientWhileItsPasswordIsChecked) {
    Client& c = connect();
    sendArrive(c, "ANN", "SECRET");
    // A second login of the same nickname while the first is being checked: the first
    // through wins.
    Client& other = connect();
    sendArrive(other, "ANN", "SECRET");
    EXPECT_TRUE(other.replies().empty());
    // A request sent meanwhile is answered after the login reply.
    player p{};
    std::strcpy(p.nickname, "BOB");
    // The row describes the table's layout to encodeRecord, whose result is the number of bytes
    // used and becomes the body's size.
    const RecordTableRow& row = *tableByCode(TablePlayer);
    std::uint8_t bytes[kNbMaxBody];
    NbMessage find{};
    find.type = Pfind;
    std::strcpy(find.u.obj.object, "player");
    find.u.obj.size = std::uint32_t(encodeRecord(row, &p, bytes));
    // The body only points into bytes, so the buffer has to outlive the message that is sent.
    find.u.obj.body = bytes;
    send(c, find);
    EXPECT_TRUE(c.replies().empty());
    settle();
    std::vector<Reply> r = c.replies();
    ASSERT_EQ(r.size(), 2u);
    // The order matters as much as the types: the login reply first, then the find that was
    // waiting behind it.
    EXPECT_EQ(r[0].type(), Rarrived);
    EXPECT_EQ(r[1].type(), Rfind);
    // The password was right and the nickname still free when this login was sent. It loses
    // because c's went through first, so the nickname has to be tested again once the check is
    // done.
    EXPECT_EQ(other.only().error(), "already signed on elsewhere");
}

TEST_F(LoginTest, RequestsThatNeedALoginAreRefusedBeforeIt) {
    Client& c = connect();
    club k{};
    std::strcpy(k.name, "NEW CLUB");
    sendRecord(c, Pcreate, TableClub, k);
    EXPECT_EQ(c.only().error(), "You must log in first");
    sendId(c, Plockin, 1);
    Reply r = c.only();
    EXPECT_EQ(r.type(), Rerror);
    // The error names the command it refuses, which lets the client tell which of its requests
    // failed.
    EXPECT_EQ(r.nb.u.error.cmd, Plockin);
    // Lists are answered, and empty.
    std::int32_t size = -1;
    EXPECT_TRUE(
        browse(c, TableProposal, 1, "registry/proposal", "ANN,NOW,1,10,*,*,*", &size).empty());
    EXPECT_EQ(size, 0);
    EXPECT_NE(logText.str().find("refused Pcreate before login"), std::string::npos);
}

TEST_F(LoginTest, RegistrationStoresOnlyAHashAndAnswersWithoutThePassword) {
    Client& c = connect();
    player p{};
    std::strcpy(p.nickname, "ZOE");
    std::strcpy(p.password, "ZEBRA");
    std::strcpy(p.firstname, "Zoe");
    // Both flags are sent as 'Y' on purpose: the created record must come back with them cleared.
    p.suspect = 'Y';
    p.blacklisted = 'Y';
    sendRecord(c, Pcreate, TablePlayer, p);
    Reply r = c.only();
    ASSERT_EQ(r.type(), Rcreate) << r.error();
    player made = r.record<player>();
    EXPECT_GT(made.id, 0);
    EXPECT_STREQ(made.password, "");
    EXPECT_EQ(made.suspect, 0) << "the service's flags are not the client's to set";
    EXPECT_EQ(made.blacklisted, 0);
    player stored{};
    ASSERT_TRUE(store.first(TablePlayer, {Match("nickname", "ZOE")}, stored));
    // The player row that is read back has a blank password; the hash has to be fetched on its own
    // through passwordHash.
    EXPECT_STREQ(stored.password, "");
    std::string hash = store.passwordHash("ZOE");
    // rfind with position 0 can match only at the very start, so a result of 0 means that the hash
    // begins with this prefix.
    EXPECT_EQ(hash.rfind("$argon2", 0), 0u);
    EXPECT_EQ(hash.find("ZEBRA"), std::string::npos);

    // The same record once more, with a good password, so the nickname is what stops it.
    sendRecord(c, Pcreate, TablePlayer, p);
    EXPECT_EQ(c.only().error(), "Nickname already in use");
    player empty{};
    std::strcpy(empty.nickname, "NOPASS");
    sendRecord(c, Pcreate, TablePlayer, empty);
    EXPECT_EQ(c.only().error(), "A password is needed");

    // Logging in with the password as typed shows that the stored hash really verifies, not merely
    // that it looks like one.
    arrive(c, "ZOE", "ZEBRA");
    EXPECT_EQ(c.only().type(), Rarrived);
}

// An update is merged into the stored row: names and CV come from the client, while the id and the
// flags stay as they were and a blank password means no change. The later logins prove which
// password is in force, since no answer ever shows it.
TEST_F(LoginTest, UpdatingDetailsKeepsIdFlagsAndABlankPassword) {
    Client& c = login("ANN", "SECRET");
    player before{};
    ASSERT_TRUE(store.first(TablePlayer, {Match("nickname", "ANN")}, before));
    player p{};
    std::strcpy(p.nickname, "ANN");
    std::strcpy(p.firstname, "Annie");
    std::strcpy(p.cv, "New CV");
    p.suspect = 'Y';
    sendRecord(c, Pupdate, TablePlayer, p);
    Reply r = c.only();
    ASSERT_EQ(r.type(), Rupdate) << r.error();
    player merged = r.record<player>();
    // p was sent with id 0, so this id can only come from the stored row.
    EXPECT_EQ(merged.id, before.id);
    EXPECT_STREQ(merged.firstname, "Annie");
    EXPECT_STREQ(merged.password, "");
    EXPECT_EQ(merged.suspect, before.suspect);
    // The blank password kept the old one.
    Client& again = connect();
    // ANN must be signed off here, or the next login would be refused as already signed on
    // elsewhere.
    service->close(c.id);
    arrive(again, "ANN", "SECRET");
    EXPECT_EQ(again.only().type(), Rarrived);

    // p still holds the details sent before; only the password is new.
    std::strcpy(p.password, "NEWPASS");
    sendRecord(again, Pupdate, TablePlayer, p);
    EXPECT_EQ(again.only().type(), Rupdate);
    service->close(again.id);
    Client& third = connect();
    // The old password has to fail and the new one to work, which together show that it was
    // replaced and not added.
    arrive(third, "ANN", "SECRET");
    waitOutLoginDelay();
    EXPECT_EQ(third.only().error(), "bad password");
    arrive(third, "ANN", "NEWPASS");
    EXPECT_EQ(third.only().type(), Rarrived);

    // Only the nickname changes, so the refusal is about whose record this is and not about its
    // contents.
    std::strcpy(p.nickname, "BOB");
    sendRecord(third, Pupdate, TablePlayer, p);
    EXPECT_EQ(third.only().error(), "You can only change your own details");
}

// Sends passwords and typed text along each route in turn, checks that they took effect, and only
// then searches the log and the transcript. Without those checks a dropped request would pass as a
// well-kept secret.
TEST_F(LoginTest, TheLogHoldsNoPasswordNorTypedTextAndTheTranscriptNoPassword) {
    Client& c = login("ANN", "SECRET");
    player p{};
    std::strcpy(p.nickname, "ANN");
    std::strcpy(p.password, "TOPSECR");
    std::strcpy(p.cv, "CV IN HER OWN WORDS");
    sendRecord(c, Pupdate, TablePlayer, p);
    Client& d = connect();
    player z{};
    std::strcpy(z.nickname, "ZED");
    std::strcpy(z.password, "ZEDPASS");
    sendRecord(d, Pcreate, TablePlayer, z);
    CsubmitForm form(String("/download"), String("password=FORMPASS\n"));
    service->receive(c.id, form);
    // Empties both queues, because only() below expects the club's reply to be the single one
    // waiting.
    c.replies();
    d.replies();
    club k{};
    std::strcpy(k.name, "HUSH");
    std::strcpy(k.password, "CLUBPW");
    std::strcpy(k.prospectus, "A CLUB FOR QUIET TYPES");
    sendRecord(c, Pcreate, TableClub, k);
    ASSERT_EQ(c.only().type(), Rcreate);
    // Listing the clubs makes the service send club records out as well, so the text is exercised
    // in both directions.
    EXPECT_FALSE(browse(c, TableClub, 2, "registry/club", "ANN,NonMember").empty());

    // What players type in the lobby: room chat, a kept chat line, a reason for a rejection.
    Client& carol = login("CAROL", "CHECKMAT");
    const std::int32_t pid = proposalOf("CAROL");
    sendId(carol, Plockin, pid);
    sendId(c, Plockin, pid);
    // ANN's offer on CAROL's proposal gives CAROL something to reject further down.
    offer o{};
    o.proposal = pid;
    std::strcpy(o.player, "ANN");
    o.type = 'P';
    sendRecord(c, Pcreate, TableOffer, o);
    NbMessage say{};
    say.type = Pmessage;
    std::strcpy(say.u.msg.nick, "ANN");
    std::strcpy(say.u.msg.text, "MEET ME AT NOON");
    send(c, say);
    chat line{};
    line.proposal = pid;
    std::strcpy(line.player, "ANN");
    std::strcpy(line.message, "KEEP THIS LINE");
    sendRecord(c, Pcreate, TableChat, line);
    NbMessage no{};
    no.type = Preject;
    no.u.choice.pid = pid;
    std::strcpy(no.u.choice.nick, "ANN");
    std::strcpy(no.u.choice.reason, "NOT THIS TIME");
    send(carol, no);
    std::vector<std::string> heard;
    bool rejected = false;
    // Chat and rejection are collected in one pass, as replies() hands over what is waiting and
    // the next call would not see it again.
    for (const Reply& r : carol.replies()) {
        if (r.type() == Lmessage) heard.push_back(r.nb.u.msg.text);
        rejected = rejected || r.type() == Rreject;
    }
    EXPECT_EQ(heard, std::vector<std::string>{"MEET ME AT NOON"}) << "the chat went through";
    EXPECT_TRUE(rejected);
    bool kept = false;
    // The offer is answered with Rcreate too, so the object's name has to tell the chat line's
    // reply apart.
    for (const Reply& r : c.replies())
        kept = kept || (r.type() == Rcreate && std::string(r.nb.u.obj.object) == "chat");
    EXPECT_TRUE(kept) << "the chat line was kept";

    const char* passwords[] = {"SECRET", "TOPSECR", "ZEDPASS", "FORMPASS", "CLUBPW"};
    const char* typed[] = {"CV IN HER OWN WORDS", "A CLUB FOR QUIET TYPES", "MEET ME AT NOON",
                           "KEEP THIS LINE", "NOT THIS TIME"};
    // Passwords may appear in neither text. The typed words are searched for in the log alone,
    // since the transcript is meant to show the traffic.
    for (const std::string& text : {logText.str(), transcriptText.str()}) {
        for (const char* secret : passwords)
            EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in:\n" << text;
    }
    for (const char* words : typed)
        EXPECT_EQ(logText.str().find(words), std::string::npos) << words << " in the log:\n"
                                                                << logText.str();
    // The transcript does show the rest of the traffic, both ways.
    EXPECT_NE(transcriptText.str().find(">> A2P Parrive"), std::string::npos);
    EXPECT_NE(transcriptText.str().find("<< P2A Rarrived"), std::string::npos);
    EXPECT_NE(transcriptText.str().find("nickname='ZED'"), std::string::npos);
    // Of a form only the path and the size are shown: "password=" is 9 bytes, FORMPASS 8 and the
    // newline 1, which makes 18.
    EXPECT_NE(transcriptText.str().find("CsubmitForm[/download,<18 bytes>]"), std::string::npos);
}

} // namespace
} // namespace mmtest
