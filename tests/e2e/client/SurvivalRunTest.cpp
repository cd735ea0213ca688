// The built client surviving what goes wrong with the service: the matchmaker
// killed while the player is on the notice board and started again on the
// same database and port, and a line that flips bits between them.
//
// Each script waits with generous sleeps where the service has to answer (or
// the test has to act) before the next click means anything; the checks
// themselves wait for what they look for.

#include "ServiceRun.h"
#include "platform/serial/NoisyLine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using namespace clicks;

constexpr char kLost[] = "Connection to Parlomex lost - try again";

class SurvivalRun : public ServiceRun {
protected:
    // True once the client's debug log satisfies the condition.
    bool apiLogShows(const std::function<bool(const std::string&)>& condition,
                     std::chrono::seconds within = 120s) const {
        auto deadline = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < deadline) {
            if (condition(folder_.read("api.log"))) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
};

bool has(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

// The texts appear in this order.
bool inOrder(const std::string& text, const std::vector<std::string>& texts) {
    std::size_t at = 0;
    for (const std::string& t : texts) {
        at = text.find(t, at);
        if (at == std::string::npos) return false;
        at += t.size();
    }
    return true;
}

// The board read its list to the end, with `rows` proposals.
bool boardListed(const std::string& apiLog, int rows) {
    if (!has(apiLog, "A<<Aclose[0,0][1,1]")) return false;
    int found = 0;
    for (std::size_t at = 0; (at = apiLog.find("A<<Anext[0,0][1,", at)) != std::string::npos; ++at)
        if (apiLog.compare(at + 16, 2, "0]") != 0) ++found;
    return found == rows;
}

// The lines of a transcript that hold `what`, without the connection numbers.
std::vector<std::string> transcriptLines(const std::string& transcript, const std::string& what) {
    std::vector<std::string> out;
    std::istringstream in(transcript);
    std::string line;
    while (std::getline(in, line))
        if (has(line, what)) out.push_back(line.substr(line.find(' ') + 1));
    return out;
}

TEST_F(SurvivalRun, TheMatchmakerKilledMidSessionAndStartedAgainLosesNothing) {
    serve("CAROL");
    const int port = service_->port();
    auto client =
        start("wait 20\n" + shot("01-nickname") + kNameField + "text \"carol\"\n" + kConnect +
              "wait 20\ntext \"checkmat\"\n" + kStore + kConnect + kServiceAnswers +
              shot("02-welcome") + kLeaveWelcome + "sleep 3000\n" + shot("03-board") +
              // Meanwhile the matchmaker is killed, the board notices, the nickname screen says
              // why, and the matchmaker starts again.
              "sleep 30000\n" + shot("04-connection-lost") + kContinueError + "wait 20\n" +
              shot("05-nickname") + kConnect + kServiceAnswers + shot("06-welcome-again") +
              kLeaveWelcome + "sleep 3000\n" + shot("07-board-again") + kQuit + "sleep 1500\n" +
              kNoCallBack + kHangUp + shot("08-nickname-at-the-end") + kQuit);
    ASSERT_TRUE(loggedIn()) << client->err() << service_->log();
    ASSERT_TRUE(apiLogShows([](const std::string& log) { return boardListed(log, 3); }))
        << folder_.read("api.log");
    ASSERT_TRUE(awaitPicture("03-board"));
    const std::string firstTranscript = service_->transcript();
    service_->kill();

    // The board's next tick sees the line gone: it ends, the client disconnects and the
    // nickname screen shows why.
    ASSERT_TRUE(apiLogShows([](const std::string& log) { return has(log, "DispError"); }))
        << folder_.read("api.log");
    const std::string lostLog = folder_.read("api.log");
    EXPECT_TRUE(
        inOrder(lostLog, {"Mboard_quit[", kLost, "~Board", "Mnotice_end[", kLost, "~NoticeBoard",
                          "Udisconnect", "NickName", "Mdisperror[", kLost, "DispError"}))
        << lostLog;

    // Again on the same database and port; the player's stored password logs him in.
    auto killed = std::move(service_);
    service_ = std::make_unique<mme2e::MatchmakerRun>(
        "login-" + name_,
        std::vector<std::string>{"--hello-name", "CAROL", "--listen",
                                 "127.0.0.1:" + std::to_string(port)},
        false);
    killed.reset();
    ASSERT_TRUE(service_->running());
    ASSERT_EQ(service_->port(), port);
    // The debug log starts again with the new session.
    ASSERT_TRUE(apiLogShows([](const std::string& log) {
        return !has(log, kLost) && has(log, "Mpleasewait_ok") && boardListed(log, 3);
    })) << folder_.read("api.log")
        << service_->log();
    awaitPicture("07-board-again");
    EXPECT_EQ(client->wait(180s), 0) << client->err();

    // Nothing of the player's is lost: his whole record, the games the first session
    // registered (with the records' ids), the list of proposals he saw and users.ini.
    std::string all = service_->transcript();
    ASSERT_GT(all.size(), firstTranscript.size());
    std::string second = all.substr(firstTranscript.size());
    for (const char* what :
         {"Rfind u.obj.object='player'", "Rcreate u.obj.object='gameplayer'", "Rread u.io.fid=1"}) {
        std::vector<std::string> before = transcriptLines(firstTranscript, what);
        EXPECT_FALSE(before.empty()) << what << "\n" << firstTranscript;
        EXPECT_EQ(transcriptLines(second, what), before) << what;
    }
    EXPECT_TRUE(has(firstTranscript, "firstname='Carol'")) << firstTranscript;
    std::string users = folder_.read("users.ini");
    EXPECT_TRUE(has(users, "nickname=CAROL")) << users;
    EXPECT_TRUE(has(users, "CAROL=CHECKMAT")) << users;
    std::string log = service_->logWith({"CAROL logged in", "disconnect requested"});
    EXPECT_TRUE(inOrder(
        log, {"CAROL logged in", "listening on", "CAROL logged in", "disconnect requested"}))
        << log;
}

// The first bit the noise of `seed` flips each way, as byte offsets of the line.
struct FirstFlips {
    std::size_t received = 0;
    std::size_t sent = 0;
};

FirstFlips firstFlips(double ber, std::uint64_t seed) {
    auto first = [ber](std::uint64_t s) {
        platform::BitNoise noise(ber, s);
        std::size_t at = 0;
        while (noise.apply(nullptr, 1) == 0)
            ++at;
        return at;
    };
    // As the noisy line seeds its two directions.
    return {first(seed), first(seed ^ 0x5A5A5A5Aull)};
}

TEST_F(SurvivalRun, ALoginTheWelcomePageAndTheBoardsListOverANoisyLine) {
    // About three bits in the service's bytes of this run. The seed is one whose first flip
    // falls in the welcome page's data and not before the call is through the other way, so
    // that the noise is sure to hit the data link and nothing else.
    const double ber = 3e-5;
    std::uint64_t seed = 1;
    for (;; ++seed) {
        FirstFlips f = firstFlips(ber, seed);
        if (f.received >= 2500 && f.received <= 8000 && f.sent >= 400) break;
    }
    char options[64];
    std::snprintf(options, sizeof options, ",ber=%g,seed=%llu", ber,
                  static_cast<unsigned long long>(seed));
    SCOPED_TRACE(std::string("line options ") + options);

    serve("BOB");
    auto client =
        start("wait 20\n" + shot("01-nickname") + kNameField + "text \"bob\"\n" + kConnect +
                  "wait 20\ntext \"password\"\n" + kStore + kConnect + "sleep 15000\n" +
                  shot("02-welcome") + kLeaveWelcome + "sleep 6000\n" + shot("03-board") + kQuit +
                  "sleep 1500\n" + kNoCallBack + kHangUp + shot("04-nickname") + kQuit,
              options);
    ASSERT_TRUE(loggedIn()) << client->err() << service_->log();
    // The welcome page and its picture, the board and its list.
    EXPECT_TRUE(apiLogShows([](const std::string& log) {
        return inOrder(log, {"Welcome", "PloadChunk[0,0][1,<block size=0>,0]",
                             "patch->image != NULL", "~Welcome", "Board"}) &&
               boardListed(log, 3);
    })) << folder_.read("api.log");
    awaitPicture("03-board");
    EXPECT_EQ(client->wait(180s), 0) << client->err();
    // The noise hit the link: the client's data link counted what it refused or waited for.
    std::string err = folder_.read("api.err");
    int crc = 0, big = 0, timer = 0, sequence = 0;
    std::size_t at = err.find("kq417dl stop ");
    ASSERT_NE(at, std::string::npos) << err;
    ASSERT_EQ(std::sscanf(err.c_str() + at, "kq417dl stop crc=%d big=%d tim=%d seq=%d", &crc, &big,
                          &timer, &sequence),
              4)
        << err.substr(at, 80);
    EXPECT_GT(crc + big + timer + sequence, 0) << err.substr(at, 80);
    std::string log = service_->logWith({"BOB logged in", "disconnect requested"});
    EXPECT_TRUE(has(log, "BOB logged in")) << log;
    EXPECT_TRUE(has(log, "disconnect requested")) << log;
}

} // namespace
