/*
 * Tests Param against small settings files written into the test's folder: parlomex.ini and
 * game.dat for read, users.ini for readUsers and the two save methods. Most expectations are whole
 * texts, either a dump of the record or the file's content after a save, so an unwanted change
 * elsewhere shows as well. Param also reaches beyond itself, to the TZ environment variable, the
 * global ipAddressSetting and the trace log; the fixture restores TZ and captures the trace.
 * Options are parsed before read where a test needs to see which values the files replace.
 */
#include "shell/Param.h"

#include "ShellFixture.h"
#include "TempFolder.h"
#include "service/ApiState.h"
#include "service/CommStack.h"
#include "shell/Error.h"
#include "shell/Globals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// The base text that most read cases alter by one or two lines. Its games section has two special
// entries: RACER names a directory but no program, and NOTLISTED has no line in game.dat, so it
// must not appear among the games held.
const char kFullIni[] = "[comms]\n"
                        "  ip_address=127.0.0.2\n"
                        "  port=COM2\n"
                        "  speed=38400\n"
                        "  irq=4\n"
                        "  addr=0x3F8\n"
                        "[display]\n"
                        "  video=\n"
                        "  SVGATYPE=vesa\n"
                        "[locale]\n"
                        "  TZ=GMT0BST\n"
                        "[modem]\n"
                        "  type=\"Generic Hayes compatible\"\n"
                        "  init=AT&F\n"
                        "[dial]\n"
                        "  prefix=9\n"
                        "  number=5550100\n"
                        "[games]\n"
                        "  TANKS=C:\\GAMES\\TANKS,TANKS.EXE /com%P\n"
                        "  aGame=C:\\A,A.EXE\n"
                        "  CHESS=C:\\GAMES\\CHESS,CHESS.EXE -c%P -b%S\n"
                        "  RACER=C:\\GAMES\\RACER\n"
                        "  NOTLISTED=C:\\X,X.EXE\n";

// GOLF is the reverse of NOTLISTED: it is listed here but has no line in the games section, so it
// is left out too. A game is held when both files name it.
const char kGameDat[] = "TANKS,C:\\GAMES\\TANKS,TANKS.EXE\n"
                        "GOLF,C:\\GOLF,GOLF.EXE\n"
                        "aGame,C:\\A,A.EXE\n"
                        "CHESS,C:\\GAMES\\CHESS,CHESS.EXE\n"
                        "RACER,C:\\GAMES\\RACER,RACER.EXE\n";

// kFullIni with value lines replaced (an empty replacement drops the line).
std::string withLines(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::string s = kFullIni;
    for (const auto& [line, replacement] : changes) {
        // The two leading spaces and the line end are part of the search, so a whole line has to
        // match. A line that is not found changes nothing and raises no error, so a mistyped one
        // would quietly test the unchanged text.
        size_t at = s.find("  " + line + "\n");
        if (at != std::string::npos)
            s.replace(at, line.size() + 3, replacement.empty() ? "" : "  " + replacement + "\n");
    }
    return s;
}

std::string withLine(const std::string& line, const std::string& replacement) {
    return withLines({{line, replacement}});
}

// What a Param holds after read(), one field a line.
std::string dump(const Param& p) {
    // Numbers are written in decimal, so the address 0x3F8 shows as 1016 and the video mode 0x101
    // as 257. The layout must stay the same as in expected(), since the two texts are compared
    // whole.
    std::string out = "port " + std::to_string(p.port) + "\nspeed " + std::to_string(p.speed) +
                      "\nirq " + std::to_string(p.irq) + "\naddr " + std::to_string(p.ioAddress) +
                      "\nvideo " + std::to_string(p.videoMode) + "\ninit " + p.modemInit.text() +
                      "\nprefix " + p.dialPrefix.text() + "\nnumber " + p.dialNumber.text() + "\n";
    for (GameEntry* g : p.games)
        out += std::string("game ") + g->key.text() + "=" + g->value.text() + "\n";
    return out;
}

std::string expected(int port, int speed, int irq, int addr, int video, const char* init,
                     const char* prefix, const char* number,
                     const std::vector<std::string>& games = {}) {
    std::string out = "port " + std::to_string(port) + "\nspeed " + std::to_string(speed) +
                      "\nirq " + std::to_string(irq) + "\naddr " + std::to_string(addr) +
                      "\nvideo " + std::to_string(video) + "\ninit " + init + "\nprefix " + prefix +
                      "\nnumber " + number + "\n";
    for (const std::string& g : games)
        out += "game " + g + "\n";
    return out;
}

