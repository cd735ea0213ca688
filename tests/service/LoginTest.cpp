// Logging in and registering: the find, the login request and its reply,
// and the debug logs that the greeting switches on.

#include "ApiFixture.h"

#include "comms/ErrorOutput.h"
#include "framework/Dispatch.h"
#include "framework/Port.h"
#include "framework/Process.h"
#include "service/Init.h"
#include "service/Player.h"
#include "service/Requests.h"
#include "service/Session.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Reads the whole file at once. A file that cannot be opened gives an empty string, so a test that
// looks for missing words must also look for one that has to be there.
std::string fileText(const char* path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST_F(ApiTest, LoginFindsThePlayerThenLogsInInUpperCase) {
    connect();
    // Writable arrays, so that a change made to the caller's own text would show in the checks
    // after the call.
    char nick[] = "ann";
    char pass[] = "secret";
    player rec{};
    // One call covers both exchanges: Pfind fetches the player's record, then Parrive logs in with
    // the id from that record, 42, and the upper-cased texts.
    ASSERT_EQ(pxLogin(nick, pass, &rec), 0);
    EXPECT_STREQ(nick, "ann"); // the caller's texts are not changed
    EXPECT_STREQ(pass, "secret");
    EXPECT_EQ(rec.id, 42);
    EXPECT_STREQ(rec.nickname, "ANN");
    EXPECT_STREQ(rec.firstname, "Ann");

    const NbMessage* find = service.lastRequest(Pfind);
    ASSERT_TRUE(find);
    EXPECT_STREQ(find->u.obj.object, "player");
    const NbMessage* arrive = service.lastRequest(Parrive);
    ASSERT_TRUE(arrive);
    EXPECT_EQ(arrive->u.player.id, 42);
    EXPECT_STREQ(arrive->u.player.nickname, "ANN");
    EXPECT_STREQ(arrive->u.player.password, "SECRET");

    EXPECT_EQ(apiState.userId, 42);
    EXPECT_STREQ(apiState.nickname.text(), "ANN");
    EXPECT_EQ(apiState.userStatus, 3);
    ASSERT_TRUE(root->init->session->player);
    // The service needs one more step to read the Clogin, which is still waiting when pxLogin
    // returns.
    service.step();
    auto* clogin = dynamic_cast<Clogin*>(service.received.back().get());
    ASSERT_TRUE(clogin);
    EXPECT_STREQ(clogin->nickname.text(), "ANN");
}

TEST_F(ApiTest, LoginRequestCutsNicknameAndPassword) {
    connect();
    // The reply names the cut nickname, never the whole one: no login, and
    // the wait ends with the time-out.
    service.clockStepPerPoll = 1;
    // The nickname has 25 letters and is cut to 20, ending at T; the password has 11 and is cut to
    // 8, ending at H. The request is checked after the failure because it was sent all the same. A
    // null record is allowed when the caller does not want the data.
    ASSERT_EQ(pxLogin("abcdefghijklmnopqrstuvwxy", "abcdefghijk", nullptr), -1);
    EXPECT_STREQ(apiErrorText, apiNoAnswer);
    const NbMessage* arrive = service.lastRequest(Parrive);
    ASSERT_TRUE(arrive);
    EXPECT_STREQ(arrive->u.player.nickname, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_STREQ(arrive->u.player.password, "ABCDEFGH");
}

TEST_F(ApiTest, LoginFailuresGiveTheServicesText) {
    struct Case {
        // Chooses which of the two exchanges is answered with the error: the find, or the login
        // request after a find that succeeds.
        bool findFails;
        const char* reason;
        const char* fixed; // when the text is the API's own
    };
    const Case cases[] = {
        {true, "Unknown nickname", nullptr},
        {false, "bad password", nullptr},
        {false, "already signed on elsewhere", apiSignedOnElsewhere},
    };
    connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Returning true tells the service that the request has been dealt with; false leaves it
        // to the usual answer. In the last two cases Pfind gets that usual answer and the error
        // comes at Parrive.
        service.onRequest = [this, &c](const NbMessage& nb) {
            if ((nb.type == Pfind && c.findFails) || nb.type == Parrive) {
                service.sendError(c.reason);
                return true;
            }
            return false;
        };
        EXPECT_EQ(pxLogin("ann", "pw", nullptr), -1);
        EXPECT_STREQ(apiErrorText, c.reason);
        if (c.fixed) {
            // This compares addresses where the line above compared characters: the API must hand
            // out its own constant for this failure, not a copy of the service's text.
            EXPECT_EQ(apiErrorText, c.fixed);
        }
        // A failed login leaves the Session without a Player, and the next case tries again on the
        // same connection.
        EXPECT_FALSE(root->init->session->player);
    }
}

TEST_F(ApiTest, LoginReplyThatNeverComesEndsAfterThirtySeconds) {
    connect();
    service.answerLogin = false;
    service.clockStepPerPoll = 1;
    EXPECT_EQ(pxLogin("ann", "pw", nullptr), -1);
    EXPECT_STREQ(apiErrorText, apiNoAnswer);
    // The Session is still there: the user may try again.
    service.answerLogin = true;
    // The clock stands still again, so the second attempt cannot run into the time-out.
    service.clockStepPerPoll = 0;
    EXPECT_EQ(pxLogin("ann", "pw", nullptr), 0);
}

TEST_F(ApiTest, InterruptEndsTheWaitForTheLoginReply) {
    connect();
    service.answerLogin = false;
    int polls = 0;
    // pxLogin does not return while it waits, so the break has to come from inside the polling.
    // The twentieth poll is late enough for the wait to have begun.
    service.onPoll = [&polls] {
        if (++polls == 20) pxBreak();
    };
    // An interrupted login returns 1, which keeps it apart from the -1 of a failure or a time-out.
    EXPECT_EQ(pxLogin("ann", "pw", nullptr), 1);
    EXPECT_EQ(CAWAIT_result(), kWaitInterrupted);
}

TEST_F(ApiTest, LoginReplyForAnotherNicknameIsNotTheLogin) {
    connect();
    service.onRequest = [this](const NbMessage& nb) {
        if (nb.type != Parrive) return false;
        NbMessage r{};
        r.type = Rarrived;
        std::strcpy(r.u.arrive.nick, "SOMEONE");
        service.sendNb(r); // not this login: the wait goes on
        // The first reply had id 0 and a foreign nickname. The userId of 42 checked below
        // therefore shows that the second one was taken as the login.
        r.u.arrive.id = 42;
        std::strcpy(r.u.arrive.nick, "ANN");
        service.sendNb(r);
        return true;
    };
    EXPECT_EQ(pxLogin("ann", "pw", nullptr), 0);
    EXPECT_EQ(apiState.userId, 42);
}

TEST_F(ApiTest, LoginWithoutConnectionFails) {
    EXPECT_EQ(pxLogin("ann", "pw", nullptr), -1);
    EXPECT_EQ(apiErrorText, apiOperationFailed);
    // The failure is reported by the return value alone; nothing is queued for the user to read
    // later.
    EXPECT_TRUE(drainA().empty());
}

TEST_F(ApiTest, RegisterCreatesThePlayerInUpperCase) {
    connect();
    player rec{};
    std::strcpy(rec.nickname, "newbie");
    std::strcpy(rec.password, "pass");
    std::strcpy(rec.firstname, "New");
    service.onRequest = [this](const NbMessage& nb) {
        if (nb.type != Pcreate) return false;
        // Decodes the request's own body, gives the record an id and sends it back, as a service
        // does that has stored it. requests.back() is the request being handled.
        player p{};
        decodePlayer(service.requests.back().body.data(), &p,
                     std::int32_t(service.requests.back().body.size()));
        p.id = 7;
        service.sendRecord(Rcreate, "player", &p);
        return true;
    };
    ASSERT_EQ(pxRegister(&rec), 0);
    // Unlike pxLogin, pxRegister changes the caller's record itself. Only the nickname and
    // password are put in upper case: the first name stays "New".
    EXPECT_STREQ(rec.nickname, "NEWBIE");
    EXPECT_STREQ(rec.password, "PASS");
    const auto& seen = service.requests.back();
    player sent{};
    ASSERT_GT(decodePlayer(seen.body.data(), &sent, std::int32_t(seen.body.size())), 0);
    EXPECT_STREQ(sent.nickname, "NEWBIE");
    EXPECT_STREQ(sent.firstname, "New");

    service.onRequest = [this](const NbMessage& nb) {
        if (nb.type != Pcreate) return false;
        service.sendError("Nickname already in use");
        return true;
    };
    EXPECT_EQ(pxRegister(&rec), -1);
    // The service's wording is replaced here by the API's own constant, compared by address,
    // whereas pxLogin passes the service's text on.
    EXPECT_EQ(apiErrorText, apiRegistrationFailed);
}

namespace {

// A bare process that does nothing with its messages; it exists so that the key port has an owner.
struct KeyScreen : Process {
    KeyScreen() : Process("Password") {}
};

} // namespace

TEST_F(ApiTest, DebugLogsForTheNamedUserNeverHoldPasswordsOrKeys) {
    // mkdtemp writes the real name over the X's, so this must be a writable array. The logs are
    // opened by relative names, hence the change of directory, and the old one is kept to return
    // to.
    char dir[] = "/tmp/service_logsXXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_EQ(chdir(dir), 0);

    // The logs go on because the greeting names the user who logs in. The name is in upper case
    // while the login is typed in lower case.
    service.helloName = "ANN";
    login("ann");
    EXPECT_NE(traceStream(), nullptr);

    // Keys typed into a screen while the log is on.
    LoopbackRouter keys("K", nullptr);
    KeyScreen screen;
    {
        // The inner block destroys the port before the screen and the router it refers to.
        Port port(&keys, &screen);
        // The code of 's' is 115, so "[115]" in the log would give the key away; the checks below
        // want a star in its place.
        Mkey key{'s'};
        keys.send(&key);
        dispatchOne(&keys);
    }
    // A second login with a password, and a registration with one.
    Ulogin again{String("ANN"), String("TOPSECRET"), 42};
    routerU->send(&again);
    pump(2);
    player reg{};
    std::strcpy(reg.nickname, "OTHER");
    std::strcpy(reg.password, "HIDDEN");
    ASSERT_EQ(pxCreate(TablePlayer, &reg), 0);
    pump(2);
    // Both streams are buffered, so they are flushed before the files are read back.
    traceLog.flush();
    std::fflush(errorOutput());

    std::string log = fileText("api.log");
    EXPECT_TRUE(std::ifstream("api.err").good());
    // Finding the key message also proves that the log was written and read; without that, the
    // checks for missing words would pass on an empty string.
    EXPECT_NE(log.find("Mkey["), std::string::npos) << log;
    EXPECT_NE(log.find("][*]"), std::string::npos);
    EXPECT_EQ(log.find("[115]"), std::string::npos);
    EXPECT_EQ(log.find("TOPSECRET"), std::string::npos);
    EXPECT_EQ(log.find("HIDDEN"), std::string::npos);
    EXPECT_EQ(log.find("SECRET"), std::string::npos);
    EXPECT_NE(log.find("A2P"), std::string::npos);
    // The login messages sent before the switch are not in the log.
    EXPECT_EQ(log.find("Parrive"), std::string::npos);
    EXPECT_EQ(log.find("Clogin["), std::string::npos);

    // Tracing stops and the directory is restored, so that later tests neither write to this log
    // nor run in the temporary directory.
    setTraceStream(nullptr);
    ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(ApiTest, NoDebugLogsForOtherUsers) {
    service.helloName = "BOSS";
    login("ann");
    EXPECT_EQ(traceStream(), nullptr);
}
