// The login process's state table, driven by the result messages its screens
// send: from a state reached by a path of such messages, one more message
// leads to the next state (named by the screens Boot holds).

#include "LoginFixture.h"

#include "framework/Dispatch.h"
#include "framework/LoopbackRouter.h"
#include "framework/Messages.h"
#include "screens/login/Boot.h"
#include "screens/login/LoginTexts.h"
#include "service/ApiState.h"
#include "service/ClientApi.h"
#include "service/CommStack.h"
#include "shell/Error.h"
#include "shell/Globals.h"
#include "shell/Param.h"

#include <functional>
#include <sys/stat.h>

namespace {

using Step = std::function<void(Boot&)>;

// Returns a step that holds copies of the arguments and builds a new message on each run, so one
// step can be stored in the table and used by several rows. The message goes straight into
// service, past the router, and lives only for that call.
template <class M, class... Args>
Step send(Args... args) {
    return [=](Boot& b) {
        M m(args...);
        b.service(&m);
    };
}

// The message has no nickname in it, so the name is set in theParam first. theParam is looked up
// when the step runs, which matters because the table is built before any fixture has created it.
// The pointer is kept as it is, so pass a literal.
Step as(const char* nickname) {
    return [=](Boot& b) {
        theParam->currentNickname = nickname;
        Mnickname_connect m;
        b.service(&m);
    };
}

// These must stand above kRows: objects of one file are initialised in the order they are written,
// and the rows copy these steps.
const Step kBegin = send<Mboot_begin>();
// Also accepted straight from the nickname screen, which lets the rows below reach the progress
// screen without going through the password.
const Step kToProgress = send<Mpx_connect>();
const Step kRefused = send<Mbadnickname>(String("bad password"));
const Step kRegistering = send<Mbadnickname_register>();

// One case: from a new Boot, run path, then send message, and expect state. The name also becomes
// part of the test's name.
struct Row {
    const char* name;
    std::vector<Step> path;
    Step message;
    const char* state;
};

// A state such as "nickname+help" is a screen with a page on top of it. To read a row, follow its
// path: in "refused retry" begin gives nickname, the connect gives progress, the bad nickname
// gives refused, and the login message leads back to progress.
const Row kRows[] = {
    {"begin", {}, kBegin, "nickname"},
    {"nickname listed without password", {kBegin}, as("BOB"), "password"},
    {"nickname not listed", {kBegin}, as("CAROL"), "password"},
    {"nickname with stored password", {kBegin}, as("ANN"), "progress"},
    {"nickname quit", {kBegin}, send<Mnickname_quit>(), "stalled"},
    {"password accepted", {kBegin, as("CAROL")}, kToProgress, "progress"},
    {"password cancelled", {kBegin, as("CAROL")}, send<Mpassword_cancel>(), "nickname"},
    {"progress refused", {kBegin, kToProgress}, kRefused, "refused"},
    {"progress cancelled",
     {kBegin, kToProgress},
     send<Mpleasewait_cancel>(String("x")),
     "nickname"},
    {"refused retry", {kBegin, kToProgress, kRefused}, send<Mpx_login>(), "progress"},
    {"refused register", {kBegin, kToProgress, kRefused}, kRegistering, "registering"},
    {"refused quit", {kBegin, kToProgress, kRefused}, send<Mbadnickname_quit>(), "nickname"},
    {"registered",
     {kBegin, kToProgress, kRefused, kRegistering},
     send<Mregister_end>(),
     "progress"},
    {"registration quit",
     {kBegin, kToProgress, kRefused, kRegistering},
     send<Mregister_quit>(),
     "nickname"},
    {"logged in", {kBegin, kToProgress}, send<Mpleasewait_ok>(), "notice board"},
    {"board ended",
     {kBegin, kToProgress, send<Mpleasewait_ok>()},
     send<Mnotice_end>(String("Connection to Parlomex lost - try again")),
     "nickname"},
    {"board ended under its pages",
     {kBegin, kToProgress, send<Mpleasewait_ok>(), send<Mhelp>(0), send<Mnews>(0),
      send<Mdisperror>(String("x"), 0, 1)},
     send<Mnotice_end>(String("")),
     "nickname"},
    {"help on top", {kBegin}, send<Mhelp>(0), "nickname+help"},
    {"help left", {kBegin, send<Mhelp>(0)}, send<Mhelp_leave>(), "nickname"},
    {"news on top", {kBegin, kToProgress}, send<Mnews>(0), "progress+news"},
    {"news left", {kBegin, kToProgress, send<Mnews>(0)}, send<Mnews_leave>(), "progress"},
    {"about on top", {kBegin}, send<Mabout>(0), "nickname+about"},
    {"about left", {kBegin, send<Mabout>(0)}, send<Mabout_ok>(), "nickname"},
    {"error on top", {kBegin}, send<Mdisperror>(String("x"), 0, 1), "nickname+error"},
    {"error dismissed",
     {kBegin, send<Mdisperror>(String("x"), 0, 1)},
     send<Mdisperror_continue>(),
     "nickname"},
    {"grey and restore change nothing", {kBegin, send<Mgrey>()}, send<Mrestore>(), "nickname"},
};

class BootTest : public LoginTest, public ::testing::WithParamInterface<Row> {
protected:
    // A step that left Boot between states (it sent itself the next
    // message) is carried on until a screen is up; the screens' own work (a
    // progress screen's connect, say) is not reached.
    void settle(Boot& boot) {
        // Stops as soon as a screen is up, so a message still waiting behind it stays undelivered;
        // that is why a cancelled progress screen reads "nickname" here and "nickname+error" in
        // the tests that pump on. With an empty queue "stalled" is the final answer, as the row
        // "nickname quit" expects, and the 20 bounds a Boot that keeps sending to itself.
        for (int i = 0; i < 20 && boot.state() == "stalled" && loopbackRouter->poll() > 0; ++i)
            dispatchOne(loopbackRouter);
    }
};

TEST_P(BootTest, MovesToItsNextState) {
    const Row& r = GetParam();
    Boot boot;
    // The states along the path are not compared, so a path that goes astray shows only in the
    // final state. Each step is settled before the next, since a message sent to a stalled Boot
    // would meet the wrong state.
    for (const Step& step : r.path) {
        step(boot);
        settle(boot);
    }
    r.message(boot);
    settle(boot);
    EXPECT_EQ(boot.state(), r.state);
}

INSTANTIATE_TEST_SUITE_P(Table, BootTest, ::testing::ValuesIn(kRows), [](const auto& info) {
    // GoogleTest takes only letters, digits and underscores here, so "refused retry" becomes
    // "refused_retry". The names must still differ after this, or the suite cannot be registered.
    // The cast is needed because isalnum is undefined for negative values.
    std::string n;
    for (const char* p = info.param.name; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

class BootRuns : public LoginTest {};

TEST_F(BootRuns, TheChosenNicknameBecomesTheDefaultAndAStoredPasswordIsUsed) {
    Boot boot;
    kBegin(boot);
    as("ann")(boot);
    // Written while the step runs, before any queued message is dispatched; the stored password
    // appears only after the dispatch below.
    EXPECT_NE(readFile("users.ini").find("nickname=ANN"), std::string::npos);
    // The lookup is exact: the nickname was upper-cased by the write, and
    // users.ini lists ANN with a password.
    dispatchOne(loopbackRouter);
    EXPECT_STREQ(theParam->currentPassword.text(), "SECRET");
}

TEST_F(BootRuns, AFailedWriteOfUsersIniReopensTheNicknameScreenWithTheReason) {
    Boot boot;
    kBegin(boot);
    // Lets the nickname screen come up fully before the file is taken away, so that the write
    // after the choice is what fails.
    rig_->pump();
    std::remove("users.ini");
    as("ann")(boot);
    rig_->pump();
    EXPECT_EQ(boot.state(), "nickname+error");
    // Dismissed, the nickname screen is there to try again.
    play("click 330 268\n");
    EXPECT_EQ(boot.state(), "nickname");
}

TEST_F(BootRuns, AFailedConnectReturnsToTheNicknameScreenWithItsReason) {
    // No service here: the connect fails at once.
    Boot boot;
    // The password screen is skipped; the progress screen is what tries to connect.
    kBegin(boot);
    kToProgress(boot);
    // The connect is the screen's own work and needs the rig to run, which is where this goes
    // further than the table's rows that end in "progress".
    rig_->pump(40);
    EXPECT_EQ(boot.state(), "nickname+error");
}

TEST_F(BootRuns, QuitAndEscEndTheProgramOtherKeysDoNot) {
    Boot boot;
    kBegin(boot);
    // Given directly to Boot, as a key that no screen has used. The type is spelled out because
    // the template passes on exactly the type it deduces.
    send<Mkey>(std::int16_t{65})(boot);
    EXPECT_EQ(theError->exitRequested(), 0);
    send<Mkey>(std::int16_t{27})(boot);
    EXPECT_EQ(theError->exitRequested(), 1);
    // Code 0 marks the Esc as an ordinary end, not an error.
    EXPECT_EQ(theError->code(), 0);
}

TEST_F(BootRuns, EscOnTheNicknameScreenIsTyping) {
    Boot boot;
    kBegin(boot);
    rig_->pump();
    // The same key as in the test above, but sent through the rig, so the nickname screen gets it
    // first and does not let it reach Boot as a request to end.
    play("key Esc\n");
    EXPECT_EQ(theError->exitRequested(), 0);
    EXPECT_EQ(boot.state(), "nickname");
}

} // namespace

namespace {

class BootOnline : public LoginTest {
protected:
    // Runs the rig until Boot is in the given state and tells whether it got there, since answers
    // from a service take an unknown number of turns.
    bool reaches(Boot& boot, const char* state) {
        return pumpUntil([&] { return boot.state() == state; });
    }
    // Either sign counts as open, so a false result means that both the API's flag and the
    // communication stack are down.
    static bool connectionOpen() { return apiState.has(ApiConnected) || CommStack::started(); }
};

TEST_F(BootOnline, QuitAfterARefusedLoginDisconnects) {
    online();
    Boot boot;
    kBegin(boot);
    // Set directly instead of through as(), so no nickname message is sent and the stored password
    // is not looked up in place of this one.
    theParam->currentNickname = "ann";
    theParam->currentPassword = "wrong";
    kToProgress(boot);
    ASSERT_TRUE(reaches(boot, "refused+error"));
    // A refused login alone leaves the connection up; it is the quit that ends it.
    EXPECT_TRUE(connectionOpen());
    send<Mbadnickname_quit>()(boot);
    // Checked with no pump in between: the disconnect has to be complete when the message has been
    // handled.
    EXPECT_FALSE(connectionOpen());
    EXPECT_EQ(boot.state(), "nickname+error");
    std::string log = service_->logWith({"disconnect requested"});
    EXPECT_NE(log.find("disconnect requested"), std::string::npos) << log;
}

TEST_F(BootOnline, ACancelWithTheConnectionOpenEndsItSoTheNextTryWorks) {
    online();
    // Opens the connection before Boot exists, without a login, to get the state of a cancel that
    // comes while connected.
    ASSERT_EQ(pxConnect(), 0);
    Boot boot;
    kBegin(boot);
    // A cancel during the game registration: the connection is open.
    send<Mpleasewait_cancel>(String("User Cancelled"))(boot);
    // A connection left open here would stand in the way of the connect in the second half of the
    // test.
    EXPECT_FALSE(connectionOpen());
    ASSERT_TRUE(reaches(boot, "nickname+error"));
    // The reason for the cancel lies over the nickname screen and is dismissed before the next
    // try.
    send<Mdisperror_continue>()(boot);
    theParam->currentNickname = "ann";
    theParam->currentPassword = "secret";
    kToProgress(boot);
    ASSERT_TRUE(reaches(boot, "notice board")) << boot.state();
    EXPECT_TRUE(connectionOpen());
    std::string log = service_->logWith({"ANN logged in"});
    EXPECT_NE(log.find("ANN logged in"), std::string::npos) << log;
}

} // namespace

namespace {

TEST_F(BootRuns, HelpAskedForOnAScreenIsShownOverItAndLeavesThroughIt) {
    Boot boot;
    kBegin(boot);
    rig_->pump();
    // A real click on the nickname screen, so the request travels from the screen up to Boot,
    // where the table's rows hand Boot the message directly.
    play("click 57 424\n");
    EXPECT_EQ(boot.state(), "nickname+help");
    // The picture is only taken, not compared; the state checks decide the test.
    rig_->shot("login-help-over-nickname");
    // Its exit goes to the nickname screen, which passes it up to Boot.
    play("click 356 432\n");
    EXPECT_EQ(boot.state(), "nickname");
    // A second page from the same screen shows that the nickname screen takes input again once the
    // help is gone.
    play("click 587 421\n");
    EXPECT_EQ(boot.state(), "nickname+about");
}

} // namespace
