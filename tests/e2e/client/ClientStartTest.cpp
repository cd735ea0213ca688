// The client's start-up and exit statuses, from the outside: the shell runs as
// a whole program (with a stand-in login process) in a fresh installation.

#include "ClientRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

// One run of the program. The folder is prepared first, then the program is started with the
// arguments, script and probe, and the rest is what must come of it. A case without a script gets
// no input, so it has to end by itself.
struct StartCase {
    const char* name;
    std::function<void(const ClientFolder&)> prepare;
    std::vector<std::string> args;
    const char* script; // input script, or null for none
    const char* probe;  // PROBE_BOOT, or null
    int status;
    bool begins;     // the login process got its start
    const char* err; // expected in the standard error output, or null
};

const char kUsage[] = "Usage: client [-h] [-p port] [-s speed] [-a init] [-n phone]";

void nothing(const ClientFolder&) {}

// The resource file with the pictures of the page viewer's big font renamed
// out of its way (records: 9 bytes name, flag, u32 sizes, packed bytes).
void withoutBigFont(const ClientFolder& f) {
    // A record's header is 9 + 1 + 4 + 4 = 18 bytes, with the packed size in its last four, at
    // offset 14. Changing just the first letter of a name keeps the file's length, so the
    // remaining records are still found where they were.
    std::string res = f.read("parlomex.res");
    for (std::size_t at = 0; at + 18 <= res.size();) {
        if (res.compare(at, 3, "big") == 0) res[at] = 'q';
        // Put together from the highest byte down, as the size is stored low byte first: 10 01 00
        // 00 (hex) is 272, and the next record starts 18 + 272 = 290 bytes on.
        std::uint32_t packed = 0;
        for (int i = 3; i >= 0; --i)
            packed = packed << 8 | static_cast<unsigned char>(res[at + 14 + i]);
        at += 18 + packed;
    }
    f.write("parlomex.res", res);
}

// In these cases the login process begins exactly when the status is 0 or 2. The runs that end
// with 255 (something needed is absent or unusable) or 1 (help, or an internal error) end without
// it.
const StartCase kCases[] = {
    {"no users.ini",
     [](const ClientFolder& f) { f.remove("users.ini"); },
     {},
     nullptr,
     nullptr,
     255,
     false,
     nullptr},
    {"users.ini without a users section",
     [](const ClientFolder& f) { f.write("users.ini", "[default]\n  nickname=ANN\n"); },
     {},
     nullptr,
     nullptr,
     255,
     false,
     nullptr},
    {"users.ini whose last value has no line end",
     [](const ClientFolder& f) { f.write("users.ini", "[users]\n  ANN=SECRET"); },
     {},
     nullptr,
     nullptr,
     255,
     false,
     nullptr},
    {"no image resources",
     [](const ClientFolder& f) { f.remove("parlomex.res"); },
     {},
     nullptr,
     nullptr,
     255,
     false,
     nullptr},
    {"the page viewer's font missing", withoutBigFont, {}, nullptr, nullptr, 255, false, nullptr},
    {"option -h", nothing, {"-h"}, nullptr, nullptr, 1, false, kUsage},
    {"option -h after the serial driver's option",
     nothing,
     {"-cvec", "96", "-help"},
     nullptr,
     nullptr,
     1,
     false,
     kUsage},
    {"Esc quits", nothing, {"-cvec", "96"}, "shot first.png\nkey Esc\n", nullptr, 0, true, nullptr},
    {"the script's quit is a normal end",
     nothing,
     {},
     "wait 10\nquit\n",
     nullptr,
     0,
     true,
     nullptr},
    {"the window's break", nothing, {}, "wait 10\nbreak\n", nullptr, 2, true, nullptr},
    {"no parlomex.ini",
     [](const ClientFolder& f) { f.remove("parlomex.ini"); },
     {},
     "key Esc\n",
     nullptr,
     0,
     true,
     nullptr},
    {"an option without its value at the end",
     nothing,
     {"-s", "9600", "-p"},
     "key Esc\n",
     nullptr,
     0,
     true,
     nullptr},
    {"an internal error ends the loop", nothing, {}, nullptr, "overflow", 1, false, "Error: "},
    {"a picture that cannot be loaded",
     nothing,
     {},
     nullptr,
     "fatal-picture",
     1,
     false,
     "Cannot load BitMap: nosuchpicture"},
};

class ClientStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(ClientStartTest, EndsWithItsStatus) {
    const StartCase& c = GetParam();
    ClientFolder folder;
    c.prepare(folder);
    Environment env;
    if (c.script != nullptr) {
        // Written after prepare has run. The plain file name is enough in the environment because
        // the client's working directory is this folder.
        folder.write("probe.script", c.script);
        env.emplace_back("PARLOMEX_SCRIPT", "probe.script");
    }
    if (c.probe != nullptr) env.emplace_back("PROBE_BOOT", c.probe);
    RunningClient client(PROBE_CLIENT, folder, c.args, env);
    ASSERT_TRUE(client.started());
    // Comes before the output checks, so that the streams are complete when they are searched.
    EXPECT_EQ(client.wait(), c.status) << client.err();
    // Compares two truth values, so a login process that starts when it should not fails the case
    // as well.
    EXPECT_EQ(client.out().find("boot begun") != std::string::npos, c.begins) << client.out();
    if (c.err != nullptr) {
        EXPECT_NE(client.err().find(c.err), std::string::npos) << client.err();
    }
    // A script that takes this picture must also leave the file behind, which shows that the
    // screen was really reached.
    if (c.script != nullptr && std::string(c.script).find("shot first.png") != std::string::npos) {
        EXPECT_TRUE(folder.exists("first.png"));
    }
}

// Test names may not hold spaces or punctuation, so "option -h" becomes "option__h". Case names
// must still differ after this replacement, or the test framework rejects them as duplicates.
INSTANTIATE_TEST_SUITE_P(Runs, ClientStartTest, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n;
    for (const char* p = info.param.name; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

TEST(ClientBreakTest, SigintAtTheFirstScreenEndsWithStatus2) {
    ClientFolder folder;
    RunningClient client(PROBE_CLIENT, folder, {"-cvec", "96"});
    // The signal waits for this line so that it reaches a client that is up and running, not one
    // still starting.
    ASSERT_TRUE(client.waitForOutput("boot begun")) << client.err();
    client.signal(SIGINT);
    // wait() gives -1 for a process killed by a signal, so a 2 means that the client caught the
    // interrupt and exited by itself.
    EXPECT_EQ(client.wait(), 2) << client.err();
}

// The same probe as the table's "an internal error ends the loop", which looks just for "Error: ";
// here the text of the router's own error must be there too.
TEST(ClientBreakTest, TheRouterErrorsAreShownOnTheErrorOutput) {
    ClientFolder folder;
    RunningClient client(PROBE_CLIENT, folder, {}, {{"PROBE_BOOT", "overflow"}});
    EXPECT_EQ(client.wait(), 1);
    EXPECT_NE(client.err().find("write overflow"), std::string::npos) << client.err();
}

} // namespace
