// The progress screen against the matchmaker: connect, log in, register the
// configured games one after the other; the refusals and the cancel.

#include "LoginFixture.h"

#include "framework/Messages.h"
#include "screens/login/LoginTexts.h"
#include "screens/login/PleaseWait.h"
#include "service/ApiState.h"
#include "service/ClientApi.h"
#include "shell/Globals.h"
#include "shell/Link.h"
#include "shell/Param.h"

namespace {

constexpr char kContinue[] = "click 330 268\n";
constexpr char kCancel[] = "click 350 289\n";

class PleaseWaitTest : public LoginTest {
protected:
    int got(int kind) { return rig_->owner().count(kind); }
    std::function<bool()> arrived(int kind) {
        return [this, kind] { return got(kind) > 0; };
    }
};

TEST_F(PleaseWaitTest, RegistersThreeGamesInOrderAndShowsTheOneRefused) {
    install({"CHESS", "NOTAGAME", "TANKS"}, readFile("users.ini"));
    rereadSettings();
    online();
    theParam->currentNickname = "ann";
    theParam->currentPassword = "secret";
    connectionLost = 1;
    auto wait = std::make_unique<PleaseWait>(rig_->owner().address(), 0);
    ASSERT_TRUE(pumpUntil([&] { return !wait->errorText().empty(); }))
        << rig_->owner().got().back();
    // The service's own reason, not a guess.
    EXPECT_EQ(wait->errorText(), "NOTAGAME is not a Parlomex game");
    EXPECT_EQ(got(Mpleasewait_ok::Kind), 0);
    EXPECT_EQ(connectionLost, 0);
    // Both upper case.
    EXPECT_STREQ(theParam->currentNickname.text(), "ANN");
    EXPECT_STREQ(theParam->currentPassword.text(), "SECRET");
    EXPECT_NE(theParam->serviceClockAtLogin, 0);
    rig_->shot("login-pleasewait-refused");

    playOnline(kContinue);
    ASSERT_TRUE(pumpUntil(arrived(Mpleasewait_ok::Kind)));
    EXPECT_EQ(got(Mpleasewait_cancel::Kind), 0);
    EXPECT_EQ(got(Mbadnickname::Kind), 0);
    // The login's find shows only what anyone may see; the user's own record,
    // read once logged in, has the call-back number.
    EXPECT_STREQ(theParam->callbackNumber.text(), "01234 567890");
    std::string log = service_->transcript();
    std::size_t chess = log.find("CHESS"), bad = log.find("NOTAGAME"), tanks = log.find("TANKS");
    ASSERT_NE(tanks, std::string::npos) << log;
    EXPECT_LT(chess, bad);
    EXPECT_LT(bad, tanks);
}

TEST_F(PleaseWaitTest, AWrongPasswordIsARefusalWithTheServicesReason) {
    online();
    theParam->currentNickname = "ann";
    theParam->currentPassword = "wrong";
    auto wait = std::make_unique<PleaseWait>(rig_->owner().address(), 0);
    ASSERT_TRUE(pumpUntil(arrived(Mbadnickname::Kind)));
    EXPECT_EQ(got(Mpleasewait_ok::Kind), 0);
    EXPECT_STREQ(theParam->currentPassword.text(), "WRONG");
}

TEST_F(PleaseWaitTest, ModeOneLogsInOverTheOpenConnectionAndLeavesTheFlag) {
    online();
    ASSERT_EQ(pxConnect(), 0);
    connectionLost = 1;
    theParam->currentNickname = "bob";
    theParam->currentPassword = "password";
    auto wait = std::make_unique<PleaseWait>(rig_->owner().address(), 1);
    ASSERT_TRUE(pumpUntil(arrived(Mpleasewait_ok::Kind)));
    EXPECT_EQ(connectionLost, 1);
}

TEST_F(PleaseWaitTest, CancelSaysUserCancelled) {
    online();
    theParam->currentNickname = "dave";
    theParam->currentPassword = "tanks1";
    auto wait = std::make_unique<PleaseWait>(rig_->owner().address(), 0);
    ASSERT_TRUE(pumpUntil(arrived(Mpleasewait_ok::Kind)));
    playOnline(kCancel);
    EXPECT_NE(rig_->owner().last(Mpleasewait_cancel::Kind).find(login_text::kUserCancelled),
              std::string::npos);
}

TEST_F(PleaseWaitTest, AFailedConnectNamesItsReason) {
    // The API's fixed texts by identity; any other text as it came.
    EXPECT_STREQ(PleaseWait::connectFailureText(apiConnectFailed), login_text::kConnectFailed);
    EXPECT_STREQ(PleaseWait::connectFailureText(apiProtocolError), login_text::kProtocolError);
    char copy[] = "connection to parlomex failed";
    EXPECT_STREQ(PleaseWait::connectFailureText(copy), copy);

    // No service listening: the connect fails and the screen says so.
    service_ = std::make_unique<mme2e::MatchmakerRun>("gone");
    ASSERT_TRUE(service_->running());
    int port = service_->port();
    service_.reset();
    std::string line = "tcp:127.0.0.1:" + std::to_string(port);
    setenv("PARLOMEX_COM1", line.c_str(), 1);
    ASSERT_EQ(pxInit(), 0);
    apiUp_ = true;
    static const char* args[] = {"client", "-cvec", "96", nullptr};
    ASSERT_EQ(openLink(3, const_cast<char**>(args)), 0);
    auto wait = std::make_unique<PleaseWait>(rig_->owner().address(), 0);
    ASSERT_TRUE(pumpUntil(arrived(Mpleasewait_cancel::Kind)));
    EXPECT_EQ(got(Mbadnickname::Kind), 0);
}

} // namespace

