// The built client, headless, in the lobby of a proposal against the matchmaker
// program: two clients (one proposes, the other locks in and offers, the
// proposer accepts, they chat, a parameter is set, the proposer starts, both
// launch the test game in mode 'N' and the games exchange their texts through
// the service, both come back to the lobby and the board), and one client with
// a scripted player of the matchmaker in mode 'A'.
//
// The scripts wait at each step that needs the service ("await" of a gate file);
// the test opens a gate once the matchmaker's transcript shows that the client
// has been sent what the step needs. The screenshots go to the build folder
// (shots/e2e/lobby/<test>/) for a person to look at.

#include "ClientRun.h"
#include "MatchmakerRun.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Where the screens put their buttons, fields and list rows.
constexpr char kNameField[] = "click 360 208\n";
constexpr char kConnect[] = "click 353 368\n"; // also the password's continue
constexpr char kLeaveWelcome[] = "click 356 432\n";
constexpr char kContinue[] = "click 330 268\n"; // a notice's continue
constexpr char kPropose[] = "click 88 326\n";
constexpr char kGameChooser[] = "click 170 175\n";
constexpr char kFirstChoice[] = "click 400 194\n";
constexpr char kChoiceOk[] = "click 347 306\n";
constexpr char kCreate[] = "click 88 298\n";
constexpr char kLockIn[] = "click 258 310\n";
constexpr char kAccept[] = "click 296 346\n"; // also challenge
constexpr char kChatLine[] = "click 300 132\n";
constexpr char kSetup[] = "click 407 374\n";
constexpr char kValueOk[] = "click 268 297\n";
constexpr char kStart[] = "click 88 326\n";
constexpr char kBackToBoard[] = "click 351 427\n";
// After a gate opens: the message is on its way; a few turns of the client's loop take it in.
constexpr char kSettle[] = "wait 40\n";

std::string proposalRow(int row) {
    return "click 240 " + std::to_string(199 + 13 * row + 6) + "\n";
}
std::string playerRow(int row) {
    return "click 440 " + std::to_string(235 + 13 * row + 6) + "\n";
}
std::string parameterRow(int row) {
    return "click 200 " + std::to_string(235 + 13 * row + 6) + "\n";
}
std::string valueRow(int row) {
    return "click 380 " + std::to_string(258 + 13 * row + 6) + "\n";
}
// Into the chat line (the click takes a few turns to reach the lobby before the keys), then Enter.
std::string say(const std::string& text) {
    return std::string(kChatLine) + "wait 20\ntext \"" + text + "\"\nkey Enter\n";
}

// The number between `before` and `after` in the text, "" when there is none.
std::string numberAfter(const std::string& text, const std::string& before,
                        const std::string& after) {
    for (std::size_t at = text.find(before); at != std::string::npos;
         at = text.find(before, at + 1)) {
        std::size_t digits = at + before.size(), end = digits;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        if (end > digits && text.compare(end, after.size(), after) == 0)
            return text.substr(digits, end - digits);
    }
    return "";
}

// The connection of a logged-in player in the matchmaker's log: "#N " for "#N NICK logged in".
std::string connectionOf(const std::string& log, const std::string& nickname) {
    std::string line = " " + nickname + " logged in";
    for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
        std::size_t hash = log.rfind('#', at);
        if (hash != std::string::npos && hash + 1 < at) return log.substr(hash, at - hash + 1);
    }
    return "";
}

