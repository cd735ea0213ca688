/*
 * Exercises file replacement and the copying of the executable bit on real files. The fixture
 * makes a fresh temporary folder the current directory, so the bare names given to the platform
 * calls land there, and it resets the drive roots before and after each test. Results are read
 * back through the standard library as contents, permission bits and number of entries.
 */
#include "platform/dos/DosFiles.h"
#include "platform/dos/DosPath.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class DosFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp puts the final name into it.
        char pattern[] = "/tmp/dosfiles-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = fs::canonical(pattern);
        previous_ = fs::current_path();
        fs::current_path(root_);
        platform::resetDriveRoots();
    }
    void TearDown() override {
        // Leaves the folder before it is deleted, so the process is not left in a directory that
        // no longer exists.
        fs::current_path(previous_);
        fs::remove_all(root_);
        platform::resetDriveRoots();
    }
    static std::string contents(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Counts files and folders directly under the root, not what lies deeper.
    size_t entries() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(root_), {}));
    }
    fs::path root_;
    fs::path previous_;
};

TEST_F(DosFilesTest, ReplaceWritesTheWholeFileAndKeepsItsPermissions) {
    EXPECT_TRUE(platform::replaceFileContents("users.ini", "[users]\n"));
    EXPECT_EQ(contents(root_ / "users.ini"), "[users]\n");

    fs::permissions(root_ / "users.ini", fs::perms::owner_read | fs::perms::owner_write);
    // The upper-case name has to find the existing lower-case file, as DOS names ignore case.
    EXPECT_TRUE(platform::replaceFileContents("USERS.INI", "[default]\n"));
    EXPECT_EQ(contents(root_ / "users.ini"), "[default]\n");
    EXPECT_EQ(fs::status(root_ / "users.ini").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(entries(), 1u); // no temporary file left, no second spelling
    // The DOS null device: writing to it counts as success.
    EXPECT_TRUE(platform::replaceFileContents("nul", "gone"));
}

TEST_F(DosFilesTest, AFailedReplaceLeavesTheOldFileWhole) {
    std::ofstream(root_ / "parlomex.ini") << "[comms]\n  port=COM1\n";

    // A file-size limit makes the write fail part-way, as a full disk would.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Passing the size limit raises SIGXFSZ, which would end the process by default; when it is
    // ignored the write fails with an error instead.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // 64 bytes is less than the 1000 written below. Only the soft limit drops, so it can be raised
    // again afterwards.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool ok = platform::replaceFileContents("parlomex.ini", std::string(1000, 'x'));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(contents(root_ / "parlomex.ini"), "[comms]\n  port=COM1\n");
    EXPECT_EQ(entries(), 1u);

    // A folder in the way cannot be replaced either.
    fs::create_directories(root_ / "dir.ini" / "x");
    EXPECT_FALSE(platform::replaceFileContents("dir.ini", "text"));
    // The two are parlomex.ini and dir.ini; x lies inside the latter.
    EXPECT_EQ(entries(), 2u);
}

TEST_F(DosFilesTest, CopiesKeepTheExecutableBitOfTheirSource) {
    std::ofstream(root_ / "prog") << "#!/bin/sh\n";
    std::ofstream(root_ / "data") << "d";
    fs::permissions(root_ / "prog", fs::perms::owner_all);
    for (const char* source : {"prog", "data"}) {
        FILE* in = platform::openFile(source, "rb");
        std::string copy = std::string(source) + ".copy";
        // Append mode creates the copy without an executable bit, so a bit found later came from
        // copyExecutableBit.
        FILE* out = platform::openFile(copy, "ab");
        ASSERT_TRUE(in && out);
        platform::copyExecutableBit(in, out);
        std::fclose(in);
        std::fclose(out);
        bool executable =
            (fs::status(root_ / copy).permissions() & fs::perms::owner_exec) != fs::perms::none;
        EXPECT_EQ(executable, std::string(source) == "prog") << source;
    }
}

} // namespace
