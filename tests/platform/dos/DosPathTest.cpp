#include "platform/dos/DosPath.h"
#include "platform/dos/DosFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A fresh folder that is the current directory while the test runs, with no
// drive named by the environment.
class DosPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/dospath-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = fs::canonical(pattern);
        previous_ = fs::current_path();
        fs::current_path(root_);
        for (char c = 'A'; c <= 'Z'; ++c)
            unsetenv((std::string("PARLOMEX_DRIVE_") + c).c_str());
        platform::resetDriveRoots();
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(root_);
        for (char c = 'A'; c <= 'Z'; ++c)
            unsetenv((std::string("PARLOMEX_DRIVE_") + c).c_str());
        platform::resetDriveRoots();
    }
    void touch(const fs::path& p, const std::string& text = "x") {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    fs::path root_;
    fs::path previous_;
};

TEST_F(DosPathTest, DrivesDefaultToTheStartingDirectoryOrTheirVariable) {
    fs::create_directories(root_ / "a");
    setenv("PARLOMEX_DRIVE_A", (root_ / "a").c_str(), 1);
    setenv("PARLOMEX_DRIVE_Q", "rel", 1); // relative to the starting directory
    platform::resetDriveRoots();

    struct Case {
        const char* dos;
        std::string host;
    } cases[] = {
        {"A:\\PXFILES", (root_ / "a" / "PXFILES").string()},
        {"a:disk2", (root_ / "a" / "disk2").string()},
        {"A:\\", (root_ / "a").string()},
        {"C:\\parlomex\\sub/file.dat", (root_ / "parlomex" / "sub" / "file.dat").string()},
        {"\\games\\x.exe", (root_ / "games" / "x.exe").string()},
        {"q:\\x", (root_ / "rel" / "x").string()},
        {"parlomex.ini", "parlomex.ini"},
        {"help\\help.htm", "help/help.htm"},
        {"C:\\..\\..\\etc\\passwd", (root_ / "etc" / "passwd").string()},
        {"C:\\a\\..\\b", (root_ / "b").string()},
        {"C:\\.\\a\\\\b", (root_ / "a" / "b").string()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::hostPath(c.dos), c.host) << c.dos;
    EXPECT_TRUE(platform::isDriveMapped('a'));
    EXPECT_FALSE(platform::isDriveMapped('C'));
    EXPECT_EQ(platform::driveRoot('1'), "");
}

// ".." stops at the root of the drive, whatever the form of the path.
TEST_F(DosPathTest, DotDotNeverLeavesTheDrivesFolder) {
    fs::create_directories(root_ / "c" / "games" / "chess");
    fs::create_directories(root_ / "sub");
    setenv("PARLOMEX_DRIVE_C", (root_ / "c").c_str(), 1);
    platform::resetDriveRoots();
    EXPECT_EQ(platform::driveRoot('D'), root_.string()); // the starting directory

    struct Case {
        fs::path cwd;
        const char* dos;
        std::string host;
    } cases[] = {
        // In C:\GAMES\CHESS: two folders above it is C:'s root.
        {root_ / "c" / "games" / "chess", "..\\x", "../x"},
        {root_ / "c" / "games" / "chess", "..\\..\\..\\..\\x", "../../x"},
        {root_ / "c" / "games" / "chess", "a\\..\\..\\..\\..\\x\\..\\y", "../../y"},
        {root_ / "c" / "games" / "chess", "C:..\\..\\x", (root_ / "c" / "x").string()},
        {root_ / "c" / "games" / "chess", "\\..\\..\\x", (root_ / "c" / "x").string()},
        {root_ / "c" / "games" / "chess", "C:\\..\\..\\x", (root_ / "c" / "x").string()},
        {root_ / "c" / "games" / "chess", "d:\\..\\x", (root_ / "x").string()},
        // At the root of the unmapped drives, and one folder below it.
        {root_, "..\\..\\x", "x"},
        {root_, "../x/..", "."},
        {root_ / "sub", "..\\..\\x", "../x"},
        // Outside every drive's folder the current directory is as far as it goes.
        {root_.parent_path(), "..\\x", "x"},
    };
    for (const Case& c : cases) {
        fs::current_path(c.cwd);
        EXPECT_EQ(platform::hostPath(c.dos), c.host) << c.cwd << " " << c.dos;
    }
}

TEST_F(DosPathTest, NulIsTheNullDeviceWhateverItsCaseFolderOrExtension) {
    for (const char* p : {"nul", "NUL", "c:\\x\\Nul", "nul.txt", "C:\\NUL.LOG"})
        EXPECT_EQ(platform::hostPath(p), "/dev/null") << p;
    for (const char* p : {"null", "nulx", "anul"})
        EXPECT_NE(platform::hostPath(p), "/dev/null") << p;

    FILE* f = platform::openFile("NUL", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fputs("trace", f), 1);
    std::fclose(f);
    EXPECT_FALSE(fs::exists(root_ / "NUL"));
    EXPECT_FALSE(fs::exists(root_ / "nul"));
}

TEST_F(DosPathTest, ExistingNamesAreFoundIgnoringCaseAndNewOnesKeepTheirs) {
    touch(root_ / "Games" / "CHESS" / "Chess.Exe");
    EXPECT_EQ(platform::hostPath("c:\\games\\chess\\chess.exe"),
              (root_ / "Games" / "CHESS" / "Chess.Exe").string());
    // Below the first missing component the typed spelling stays.
    EXPECT_EQ(platform::hostPath("C:\\GAMES\\New\\Sub\\A.txt"),
              (root_ / "Games" / "New" / "Sub" / "A.txt").string());
    touch(root_ / "PARLOMEX.INI", "[comms]\n");
    EXPECT_EQ(platform::hostPath("parlomex.ini"), "PARLOMEX.INI");

    // An exact match wins over another spelling.
    touch(root_ / "parlomex.ini", "[x]\n");
    EXPECT_EQ(platform::hostPath("parlomex.ini"), "parlomex.ini");
    EXPECT_EQ(platform::hostPath("Parlomex.Ini"), "PARLOMEX.INI"); // the smallest spelling

    EXPECT_TRUE(platform::isReadable("C:\\GAMES\\chess\\CHESS.EXE"));
    EXPECT_FALSE(platform::isReadable("C:\\GAMES\\chess\\other.exe"));
}

TEST_F(DosPathTest, ProgramPathTakesADriveLetterAsGivenElseFindsOrMakesADrive) {
    EXPECT_EQ(platform::programPath("A:\\INSTALL.EXE"), "A:\\INSTALL.EXE");
    EXPECT_EQ(platform::programPath("b:install"), "b:install");

    fs::path self = fs::canonical("/proc/self/exe");
    std::string name = self.filename().string();

    // Not on any mapped drive: its folder becomes the first free drive from D:.
    setenv("PARLOMEX_DRIVE_D", root_.c_str(), 1);
    platform::resetDriveRoots();
    EXPECT_EQ(platform::programPath("whatever"), "E:\\" + name);
    EXPECT_EQ(platform::driveRoot('E'), self.parent_path().string());
    EXPECT_EQ(platform::hostPath("E:\\" + name), self.string());

    // On a mapped drive: the drive with the longest root that holds it.
    setenv("PARLOMEX_DRIVE_A", self.parent_path().parent_path().c_str(), 1);
    setenv("PARLOMEX_DRIVE_B", self.parent_path().c_str(), 1);
    platform::resetDriveRoots();
    EXPECT_EQ(platform::programPath("x"), "B:\\" + name);
    unsetenv("PARLOMEX_DRIVE_B");
    platform::resetDriveRoots();
    EXPECT_EQ(platform::programPath("x"),
              "A:\\" + self.parent_path().filename().string() + "\\" + name);
}

TEST_F(DosPathTest, FileKindsFoldersAndRemoval) {
    touch(root_ / "dir" / "file");
    EXPECT_EQ(platform::fileKind("C:\\DIR"), platform::FileKind::Directory);
    EXPECT_EQ(platform::fileKind("C:\\dir\\FILE"), platform::FileKind::File);
    EXPECT_EQ(platform::fileKind("C:\\dir\\none"), platform::FileKind::Missing);

    EXPECT_EQ(platform::makeDirectory("C:\\dir\\New"), 0);
    EXPECT_TRUE(fs::is_directory(root_ / "dir" / "New"));
    EXPECT_EQ(platform::makeDirectory("C:\\dir\\new"), -1); // found as "New"
    EXPECT_EQ(errno, EEXIST);

    // Removing a folder fails as it does on DOS; a missing file says ENOENT.
    EXPECT_EQ(platform::removeFile("C:\\dir\\new"), -1);
    EXPECT_TRUE(fs::is_directory(root_ / "dir" / "New"));
    EXPECT_EQ(platform::removeFile("C:\\dir\\missing"), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(platform::removeFile("C:\\dir\\file\\below"), -1);
    EXPECT_EQ(errno, ENOENT);
    // The null device is no file to remove.
    EXPECT_EQ(platform::removeFile("C:\\dir\\NUL"), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(fs::exists("/dev/null"));
    EXPECT_EQ(platform::removeFile("c:\\DIR\\file"), 0);
    EXPECT_FALSE(fs::exists(root_ / "dir" / "file"));
}

} // namespace