// The seed of the shipped matchmaker without its proposals, so that the only
// proposal on the board is the one the test makes.
std::string seedWithoutProposals(const std::string& folder) {
    fs::path seed = fs::path(folder) / "seed";
    fs::create_directories(seed);
    for (const auto& entry : fs::directory_iterator(MATCHMAKER_ASSETS))
        if (entry.is_regular_file() && entry.path().filename() != "proposal.txt")
            fs::copy_file(entry.path(), seed / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
    return seed.string();
}

class LobbyRun : public ::testing::Test {
protected:
    struct Player {
        explicit Player(std::string name) : nickname(std::move(name)) {}
        std::string nickname;
        ClientFolder folder;
        std::unique_ptr<RunningClient> client;
        std::string connection; // "#N " in the matchmaker's log and transcript
    };

    void SetUp() override {
        name_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        shots_ = std::string(SHOTS_DIR) + "/" + name_;
        fs::remove_all(shots_);
        fs::create_directories(shots_);
    }

    void serve(std::vector<std::string> extra) {
        std::string seedFolder = ::testing::TempDir() + "lobby_seed_" + name_;
        extra.insert(extra.end(), {"--seed", seedWithoutProposals(seedFolder)});
        service_ = std::make_unique<mme2e::MatchmakerRun>("lobby-" + name_, extra);
        ASSERT_TRUE(service_->running());
    }

    // The player's installation: its game is `program` (in C:\GAMES, which
    // holds the test game and echo) under the identifier `game`.
    void install(Player& p, const std::string& game, const std::string& program) {
        p.folder.write("parlomex.ini", p.folder.read("parlomex.ini") + "  " + game + "=C:\\GAMES," +
                                           program + "\n");
        fs::create_directories(p.folder.path() + "/GAMES");
        fs::create_symlink(PARLOMEX_TESTGAME, p.folder.path() + "/GAMES/TESTGAME");
        fs::create_symlink("/bin/echo", p.folder.path() + "/GAMES/ECHO");
    }

    std::string gate(const Player& p, const std::string& name) const {
        return p.folder.path() + "/gate-" + name;
    }
    std::string await(const Player& p, const std::string& name) const {
        return "await " + gate(p, name) + "\n" + kSettle;
    }
    std::string shot(const Player& p, const std::string& picture) const {
        return "shot " + shots_ + "/" + p.nickname + "-" + picture + ".png\n";
    }
    // From the nickname screen to the notice board.
    std::string login(const Player& p, const std::string& password) const {
        return "wait 20\n" + std::string(kNameField) + "text \"" + p.nickname + "\"\n" + kConnect +
               "wait 20\ntext \"" + password + "\"\nkey Enter\n" + await(p, "welcome") +
               kLeaveWelcome + await(p, "board") + shot(p, "board");
    }

    void start(Player& p, const std::string& script) {
        p.folder.write("lobby.script", script);
        std::string line = "tcp:127.0.0.1:" + std::to_string(service_->port());
        p.client = std::make_unique<RunningClient>(
            CLIENT_PROGRAM, p.folder, std::vector<std::string>{"-cvec", "96"},
            Environment{{"PARLOMEX_SCRIPT", "lobby.script"},
                        {"PARLOMEX_COM1", line},
                        {"PARLOMEX_DRIVE_C", p.folder.path()}});
        ASSERT_TRUE(p.client->started());
    }

    // How often a line of the player's connection holding `text` is in the transcript.
    int seen(const Player& p, const std::string& text) const {
        std::string transcript = service_->transcript();
        int n = 0;
        std::size_t at = 0;
        while ((at = transcript.find(p.connection + text, at)) != std::string::npos) {
            ++n;
            at += text.size();
        }
        return n;
    }
    // Waits for the condition, then opens the gate; false (and the gate stays shut) when
    // it does not come.
    bool open(const Player& p, const std::string& name, const std::function<bool()>& when,
              std::chrono::seconds within = 90s) {
        auto deadline = Clock::now() + within;
        while (!when()) {
            if (Clock::now() > deadline) {
                ADD_FAILURE() << p.nickname << " never reached " << name << "\n--- client\n"
                              << p.client->err() << "\n--- log\n"
                              << service_->log();
                return false;
            }
            std::this_thread::sleep_for(20ms);
        }
        p.folder.write("gate-" + name, "");
        return true;
    }
    // The player's connection, once logged in; then its welcome page and the board.
    bool reachBoard(Player& p) {
        bool in = open(p, "welcome", [&] {
            p.connection = connectionOf(service_->log(), p.nickname);
            return !p.connection.empty() &&
                   seen(p, ">> CrequestChunk[0,3][http:///welcome.htm") > 0;
        });
        return in && open(p, "board", [&] { return seen(p, "<< P2A Rclose u.open.fid=1 ") > 0; });
    }
    // The lobby has its lists and has read what the game offers for its `parameters`.
    bool lobbyLoaded(const Player& p, int parameters) const {
        return seen(p, "<< P2A Rlockin") > 0 &&
               seen(p, "<< P2A Rclose u.open.fid=15 ") >= parameters;
    }
    // Back on the board after the lobby: the lock-out answered and the list read again.
    bool boardAgain(const Player& p, int lists) const {
        return seen(p, "<< P2A Rlockout") > 0 && seen(p, "<< P2A Rclose u.open.fid=1 ") >= lists;
    }
    void finish(Player& p) {
        int status = p.client->wait(120s);
        EXPECT_TRUE(status == 0 || status == 2) << p.nickname << " " << status << "\n"
                                                << p.client->err();
    }

    std::string name_;
    std::string shots_;
    std::unique_ptr<mme2e::MatchmakerRun> service_;
};

// The proposer's way from the board to a proposal of its one configured game, and into its
// lobby: the board's `row` once the board has it (`created`).
std::string proposeAndLockIn(const std::string& created, int row) {
    return std::string(kPropose) + "wait 30\n" + kGameChooser + "wait 30\n" + kFirstChoice +
           kChoiceOk + "wait 30\n" + kCreate + created + kContinue + "wait 20\n" +
           proposalRow(row) + kLockIn;
}

TEST_F(LobbyRun, TwoPlayersAgreeAndTheirGamesTalkThroughTheService) {
    serve({});
    Player ann("ANN"), bob("BOB");
    install(ann, "TANKS", "TESTGAME -t60 ANN");
    install(bob, "TANKS", "TESTGAME -t60 BOB");

    start(ann, login(ann, "SECRET") + proposeAndLockIn(await(ann, "created"), 0) +
                   await(ann, "lobby") + shot(ann, "lobby") + await(ann, "offer") + playerRow(1) +
                   kAccept + await(ann, "chat") + say("hello bob") + parameterRow(0) + kSetup +
                   await(ann, "values") + shot(ann, "values") + valueRow(1) + kValueOk +
                   await(ann, "start") + shot(ann, "agreed") + kStart + await(ann, "back") +
                   shot(ann, "after-the-match") + kBackToBoard + await(ann, "board-again") +
                   shot(ann, "board-again") + "quit\n");
    ASSERT_TRUE(reachBoard(ann));
    ASSERT_TRUE(open(ann, "created", [&] {
        return seen(ann, "<< P2A Rcreate u.obj.object='proposal'") > 0 &&
               seen(ann, "<< P2A Rclose u.open.fid=1 ") >= 2;
    }));
    ASSERT_TRUE(open(ann, "lobby", [&] { return lobbyLoaded(ann, 2); }));

    start(bob, login(bob, "PASSWORD") + proposalRow(0) + kLockIn + await(bob, "lobby") +
                   shot(bob, "lobby") + kAccept + await(bob, "accepted") + shot(bob, "accepted") +
                   kContinue + say("hello ann") + await(bob, "back") +
                   shot(bob, "after-the-match") + kBackToBoard + await(bob, "board-again") +
                   shot(bob, "board-again") + "quit\n");
    ASSERT_TRUE(reachBoard(bob));
    ASSERT_TRUE(open(bob, "lobby", [&] { return lobbyLoaded(bob, 2); }));
    ASSERT_TRUE(open(ann, "offer", [&] { return seen(ann, "<< P2A Roffer") > 0; }));
    ASSERT_TRUE(open(bob, "accepted", [&] { return seen(bob, "<< P2A Raccept") > 0; }));
    ASSERT_TRUE(open(ann, "chat", [&] {
        return seen(ann, "<< P2A Lmessage u.msg.nick='BOB' u.msg.text='hello ann'") > 0;
    }));
    ASSERT_TRUE(open(ann, "values", [&] { return seen(ann, "<< P2A Rclose u.open.fid=10 ") > 0; }));
    ASSERT_TRUE(open(ann, "start", [&] {
        return seen(bob, "<< P2A Lsetparam u.param.pid=") > 0 &&
               seen(bob, "<< P2A Lmessage u.msg.nick='ANN' u.msg.text='hello bob'") > 0;
    }));
    ASSERT_TRUE(open(
        ann, "back", [&] { return seen(ann, "<< P2A Lendplay") > 0; }, 120s));
    ASSERT_TRUE(open(bob, "back", [&] { return seen(bob, "<< P2A Lendplay") > 0; }));
    ASSERT_TRUE(open(ann, "board-again", [&] { return boardAgain(ann, 3); }));
    ASSERT_TRUE(open(bob, "board-again", [&] { return boardAgain(bob, 2); }));
    finish(ann);
    finish(bob);

    // Each game was run with the agreed parameters and got the other's text over the line.
    EXPECT_NE(ann.client->out().find("got: TESTGAME BOB FOREST 3 "), std::string::npos)
        << ann.client->out();
    EXPECT_NE(bob.client->out().find("got: TESTGAME ANN FOREST 3 "), std::string::npos)
        << bob.client->out();
    std::string log = service_->log();
    for (const char* line : {"ANN plays match 1 in mode N", "BOB plays match 1 in mode N",
                             "ANN is back from the game", "BOB is back from the game"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST_F(LobbyRun, AProposalPlayedWithAScriptedPlayerInModeA) {
    serve({"--bots", "1"});
    Player ann("ANN");
    // echo stands in for the game: it prints the arguments it was given.
    install(ann, "RACER", "ECHO racer %A");
    // The scripted player's own proposal comes first on the board.
    start(ann, login(ann, "SECRET") + proposeAndLockIn(await(ann, "created"), 1) +
                   await(ann, "lobby") + shot(ann, "lobby") + playerRow(0) + kAccept +
                   await(ann, "accepted") + say("hello") + parameterRow(0) + kSetup +
                   await(ann, "values") + valueRow(1) + kValueOk + await(ann, "start") +
                   shot(ann, "agreed") + kStart + await(ann, "back") +
                   shot(ann, "after-the-match") + kBackToBoard + await(ann, "board-again") +
                   shot(ann, "board-again") + "quit\n");
    ASSERT_TRUE(reachBoard(ann));
    // The scripted player locks in first, so it is the first row of the room.
    ASSERT_TRUE(open(ann, "created", [&] {
        std::string log = service_->log();
        std::string id = numberAfter(log, "ANN proposed RACER (proposal ", ")");
        return seen(ann, "<< P2A Rclose u.open.fid=1 ") >= 2 && !id.empty() &&
               log.find("BOT1 locked in to proposal " + id + "\n") != std::string::npos;
    }));
    ASSERT_TRUE(
        open(ann, "lobby", [&] { return lobbyLoaded(ann, 2) && seen(ann, "<< P2A Roffer") > 0; }));
    ASSERT_TRUE(open(ann, "accepted", [&] { return seen(ann, "<< P2A Raccept") > 0; }));
    ASSERT_TRUE(open(ann, "values", [&] { return seen(ann, "<< P2A Rclose u.open.fid=10 ") > 0; }));
    ASSERT_TRUE(open(ann, "start", [&] { return seen(ann, "<< P2A Lsetparam") > 0; }));
    ASSERT_TRUE(open(
        ann, "back", [&] { return seen(ann, "<< P2A Lendplay") > 0; }, 120s));
    ASSERT_TRUE(open(ann, "board-again", [&] { return boardAgain(ann, 3); }));
    finish(ann);
    EXPECT_NE(ann.client->out().find("racer HILLS 5 "), std::string::npos) << ann.client->out();
    std::string log = service_->log();
    EXPECT_NE(log.find("ANN plays match 1 in mode A"), std::string::npos) << log;
    EXPECT_NE(log.find("BOT1 plays match"), std::string::npos) << log;
}

} // namespace
