// What the three credential screens refuse, and what they let through, as one
// table: the screen, what is typed, the click or key, and the report or the
// result that reaches the owner.

#include "LoginFixture.h"

#include "framework/Messages.h"
#include "screens/login/BadNickName.h"
#include "screens/login/LoginTexts.h"
#include "screens/login/NickName.h"
#include "screens/login/Password.h"
#include "shell/Globals.h"
#include "shell/Param.h"

#include <sys/stat.h>

namespace {

using namespace login_text;

enum class On { NickName, Password, BadNickName };

constexpr char kConnect[] = "click 353 368\n"; // NickName's connect, Password's continue
constexpr char kEnter[] = "key Enter\n";
constexpr char kRetry[] = "click 353 290\n";
constexpr char kRegister[] = "click 353 338\n";
constexpr char kStore[] = "click 355 250\n";

// One row of the table. A non-null report makes the test expect exactly one error message
// containing that text; with a null report, result must name the message kind expected once. Rows
// that leave out the two trailing flags get false for both.
struct Case {
    const char* name;
    On screen;
    const char* nickname; // NickName and BadNickName: what the name field holds
    const char* typed;    // Password and BadNickName: the password
    const char* action;   // script
    const char* report;   // the text reported, or null
    int result;           // the kind that reaches the owner instead, or 0
    bool noGames = false;
    bool noUsersFile = false;
};

// Some rows pin an order or a difference between two ways of confirming. "nick empty before games"
// has two faults at once and expects the nickname to be reported first. "se-cret" is refused with
// Enter but goes through with the continue button, while "se cret" passes with Enter.
const Case kCases[] = {
    {"nick empty connect", On::NickName, "", nullptr, kConnect, kEnterNickname, 0},
    {"nick empty enter", On::NickName, "", nullptr, kEnter, kEnterNickname, 0},
    {"nick dash connect", On::NickName, "ann-1", nullptr, kConnect, kNicknameAlphanumeric, 0},
    {"nick dash enter", On::NickName, "ann-1", nullptr, kEnter, kNicknameAlphanumeric, 0},
    {"nick digit first", On::NickName, "1ann", nullptr, kConnect, kNicknameAlphanumeric, 0},
    {"nick comma", On::NickName, "ann,x", nullptr, kEnter, kNicknameAlphanumeric, 0},
    {"nick blank and underscore", On::NickName, "ann b_2", nullptr, kEnter, nullptr,
     Mnickname_connect::Kind},
    {"nick connect", On::NickName, "ann", nullptr, kConnect, nullptr, Mnickname_connect::Kind},
    {"nick no games connect", On::NickName, "ann", nullptr, kConnect, kNoGames, 0, true},
    {"nick no games enter", On::NickName, "ann", nullptr, kEnter, kNoGames, 0, true},
    {"nick empty before games", On::NickName, "", nullptr, kEnter, kEnterNickname, 0, true},
    {"password empty continue", On::Password, nullptr, "", kConnect, kEnterPassword, 0},
    {"password empty enter", On::Password, nullptr, "", kEnter, kEnterPassword, 0},
    {"password dash enter", On::Password, nullptr, "se-cret", kEnter, kPasswordAlphanumeric, 0},
    {"password dash continue", On::Password, nullptr, "se-cret", kConnect, nullptr,
     Mpx_connect::Kind},
    {"password blank enter", On::Password, nullptr, "se cret", kEnter, nullptr, Mpx_connect::Kind},
    {"password store fails", On::Password, nullptr, "secret", "click 355 250\nclick 353 368\n",
     kStoringPasswordFailed, 0, false, true},
    {"refused no name", On::BadNickName, "", "pw", kRetry, kEnterBoth, 0},
    {"refused no password", On::BadNickName, "carol", "", kRegister, kEnterBoth, 0},
    {"refused bad name", On::BadNickName, "car.ol", "pw", kRetry, kNicknameAlphanumeric, 0},
    {"refused retry", On::BadNickName, "carol", "pw", kRetry, nullptr, Mpx_login::Kind},
    {"refused register", On::BadNickName, "carol", "pw", kRegister, nullptr,
     Mbadnickname_register::Kind},
};

// The parameter interface is added to the login fixture, so each row runs with its own SetUp and a
// new installation folder.
class RefusalTest : public LoginTest, public ::testing::WithParamInterface<Case> {};
class CredentialScreens : public LoginTest {};

TEST_P(RefusalTest, ReportsOrPasses) {
    const Case& c = GetParam();
    // The argument is read before install runs, so users.ini is written back unchanged and just
    // the games disappear.
    if (c.noGames) install({}, readFile("users.ini"));
    rereadSettings();
    // Removed after the settings were read: the record still has its users, but storing a password
    // finds no file.
    if (c.noUsersFile) std::remove("users.ini");
    std::unique_ptr<Screen> screen;
    std::string script;
    switch (c.screen) {
    case On::NickName:
        // The name must be in theParam before the screen is built, since that is where its field
        // takes it from; nothing is typed for this screen.
        theParam->currentNickname = c.nickname;
        screen = std::make_unique<NickName>(rig_->owner().address(), "");
        break;
    case On::Password:
        screen = std::make_unique<Password>(rig_->owner().address());
        // The password screen gets its text as key input instead. For "secret" the script starts
        // with the line text "secret", and the row's action follows it.
        script = std::string("text \"") + c.typed + "\"\n";
        break;
    case On::BadNickName:
        theParam->currentNickname = c.nickname;
        theParam->currentPassword = c.typed;
        screen = std::make_unique<BadNickName>(rig_->owner().address(), "");
        break;
    }
    rig_->pump();
    play(script + c.action);
    if (c.report != nullptr) {
        EXPECT_EQ(rig_->owner().count(Mdisperror::Kind), 1) << c.name;
        EXPECT_NE(rig_->owner().last(Mdisperror::Kind).find(c.report), std::string::npos)
            << rig_->owner().last(Mdisperror::Kind);
        // A refusal must not also let the user through, so none of the four results may have
        // reached the owner.
        for (int kind : {Mnickname_connect::Kind, Mpx_connect::Kind, Mpx_login::Kind,
                         Mbadnickname_register::Kind})
            EXPECT_EQ(rig_->owner().count(kind), 0) << c.name;
    } else {
        // Exactly one message of the expected kind, so a click or key that is handled twice fails
        // as well.
        EXPECT_EQ(rig_->owner().count(c.result), 1) << c.name;
        EXPECT_EQ(rig_->owner().count(Mdisperror::Kind), 0) << rig_->owner().last(Mdisperror::Kind);
    }
}

// GoogleTest accepts just letters, digits and underscores in these names, so "nick dash connect"
// becomes "nick_dash_connect". Row names must still differ after that replacement. The cast is
// needed because std::isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Screens, RefusalTest, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n;
    for (const char* p = info.param.name; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

TEST_F(CredentialScreens, ConnectSetsTheCurrentNicknameAndRetrySetsBoth) {
    theParam->currentNickname = "";
    auto nick = std::make_unique<NickName>(rig_->owner().address(), "");
    rig_->pump();
    play("text \"smith\"\nkey Enter\n");
    EXPECT_STREQ(theParam->currentNickname.text(), "smith");
    // The first screen goes away before the second is built, so the keys that follow have one
    // screen to go to.
    nick.reset();

    theParam->currentNickname = "joe";
    theParam->currentPassword = "old";
    auto bad = std::make_unique<BadNickName>(rig_->owner().address(), "bad password");
    rig_->pump();
    // The refusal shows at once; the fields hold what was tried.
    EXPECT_NE(rig_->owner().last(Mdisperror::Kind).find("bad password"), std::string::npos);
    // Three backspaces remove "joe" from the name field and "kim" takes its place. Tab moves to
    // the password, where End puts the cursor behind "old", so "er" makes "older".
    play("key Backspace\nkey Backspace\nkey Backspace\ntext \"kim\"\nkey Tab\n"
         "key End\ntext \"er\"\n" +
         std::string(kRetry));
    EXPECT_EQ(rig_->owner().count(Mpx_login::Kind), 1);
    EXPECT_STREQ(theParam->currentNickname.text(), "kim");
    EXPECT_STREQ(theParam->currentPassword.text(), "older");
}

TEST_F(CredentialScreens, AStoredPasswordIsUpperCaseAndOnlyTheOwnerReadsTheFile) {
    auto pw = std::make_unique<Password>(rig_->owner().address());
    // Set after the screen was built, yet the stored line below begins with CAROL: the name is
    // taken when the password is stored, not in the constructor.
    theParam->currentNickname = "carol";
    rig_->pump();
    // Without the store toggle nothing is written.
    std::string before = readFile("users.ini");
    play("text \"mate\"\n" + std::string(kConnect));
    EXPECT_EQ(readFile("users.ini"), before);
    // The field still holds "mate" from the first round, so this round just switches the store
    // toggle on and continues again. That makes two connect messages in total.
    play(std::string(kStore) + kConnect);
    EXPECT_EQ(rig_->owner().count(Mpx_connect::Kind), 2);
    EXPECT_NE(readFile("users.ini").find("CAROL=MATE"), std::string::npos) << readFile("users.ini");
    struct stat st {};
    ASSERT_EQ(stat("users.ini", &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(CredentialScreens, ThePasswordFieldHoldsEightCharacters) {
    auto pw = std::make_unique<Password>(rig_->owner().address());
    rig_->pump();
    // Eleven letters are typed and the last three are dropped. The result stays in lower case, so
    // continuing does not change the case of the current password.
    play("text \"abcdefghijk\"\n" + std::string(kConnect));
    EXPECT_STREQ(theParam->currentPassword.text(), "abcdefgh");
}

// The two checks differ on purpose-made rows. isAlphanumericName gives 0 for acceptable text and
// -1 otherwise, and takes "" and "9lives" but not "a_b". isValidNickname wants a letter first and
// allows underscores, so it decides the other way on all three. A leading blank passes the first
// check and fails the second.
TEST(LoginChecks, NamesAndUpperCase) {
    struct {
        const char* text;
        int alphanumeric;
        bool nickname;
    } const rows[] = {
        {"", 0, false},       {"ann", 0, true},     {"ann b", 0, true}, {"a_b", -1, true},
        {"9lives", 0, false}, {"ann-1", -1, false}, {" ann", 0, false}, {"\xe9t\xe9", -1, false},
        {"Z9 _", -1, true},   {"x,y", -1, false},   {"a=b", -1, false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(isAlphanumericName(r.text), r.alphanumeric) << r.text;
        EXPECT_EQ(isValidNickname(r.text), r.nickname) << r.text;
    }
    // An array rather than a pointer to a literal, because the text is changed in place. The
    // hyphen, the blank and the digit stay as they are.
    char text[] = "Smith-jones 9z";
    upcaseInPlace(text);
    EXPECT_STREQ(text, "SMITH-JONES 9Z");
}

} // namespace

namespace {

TEST_F(CredentialScreens, GamesConfiguredInSetupLetTheNicknameConnect) {
    install({}, readFile("users.ini"));
    // install has just written an empty game.dat from the same empty list, so the file is filled
    // again here. The result is two games available and none configured.
    writeFile("game.dat", "CHESS,C:\\GAMES\\CHESS,CHESS.EXE\nTANKS,C:\\GAMES\\TANKS,TANKS.EXE\n");
    rereadSettings();
    theParam->currentNickname = "ann";
    auto nick = std::make_unique<NickName>(rig_->owner().address(), "");
    rig_->pump();
    play(kConnect);
    EXPECT_NE(rig_->owner().last(Mdisperror::Kind).find(kNoGames), std::string::npos);
    // Setup: the first available game into the configured ones, then save.
    play("click 353 338\n");
    rig_->shot("login-setup-from-nickname");
    play("click 340 62\nclick 335 133\nclick 349 411\n");
    // The save restarts the client API.
    apiUp_ = true;
    EXPECT_NE(readFile("parlomex.ini").find("CHESS="), std::string::npos)
        << readFile("parlomex.ini");
    // One of the two available games was moved. The live record already has it without a call to
    // rereadSettings, which is why the nickname screen that was open all along now lets the name
    // through.
    EXPECT_EQ(theParam->games.count(), 1);
    play(kConnect);
    EXPECT_EQ(rig_->owner().count(Mnickname_connect::Kind), 1)
        << rig_->owner().last(Mdisperror::Kind);
}

TEST_F(CredentialScreens, SetupCancelledChangesNothing) {
    std::string before = readFile("parlomex.ini");
    theParam->currentNickname = "ann";
    auto nick = std::make_unique<NickName>(rig_->owner().address(), "");
    rig_->pump();
    // The first click opens the setup and the second cancels it; the settings file must then be
    // the same byte for byte.
    play("click 353 338\nclick 349 437\n");
    EXPECT_EQ(readFile("parlomex.ini"), before);
    // The nickname screen has the mouse again.
    play(kConnect);
    EXPECT_EQ(rig_->owner().count(Mnickname_connect::Kind), 1);
}

} // namespace
