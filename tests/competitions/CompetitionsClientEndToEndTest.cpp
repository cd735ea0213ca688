// The built client, headless in a fresh installation, against the matchmaker
// program: EVE logs in, opens the competitions from the notice board, joins
// the LIONS with their password, challenges ANN on the CHESS LADDER and finds
// the proposal on the board, steps to the GOLF LEAGUE's second division, reads
// the RACER CUP's draw and creates a club. The screenshots go to the build
// folder (shots/e2e/competitions/) for a person to look at; what is checked
// comes from the client's debug log and the matchmaker's log and transcript.

#include "ClientRun.h"
#include "MatchmakerRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

std::string at(int x, int y) {
    return "click " + std::to_string(x) + " " + std::to_string(y) + "\nwait 10\n";
}

// The login and the board.
const std::string kNameField = at(360, 208), kConnect = at(353, 368), kLeaveWelcome = at(356, 432),
                  kCompetitions = at(352, 372), kRefresh = at(367, 310);
// The search form, its choosers and the result list; the tables; an error's continue.
const std::string kCompArrow = at(150, 207), kMemberArrow = at(150, 239), kOk = at(347, 306);
const std::string kClub = at(309, 217), kLadder = at(309, 247), kLeague = at(432, 217),
                  kKnockout = at(432, 247), kYes = at(394, 217), kNo = at(394, 247);
const std::string kSearch = at(88, 273), kNew = at(88, 298), kNotice = at(88, 326);
const std::string kFirstLine = at(300, 170), kSecondLine = at(300, 183);
const std::string kJoin = at(333, 316), kTable = at(443, 316), kListContinue = at(223, 316);
const std::string kTableContinue = at(307, 316), kChallenge = at(423, 316),
                  kNextDivision = at(218, 251);
const std::string kSave = at(307, 316), kCancel = at(423, 316), kNoticeSeen = at(330, 268);
// The service answers a list or a request.
const std::string kAnswered = "sleep 1500\n";

std::string shot(const std::string& name) {
    std::string folder = std::string(SHOTS_DIR) + "/competitions";
    fs::create_directories(folder);
    return "shot " + folder + "/" + name + ".png\n";
}

std::string search(const std::string& type, const std::string& membership) {
    return kCompArrow + type + kOk + kMemberArrow + membership + kOk + kSearch + kAnswered;
}

bool holds(const ClientFolder& folder, const std::string& file, const std::string& text,
           std::chrono::seconds within) {
    auto deadline = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < deadline) {
        if (folder.read(file).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

TEST(CompetitionsClientRun, APlayerJoinsChallengesBrowsesAndCreates) {
    mme2e::MatchmakerRun service("competitions-client", {"--hello-name", "EVE"});
    ASSERT_TRUE(service.running());
    ClientFolder folder;
    folder.configureGames({"CHESS", "GOLF"});
    std::string script =
        "wait 20\n" + kNameField + "text \"eve\"\n" + kConnect + "wait 20\ntext \"golf18\"\n" +
        "key Enter\nsleep 8000\n" + kLeaveWelcome + "sleep 3000\n" + kCompetitions +
        // The LIONS (the second of the clubs EVE is not in), with their password.
        search(kClub, kNo) + shot("01-clubs") + kSecondLine + kJoin + "text \"ROAR\"\n" +
        shot("02-password") + "key Enter\n" + kAnswered + shot("03-joined") + kNoticeSeen +
        kListContinue +
        // ANN, second on the CHESS LADDER, one place above EVE.
        search(kLadder, kYes) + kFirstLine + kTable + kAnswered + shot("04-ladder") + at(400, 216) +
        kChallenge + shot("05-start-time") + kOk + kAnswered + kNoticeSeen + kTableContinue +
        kListContinue +
        // The GOLF LEAGUE's second division, the RACER CUP's draw.
        search(kLeague, kYes) + kFirstLine + kTable + kAnswered + kNextDivision + kAnswered +
        shot("06-league-division-2") + kTableContinue + kListContinue + search(kKnockout, kYes) +
        kFirstLine + kTable + kAnswered + shot("07-draw") + kTableContinue + kListContinue +
        // A new club.
        kCompArrow + kClub + kOk + kNew + "text \"PUTTERS\"\nkey Tab\ntext \"Golf.\"\n" +
        shot("08-new-club") + kSave + kAnswered + kNoticeSeen + kCancel +
        // Back on the board, the challenge is listed.
        kNotice + kRefresh + kAnswered + shot("09-board") + "sleep 600000\n";
    folder.write("competitions.script", script);
    std::string line = "tcp:127.0.0.1:" + std::to_string(service.port());
    RunningClient client(CLIENT_PROGRAM, folder, {"-cvec", "96"},
                         {{"PARLOMEX_SCRIPT", "competitions.script"}, {"PARLOMEX_COM1", line}});
    ASSERT_TRUE(client.started());

    // The client's debug log holds every message shown to the user.
    for (const char* said : {"You have joined this club", "Proposal created", "Club created"})
        EXPECT_TRUE(holds(folder, "api.log", said, 120s)) << said << "\n" << client.err();
    std::string log =
        service.logWith({"EVE joined a club", "EVE proposed CHESS", "EVE created a club"});
    EXPECT_NE(log.find("EVE joined a club"), std::string::npos) << log;
    EXPECT_NE(log.find("EVE proposed CHESS"), std::string::npos) << log;
    EXPECT_NE(log.find("EVE created a club"), std::string::npos) << log;
    // The challenge went out as EVE's proposal to ANN on the ladder, and the
    // board read its list again afterwards (the picture shows it listed).
    std::string transcript = service.transcript();
    std::size_t proposed = transcript.find("opponent='ANN'");
    ASSERT_NE(proposed, std::string::npos) << transcript;
    std::size_t start = transcript.rfind('\n', proposed) + 1;
    std::string request = transcript.substr(start, transcript.find('\n', proposed) - start);
    EXPECT_NE(request.find("Pcreate"), std::string::npos) << request;
    EXPECT_NE(request.find("player='EVE'"), std::string::npos) << request;
    EXPECT_NE(request.find("ladder='CHESS LADDER'"), std::string::npos) << request;
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (service.transcript().find("registry/proposal", proposed) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    EXPECT_NE(service.transcript().find("registry/proposal", proposed), std::string::npos);
    client.signal(SIGINT);
    EXPECT_EQ(client.wait(), 2) << client.err();

    // The club's password travelled in its record and was typed, but no log holds it.
    for (const char* file : {"api.log", "api.err"})
        EXPECT_EQ(folder.read(file).find("ROAR"), std::string::npos) << file;
    EXPECT_EQ(service.log().find("ROAR"), std::string::npos);
    EXPECT_EQ(service.transcript().find("ROAR"), std::string::npos);
}

} // namespace