// The order is part of the expectation: capitals sort before small letters, so aGame comes last
// although it stands second in the file. The texts come from parlomex.ini, with a backslash
// between directory and program; RACER has no program and ends in that backslash.
const std::vector<std::string> kAllGames = {
    "CHESS=C:\\GAMES\\CHESS\\CHESS.EXE -c%P -b%S", "RACER=C:\\GAMES\\RACER\\",
    "TANKS=C:\\GAMES\\TANKS\\TANKS.EXE /com%P", "aGame=C:\\A\\A.EXE"};

// Options given before every read: they stand wherever the file says nothing.
const char* const kOptions[] = {"client", "-p", "3", "-s", "9600", "-a", "ATZ", "-n", "123"};

// The text in held is compared after a failed read as well, which pins down how far the read got
// before it gave up.
struct ReadCase {
    const char* name;
    std::string ini;                  // empty: no parlomex.ini
    std::optional<std::string> games; // none: no game.dat
    int result;
    std::string held;
};

// The failing rows show the order of reading: port, speed, irq and address, modem init, dial
// prefix, dial number, then the games. Without a speed line, for example, the port is already 2
// and the speed is 0, but the init is still the option's "ATZ". A missing prefix or number fails,
// while an empty one is accepted; a missing irq just gives 0. Addresses follow C notation, so 0370
// is octal: 3 * 64 + 7 * 8 = 248.
const ReadCase kReadCases[] = {
    {"every key", kFullIni, kGameDat, 0,
     expected(2, 38400, 4, 1016, 0x101, "AT&F", "9", "5550100", kAllGames)},
    {"the large screen", withLine("video=", "video=_SVRES256COLOR"), kGameDat, 0,
     expected(2, 38400, 4, 1016, 0x103, "AT&F", "9", "5550100", kAllGames)},
    {"the large screen named in lower case", withLine("video=", "video=_svres256color"), kGameDat,
     0, expected(2, 38400, 4, 1016, 0x101, "AT&F", "9", "5550100", kAllGames)},
    {"no display section", withLine("video=", ""), kGameDat, 0,
     expected(2, 38400, 4, 1016, 0x101, "AT&F", "9", "5550100", kAllGames)},
    {"an octal address and no irq", withLines({{"addr=0x3F8", "addr=0370"}, {"irq=4", ""}}),
     kGameDat, 0, expected(2, 38400, 0, 248, 0x101, "AT&F", "9", "5550100", kAllGames)},
    {"empty irq and address", withLines({{"irq=4", "irq="}, {"addr=0x3F8", "addr="}}), kGameDat, 0,
     expected(2, 38400, 0, 0, 0x101, "AT&F", "9", "5550100", kAllGames)},
    {"empty dial prefix and number",
     withLines({{"prefix=9", "prefix="}, {"number=5550100", "number="}}), kGameDat, 0,
     expected(2, 38400, 4, 1016, 0x101, "AT&F", "", "", kAllGames)},
    {"COM5: the port stays and nothing after it is read", withLine("port=COM2", "port=COM5"),
     kGameDat, -1, expected(3, 9600, 0, 0, 0x101, "ATZ", "", "123")},
    {"com1 in lower case", withLine("port=COM2", "port=com1"), kGameDat, -1,
     expected(3, 9600, 0, 0, 0x101, "ATZ", "", "123")},
    {"no speed: cleared", withLine("speed=38400", ""), kGameDat, -1,
     expected(2, 0, 0, 0, 0x101, "ATZ", "", "123")},
    {"no modem init: cleared", withLine("init=AT&F", ""), kGameDat, -1,
     expected(2, 38400, 4, 1016, 0x101, "", "", "123")},
    {"no dial prefix: cleared", withLine("prefix=9", ""), kGameDat, -1,
     expected(2, 38400, 4, 1016, 0x101, "AT&F", "", "123")},
    {"no dial number: cleared", withLine("number=5550100", ""), kGameDat, -1,
     expected(2, 38400, 4, 1016, 0x101, "AT&F", "9", "")},
    {"no game.dat", kFullIni, std::nullopt, -1,
     expected(2, 38400, 4, 1016, 0x101, "AT&F", "9", "5550100")},
    {"no parlomex.ini: the options and the defaults stand", "", kGameDat, -1,
     expected(3, 9600, 0, 0, 0x101, "ATZ", "", "123")},
    {"lines ended by CR LF",
     [] {
         // Turns each line end into CR LF. The expected values equal those of the first row, so no
         // carriage return may stay at the end of a value.
         std::string s;
         for (char c : std::string(kFullIni))
             s += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return s;
     }(),
     kGameDat, 0, expected(2, 38400, 4, 1016, 0x101, "AT&F", "9", "5550100", kAllGames)},
    {"bad and overlong game.dat lines are passed over", kFullIni,
     "TANKS,C:\\GAMES\\TANKS,TANKS.EXE\n\"CHESS,x\n" + std::string(300, 'G') +
         ",C:\\G,G.EXE\nRACER\n",
     0,
     expected(2, 38400, 4, 1016, 0x101, "AT&F", "9", "5550100",
              {"RACER=C:\\GAMES\\RACER\\", "TANKS=C:\\GAMES\\TANKS\\TANKS.EXE /com%P"})},
};

class ParamTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        const char* tz = std::getenv("TZ");
        // Copied into a string at once, because the setenv below may invalidate the pointer that
        // getenv returned.
        savedTz_ = tz != nullptr ? tz : "";
        hadTz_ = tz != nullptr;
        // Gives the tests a known zone in the environment, whatever the machine has set; the test
        // that needs none removes it itself.
        setenv("TZ", "UTC", 1);
    }
    void TearDown() override {
        if (hadTz_)
            setenv("TZ", savedTz_.c_str(), 1);
        else
            unsetenv("TZ");
        TempFolderTest::TearDown();
    }
    std::string trace() const { return trace_.text(); }
    // The delivered-like settings files of these tests.
    static void writeSettings() {
        writeFile("parlomex.ini", kFullIni);
        writeFile("game.dat", kGameDat);
    }
    static void options(Param& p) {
        // The count includes "client", which stands in the place of the program name.
        p.parseArgs(std::size(kOptions), const_cast<char**>(kOptions));
    }

    std::string savedTz_;
    // Tells a TZ that was set but empty from one that was not set, so that TearDown restores the
    // right state.
    bool hadTz_ = false;
    TraceCapture trace_;
};

// Takes WithParamInterface and not TestWithParam, because ParamTest already brings the test base
// class and a second one would make it ambiguous.
class ParamReadTest : public ParamTest, public ::testing::WithParamInterface<ReadCase> {
protected:
    void SetUp() override { ParamTest::SetUp(); }
    void TearDown() override { ParamTest::TearDown(); }
};

TEST_P(ParamReadTest, HoldsWhatTheFilesSay) {
    const ReadCase& c = GetParam();
    if (!c.ini.empty()) writeFile("parlomex.ini", c.ini);
    if (c.games) writeFile("game.dat", *c.games);
    Param p;
    // Parsed before the read, so that a value the read never reached can be told from one it
    // cleared: port 3 stays 3 after COM5, but the speed 9600 becomes 0 when its line is missing.
    options(p);
    EXPECT_EQ(p.read(), c.result);
    EXPECT_EQ(dump(p), c.held);
    // The version is expected in all cases, also where the read fails or there is no file.
    EXPECT_STREQ(p.version.text(), "  V1.4a");
}

INSTANTIATE_TEST_SUITE_P(Files, ParamReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) {
                             std::string n;
                             // Test names may hold letters, digits and underscores, so anything
                             // else becomes an underscore: "no game.dat" turns into "no_game_dat".
                             // Two case names that differ just in punctuation would collide.
                             for (const char* q = info.param.name; *q; ++q)
                                 n += std::isalnum(static_cast<unsigned char>(*q)) ? *q : '_';
                             return n;
                         });

TEST_F(ParamTest, ReadingAgainRebuildsTheGames) {
    writeSettings();
    Param p;
    ASSERT_EQ(p.read(), 0);
    writeFile("game.dat", "CHESS,C:\\GAMES\\CHESS,CHESS.EXE\n");
    ASSERT_EQ(p.read(), 0);
    // One game and not five: the second read drops the four games of the first before it adds its
    // own.
    ASSERT_EQ(p.games.count(), 1);
    EXPECT_STREQ(p.games.at(0)->key.text(), "CHESS");
}

