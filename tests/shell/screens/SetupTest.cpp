// The Setup screen through input scripts: what it shows from the three files,
// its list windows, its checks in order, and the settings file it writes.

#include "GoldenImage.h"
#include "ShellScreenRig.h"

#include "shell/Param.h"
#include "shell/Setup.h"
#include "shell/SetupLists.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the Setup screen over a games file, a modems file and a settings file, using scripted
// clicks at fixed places, then reads back its lists, its fields and the file it saves. SetUp
// writes the three files but leaves the screen closed, so a test can change or remove them before
// open() builds it. The game lists show four lines of what may be a longer list, so line numbers
// in scripts and checks count from the top of the window. A save either sends Msetup_save and
// rewrites the settings, or reports a problem and leaves them alone.
const char* const kGameDat = "ALPHA,C:\\GAMES\\ALPHA,ALPHA.EXE\n"
                             "BRAVO,C:\\GAMES\\BRAVO,BRAVO.EXE -c%P\n"
                             "CHESS,C:\\GAMES\\CHESS,CHESS.EXE\n"
                             "DELTA,C:\\DELTA,DELTA.EXE\n"
                             "ECHO,C:\\ECHO,ECHO.EXE\n"
                             "FOXTROT,D:\\FOX,FOX.EXE\n"
                             "GOLF,C:\\GOLF,GOLF.EXE\n";
// Not in alphabetical order, though the screen lists them so: modem(0) is Generic and modem(1)
// Hayes. The Hayes string is quoted because it holds a comma, and Plain has no string.
const char* const kModemDat = "Hayes,\"ATZ,S0=0\"\n"
                              "Generic,AT&F\n"
                              "Plain\n"
                              "US Robotics,AT&F1\n";
// A game game.dat does not know (ZULU), a comment, and keys Setup never touches.
const char* const kIni = "[comms]\n"
                         "  port=COM2\n"
                         "  speed=19200\n"
                         "  ip_address=127.0.0.1\n"
                         "  irq=\n"
                         "  addr=\n"
                         "; the screen's mode\n"
                         "[display]\n"
                         "  video=\n"
                         "[locale]\n"
                         "  TZ=EST5\n"
                         "[modem]\n"
                         "  type=Generic\n"
                         "  init=AT&F\n"
                         "[dial]\n"
                         "  prefix=9\n"
                         "  number=5551234\n"
                         "[games]\n"
                         "  CHESS=C:\\GAMES\\CHESS,CHESS.EXE\n"
                         "  ZULU=C:\\ZULU,ZULU.EXE\n";

// Where to click: the middle of a widget, or of a list line.
std::string click(int x, int y) {
    return "click " + std::to_string(x) + " " + std::to_string(y) + "\n";
}
// List lines are 13 pixels high, and the click lands 10 in and 6 down. available(1) is line(292,
// 57, 1), which clicks at x 302 and y 57 + 13 + 6 = 76.
std::string line(int listX, int listY, int line) {
    return click(listX + 10, listY + line * 13 + 6);
}
// Each of these is a whole script line with its newline, so they can be joined with + and act()
// still plays them one by one.
const std::string kSave = click(349, 411), kCancel = click(349, 437);
const std::string kGameDown = click(273, 101), kGameUp = click(273, 64);
const std::string kAdd = click(335, 133), kRemove = click(390, 133);
const std::string kSgameDown = click(140, 216), kSgameUp = click(140, 179);
const std::string kModemDown = click(154, 304);
const std::string kCom1 = click(379, 266), k9600 = click(361, 305);
std::string available(int n) {
    return line(292, 57, n);
}
std::string configured(int n) {
    return line(160, 172, n);
}
std::string modem(int n) {
    return line(174, 259, n);
}

using Lines = std::vector<std::string>;

