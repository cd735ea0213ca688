/*
 * Starts a matchmaker and a client for one test and watches them from outside by polling files.
 * serve() must come before start(), which takes the port from the running service. The waiting
 * methods then look at the client's files and pictures until a deadline passes.
 */
#include "ServiceRun.h"

namespace fs = std::filesystem;

void ServiceRun::SetUp() {
    name_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    shots_ = std::string(SHOTS_DIR) + "/" + name_;
    // Pictures left from an earlier run would satisfy awaitPicture() at once.
    fs::remove_all(shots_);
    fs::create_directories(shots_);
    folder_.configureGames({"CHESS", "TANKS"});
}

void ServiceRun::serve(const std::string& helloName, const std::vector<std::string>& extra) {
    std::vector<std::string> options{"--hello-name", helloName};
    options.insert(options.end(), extra.begin(), extra.end());
    service_ = std::make_unique<mme2e::MatchmakerRun>("login-" + name_, options);
    ASSERT_TRUE(service_->running());
}

std::string ServiceRun::shot(const std::string& picture) const {
    return "shot " + shots_ + "/" + picture + ".png\n";
}

std::unique_ptr<RunningClient> ServiceRun::start(const std::string& script,
                                                 const std::string& lineOptions) {
    folder_.write("login.script", script);
    std::string line = "tcp:127.0.0.1:" + std::to_string(service_->port()) + lineOptions;
    return std::make_unique<RunningClient>(
        CLIENT_PROGRAM, folder_, std::vector<std::string>{"-cvec", "96"},
        Environment{{"PARLOMEX_SCRIPT", "login.script"}, {"PARLOMEX_COM1", line}});
}

// Reads the whole file again every 50 ms, because the client may still be writing it.
bool ServiceRun::fileHolds(const std::string& file, const std::string& text,
                           std::chrono::seconds within) const {
    auto deadline = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < deadline) {
        if (folder_.read(file).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The two waits run one after the other, each with its own 90 seconds, so a failure can take about
// 180.
bool ServiceRun::loggedIn() const {
    return fileHolds("api.log", "Mpleasewait_ok") && fileHolds("api.log", "NoticeBoard");
}

bool ServiceRun::awaitPicture(const std::string& picture) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(shots_ + "/" + picture + ".png") &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Asked once more, so that a picture that arrives just as the time runs out still counts.
    return fs::exists(shots_ + "/" + picture + ".png");
}

void ServiceRun::breakOff(RunningClient& client) {
    client.signal(SIGINT);
    // An interrupted client is expected to exit with status 2, not 0.
    EXPECT_EQ(client.wait(), 2) << client.err();
}