TEST_F(ParamTest, AGameKeepsItsDirectoryAndProgramTextApart) {
    // A backslash in the program text must not move where the directory ends.
    writeFile("parlomex.ini", withLine("TANKS=C:\\GAMES\\TANKS,TANKS.EXE /com%P",
                                       "TANKS=C:\\GAMES\\TANKS,TANKS.EXE /d C:\\MAPS /com%P"));
    writeFile("game.dat", kGameDat);
    Param p;
    ASSERT_EQ(p.read(), 0);
    const GameEntry* tanks = nullptr;
    for (GameEntry* g : p.games)
        if (std::strcmp(g->key.text(), "TANKS") == 0) tanks = g;
    // Stops the test here if the game was not found, since the lines below use the pointer.
    ASSERT_NE(tanks, nullptr);
    EXPECT_STREQ(tanks->directory.text(), "C:\\GAMES\\TANKS");
    EXPECT_STREQ(tanks->program.text(), "TANKS.EXE /d C:\\MAPS /com%P");
    EXPECT_STREQ(tanks->value.text(), "C:\\GAMES\\TANKS\\TANKS.EXE /d C:\\MAPS /com%P");
}

TEST_F(ParamTest, TheServiceHostOutlivesTheRecordThatReadIt) {
    writeSettings();
    {
        Param p;
        ASSERT_EQ(p.read(), 0);
        EXPECT_STREQ(p.ipAddress.text(), "127.0.0.2");
    }
    // The record is gone by now, so the global has to point to text that does not belong to it.
    ASSERT_NE(ipAddressSetting, nullptr);
    EXPECT_STREQ(ipAddressSetting, "127.0.0.2");
    // A file without the key leaves the host as it was.
    writeFile("parlomex.ini", withLine("ip_address=127.0.0.2", ""));
    Param q;
    ASSERT_EQ(q.read(), 0);
    // The record's own field is empty while the global keeps the earlier host, and the read still
    // succeeds. The missing key shows up in the trace.
    EXPECT_STREQ(q.ipAddress.text(), "");
    EXPECT_STREQ(ipAddressSetting, "127.0.0.2");
    EXPECT_NE(trace().find("server_addr()"), std::string::npos);
}

TEST_F(ParamTest, TheEnvironmentsTimeZoneWins) {
    writeSettings();
    Param p;
    ASSERT_EQ(p.read(), 0);
    EXPECT_STREQ(p.tz.text(), "GMT0BST");
    // The record holds the file's zone, but the process keeps the "UTC" that SetUp put in the
    // environment.
    EXPECT_STREQ(std::getenv("TZ"), "UTC");
    EXPECT_TRUE(p.vesa);
}

TEST_F(ParamTest, TheSettingsFileSetsTheTimeZoneWhenTheEnvironmentHasNone) {
    // Undoes the "UTC" from SetUp, so that the zone in the file has nothing to give way to.
    // TearDown puts the machine's own value back.
    unsetenv("TZ");
    writeSettings();
    Param p;
    ASSERT_EQ(p.read(), 0);
    ASSERT_NE(std::getenv("TZ"), nullptr);
    EXPECT_STREQ(std::getenv("TZ"), "GMT0BST");
}

// A port or speed of 0 and an empty text mean that the option was not taken.
struct OptionCase {
    std::vector<const char*> args;
    int port;
    int speed;
    const char* init;
    const char* number;
};

TEST_F(ParamTest, CommandLineOptions) {
    // The long form "-port" works like "-p", and unknown options, plain words and a lone dash are
    // passed over. An option takes the next argument whatever it looks like: in "-p -s 9600" the
    // port gets "-s", which gives 0, and the speed is never set.
    const OptionCase cases[] = {
        {{"-p", "3", "-s", "57600", "-a", "AT Z", "-n", "555"}, 3, 57600, "AT Z", "555"},
        {{"-port", "2"}, 2, 0, "", ""},
        {{"-p", "-s", "9600"}, 0, 0, "", ""}, // "-s" is the port's value
        {{"-x", "1", "-cvec", "96", "-p", "4"}, 4, 0, "", ""},
        {{"file", "-n", "77"}, 0, 0, "", "77"},
        {{"-s", "9600", "-p"}, 0, 9600, "", ""}, // no value: ignored
        {{"-n"}, 0, 0, "", ""},
        {{"-", "-p", "1"}, 1, 0, "", ""},
    };
    for (const OptionCase& c : cases) {
        // The first element stands for the program name, so the options under test begin at index
        // 1.
        std::vector<char*> argv{const_cast<char*>("client")};
        for (const char* a : c.args)
            argv.push_back(const_cast<char*>(a));
        Param p;
        p.parseArgs(static_cast<int>(argv.size()), argv.data());
        std::string shown;
        for (const char* a : c.args)
            shown += std::string(a) + " ";
        EXPECT_EQ(p.port, c.port) << shown;
        EXPECT_EQ(p.speed, c.speed) << shown;
        EXPECT_STREQ(p.modemInit.text(), c.init) << shown;
        EXPECT_STREQ(p.dialNumber.text(), c.number) << shown;
        // No file is read here, so 0x101 is the mode a new record starts with.
        EXPECT_EQ(p.videoMode, 0x101) << shown;
    }
}