class SetupTest : public ShellScreenTest {
protected:
    void SetUp() override {
        ShellScreenTest::SetUp();
        writeFile("game.dat", kGameDat);
        writeFile("modem.dat", kModemDat);
        writeFile("parlomex.ini", kIni);
    }
    void TearDown() override {
        // The screen has to go before the base TearDown destroys the rig it was opened on.
        setup_.reset();
        ShellScreenTest::TearDown();
    }
    ::Setup& open() {
        // The new screen is built before the assignment drops an old one, so a test that opens
        // twice resets setup_ and pumps in between.
        setup_ = std::make_unique<::Setup>(owner().address());
        rig().pump();
        return *setup_;
    }
    Lines games() const { return linesOf(listNamed(*setup_, "gamelb")); }
    Lines mine() const { return linesOf(listNamed(*setup_, "sgnamelb")); }
    // The fields path0 to path3 stand beside the four lines of mine(), and an empty line has an
    // empty path.
    Lines paths() const {
        Lines out;
        for (int i = 0; i < 4; ++i)
            out.push_back(textOf(*setup_, ("path" + std::to_string(i)).c_str()));
        return out;
    }
    // The line within the window, not the place in the whole list; -1 when nothing is selected.
    int selected(const char* list) const { return listNamed(*setup_, list)->GetState(); }
    std::int8_t radio(const PtrVectorOf<Button>& group, int i) const {
        return group.at(i)->GetState();
    }

    // Written ::Setup because GoogleTest's Test class has a member called Setup, which would hide
    // the screen's type here.
    std::unique_ptr<::Setup> setup_;
};

