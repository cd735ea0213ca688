// The first state of each login screen against its golden picture.

#include "LoginFixture.h"

#include "GoldenImage.h"

#include "framework/Messages.h"
#include "screens/login/BadNickName.h"
#include "screens/login/NickName.h"
#include "screens/login/Password.h"
#include "screens/login/PleaseWait.h"
#include "screens/login/Register.h"
#include "shell/Globals.h"
#include "shell/Param.h"

namespace {

class LoginGolden : public LoginTest {
protected:
    // Pumping first lets the screen's queued messages be handled before the picture is taken, and
    // hiding the cursor keeps its position out of the comparison. One name serves both sides:
    // "nickname" gives the shot "login-nickname" and the golden picture nickname.png.
    void expectShot(const char* name) {
        rig_->pump();
        rig_->hideCursor();
        expectMatchesGolden(rig_->shot(std::string("login-") + name),
                            std::string("tests/screens/login/golden/") + name + ".png");
    }
};

TEST_F(LoginGolden, NickName) {
    // Nothing reads the pointer; it keeps the screen alive until the shot has been taken.
    auto s = std::make_unique<NickName>(rig_->owner().address(), "");
    expectShot("nickname");
}

TEST_F(LoginGolden, Password) {
    auto s = std::make_unique<Password>(rig_->owner().address());
    expectShot("password");
}

TEST_F(LoginGolden, BadNickName) {
    theParam->currentNickname = "CAROL";
    theParam->currentPassword = "WRONG";
    // The screen fills its fields from theParam, so both values are set before it is built.
    auto s = std::make_unique<BadNickName>(rig_->owner().address(), "");
    expectShot("badnickname");
}

TEST_F(LoginGolden, PleaseWait) {
    // Logging in over a connection that is not there fails at once; the
    // screen stays until its owner deletes it.
    auto s = std::make_unique<PleaseWait>(rig_->owner().address(), 1);
    expectShot("pleasewait");
}

TEST_F(LoginGolden, RegisterNew) {
    theParam->currentNickname = "NEWBIE";
    theParam->currentPassword = "PW";
    // Mode 0 is the form for a new player; RegisterDetails passes 1 for the details of an existing
    // one.
    auto s = std::make_unique<Register>(rig_->owner().address(), 0);
    expectShot("register");
}

TEST_F(LoginGolden, RegisterDetails) {
    theParam->currentNickname = "ANN";
    auto s = std::make_unique<Register>(rig_->owner().address(), 1);
    expectShot("details");
}

} // namespace