void askForHelp() {
    // This fixture makes no theError, so the function creates one for the exit. It runs in the
    // child process of the death test, and the parent's pointer stays as it was.
    theError = new Error;
    Param p;
    const char* argv[] = {"client", "-s", "1", "-h"};
    p.parseArgs(4, const_cast<char**>(argv));
}

TEST_F(ParamTest, HelpEndsTheProgramWithTheUsage) {
    // The text is a regular expression matched against the child's error output, hence the escaped
    // brackets.
    EXPECT_EXIT(askForHelp(), ::testing::ExitedWithCode(1),
                "Usage: client \\[-h\\] \\[-p port\\] \\[-s speed\\] \\[-a init\\] \\[-n phone\\]");
}

// users.ini

struct UsersCase {
    const char* name;
    const char* file; // null: none
    int result;
    const char* defaultNickname;
    const char* users; // "NICK=PASSWORD;..." in the order held
};

// Nicknames and passwords are two lists matched by index. A nickname without a partner is shown
// with "?", which keeps it apart from an empty password, shown as nothing after the equals sign.
std::string users(const Param& p) {
    std::string out;
    for (int32_t i = 0; i < p.nicknames.count(); ++i)
        out += std::string(p.nicknames.at(i)->text()) + "=" +
               (i < p.passwords.count() ? p.passwords.at(i)->text() : "?") + ";";
    return out;
}

TEST_F(ParamTest, ReadUsers) {
    // Names are sorted with capitals first and compared by case, so BOB and bob are two users. The
    // default nickname is read before the users and survives a missing users section. When the
    // last line has no line end, the read fails after BOB was added but before his password, hence
    // "BOB=?".
    const UsersCase cases[] = {
        {"sorted, with passwords beside",
         "[default]\n  nickname=ANN\n[users]\n  bob=PW\n  ANN=\n  Carol=X\n  BOB=Y\n", 0, "ANN",
         "ANN=;BOB=Y;Carol=X;bob=PW;"},
        {"no default section", "[users]\n  ANN=SECRET\n", 0, "", "ANN=SECRET;"},
        {"an empty users section", "[default]\n  nickname=\n[users]\n", 0, "", ""},
        {"no file", nullptr, -1, "", ""},
        {"no users section", "[default]\n  nickname=ANN\n", -1, "ANN", ""},
        {"a last line without its end", "[users]\n  ANN=SECRET\n  BOB=PW", -1, "",
         "ANN=SECRET;BOB=?;"},
    };
    for (const UsersCase& c : cases) {
        // Clears what the previous case wrote, since the case without a file needs it absent;
        // removing a file that does not exist is no error here.
        std::filesystem::remove("users.ini");
        if (c.file != nullptr) writeFile("users.ini", c.file);
        Param p;
        EXPECT_EQ(p.readUsers(), c.result) << c.name;
        EXPECT_STREQ(p.defaultNickname.text(), c.defaultNickname) << c.name;
        EXPECT_EQ(users(p), c.users) << c.name;
    }
}

TEST_F(ParamTest, SaveNicknameUpperCasesItInPlace) {
    writeFile("users.ini", "[users]\n  ANN=SECRET\n");
    Param p;
    p.currentNickname = "Smith";
    // The copy shares its text with the record's nickname, so the change to capitals is seen
    // through it as well.
    String shared = p.currentNickname;
    EXPECT_EQ(p.saveNickname(), 0);
    EXPECT_STREQ(shared.text(), "SMITH");
    // The file had no default section, so one is added at its end and the lines before it stay
    // untouched.
    EXPECT_EQ(readFile("users.ini"), "[users]\n  ANN=SECRET\n[default]\n  nickname=SMITH\n");
}

