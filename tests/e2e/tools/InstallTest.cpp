// The install tool, run as a person would run it: drive A: and C: are
// folders of the test, the program is started as A:\INSTALL.EXE.

#include "ProgramRun.h"
#include "ToolFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The answers come from a pipe and are not echoed, so the next output follows directly after the
// prompt. That is why the expected output can be built by joining these strings.
const std::string kAsk = "Please specify the installation directory (c:\\parlomex): ";

std::string create(const std::string& dir) {
    return "\"" + dir + "\" does not exist - create it? [y/n]: ";
}
std::string overwrite(const std::string& dir) {
    return "\"" + dir + "\" exists - overwrite it? [y/n]: ";
}
// The line break belongs to a copy that got under way; a copy that fails before that leaves the
// line open.
std::string copying(const std::string& from, const std::string& to) {
    return "Copying " + from + " to " + to + " ...\n";
}
std::string insert(int disk) {
    return "Please insert disk " + std::to_string(disk) + " and press return";
}

// Repeatable test data: the same seed gives the same bytes. The unsigned arithmetic wraps by
// definition, and bits 16 to 23 of each state become the next byte.
std::string bytes(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        s[i] = static_cast<char>(seed >> 16);
    }
    return s;
}

// Moves on by one character after each hit, so overlapping matches count too: "aa" is found twice
// in "aaa".
size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class InstallTest : public ToolFolderTest {
protected:
    void SetUp() override {
        ToolFolderTest::SetUp();
        fs::create_directories(path("a"));
        fs::create_directories(path("c"));
    }
    // The drive in argv0 decides how the tool behaves: started from A: it asks for disks, started
    // from C: it does not. input is what the tool can read from the start, while each step names a
    // prompt, something to do when it appears and the answer to give then.
    RunResult install(const std::string& input, const std::vector<Interaction>& steps = {},
                      const std::string& argv0 = "A:\\INSTALL.EXE", long sizeLimit = -1) {
        ProgramRun run;
        run.program = INSTALL_PROGRAM;
        run.argv0 = argv0;
        run.folder = folder_.empty() ? root_.string() : folder_.string();
        run.env = {{"PARLOMEX_DRIVE_A", path("a").string()},
                   {"PARLOMEX_DRIVE_C", path("c").string()}};
        run.input = input;
        run.fileSizeLimit = sizeLimit;
        return runProgram(run, steps);
    }
    // Puts the staged disk into drive A:.
    void insertDisk(int n) {
        // The old disk has to go completely. If its marker file stayed in the folder, a later
        // request for that disk would be met without a change of disks.
        fs::remove_all(path("a"));
        fs::copy(path("disk" + std::to_string(n)), path("a"), fs::copy_options::recursive);
    }
    fs::path folder_; // where it runs; empty: the test's folder
};