namespace {

TEST_F(PleaseWaitTest, AGameRefusedAtOnceIsShownAndTheRegistrationGoesOn) {
    // Offline the login fails, and a registration request is refused at once:
    // no answer will come, so the screen must not wait for one.
    auto wait = std::make_unique<PleaseWait>(rig_->owner().address(), 1);
    rig_->pump();
    EXPECT_EQ(got(Mbadnickname::Kind), 1);
    Mregister_game next;
    rig_->owner().send(next, wait->address());
    rig_->pump();
    EXPECT_EQ(wait->errorText(), "CHESS: operation failed");
    play(kContinue);
    EXPECT_TRUE(wait->errorText().empty());
    EXPECT_EQ(got(Mpleasewait_ok::Kind), 1);
}

// A refusal that arrives while the screen's own error screen is up reaches the
// screen through it and takes that error screen's place.
TEST_F(PleaseWaitTest, ALaterRefusalReplacesItsOwnErrorScreen) {
    auto wait = std::make_unique<PleaseWait>(rig_->owner().address(), 1);
    rig_->pump();
    Mregister_game next;
    rig_->owner().send(next, wait->address());
    rig_->pump();
    ASSERT_EQ(wait->errorText(), "CHESS: operation failed");
    int reported = got(Mdisperror::Kind);
    Merror late(String("Connection Lost"));
    rig_->owner().send(late, wait->address());
    rig_->pump();
    EXPECT_EQ(wait->errorText(), "Connection Lost");
    EXPECT_EQ(got(Mdisperror::Kind), reported) << "no second error screen";
    // One continue, and the registration goes on.
    play(kContinue);
    EXPECT_TRUE(wait->errorText().empty());
    EXPECT_EQ(got(Mpleasewait_ok::Kind), 1);
}

TEST_F(PleaseWaitTest, KeysGoToTheOwner) {
    auto wait = std::make_unique<PleaseWait>(rig_->owner().address(), 1);
    rig_->pump();
    play("key Esc\n");
    EXPECT_EQ(got(Mkey::Kind), 1);
}

} // namespace
