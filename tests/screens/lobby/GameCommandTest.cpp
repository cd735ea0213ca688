// The game's command line: token expansion, the argument vector and its
// limits, and the launch through the launcher.

#include "LobbyFixture.h"

#include "screens/lobby/GameCommand.h"

namespace lobbytest {
namespace {

class GameCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        lobbyApi = recordingApi();
        spawned.clear();
        spawnResult = 0;
        theParam = new Param();
        theParam->port = 2;
        theParam->speed = 19200;
    }
    void TearDown() override {
        lobbyApi = realLobbyApi();
        delete theParam;
        theParam = nullptr;
    }

    std::vector<std::string> arguments(const char* commandTemplate, const char* parameters) {
        GameArguments args;
        if (!buildGameArguments(commandTemplate, parameters, args)) return {"(refused)"};
        std::vector<std::string> out;
        for (int i = 0; i < args.count; ++i)
            out.emplace_back(args.argv[i]);
        EXPECT_EQ(args.argv[args.count], nullptr);
        return out;
    }
};

TEST_F(GameCommandTest, ExpandsEachPlaceholder) {
    struct Case {
        const char* token;
        const char* expanded;
        int usedA;
    } cases[] = {
        {"-c%P", "-c2", 0},    {"-b%S", "-b19200", 0},
        {"-m%%", "-m%", 0},    {"-p%A", "-p3 FAST ", 1},
        {"%x", "x", 0},        {"end%", "end%", 0},
        {"%%A", "%A", 0},      {"%A%A", "3 FAST 3 FAST ", 1},
        {"plain", "plain", 0}, {"%", "%", 0},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        int usedA = 0;
        EXPECT_STREQ(expandGameArgument(c.token, "3 FAST ", usedA), c.expanded) << c.token;
        EXPECT_EQ(usedA, c.usedA) << c.token;
    }
}

TEST_F(GameCommandTest, BuildsTheArgumentVector) {
    using V = std::vector<std::string>;
    // No token uses %A: the parameter text is the last argument, blanks and all.
    EXPECT_EQ(arguments("prog -c%P -b%S -m%%", "3 FAST "),
              (V{"prog", "-c2", "-b19200", "-m%", "3 FAST "}));
    EXPECT_EQ(arguments("prog -p%A", "3 FAST "), (V{"prog", "-p3 FAST "}));
    // Without parameters the game still gets a last, empty argument.
    EXPECT_EQ(arguments("prog", ""), (V{"prog", ""}));
    // Runs of blanks are one separator; blanks at the ends are ignored.
    EXPECT_EQ(arguments("  prog   a  b ", "x "), (V{"prog", "a", "b", "x "}));
    // A backslash is an ordinary character of an argument.
    EXPECT_EQ(arguments("DF.EXE -d C:\\DATA -m%A", "1 "), (V{"DF.EXE", "-d", "C:\\DATA", "-m1 "}));
    EXPECT_EQ(arguments("", "x"), (V{"(refused)"}));
    EXPECT_EQ(arguments("   ", "x"), (V{"(refused)"}));
}

TEST_F(GameCommandTest, TheArgumentAreaHolds144Bytes) {
    // "prog" + NUL = 5, then one argument of n characters + NUL.
    std::string fits(144 - 5 - 1, 'a'), over(144 - 5, 'a');
    EXPECT_EQ(arguments("prog", fits.c_str()).size(), 2u);
    EXPECT_EQ(arguments("prog", over.c_str()), (std::vector<std::string>{"(refused)"}));
    // The same limit for expanded tokens, and for a %A that grows past it.
    std::string params(100, 'p');
    EXPECT_EQ(arguments("prog -a%A -b%A", params.c_str()), (std::vector<std::string>{"(refused)"}));
}

TEST_F(GameCommandTest, TheVectorHolds64Entries) {
    // Empty %A tokens cost one byte each: the area is not the limit here.
    std::string commandTemplate = "p";
    for (int i = 0; i < 63; ++i)
        commandTemplate += " %A";
    EXPECT_EQ(arguments(commandTemplate.c_str(), "").size(), 64u);
    EXPECT_EQ(arguments((commandTemplate + " %A").c_str(), ""),
              (std::vector<std::string>{"(refused)"}));
    // Without %A the appended parameter text takes an entry too.
    std::string many = "p";
    for (int i = 0; i < 62; ++i)
        many += " a";
    EXPECT_EQ(arguments(many.c_str(), "").size(), 64u);
    EXPECT_EQ(arguments((many + " a").c_str(), ""), (std::vector<std::string>{"(refused)"}));
}

TEST_F(GameCommandTest, LaunchesThroughTheLauncherWithTheVector) {
    spawnResult = 3;
    EXPECT_EQ(launchGame("C:\\GAMES\\TANKS", "TANKS.EXE /com%P", "DESERT 3 ", 'N'), 3);
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0].directory, "C:\\GAMES\\TANKS");
    EXPECT_EQ(spawned[0].argv, (std::vector<std::string>{"TANKS.EXE", "/com2", "DESERT 3 "}));
    EXPECT_EQ(spawned[0].mode, 'N');
    // The launcher's failure is the result; a refusal for length runs nothing.
    spawnResult = -1;
    EXPECT_EQ(launchGame("C:\\X", "X.EXE", "", 'A'), -1);
    EXPECT_EQ(spawned.size(), 2u);
    std::string huge(200, 'v');
    calls.clear();
    EXPECT_EQ(launchGame("C:\\X", "X.EXE", huge.c_str(), 'A'), -1);
    EXPECT_EQ(spawned.size(), 2u);
    EXPECT_TRUE(calls.empty());
    // In mode N the line the service keeps for the game is given back.
    EXPECT_EQ(launchGame("C:\\X", "X.EXE", huge.c_str(), 'N'), -1);
    EXPECT_EQ(calls, (std::vector<std::string>{"filler", "pxGameLeave"}));
}

} // namespace
} // namespace lobbytest
