// The built client, headless in a fresh installation, logging in to the
// matchmaker program over a raw line: a known player, a wrong password, a new
// player who registers, and a cancel during the wait. The screenshots go to
// the build folder (shots/e2e/<test>/) for a person to look at; what is
// checked comes from the client's debug log, users.ini and the matchmaker's log.
//
// Each script waits with generous sleeps where the service has to answer
// before the next click means anything; the checks themselves wait for what
// they look for.

#include "ServiceRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
using namespace clicks;

class LoginRun : public ServiceRun {};

TEST_F(LoginRun, AKnownPlayerLogsInAndNextTimeWithTheStoredPassword) {
    serve("ANN");
    auto client = start("wait 20\n" + shot("01-nickname") + kNameField + "text \"ann\"\n" +
                        kConnect + "wait 20\n" + shot("02-password") + "text \"secret\"\n" +
                        kStore + kConnect + kServiceAnswers + shot("03-logged-in") + kStayUp);
    ASSERT_TRUE(loggedIn()) << client->err() << service_->log();
    awaitPicture("03-logged-in");
    breakOff(*client);
    std::string users = folder_.read("users.ini");
    EXPECT_NE(users.find("nickname=ANN"), std::string::npos) << users;
    EXPECT_NE(users.find("ANN=SECRET"), std::string::npos) << users;
    struct stat st {};
    ASSERT_EQ(stat((folder_.path() + "/users.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The nickname screen offers ANN, and users.ini has its password: connect
    // goes straight to the login. Then past the welcome page to the board, and
    // its quit hangs up and leads back to the nickname screen.
    folder_.remove("api.log");
    client = start("wait 20\n" + shot("04-nickname-again") + kConnect + kServiceAnswers +
                   shot("05-welcome") + kLeaveWelcome + "sleep 3000\n" + shot("06-board") + kQuit +
                   "sleep 1500\n" + shot("07-callback") + kNoCallBack + kHangUp +
                   shot("08-nickname-after-the-board") + "quit\n");
    ASSERT_TRUE(loggedIn()) << client->err() << service_->log();
    EXPECT_EQ(client->wait(120s), 0) << client->err();
    std::string log = service_->logWith({"disconnect requested"});
    EXPECT_NE(log.find("ANN logged in"), std::string::npos) << log;
    EXPECT_NE(log.find("disconnect requested"), std::string::npos) << log;
}

TEST_F(LoginRun, AWrongPasswordIsRefusedAndQuitLeadsBackToTheNicknameScreen) {
    serve("ANN");
    auto client = start("wait 20\n" + std::string(kNameField) + "text \"ann\"\n" + kConnect +
                        "wait 20\ntext \"wrong\"\nkey Enter\n" + kServiceAnswers +
                        shot("01-refused") + kContinueError + "wait 20\n" +
                        shot("02-refusal-screen") + kQuit + kHangUp + shot("03-nickname") + kQuit);
    EXPECT_EQ(client->wait(120s), 0) << client->err();
    std::string log = service_->logWith({"refused: bad password", "disconnect requested"});
    EXPECT_NE(log.find("login as ANN refused: bad password"), std::string::npos) << log;
    EXPECT_NE(log.find("disconnect requested"), std::string::npos) << log;
    EXPECT_EQ(log.find("ANN logged in"), std::string::npos) << log;
    EXPECT_FALSE(folder_.exists("api.log"));
}

TEST_F(LoginRun, ANewPlayerRegistersAndIsLoggedIn) {
    serve("NEWCOMER");
    auto client = start(
        "wait 20\n" + std::string(kNameField) + "text \"newcomer\"\n" + kConnect +
        "wait 20\ntext \"pw1\"\nkey Enter\n" + kServiceAnswers + shot("01-unknown-nickname") +
        kContinueError + "wait 20\n" + kRegister + "wait 20\n" + shot("02-register") +
        "click 300 129\ntext \"Newton\"\nclick 300 245\ntext \"Likes chess.\"\n" +
        shot("03-register-filled") + kConnect + kServiceAnswers + shot("04-logged-in") + kStayUp);
    ASSERT_TRUE(loggedIn()) << client->err() << service_->log();
    awaitPicture("04-logged-in");
    breakOff(*client);
    std::string log = service_->logWith({"NEWCOMER registered", "NEWCOMER logged in"});
    EXPECT_NE(log.find("NEWCOMER registered"), std::string::npos) << log;
    EXPECT_NE(log.find("NEWCOMER logged in"), std::string::npos) << log;
    // Listed for next time, its password not kept (nobody asked for that).
    std::string users = folder_.read("users.ini");
    EXPECT_NE(users.find("nickname=NEWCOMER"), std::string::npos) << users;
    EXPECT_NE(users.find("NEWCOMER="), std::string::npos) << users;
    EXPECT_EQ(users.find("PW1"), std::string::npos) << users;
}

TEST_F(LoginRun, ACancelDuringTheWaitReturnsToTheNicknameScreenAndTheNextTryWorks) {
    serve("ANN");
    auto client = start("wait 20\n" + std::string(kNameField) + "text \"ann\"\n" + kConnect +
                        "wait 20\ntext \"secret\"\nkey Enter\n" + kCancelWait + "sleep 4000\n" +
                        shot("01-cancelled") + kContinueError + "wait 20\n" + shot("02-nickname") +
                        kConnect + "wait 20\ntext \"secret\"\nkey Enter\n" + kServiceAnswers +
                        shot("03-logged-in") + kStayUp);
    ASSERT_TRUE(loggedIn()) << client->err() << service_->log();
    awaitPicture("03-logged-in");
    breakOff(*client);
}

} // namespace
