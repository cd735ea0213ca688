// The player form: what the record holds of the fields, a registration and
// a details update against the matchmaker, and the saves it refuses.

#include "LoginFixture.h"

#include "framework/Messages.h"
#include "screens/login/LoginTexts.h"
#include "screens/login/Register.h"
#include "service/ClientApi.h"
#include "shell/Globals.h"
#include "shell/Param.h"

#include <cstring>

namespace {

// One button for both modes: it registers a new player in mode 0 and saves the details in mode 1.
constexpr char kRegisterOrSave[] = "click 353 368\n";
constexpr char kCancel[] = "click 354 406\n";
constexpr char kStore[] = "click 477 349\n";

// The click selects the field and End moves behind what it already holds, so the text is appended
// and does not replace anything: "by" typed into "Bob" gives "Bobby". The text goes into the
// script unescaped, so it must not contain a double quote.
std::string typeInto(int x, int y, const std::string& text) {
    return "click " + std::to_string(x) + " " + std::to_string(y) + "\nkey End\ntext \"" + text +
           "\"\n";
}

class RegisterTest : public LoginTest {
protected:
    // Counts what has reached the owner since the last clear, or since the start of the test.
    int got(int kind) { return rig_->owner().count(kind); }
    std::string lastReport() { return rig_->owner().last(Mdisperror::Kind); }
    std::function<bool()> arrived(int kind) {
        return [this, kind] { return got(kind) > 0; };
    }
};

TEST_F(RegisterTest, TheRecordCutsEachFieldAndUpperCasesTheCredentials) {
    theParam->currentNickname = "";
    theParam->currentPassword = "";
    Register form(rig_->owner().address(), 0);
    rig_->pump();
    player blank = form.record();
    EXPECT_EQ(blank.sendmarketing, 'Y');
    // Nearly every text here is longer than its field. The final click switches the marketing
    // choice from its initial 'Y' to 'N'.
    play(typeInto(300, 91, "annabella smithsonian jones") + typeInto(300, 110, "longpassword") +
         typeInto(300, 129, "Ann") + typeInto(300, 167, std::string(40, 'a')) +
         typeInto(300, 226, "AB12 3CDXYZ") + typeInto(300, 245, "line one") +
         "key Enter\ntext \"line two\"\n" + typeInto(300, 300, "0123456789012345678") +
         "click 477 332\n");
    player r = form.record();
    // The 27 characters typed are cut to 20. In the same way the password goes from 12 to 8, the
    // address from 40 to 35, the postcode from 11 to 8 and the call-back number from 19 to 15.
    // Upper case is applied to the nickname and password, while "Ann" keeps its case.
    EXPECT_STREQ(r.nickname, "ANNABELLA SMITHSONIA");
    EXPECT_STREQ(r.password, "LONGPASS");
    EXPECT_STREQ(r.firstname, "Ann");
    EXPECT_EQ(std::string(r.address1), std::string(35, 'a'));
    EXPECT_STREQ(r.postcode, "AB12 3CD");
    // Enter inside this field adds a line break and does not submit the form.
    EXPECT_STREQ(r.cv, "line one\nline two");
    EXPECT_STREQ(r.callbacknumber, "012345678901234");
    EXPECT_EQ(r.sendmarketing, 'N');
    EXPECT_EQ(r.id, 0);
    EXPECT_EQ(r.suspect, 0);
    EXPECT_EQ(r.blacklisted, 0);
}

TEST_F(RegisterTest, RefusesToRegisterWithoutNicknameOrPassword) {
    struct {
        const char* nickname;
        const char* password;
        const char* report;
    } const rows[] = {
        {"", "pw", login_text::kEnterNickname},
        {"new-one", "pw", login_text::kNicknameAlphanumeric},
        {"newone", "", login_text::kRegisterNoPassword},
    };
    for (const auto& row : rows) {
        // Without this, the report of an earlier row could satisfy the check for the current one.
        rig_->owner().clear();
        theParam->currentNickname = row.nickname;
        theParam->currentPassword = row.password;
        Register form(rig_->owner().address(), 0);
        rig_->pump();
        play(kRegisterOrSave);
        EXPECT_NE(lastReport().find(row.report), std::string::npos) << lastReport();
    }
}

TEST_F(RegisterTest, ANewPlayerIsCreatedAndItsPasswordStoredOnlyWhenAsked) {
    online();
    ASSERT_EQ(pxConnect(), 0);
    theParam->currentNickname = "newbie";
    theParam->currentPassword = "pw";
    auto form = std::make_unique<Register>(rig_->owner().address(), 0);
    rig_->pump();
    playOnline(kRegisterOrSave);
    ASSERT_TRUE(pumpUntil(arrived(Mregister_end::Kind))) << lastReport();
    EXPECT_STREQ(theParam->currentNickname.text(), "NEWBIE");
    EXPECT_STREQ(theParam->currentPassword.text(), "PW");
    std::string users = readFile("users.ini");
    // The new player gets an entry in the file even when the store toggle is off, but the password
    // is not in it.
    EXPECT_NE(users.find("NEWBIE="), std::string::npos) << users;
    EXPECT_EQ(users.find("NEWBIE=PW"), std::string::npos) << users;

    // Just the nickname changes; the password is still "PW" from the first registration.
    theParam->currentNickname = "newer";
    form = std::make_unique<Register>(rig_->owner().address(), 0);
    // The assignment above builds the new form before it deletes the old one, so the owner is
    // cleared after both steps. The end message of the first registration would otherwise make the
    // wait below succeed at once.
    rig_->owner().clear();
    rig_->pump();
    playOnline(std::string(kStore) + kRegisterOrSave);
    ASSERT_TRUE(pumpUntil(arrived(Mregister_end::Kind))) << lastReport();
    EXPECT_NE(readFile("users.ini").find("NEWER=PW"), std::string::npos) << readFile("users.ini");

    // Taken: the service's reason, and the form stays as filled.
    theParam->currentNickname = "ann";
    form = std::make_unique<Register>(rig_->owner().address(), 0);
    rig_->owner().clear();
    rig_->pump();
    playOnline(kRegisterOrSave);
    ASSERT_TRUE(pumpUntil(arrived(Mdisperror::Kind)));
    EXPECT_NE(lastReport().find("already in use"), std::string::npos) << lastReport();
    EXPECT_EQ(got(Mregister_end::Kind), 0);
    EXPECT_STREQ(form->record().nickname, "ANN");

    // Logging in with the stored values shows that the refused third attempt left the first
    // account usable.
    EXPECT_EQ(pxLogin("NEWBIE", "PW", nullptr), 0) << apiErrorText;
}

TEST_F(RegisterTest, DetailsAreReadThenUpdatedKeepingThePassword) {
    online();
    ASSERT_EQ(pxConnect(), 0);
    ASSERT_EQ(pxLogin("BOB", "PASSWORD", nullptr), 0);
    theParam->currentNickname = "BOB";
    theParam->currentPassword = "PASSWORD";
    std::string users = readFile("users.ini");
    auto form = std::make_unique<Register>(rig_->owner().address(), 1);
    // The details come from the service after the form is built, so the first name is polled until
    // the answer has filled it in.
    ASSERT_TRUE(pumpUntil([&] { return std::strcmp(form->record().firstname, "Bob") == 0; }));
    // The service never sends a password back.
    EXPECT_STREQ(form->record().password, "");
    EXPECT_STREQ(form->record().cv, "Racing and golf on weekends.");
    EXPECT_EQ(form->record().sendmarketing, 'Y');
    // The nickname is shown, not edited.
    playOnline(typeInto(300, 91, "X") + typeInto(300, 129, "by") + kRegisterOrSave);
    ASSERT_TRUE(pumpUntil(arrived(Mregister_end::Kind))) << lastReport();
    EXPECT_STREQ(theParam->currentPassword.text(), "PASSWORD");
    EXPECT_STREQ(theParam->callbackNumber.text(), "01234 567891");
    EXPECT_EQ(readFile("users.ini"), users);

    // A second form reads the record again, so "Bobby" can come only from the service and not from
    // the fields of the first form.
    form = std::make_unique<Register>(rig_->owner().address(), 1);
    ASSERT_TRUE(pumpUntil([&] { return std::strcmp(form->record().firstname, "Bobby") == 0; }));
    EXPECT_STREQ(form->record().nickname, "BOB");
    form.reset();
    // A new connection and login with the old password show that saving with an empty password
    // field did not overwrite it.
    ASSERT_EQ(pxDisconnect(), 0);
    ASSERT_EQ(pxConnect(), 0);
    EXPECT_EQ(pxLogin("BOB", "PASSWORD", nullptr), 0) << apiErrorText;
}

TEST_F(RegisterTest, DetailsThatWereNotReadCannotBeSaved) {
    // Offline: the find is refused at once, so there is nothing to keep.
    theParam->currentNickname = "ANN";
    Register form(rig_->owner().address(), 1);
    rig_->pump();
    EXPECT_EQ(got(Mdisperror::Kind), 1);
    play(kRegisterOrSave);
    EXPECT_NE(lastReport().find(login_text::kDetailsNotRead), std::string::npos) << lastReport();
    EXPECT_EQ(got(Mregister_end::Kind), 0);
    // Cancelling ends the form with the same message kind as a successful save, so the count goes
    // from 0 to 1 here.
    play(kCancel);
    EXPECT_EQ(got(Mregister_end::Kind), 1);
}

} // namespace