// A list line holds source, target, disk number and a flag; flag 1 appends to the target. So
// bigres.1 with 20000 bytes and bigres.2 with 5000 make one parlomex.res of 25000 bytes. The disk
// column runs 1, 2, 3 and back to 1, which gives three requests.
TEST_F(InstallTest, ThreeDisksWithAFileSplitOverTwo) {
    std::string res1 = bytes(20000, 1), res2 = bytes(5000, 2);
    writeFile("disk1/PXFILES", "# Parlomex disk set\r\n"
                               "client.exe   client.exe     1 0\r\n"
                               "bigres.1     parlomex.res   1 0\r\n"
                               "\r\n"
                               "bigres.2     parlomex.res   2 1\r\n"
                               "help\\help.htm help\\help.htm 2 0\r\n"
                               "news.txt     NEWS.TXT       3 0\r\n"
                               "readme.txt   readme.txt     1 0\r\n");
    writeFile("disk1/disk1", "");
    writeFile("disk1/client.exe", "program");
    writeFile("disk1/bigres.1", res1);
    writeFile("disk1/readme.txt", "read me\r\n");
    writeFile("disk2/disk2", "");
    writeFile("disk2/bigres.2", res2);
    // Differs in case from the list's help\help.htm, as DISK3 below does from the marker's usual
    // name: the tool has to find names on a disk regardless of case. The installed name takes its
    // case from the list, as NEWS.TXT shows.
    writeFile("disk2/HELP/Help.htm", "<html>");
    writeFile("disk3/DISK3", "");
    writeFile("disk3/news.txt", "news");
    insertDisk(1);

    // The answers use both "\n" and "\r\n", and either counts as pressing return.
    RunResult r = install("C:\\px\ny\n", {{insert(2), [&] { insertDisk(2); }, "\n"},
                                          {insert(3), [&] { insertDisk(3); }, "\r\n"},
                                          {insert(1), [&] { insertDisk(1); }, "\n"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // A request stands directly before the first file that needs the new disk, and the files keep
    // the order of the list.
    EXPECT_EQ(r.out, kAsk + create("C:\\px") + copying("A:\\client.exe", "C:\\px\\client.exe") +
                         copying("A:\\bigres.1", "C:\\px\\parlomex.res") + insert(2) +
                         copying("A:\\bigres.2", "C:\\px\\parlomex.res") +
                         copying("A:\\help\\help.htm", "C:\\px\\help\\help.htm") + insert(3) +
                         copying("A:\\news.txt", "C:\\px\\NEWS.TXT") + insert(1) +
                         copying("A:\\readme.txt", "C:\\px\\readme.txt"));
    EXPECT_EQ(readFile("c/px/client.exe"), "program");
    EXPECT_EQ(readFile("c/px/parlomex.res"), res1 + res2);
    EXPECT_EQ(readFile("c/px/help/help.htm"), "<html>");
    EXPECT_EQ(readFile("c/px/NEWS.TXT"), "news");
    EXPECT_EQ(readFile("c/px/readme.txt"), "read me\r\n");
}

TEST_F(InstallTest, AsksForADiskUntilItsMarkerCanBeRead) {
    writeFile("a/PXFILES", "one one 1 0\ntwo two 2 0\n");
    writeFile("a/one", "1");
    writeFile("a/two", "2");
    // The marker of another disk, which must not satisfy the request for disk 2.
    writeFile("a/disk3", "");
    // After the directory and the y, two returns are left. Each is followed by a new request,
    // which makes three in all, and the end of the input at the third ends the run with status 1.
    RunResult r = install("C:\\px\ny\n\n\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kAsk + create("C:\\px") + copying("A:\\one", "C:\\px\\one") + insert(2) +
                         insert(2) + insert(2));
    EXPECT_TRUE(exists("c/px/one")); // what was copied stays
    EXPECT_FALSE(exists("c/px/two"));

    // With the marker there, one return is enough.
    writeFile("a/disk2", "");
    // The first run left C:\px behind, so this y answers the overwrite question instead of the
    // create question. The check below therefore counts the requests and does not compare the
    // whole output.
    r = install("C:\\px\ny\n\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(count(r.out, insert(2)), 1u);
    EXPECT_EQ(readFile("c/px/two"), "2");
}

TEST_F(InstallTest, FromAHardDiskItNeverAsksForDisks) {
    // Sources are relative to the root of the program's drive, the list lies
    // next to the program.
    writeFile("c/SETUP/PXFILES", "one one 1 0\ntwo two 2 0\nthree sub\\three 7 0\n");
    writeFile("c/one", "1");
    writeFile("c/two", "2");
    writeFile("c/three", "3");
    // The empty first line accepts the default directory named in the prompt.
    RunResult r = install("\ny\n", {}, "C:\\SETUP\\INSTALL.EXE");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kAsk + create("C:\\parlomex") + copying("C:\\one", "C:\\parlomex\\one") +
                         copying("C:\\two", "C:\\parlomex\\two") +
                         copying("C:\\three", "C:\\parlomex\\sub\\three"));
    EXPECT_EQ(readFile("c/parlomex/sub/three"), "3");
}

TEST_F(InstallTest, FileListLinesAreCheckedAndCountedFromOne) {
    struct Case {
        std::string list;
        int line;
    } cases[] = {
        {"# comment\n\nf f 1 0\nbad line 1\n", 4},
        {"f f 1\n", 1},
        {"f f x 0\n", 1},
        {"f f 1x 0\n", 1},
        {" # a blank before it is no comment\n", 1},
        {"   \n", 1},
        {"\r\n# x\r\nf\r\n", 3},
        {"f ..\\evil 1 0\n", 1},
        {"f a\\..\\..\\evil 1 0\n", 1},
        {"f a/../b 1 0\n", 1},
        {"f sub\\.. 1 0\n", 1},
        {"f \\abs 1 0\n", 1},
        {"f /abs 1 0\n", 1},
        {"f C:x 1 0\n", 1},
        {"f c:\\x 1 0\n", 1},
        {"f nul 1 0\n", 1},
        {"f . 1 0\n", 1},
        {"f .\\.\\ 1 0\n", 1},
        {"f sub\\Nul.txt 1 0\n", 1},
        {"f nul\\x 1 0\n", 1},
        {"f " + std::string(100, 't') + " 1 0\n", 1},
        {std::string(100, 's') + " f 1 0\n", 1},
        {"f f 1 0" + std::string(249, ' ') + "\n", 1},
    };
    writeFile("a/f", "x");
    // With the folder already there, every case starts with the overwrite question.
    fs::create_directories(path("c/px"));
    for (const Case& c : cases) {
        writeFile("a/PXFILES", c.list);
        RunResult r = install("C:\\px\ny\n");
        EXPECT_EQ(r.status, 1) << c.list;
        // No copy line may appear, not even in the first case, where a good entry stands before
        // the bad one: the whole list is checked before the first file is copied.
        EXPECT_EQ(r.out, kAsk + overwrite("C:\\px")) << c.list;
        EXPECT_EQ(r.err,
                  "Unable to read Parlomex file list, line " + std::to_string(c.line) + ".\n")
            << c.list;
        fs::remove_all(path("c/px"));
        fs::create_directories(path("c/px"));
        // From C:\px the target ..\evil would land in c/evil, and one level higher in the test's
        // own folder.
        EXPECT_FALSE(exists("evil"));
        EXPECT_FALSE(exists("c/evil"));
    }
}

// The accepting side of the limits above: a source of 99 characters, a target of 4 + 95 = 99 and a
// line of 7 + 248 = 255. A tab separates fields as a blank does, +1 and -0 are read as numbers,
// and words after the fourth field are ignored.
TEST_F(InstallTest, AcceptsTheLongestNamesAndLinesAndExtraFields) {
    std::string longName(99, 'n');
    writeFile("a/PXFILES", "#\n\n" + longName + "\tsub\\" + std::string(95, 'm') +
                               " +1 -0 more words\n" + "f f 1 0" + std::string(248, ' ') + "\n");
    writeFile("a/" + longName, "long");
    writeFile("a/f", "x");
    RunResult r = install("C:\\px\ny\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile("c/px/sub/" + std::string(95, 'm')), "long");
    EXPECT_EQ(readFile("c/px/f"), "x");
}

TEST_F(InstallTest, TheInstallationDirectoryDialogue) {
    writeFile("a/PXFILES", "f f 1 0\n");
    writeFile("a/f", "x");
    // A line of blanks alone means the default, but a blank inside or before a name makes it
    // invalid. End of input counts as a refusal, and an empty reply to the y/n question is asked
    // again. Of the 128 characters in the last case 127 are kept and the rest of the line is
    // dropped, as the directory is asked for just once more.
    struct Case {
        std::string input;
        std::string out;
        std::string err;
        int status;
        std::string made; // folder that must exist afterwards, below c/
    } cases[] = {
        {"", kAsk, "", 1, ""},
        {"\n", kAsk + create("C:\\parlomex"), "", 1, ""},
        {" \t\nn\n", kAsk + create("C:\\parlomex"), "", 1, ""},
        {"\ny\n", kAsk + create("C:\\parlomex") + copying("A:\\f", "C:\\parlomex\\f"), "", 0,
         "parlomex"},
        {"a b\n x\nC:\\px\nyes\n",
         kAsk + kAsk + kAsk + create("C:\\px") + copying("A:\\f", "C:\\px\\f"),
         "Invalid directory name \"a b\".\nInvalid directory name \" x\".\n", 0, "px"},
        {"C:\\px\r\n\r\ny\r\n",
         kAsk + create("C:\\px") + "Invalid reply [y/n]: " + copying("A:\\f", "C:\\px\\f"), "", 0,
         "px"},
        {"c:\\a\\b/c\\\ny\n", kAsk + create("c:\\a\\b/c\\") + copying("A:\\f", "c:\\a\\b/c\\\\f"),
         "", 0, "a/b/c"},
        {std::string(128, 'x') + "\n", kAsk + kAsk,
         "Invalid directory name \"" + std::string(127, 'x') + "\".\n", 1, ""},
    };
    for (const Case& c : cases) {
        RunResult r = install(c.input);
        EXPECT_EQ(r.status, c.status) << c.input;
        EXPECT_EQ(r.out, c.out) << c.input;
        EXPECT_EQ(r.err, c.err) << c.input;
        // A run that ends without an installation must leave drive C: empty, so no folder may be
        // made before the y.
        if (!c.made.empty())
            EXPECT_EQ(readFile("c/" + c.made + "/f"), "x") << c.input;
        else
            EXPECT_TRUE(fs::is_empty(path("c"))) << c.input;
        // The next case needs an empty drive, or its create question would turn into the overwrite
        // question.
        fs::remove_all(path("c"));
        fs::create_directories(path("c"));
    }
}

// Run in C:\WORK, a relative folder climbs no higher than C:'s root.
TEST_F(InstallTest, ARelativeFolderStaysOnItsDrive) {
    writeFile("a/PXFILES", "f f 1 0\n");
    writeFile("a/f", "x");
    fs::create_directories(path("c/work"));
    // From C:\WORK the first ".." reaches the root of C: and the second has nowhere to go, so the
    // files land in c/x.
    folder_ = path("c/work");
    RunResult r = install("..\\..\\x\ny\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kAsk + create("..\\..\\x") + copying("A:\\f", "..\\..\\x\\f"));
    EXPECT_EQ(readFile("c/x/f"), "x");
    // This is where the path would end if the second ".." were followed on the host: beside the
    // folders a and c.
    EXPECT_FALSE(exists("x"));
}

TEST_F(InstallTest, AnExistingNameIsOverwrittenOnlyWhenItIsAFolderAndTheAnswerIsYes) {
    writeFile("a/PXFILES", "f f 1 0\n");
    writeFile("a/f", "new");
    // Longer than the new content, so a target that is overwritten without being cut first would
    // keep the old tail.
    writeFile("c/px/f", "old, and longer than the new one");
    // The upper-case name must find the existing folder px, which shows in the question asked.
    RunResult r = install("C:\\PX\nn\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kAsk + overwrite("C:\\PX"));
    r = install("C:\\PX\ny\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kAsk + overwrite("C:\\PX") + copying("A:\\f", "C:\\PX\\f"));
    EXPECT_EQ(readFile("c/px/f"), "new");

    writeFile("c/file", "");
    r = install("C:\\file\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\"C:\\file\" exists but is not a directory.\n");

    // The name itself does not exist, so the create question comes first. The error appears only
    // when the folder is made, and it names the parent that is in the way.
    r = install("C:\\file\\sub\ny\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kAsk + create("C:\\file\\sub"));
    EXPECT_EQ(r.err, "\"C:\\file\" exists but is not a directory.\n");
}

TEST_F(InstallTest, CopyFailuresAreReportedOnceAndEndTheRun) {
    writeFile("a/f", "x");
    writeFile("a/big", bytes(40000, 3));
    // The cases fail at different points: opening the source, replacing a folder by a file, making
    // a folder where a file stands, opening the target and writing. An appending entry (flag 1)
    // does not create its folder, so nodir\x cannot be opened. The limit of 20000 bytes stops the
    // 40000 byte file in the middle.
    struct Case {
        std::string list;
        std::string lastCopy;
        std::string err;
        long sizeLimit;
    } cases[] = {
        {"f f 1 0\nmissing m 1 0\nf g 1 0\n", copying("A:\\missing", "C:\\px\\m"),
         "Unable to open source \"A:\\missing\".\n", -1},
        {"f dir 1 0\n", copying("A:\\f", "C:\\px\\dir"),
         "Unable to remove existing file \"C:\\px\\dir\".\n", -1},
        {"f file\\x 1 0\n", copying("A:\\f", "C:\\px\\file\\x"),
         "\"C:\\px\\file\" exists but is not a directory.\n", -1},
        {"f nodir\\x 1 1\n", copying("A:\\f", "C:\\px\\nodir\\x"),
         "Unable to open target \"C:\\px\\nodir\\x\".\n", -1},
        {"big big 1 0\n", copying("A:\\big", "C:\\px\\big"),
         "Error writing to target \"C:\\px\\big\".\n", 20000},
    };
    for (const Case& c : cases) {
        fs::remove_all(path("c/px"));
        // Lays out the obstacles afresh: a file where one case needs a folder, and a folder where
        // another needs a file.
        writeFile("c/px/file", "");
        fs::create_directories(path("c/px/dir"));
        writeFile("a/PXFILES", c.list);
        RunResult r = install("C:\\px\ny\n", {}, "A:\\INSTALL.EXE", c.sizeLimit);
        EXPECT_EQ(r.status, 1) << c.list;
        std::string expectedEnd = c.lastCopy;
        // Removes the newline from the expected text. Only the case with a size limit fails after
        // the copy has started, so only there the line is complete.
        if (c.sizeLimit < 0) expectedEnd.pop_back(); // only a copy that started ends its line
        ASSERT_GE(r.out.size(), expectedEnd.size());
        // Only the end is compared, because the first case has already copied a file before it
        // fails.
        EXPECT_EQ(r.out.substr(r.out.size() - expectedEnd.size()), expectedEnd) << c.list;
        EXPECT_EQ(r.err, c.err) << c.list;
    }
    EXPECT_FALSE(exists("c/px/g")); // the run ended at the missing source...
    EXPECT_TRUE(fs::is_directory(path("c/px/dir")));

    writeFile("a/PXFILES", "f f 1 0\nmissing m 1 0\nf g 1 0\n");
    // The loop cleared C:\px before each case, so the list with the missing source runs once more
    // to show what it leaves behind.
    fs::remove_all(path("c/px"));
    RunResult r = install("C:\\px\ny\n");
    EXPECT_EQ(readFile("c/px/f"), "x"); // ...and kept what it had copied
    EXPECT_FALSE(exists("c/px/g"));

    fs::remove(path("a/PXFILES"));
    r = install("C:\\px\ny\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Unable to open Parlomex file list \"A:\\PXFILES\".\n");
}

TEST_F(InstallTest, CopiesAreByteExactAndProgramsStayExecutable) {
    std::string list;
    // The sizes are the empty file, a single byte, one below, at and one above 16384, and a file
    // several times that long.
    for (size_t size : {0, 1, 16383, 16384, 16385, 50000}) {
        std::string name = "f" + std::to_string(size);
        std::string data = bytes(size, static_cast<unsigned>(size));
        // Puts in bytes that a text-mode copy would change or take for the end of the file. Five
        // replace five, so the size stays the same. The files of 0 and 1 bytes are left out, since
        // replace throws when position 3 lies beyond the end.
        if (size > 10) data.replace(3, 5, "\r\n\x1a\r\n");
        writeFile("a/" + name, data);
        writeFile("c/px/" + name, "an older, longer file that must not be appended to");
        list += name + " " + name + " 1 0\n";
    }
    writeFile("a/prog", "#!/bin/sh\necho ran\n");
    // The owner may execute the source, and the installed copy has to keep that.
    fs::permissions(path("a/prog"), fs::perms::owner_all | fs::perms::group_read);
    list += "prog bin\\prog 1 0\n";
    writeFile("a/PXFILES", list);

    RunResult r = install("C:\\px\ny\n");
    EXPECT_EQ(r.status, 0) << r.err;
    for (size_t size : {0, 1, 16383, 16384, 16385, 50000}) {
        std::string name = "f" + std::to_string(size);
        EXPECT_EQ(readFile("c/px/" + name), readFile("a/" + name)) << name;
    }
    struct stat st;
    ASSERT_EQ(stat(path("c/px/bin/prog").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    // The counterpart: a plain data file must not become executable, so setting the bit on every
    // copy would fail here.
    ASSERT_EQ(stat(path("c/px/f1").c_str(), &st), 0);
    EXPECT_FALSE(st.st_mode & S_IXUSR);
}

// The disks the build lays out give a working installation.
TEST_F(InstallTest, TheBuiltDisksInstallAndTheirSetupRuns) {
    // Runs the program from the real disk folder, with only drive C: redirected to the test.
    std::string disk1 = std::string(DISKS_FOLDER) + "/disk1";
    ProgramRun run;
    run.program = disk1 + "/install";
    run.folder = root_.string();
    run.env = {{"PARLOMEX_DRIVE_C", path("c").string()}};
    // Accepts the default directory and confirms it. Nothing is left to answer a request for a
    // disk, so the installation has to get through without one.
    run.input = "\ny\n";
    RunResult r = runProgram(run);
    // Stops the test here on failure, as everything below reads the installed files.
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::exists(disk1 + "/disk1"));

    // Every entry of the list was copied as it is on its disk.
    std::ifstream list(disk1 + "/PXFILES");
    size_t entries = 0;
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string source, target;
        // The disk number picks the folder that holds the original, so files from later disks are
        // compared as well.
        int disk = 0;
        fields >> source >> target >> disk;
        // The list uses backslashes, which the host's file system would take as part of a name.
        for (std::string* s : {&source, &target})
            for (char& ch : *s)
                if (ch == '\\') ch = '/';
        std::ifstream original(std::string(DISKS_FOLDER) + "/disk" + std::to_string(disk) + "/" +
                                   source,
                               std::ios::binary);
        std::stringstream want;
        want << original.rdbuf();
        EXPECT_EQ(readFile("c/parlomex/" + target), want.str()) << target;
        ++entries;
    }
    // Guards against a loop that compared nothing, as would happen if the list could not be
    // opened.
    EXPECT_GE(entries, 4u);

    // Starts the installed copy, not the one on the disk, so this also shows that it was copied
    // whole and is still executable.
    ProgramRun setup;
    setup.program = path("c/parlomex/setup").string();
    setup.folder = path("c/parlomex").string();
    setup.input = "2\nn\nn\n";
    r = runProgram(setup);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // setup must have written its settings into the folder it runs in, with the video mode that
    // comes from the answers above.
    EXPECT_NE(readFile("c/parlomex/parlomex.ini").find("  video=_SVRES256COLOR\n"),
              std::string::npos);
}

} // namespace