// Arguments are the item, the number of items and the lines that show. With 10 items and 4 lines,
// items 2 and 3 give 0, items 6, 8 and 9 give 10 - 4 = 6, and items 4 and 5 give 3 and 4, so that
// one line shows above them.
TEST(SetupWindow, TheRuleForShowingAnItem) {
    struct Case {
        int i, n, v, first;
    } cases[] = {
        {2, 3, 4, 0},  {0, 3, 4, 0},  // everything fits
        {2, 10, 4, 0}, {3, 10, 4, 0}, // within the first window
        {8, 10, 4, 6}, {9, 10, 4, 6}, // within the last window
        {6, 10, 4, 6}, {5, 10, 4, 4}, // in between: one line above it
        {4, 10, 4, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(windowFirst(c.i, c.n, c.v), c.first) << c.i << " of " << c.n;
}

TEST_F(SetupTest, ShowsWhatTheFilesSay) {
    ::Setup& s = open();
    EXPECT_EQ(owner().count(Mgrey::Kind), 1);
    EXPECT_TRUE(reports().empty());
    // ZULU is in the settings but not in game.dat: neither configured nor offered.
    EXPECT_EQ(mine(), (Lines{"CHESS", "", "", ""}));
    // The folder and the program are separate values in the file and are joined with a backslash
    // for the field.
    EXPECT_EQ(paths(), (Lines{"C:\\GAMES\\CHESS\\CHESS.EXE", "", "", ""}));
    // A configured game is not offered as well: CHESS is missing, which leaves six games, four of
    // them in view.
    EXPECT_EQ(games(), (Lines{"ALPHA", "BRAVO", "DELTA", "ECHO"}));
    EXPECT_EQ(linesOf(listNamed(s, "modemlb")),
              (Lines{"Generic", "Hayes", "Plain", "US Robotics"}));
    EXPECT_EQ(textOf(s, "modemf"), "Generic");
    EXPECT_EQ(textOf(s, "initf"), "AT&F");
    EXPECT_EQ(textOf(s, "phonef"), "9");
    EXPECT_EQ(s.focusField, fieldNamed(s, "phonef"));
    // Button 1 of each group stands for the COM2 and 19200 of kIni; the others must be up.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(radio(s.radioGroup1, i), i == 1 ? kButtonDown : kButtonUp) << "port " << i;
        EXPECT_EQ(radio(s.radioGroup2, i), i == 1 ? kButtonDown : kButtonUp) << "speed " << i;
    }
    act("move 630 470\n"); // the pointer off the texts
    expectMatchesGolden(rig().shot("setup"), "tests/shell/screens/golden/setup.png");
}

TEST_F(SetupTest, ScrollsTheAvailableGamesOnlyWhileThereIsMore) {
    open();
    act(kGameUp);
    EXPECT_EQ(games(), (Lines{"ALPHA", "BRAVO", "DELTA", "ECHO"}));
    act(available(1) + kGameDown);
    EXPECT_EQ(games(), (Lines{"BRAVO", "DELTA", "ECHO", "FOXTROT"}));
    EXPECT_EQ(selected("gamelb"), 0) << "the selection moves with its game";
    // Six games in four lines leave two steps of scrolling. One is already used, so the second of
    // these clicks must change nothing.
    act(kGameDown + kGameDown);
    EXPECT_EQ(games(), (Lines{"DELTA", "ECHO", "FOXTROT", "GOLF"}));
    act(kGameUp);
    EXPECT_EQ(games(), (Lines{"BRAVO", "DELTA", "ECHO", "FOXTROT"}));
}

TEST_F(SetupTest, AddsAndRemovesGames) {
    open();
    act(kAdd); // nothing selected: nothing happens
    EXPECT_EQ(mine(), (Lines{"CHESS", "", "", ""}));
    // BRAVO goes to its alphabetical place above CHESS, and both its path and the selection go
    // with it.
    act(available(1) + kAdd);
    EXPECT_EQ(mine(), (Lines{"BRAVO", "CHESS", "", ""}));
    EXPECT_EQ(paths()[0], "C:\\GAMES\\BRAVO\\BRAVO.EXE -c%P");
    EXPECT_EQ(selected("sgnamelb"), 0);
    EXPECT_EQ(selected("gamelb"), -1);
    EXPECT_EQ(games(), (Lines{"ALPHA", "DELTA", "ECHO", "FOXTROT"}));

    act(configured(1) + kRemove);
    EXPECT_EQ(mine(), (Lines{"BRAVO", "", "", ""}));
    EXPECT_EQ(paths(), (Lines{"C:\\GAMES\\BRAVO\\BRAVO.EXE -c%P", "", "", ""}));
    EXPECT_EQ(games(), (Lines{"ALPHA", "CHESS", "DELTA", "ECHO"}));
    EXPECT_EQ(selected("gamelb"), 1) << "the game is back, selected";
}

TEST_F(SetupTest, EditedPathsSurviveScrollingAndAddingAndAreSaved) {
    open();
    for (int i = 0; i < 4; ++i) // ALPHA, BRAVO, DELTA and ECHO join CHESS
        act(available(0) + kAdd);
    EXPECT_EQ(mine(), (Lines{"BRAVO", "CHESS", "DELTA", "ECHO"})) << "the game added last shows";
    EXPECT_EQ(selected("sgnamelb"), 3);
    EXPECT_EQ(games(), (Lines{"FOXTROT", "GOLF", "", ""}));

    // Types at the end of the first path, which is BRAVO's while the window stands here.
    act(click(330, 178) + "key End\ntext \" -x\"\n");
    const std::string edited = "C:\\GAMES\\BRAVO\\BRAVO.EXE -c%P -x";
    EXPECT_EQ(paths()[0], edited);
    act(kSgameUp);
    EXPECT_EQ(mine(), (Lines{"ALPHA", "BRAVO", "CHESS", "DELTA"}));
    // The edit belongs to the game and not to the field, so it moves down with BRAVO.
    EXPECT_EQ(paths()[1], edited);
    act(kSgameUp); // no more that way
    EXPECT_EQ(mine()[0], "ALPHA");
    // FOXTROT is the sixth game, and the window moves to the last four. BRAVO is then out of
    // sight, and its edited path must still be there on the way back.
    act(available(0) + kAdd);
    EXPECT_EQ(mine(), (Lines{"CHESS", "DELTA", "ECHO", "FOXTROT"}));
    act(kSgameUp);
    EXPECT_EQ(mine(), (Lines{"BRAVO", "CHESS", "DELTA", "ECHO"}));
    EXPECT_EQ(paths()[0], edited);

    act(kSave);
    ASSERT_EQ(owner().count(Msetup_save::Kind), 1) << ::testing::PrintToString(reports());
    std::string ini = readFile("parlomex.ini");
    // On saving, the path is split again at its last backslash. The program part now holds spaces
    // and is written in quotes; FOX.EXE needs none.
    EXPECT_NE(ini.find("  BRAVO=C:\\GAMES\\BRAVO,\"BRAVO.EXE -c%P -x\"\n"), std::string::npos)
        << ini;
    EXPECT_NE(ini.find("  FOXTROT=D:\\FOX,FOX.EXE\n"), std::string::npos) << ini;
}

TEST_F(SetupTest, SaveRewritesTheSettingsFile) {
    open();
    act(kSave);
    EXPECT_EQ(owner().count(Msetup_save::Kind), 1);
    EXPECT_TRUE(reports().empty());
    // The comment is gone, TZ is forced, ZULU is dropped; the rest stays as read.
    std::string expected = kIni;
    // The comment line is 20 characters long with its newline, and the TZ=EST5 replaced next is 7.
    expected.erase(expected.find("; the screen's mode\n"), 20);
    expected.replace(expected.find("TZ=EST5"), 7, "TZ=GMT0BST");
    // Erases to the end of the text, which is right while ZULU is the last line of kIni.
    expected.erase(expected.find("  ZULU="));
    EXPECT_EQ(readFile("parlomex.ini"), expected);
}

TEST_F(SetupTest, SaveTakesTheChoicesMade) {
    ::Setup& s = open();
    // The Hayes modem, COM1 at 9600, another prefix, and a path typed with slashes.
    act(modem(1) + kCom1 + k9600 + click(360, 345) + "key End\nkey Backspace\n" + "text \"0,\"\n");
    Field* path = fieldNamed(s, "path0");
    // Setting the text stands in for typing it. The save splits it at the last slash, into
    // /opt/games/chess and run.
    path->SetText("/opt/games/chess/run");
    act(kSave);
    ASSERT_EQ(owner().count(Msetup_save::Kind), 1) << ::testing::PrintToString(reports());
    std::string ini = readFile("parlomex.ini");
    // The modem string and the prefix each hold a comma, so both are expected in quotes.
    for (const char* line :
         {"  port=COM1\n", "  speed=9600\n", "  type=Hayes\n", "  init=\"ATZ,S0=0\"\n",
          "  prefix=\"0,\"\n", "  CHESS=/opt/games/chess,run\n"})
        EXPECT_NE(ini.find(line), std::string::npos) << line << " in\n" << ini;
}

TEST_F(SetupTest, ChoosingAModemFillsItsTypeAndStringOnce) {
    ::Setup& s = open();
    act(modem(1));
    EXPECT_EQ(textOf(s, "modemf"), "Hayes");
    EXPECT_EQ(textOf(s, "initf"), "ATZ,S0=0");
    // A string edited after the choice stays when the pointer is used again.
    act(click(300, 381) + "key End\ntext \"V1\"\n" + kCom1);
    EXPECT_EQ(textOf(s, "initf"), "ATZ,S0=0V1");
    EXPECT_EQ(textOf(s, "modemf"), "Hayes");
    // A type modem.dat gives no string for leaves the string as it was.
    act(modem(2));
    EXPECT_EQ(textOf(s, "modemf"), "Plain");
    EXPECT_EQ(textOf(s, "initf"), "ATZ,S0=0V1");
    act(kModemDown); // all four fit: nothing to scroll
    EXPECT_EQ(linesOf(listNamed(s, "modemlb")),
              (Lines{"Generic", "Hayes", "Plain", "US Robotics"}));
}

TEST_F(SetupTest, ChecksInOrderAndWritesNothingUntilTheyPass) {
    struct Case {
        const char* from; // a line of kIni
        const char* to;   // what it becomes
        const char* problem;
    } cases[] = {
        {"  CHESS=C:\\GAMES\\CHESS,CHESS.EXE\n", "", "No games selected"},
        {"  type=Generic\n", "", "No modem type"},
        {"  init=AT&F\n", "  init=\n", "No modem initialisation string"},
        {"  port=COM2\n", "  port=COM5\n", "No comms port specified"},
        {"  speed=19200\n", "  speed=1200\n", "No comms speed specified"},
    };
    // Every case starts from a fresh kIni and spoils one line, so the problem reported can have no
    // other cause. Dropping CHESS leaves ZULU in the file, but game.dat does not know it, so it
    // does not count as a selected game. COM5 and 1200 are treated as if no port or speed were
    // given.
    for (const Case& c : cases) {
        std::string ini = kIni;
        // The text in from must occur in kIni exactly, or find() gives npos and replace() throws.
        ini.replace(ini.find(c.from), std::strlen(c.from), c.to);
        writeFile("parlomex.ini", ini);
        owner().clear();
        open();
        act(kSave);
        EXPECT_EQ(reports(), Lines{std::string(c.problem) + ",1"});
        EXPECT_EQ(owner().count(Msetup_save::Kind), 0);
        EXPECT_EQ(readFile("parlomex.ini"), ini) << c.problem;
        // Closed and pumped here, so that the messages of the old screen are not counted in the
        // next case.
        setup_.reset();
        rig().pump();
    }
}

TEST_F(SetupTest, CancelHelpAndTheLogoGoToTheOwner) {
    ::Setup& s = open();
    act(click(57, 424) + click(588, 421) + kCancel);
    // The expected text holds the screen's own address twice, so it can be put together only once
    // the screen is open.
    std::string me = std::to_string(static_cast<std::uint32_t>(s.address().value()));
    EXPECT_EQ(owner().last(Mhelp::Kind),
              "Mhelp[" + std::to_string(owner().address().value()) + "," + me + "][" + me + "]");
    EXPECT_EQ(owner().count(Mabout::Kind), 1);
    EXPECT_EQ(owner().count(Msetup_cancel::Kind), 1);
    // Leaving by cancel must not write the settings file.
    EXPECT_EQ(readFile("parlomex.ini"), kIni);
    setup_.reset();
    rig().pump();
    EXPECT_EQ(owner().count(Mrestore::Kind), 1);
}

TEST_F(SetupTest, ReportsFilesItCannotReadOrWrite) {
    // The files are read when the screen opens, so they have to go before open(). Each missing one
    // brings a report of its own, and the screen still comes up with empty lists.
    std::remove("game.dat");
    std::remove("modem.dat");
    std::remove("parlomex.ini");
    open();
    EXPECT_EQ(reports(), (Lines{"Cannot read game.dat,1", "Cannot read modem.dat,1",
                                "Cannot read parlomex.ini,1"}));
    EXPECT_EQ(games(), (Lines{"", "", "", ""}));
    setup_.reset();
    rig().pump();

    // A full disk: the old file stays and the user is told.
    writeFile("game.dat", kGameDat);
    writeFile("modem.dat", kModemDat);
    writeFile("parlomex.ini", kIni);
    // Forgets the three reports of the first half, so that the list checked below holds just the
    // one from the save.
    owner().clear();
    open();
    {
        // Sixteen bytes are too few for the settings, so the write fails; the limit ends with this
        // block.
        FileSizeLimit full(16);
        act(kSave);
    }
    EXPECT_EQ(reports(), Lines{"Cannot write parlomex.ini,1"});
    EXPECT_EQ(owner().count(Msetup_save::Kind), 0);
    EXPECT_EQ(readFile("parlomex.ini"), kIni);
}

TEST_F(SetupTest, WithoutASettingsFileASaveWritesOneTheClientCanRead) {
    std::remove("parlomex.ini");
    open();
    // With no file to start from, the script has to choose a game, a modem, a port and a speed
    // itself, or the save would be refused.
    act(available(0) + kAdd + modem(0) + kCom1 + k9600 + kSave);
    ASSERT_EQ(owner().count(Msetup_save::Kind), 1) << ::testing::PrintToString(reports());
    // Reads the file back through the client's own reader, where 0 means success. Folder and
    // program come out joined into one path again.
    Param param;
    EXPECT_EQ(param.read(), 0) << readFile("parlomex.ini");
    ASSERT_EQ(param.games.count(), 1);
    EXPECT_STREQ(param.games.at(0)->value.text(), "C:\\GAMES\\ALPHA\\ALPHA.EXE");
}

TEST_F(SetupTest, AnUnreadableSettingsFileIsNotReplaced) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    chmod("parlomex.ini", 0);
    open();
    act(available(0) + kAdd + modem(0) + kCom1 + k9600 + kSave);
    // One report comes from opening the screen and one from the save, which must stop there
    // instead of writing over settings it could not read.
    EXPECT_EQ(reports(), (Lines{"Cannot read parlomex.ini,1", "Cannot read parlomex.ini,1"}));
    EXPECT_EQ(owner().count(Msetup_save::Kind), 0);
    // Gives the right to read back, so the test can look at the text.
    chmod("parlomex.ini", 0600);
    EXPECT_EQ(readFile("parlomex.ini"), kIni);
}

TEST_F(SetupTest, KeepsTextsLongerThanItsFieldsShow) {
    std::string dir = "C:\\GAMES\\A_RATHER_LONG_FOLDER_NAME\\AND_ANOTHER_ONE";
    std::string ini = kIni;
    // Lands in [games] because that is the last section of kIni. HOTEL sorts after CHESS, so its
    // path is in path1.
    ini += "  HOTEL=" + dir + ",HOTEL.EXE\n";
    writeFile("game.dat", std::string(kGameDat) + "HOTEL," + dir + ",HOTEL.EXE\n");
    writeFile("parlomex.ini", ini);
    ::Setup& s = open();
    // The field holds less than the folder's name alone, so the full path saved below cannot have
    // been taken from the field's text.
    EXPECT_LT(textOf(s, "path1").size(), dir.size());
    act(kSave);
    ASSERT_EQ(owner().count(Msetup_save::Kind), 1) << ::testing::PrintToString(reports());
    EXPECT_NE(readFile("parlomex.ini").find("  HOTEL=" + dir + ",HOTEL.EXE\n"), std::string::npos);
}

} // namespace
