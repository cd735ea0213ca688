// A player's whole evening with the built programs: `install` lays out an
// installation from the built disks, `setup` is answered on its standard
// input, the matchmaker runs with its seed, pages and two scripted players and
// greets with the tour's nickname (so the client writes its debug logs), and
// the built client runs headless with assets/run/tour.script, the script
// `make run TOUR=1` plays in a window. The script waits at each step for what
// the client's trace (api.log) or the matchmaker's transcript shows; this test
// checks afterwards what each step must have shown and done, that the client
// ended with status 0, and that every screen made was gone by the end; once
// on a clean line and once on one that flips bits both ways. The
// screenshots go to the build folder (shots/e2e/tour/<line>/) for a person to look at.

#include "ClientRun.h"
#include "MatchmakerRun.h"
#include "ProgramRun.h"
#include "ScreenText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

constexpr char kPlayer[] = "TOURIST";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

bool isScreenName(const std::string& s) {
    if (s.empty() || s[0] < 'A' || s[0] > 'Z') return false;
    for (char c : s)
        if (!std::isalpha(static_cast<unsigned char>(c))) return false;
    return true;
}

// Every "X" of the trace (a screen or process made) without as many "~X"
// (gone) after it, with how many are left. The service's Room is the one
// process that writes no line when it goes.
std::map<std::string, int> leftBehind(const std::string& trace) {
    std::map<std::string, int> alive;
    for (const std::string& line : lines(trace)) {
        if (isScreenName(line) && line != "Room")
            ++alive[line];
        else if (line.size() > 1 && line[0] == '~' && isScreenName(line.substr(1)) &&
                 alive.count(line.substr(1)) > 0)
            --alive[line.substr(1)];
    }
    std::map<std::string, int> left;
    for (const auto& [name, count] : alive)
        if (count > 0) left[name] = count;
    return left;
}

// The shots the script takes, in its order.
std::vector<std::string> scriptShots(const std::string& script) {
    std::vector<std::string> out;
    for (const std::string& line : lines(script))
        if (line.rfind("shot ", 0) == 0) out.push_back(line.substr(5));
    return out;
}

// The transcript's line of a request holding every one of `parts`, "" when none does.
std::string requestWith(const std::string& transcript, const std::vector<std::string>& parts) {
    for (const std::string& line : lines(transcript)) {
        if (line.find(" >> ") == std::string::npos) continue;
        bool all = true;
        for (const std::string& p : parts)
            all = all && line.find(p) != std::string::npos;
        if (all) return line;
    }
    return "";
}

// The challenge's start as the board shows it: today, "dd/mm/yy".
std::string today() {
    std::time_t now = std::time(nullptr);
    char text[16];
    std::strftime(text, sizeof text, "%d/%m/%y", std::localtime(&now));
    return text;
}

// The line between client and matchmaker: clean, or flipping bits both ways.
struct Line {
    const char* name;
    const char* options;
};

void PrintTo(const Line& line, std::ostream* out) {
    *out << line.name << " line";
}

class Tour : public ::testing::TestWithParam<Line> {
protected:
    void SetUp() override {
        // The installation comes from `install` alone: nothing of the ClientFolder's own.
        for (const auto& entry : fs::directory_iterator(folder_.path()))
            fs::remove_all(entry.path());
        shots_ = fs::path(SHOTS_DIR) / GetParam().name;
        fs::remove_all(shots_);
        fs::create_directories(shots_);
    }

    fs::path at(const std::string& name) const { return fs::path(folder_.path()) / name; }

    ClientFolder folder_;
    fs::path shots_;
};