TEST_F(ParamTest, SavePasswordStoresBothInUpperCase) {
    writeFile("users.ini", "[default]\n  nickname=SMITH\n[users]\n");
    Param p;
    p.currentNickname = "Smith";
    p.currentPassword = "pw1";
    EXPECT_EQ(p.savePassword(), 0);
    EXPECT_STREQ(p.currentPassword.text(), "PW1");
    EXPECT_EQ(readFile("users.ini"), "[default]\n  nickname=SMITH\n[users]\n  SMITH=PW1\n");
    // Reads the file back with a second record, to show that what was saved is also what readUsers
    // accepts.
    Param again;
    ASSERT_EQ(again.readUsers(), 0);
    EXPECT_EQ(users(again), "SMITH=PW1;");
}

TEST_F(ParamTest, UsersIniIsKeptFromOtherUsers) {
    writeFile("users.ini", "[users]\n");
    // Starts from a file that others can read, so the owner-only mode found after each save must
    // come from the save.
    std::filesystem::permissions("users.ini", std::filesystem::perms(0644));
    Param p;
    p.currentNickname = "ANN";
    p.currentPassword = "SECRET";
    ASSERT_EQ(p.savePassword(), 0);
    EXPECT_EQ(std::filesystem::status("users.ini").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_EQ(p.saveNickname(), 0);
    EXPECT_EQ(std::filesystem::status("users.ini").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(ParamTest, AFailedWriteKeepsTheOldFile) {
    // At 46 bytes this is already longer than the 16 allowed below, so a complete rewrite cannot
    // fit.
    const std::string before = "[default]\n  nickname=ANN\n[users]\n  ANN=SECRET\n";
    struct Case {
        const char* name;
        const char* nickname;
        bool fullDisk;
    } cases[] = {
        {"a full disk", "BOB", true},
        {"a nickname the file cannot hold", "A-B", false},
        {"a nickname with an equals sign", "A=B", false},
    };
    for (const Case& c : cases) {
        writeFile("users.ini", before);
        Param p;
        p.currentNickname = c.nickname;
        p.currentPassword = "PW";
        int result;
        {
            FileSizeLimit limit(c.fullDisk ? 16 : RLIM_INFINITY);
            result = p.savePassword();
        }
        EXPECT_EQ(result, -1) << c.name;
        EXPECT_EQ(readFile("users.ini"), before) << c.name;
        // One entry in the folder means that users.ini is there and the failed save left no other
        // file behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1) << c.name;
    }
    writeFile("users.ini", before);
    Param p;
    p.currentNickname = "BOB";
    FileSizeLimit limit(16);
    EXPECT_EQ(p.saveNickname(), -1);
    EXPECT_EQ(readFile("users.ini"), before);
}

TEST_F(ParamTest, NoSaveWithoutUsersIni) {
    Param p;
    p.currentNickname = "ANN";
    p.currentPassword = "SECRET";
    EXPECT_EQ(p.saveNickname(), -1);
    EXPECT_EQ(p.savePassword(), -1);
    // A save changes an existing file and does not create one.
    EXPECT_FALSE(std::filesystem::exists("users.ini"));
}

TEST_F(ParamTest, CheckTracesTheSettingsButNoPassword) {
    writeSettings();
    writeFile("users.ini", "[default]\n  nickname=ANN\n[users]\n  ANN=SECRET\n  BOB=\n");
    Param p;
    ASSERT_EQ(p.read(), 0);
    ASSERT_EQ(p.readUsers(), 0);
    p.check();
    std::string t = trace();
    EXPECT_NE(t.find("Param::check\n"
                     "  ip_address [127.0.0.2]\n"
                     "  port 2\n"
                     "  speed 38400\n"
                     "  init AT&F\n"
                     "  timeout 0\n"
                     "  prefix 9\n"
                     "  phone 5550100\n"
                     "  game CHESS,C:\\GAMES\\CHESS\\CHESS.EXE -c%P -b%S\n"),
              std::string::npos)
        << t;
    // The users are traced by name alone, so ANN, who has a password, and BOB, who has none, look
    // alike.
    EXPECT_NE(t.find("  default nickname ANN\n  user ANN\n  user BOB\n"), std::string::npos) << t;
    // Searches the whole log, which also covers anything traced while the two files were read.
    EXPECT_EQ(t.find("SECRET"), std::string::npos);
}

} // namespace
