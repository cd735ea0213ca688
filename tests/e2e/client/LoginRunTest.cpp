// The built client, headless in a fresh installation, logging in to the
// matchmaker program over a raw line: a known player, a wrong password, a new
// player who registers, and a cancel during the wait. The screenshots go to
// the build folder (shots/e2e/<test>/) for a person to look at; what is
// checked comes from the client's debug log, users.ini and the matchmaker's log.
//
// Each script waits with generous sleeps where the service has to answer
// before the next click means anything; the checks themselves wait for what
// they look for.

#include "ClientRun.h"
#include "MatchmakerRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// Where the screens put their buttons and fields.
constexpr char kNameField[] = "click 360 208\n";
constexpr char kConnect[] = "click 353 368\n"; // also Password's continue, Register's register
constexpr char kStore[] = "click 355 250\n";
constexpr char kContinueError[] = "click 330 268\n";
constexpr char kRegister[] = "click 353 338\n"; // on the refusal screen
constexpr char kQuit[] = "click 587 63\n";      // the common quit button
constexpr char kLeaveWelcome[] = "click 356 432\n";
constexpr char kCancelWait[] = "click 350 289\n";
// Long enough for a login on a loaded machine; only the pictures depend on it.
constexpr char kServiceAnswers[] = "sleep 8000\n";
// Leaving the refusal screen hangs the line up, with the modem's guard times.
constexpr char kHangUp[] = "sleep 20000\n";
// The call-back offer on quitting (the player has a call-back number): its ok
// with an empty window ends without a request.
constexpr char kNoCallBack[] = "wait 20\nclick 444 311\n";
// The run goes on until the test has seen what it waits for.
constexpr char kStayUp[] = "sleep 600000\n";

class LoginRun : public ::testing::Test {
protected:
    void SetUp() override {
        name_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        shots_ = std::string(SHOTS_DIR) + "/" + name_;
        fs::remove_all(shots_);
        fs::create_directories(shots_);
        folder_.configureGames({"CHESS", "TANKS"});
    }

    void serve(const std::string& helloName) {
        service_ = std::make_unique<mme2e::MatchmakerRun>(
            "login-" + name_, std::vector<std::string>{"--hello-name", helloName});
        ASSERT_TRUE(service_->running());
    }

    // A shot command into this test's folder of pictures.
    std::string shot(const std::string& picture) const {
        return "shot " + shots_ + "/" + picture + ".png\n";
    }

    std::unique_ptr<RunningClient> start(const std::string& script) {
        folder_.write("login.script", script);
        std::string line = "tcp:127.0.0.1:" + std::to_string(service_->port());
        return std::make_unique<RunningClient>(
            CLIENT_PROGRAM, folder_, std::vector<std::string>{"-cvec", "96"},
            Environment{{"PARLOMEX_SCRIPT", "login.script"}, {"PARLOMEX_COM1", line}});
    }

    // True once the installation's file holds the text.
    bool fileHolds(const std::string& file, const std::string& text,
                   std::chrono::seconds within = 90s) const {
        auto deadline = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < deadline) {
            if (folder_.read(file).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // The login reached its end: the progress screen said so, and Boot made
    // the notice board.
    bool loggedIn() const {
        return fileHolds("api.log", "Mpleasewait_ok") && fileHolds("api.log", "NoticeBoard");
    }

    // Gives the script time to take a picture (only for a person to look at).
    void awaitPicture(const std::string& picture) const {
        auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!fs::exists(shots_ + "/" + picture + ".png") &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(50ms);
    }

    // Ends a run that stays up as Ctrl-C does.
    static void breakOff(RunningClient& client) {
        client.signal(SIGINT);
        EXPECT_EQ(client.wait(), 2) << client.err();
    }

    std::string name_;
    std::string shots_;
    ClientFolder folder_;
    std::unique_ptr<mme2e::MatchmakerRun> service_;
};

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