TEST_P(Tour, APlayersWholeEvening) {
    std::string started = today();
    // Install from the built disks: the current folder, and yes, write into it.
    ProgramRun install;
    install.program = std::string(DISKS_FOLDER) + "/disk1/install";
    install.folder = folder_.path();
    install.input = ".\ny\n";
    RunResult installed = runProgram(install);
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
    for (const char* name : {"client", "setup", "parlomex.ini", "users.ini", "game.dat",
                             "parlomex.res", "help/help.htm"})
        ASSERT_TRUE(fs::exists(at(name))) << name << "\n" << installed.out;

    // Setup: 640x480, no VESA driver, the comms settings as they are.
    ProgramRun setup;
    setup.program = at("setup").string();
    setup.folder = folder_.path();
    setup.input = "1\nn\nn\n";
    RunResult set = runProgram(setup);
    ASSERT_EQ(set.status, 0) << set.out << set.err;
    EXPECT_NE(set.out.find("Would you like to change the comms settings y/n"), std::string::npos)
        << set.out;
    std::string ini = folder_.read("parlomex.ini");
    EXPECT_NE(ini.find("video=\n  SVGATYPE=\n"), std::string::npos) << ini;

    // The tour's CHESS is the tests' game, in C:\GAMES (the installation's GAMES).
    std::string games = folder_.read("game.dat");
    std::size_t chess = games.find("CHESS,");
    ASSERT_EQ(chess, 0u) << games;
    games.replace(0, games.find('\n'), std::string("CHESS,C:\\GAMES,TESTGAME -t3 ") + kPlayer);
    folder_.write("game.dat", games);
    fs::create_directories(at("GAMES"));
    fs::create_symlink(PARLOMEX_TESTGAME, at("GAMES/TESTGAME"));
    fs::create_symlink(shots_, at("shots"));

    mme2e::MatchmakerRun service("tour", {"--bots", "2", "--hello-name", kPlayer});
    ASSERT_TRUE(service.running());
    fs::create_symlink(fs::path(service.folder()) / "transcript.txt", at("matchmaker.transcript"));

    std::string line = "tcp:127.0.0.1:" + std::to_string(service.port()) + GetParam().options;
    RunningClient client(at("client").string(), folder_, {"-cvec", "96"},
                         {{"PARLOMEX_SCRIPT", TOUR_SCRIPT},
                          {"PARLOMEX_COM1", line},
                          {"PARLOMEX_DRIVE_C", folder_.path()}});
    ASSERT_TRUE(client.started());
    int status = client.wait(240s);
    std::string trace = folder_.read("api.log");
    std::string log = service.logWith({"TOURIST left", "disconnected"});
    std::string transcript = service.transcript();
    // Beside the pictures, for a person reading a failure.
    std::ofstream(shots_ / "api.log", std::ios::binary) << trace;
    std::ofstream(shots_ / "matchmaker.transcript", std::ios::binary) << transcript;
    ASSERT_EQ(status, 0) << client.err() << "\n--- trace (tail)\n"
                         << trace.substr(trace.size() > 4000 ? trace.size() - 4000 : 0)
                         << "\n--- log\n"
                         << log;

    if (*GetParam().options != '\0') {
        // The noise hit the link: the client's data link counted what it refused or waited for.
        std::string err = folder_.read("api.err");
        int crc = 0, big = 0, timer = 0, sequence = 0;
        std::size_t stop = err.find("kq417dl stop ");
        ASSERT_NE(stop, std::string::npos) << err;
        ASSERT_EQ(std::sscanf(err.c_str() + stop, "kq417dl stop crc=%d big=%d tim=%d seq=%d", &crc,
                              &big, &timer, &sequence),
                  4)
            << err.substr(stop, 80);
        EXPECT_GT(crc + big + timer + sequence, 0) << err.substr(stop, 80);
    }

    // Every step's picture was taken.
    for (const std::string& shot : scriptShots(readFile(TOUR_SCRIPT)))
        EXPECT_TRUE(fs::exists(at(shot))) << shot;

    // What the screen shows at each step: its own texts and the rows of its
    // lists, read off the pictures in the installed fonts.
    struct Shown {
        const char* shot;
        std::vector<std::string> shows;
        std::vector<std::string> hides;
    };
    const std::vector<Shown> screens = {
        {"03-unknown-nickname.png", {"Unknown nickname"}, {}},
        {"04-register.png", {"TOURIST", "Tess", "Out for the evening."}, {}},
        {"05-welcome.png", {"Welcome"}, {}},
        {"06-board.png", {"CAROL", "BOT1", "TANKS"}, {}},
        {"08-board-chess.png", {"CHESS", "CAROL", "BOT1"}, {"TANKS"}},
        {"10-proposal-created.png", {"Proposal Created"}, {}},
        {"12-lobby.png", {"TOURIST", "TIME", "COLOUR", "RANDOM"}, {}},
        {"13-accepted.png", {"BOT1", "Accepted"}, {}},
        {"14-chat.png", {"hello bot"}, {}},
        {"19-clubs.png", {"CHESS MASTERS", "EAGLES", "LIONS"}, {}},
        {"20-club-joined.png", {"You have joined this club"}, {}},
        {"21-ladder-joined.png", {"You have joined this ladder"}, {}},
        {"22-ladder.png", {"CHESS LADDER", "CAROL", "ANN", "EVE", "TOURIST"}, {}},
        {"23-challenged.png", {"Proposal created"}, {}},
        {"24-board-challenge.png", {"TOURIST", started}, {"TANKS"}},
        {"27-news.png", {"News", "Service notes (readme.txt)"}, {}},
        {"28-downloaded.png", {"Download complete"}, {}},
        {"29-callback.png", {"5550123"}, {}},
        {"30-nickname-again.png", {"TOURIST"}, {}},
    };
    ScreenText reader;
    std::string why;
    ASSERT_TRUE(reader.load(at("parlomex.res").string(), {"norm", "high", "stat", "big"}, why))
        << why;
    for (const Shown& screen : screens) {
        platform::IndexedImage picture;
        ASSERT_TRUE(platform::readIndexedPng((shots_ / screen.shot).string(), picture))
            << screen.shot;
        for (const std::string& text : reader.missing(picture, screen.shows))
            ADD_FAILURE() << screen.shot << " does not show " << text;
        for (const std::string& text : screen.hides)
            EXPECT_FALSE(reader.shows(picture, text)) << screen.shot << " shows " << text;
    }

    // What each step must show and do, in the client's trace, the
    // matchmaker's log and transcript, and the installation.
    struct Step {
        const char* what;
        std::string where;
        std::vector<std::string> texts;
    };
    const std::vector<Step> steps = {
        {"Setup saved CHESS", folder_.read("parlomex.ini"), {"CHESS=C:\\GAMES,"}},
        {"registered and logged in", log, {"TOURIST registered", "TOURIST logged in"}},
        {"the welcome page and its picture",
         trace,
         {"Welcome", "UrequestChunk[0,0][http:///welcome.htm", "resolved to 'http:///logo.img'",
          "~Welcome"}},
        {"the board and its filter",
         trace,
         {"Board", "u.open.name='registry/proposal' u.open.filter='TOURIST,NOW,1,10,*,*,*'",
          "BaseFilter", "FilterGame",
          "u.open.name='registry/proposal' u.open.filter='TOURIST,NOW,1,10,CHESS,*,*'"}},
        {"the proposal", trace, {"NewProposal", "NewGame", "[Proposal Created,"}},
        // The scripted player may offer before the proposer is in the lobby.
        {"an offer", trace, {"A<<Aoffer[0,0]["}},
        {"the lobby",
         trace,
         {"Room", "Candidate", "A<<Aaccept", "A<<Amessage[0,0][TOURIST,hello bot]", "ParamBox",
          "A<<Asetparam[0,0][TIME,30]", "Spawning - TESTGAME in C:\\GAMES", "A<<Aendplay",
          "~Candidate"}},
        {"the game ran with the agreed values", client.out(), {"sent: TESTGAME TOURIST 30 RANDOM"}},
        {"the match", log, {"TOURIST plays match 1 in mode N", "TOURIST is back from the game"}},
        {"a club joined", trace, {"Clubs", "CandCList", "[You have joined this club,"}},
        {"a ladder joined and a player challenged",
         trace,
         {"[You have joined this ladder,", "LadderTable", "NewTime", "[Proposal created,"}},
        {"help", trace, {"Help", "Loadpage (./help/help.htm)", "hboard.img", "~Help"}},
        {"news and a download", trace, {"News", "Transfer", "[Download complete,", "~News"}},
        {"the call-back and the end", trace, {"CallBack", "~CallBack", "~NoticeBoard", "NickName"}},
        {"the line hung up", log, {"TOURIST left", "disconnect requested"}},
    };
    for (const Step& step : steps) {
        std::size_t from = 0;
        for (const std::string& text : step.texts) {
            std::size_t found = step.where.find(text, from);
            EXPECT_NE(found, std::string::npos) << step.what << ": " << text;
            if (found != std::string::npos) from = found;
        }
    }
    EXPECT_NE(requestWith(transcript, {"Pcreate", "object='player'", "nickname='TOURIST'",
                                       "firstname='Tess'", "callbacknumber='5550123'"}),
              "");
    EXPECT_NE(requestWith(transcript, {"Pcreate", "object='offer'", "player='BOT"}), "");
    EXPECT_NE(requestWith(transcript,
                          {"Pcreate", "object='clubmember'", "club='EAGLES'", "player='TOURIST'"}),
              "");
    EXPECT_NE(requestWith(transcript, {"Pcreate", "object='laentrant'", "ladder='CHESS LADDER'",
                                       "player='TOURIST'"}),
              "");
    EXPECT_NE(requestWith(transcript, {"Pcreate", "object='proposal'", "player='TOURIST'",
                                       "opponent='EVE'", "ladder='CHESS LADDER'"}),
              "");
    EXPECT_NE(requestWith(transcript,
                          {"Pcreate", "object='callback'", "player='TOURIST'", "available=120"}),
              "");
    EXPECT_EQ(folder_.read("readme.txt"),
              readFile(std::string(MATCHMAKER_ASSETS) + "/pages/files/readme.txt"));

    // No screen is left behind.
    std::map<std::string, int> left = leftBehind(trace);
    std::string names;
    for (const auto& [name, count] : left)
        names += " " + name + " (" + std::to_string(count) + ")";
    EXPECT_TRUE(left.empty()) << "screens left behind:" << names;
}

INSTANTIATE_TEST_SUITE_P(Lines, Tour,
                         ::testing::Values(Line{"clean", ""}, Line{"noisy", ",ber=1e-5,seed=5"}),
                         [](const ::testing::TestParamInfo<Line>& info) {
                             return std::string(info.param.name);
                         });

// The check of the trace itself: what is made and not gone, and nothing else.
TEST(TourTrace, ScreensMadeAndNotGoneAreLeftBehind) {
    std::string trace = "PleaseWait\n~Common\nBoard\nCommon\nHelp\n~Help\nCommon\n~Common\n"
                        "displaypage\nMshow[1,2][]\n~Board\nNews\nHelp::stop()\nRoom\n";
    EXPECT_EQ(leftBehind(trace),
              (std::map<std::string, int>{{"Common", 1}, {"News", 1}, {"PleaseWait", 1}}));
    EXPECT_TRUE(leftBehind("~Init\nPlayer\n~Player\n").empty());
}

} // namespace
