// Safe file replacement: the extension rule, first and later downloads with the previous version
// kept, a stale temporary file, an aborted download, each failure with its message and nothing
// committed after a failed chunk, and names from the service that are refused.

#include "shell/ReplaceFile.h"
#include "tests/shell/TempFolder.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// changeExtension is not told the size of `out`, so 256 bytes is what it must keep to: 255
// characters and the final zero. The result is returned as a string of its own, independent of the
// local buffer.
std::string changed(const std::string& path, const char* ext) {
    char out[256];
    return changeExtension(path.c_str(), ext, out);
}

TEST(ChangeExtension, ReplacesTheLastExtensionOrAppendsOne) {
    struct Case {
        const char* path;
        const char* result;
    };
    // A dot counts only in the last part of the path, after '/' or '\\': "dir.x\\news" has none
    // there and gets the extension appended. Of several dots the last one counts, and a dot at the
    // very end is not doubled.
    for (Case c : {Case{"news.htm", "news.dnl"}, Case{"news", "news.dnl"},
                   Case{"dir.x\\news", "dir.x\\news.dnl"}, Case{"a/b.c/d", "a/b.c/d.dnl"},
                   Case{"c:news", "c:news.dnl"}, Case{".x", ".dnl"}, Case{"", ".dnl"},
                   Case{"a.b.c", "a.b.dnl"}, Case{"news.", "news.dnl"}})
        EXPECT_EQ(changed(c.path, "dnl"), c.result) << c.path;
    // Long results are cut, not refused. 300 characters leave no room for an extension; 253 plus
    // ".old" would make 257, so only ".o" fits within 255.
    EXPECT_EQ(changed(std::string(300, 'n'), "dnl"), std::string(255, 'n'));
    EXPECT_EQ(changed(std::string(253, 'n'), "old"), std::string(253, 'n') + ".o");
}

class Replace : public TempFolderTest {
protected:
    // Lists folder_ itself, not the current directory, so it still shows the top folder after a
    // test has moved into a subfolder.
    std::set<std::string> files() const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(folder_))
            out.insert(e.path().filename().string());
        return out;
    }
    // Gives 0 for a chunk that was written and -1 for a failure.
    static int add(ReplaceFile& r, const std::string& bytes) {
        return r.write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }
    // Sends the bytes as two chunks, "third" as "th" and "ird", so that appending is tested as
    // well. The empty write at the end commits and gives 1 on success; without it the destructor
    // discards the download.
    static int download(const char* name, const std::string& bytes) {
        ReplaceFile r(name);
        if (add(r, bytes.substr(0, bytes.size() / 2)) != 0) return -1;
        if (add(r, bytes.substr(bytes.size() / 2)) != 0) return -1;
        return r.write(nullptr, 0);
    }
};

TEST_F(Replace, DownloadsKeepThePreviousVersionAsOld) {
    EXPECT_EQ(download("news.htm", "first version"), 1);
    EXPECT_EQ(files(), (std::set<std::string>{"news.htm"}));
    EXPECT_EQ(readFile("news.htm"), "first version");
    EXPECT_EQ(download("news.htm", "second version"), 1);
    EXPECT_EQ(files(), (std::set<std::string>{"news.htm", "news.old"}));
    EXPECT_EQ(readFile("news.htm"), "second version");
    EXPECT_EQ(readFile("news.old"), "first version");
    // Only one previous version is kept: the second takes the place of the first in news.old.
    EXPECT_EQ(download("news.htm", "third"), 1);
    EXPECT_EQ(readFile("news.old"), "second version");
    struct stat st;
    ASSERT_EQ(::stat("news.htm", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u); // data, never made a program
}

TEST_F(Replace, AStaleTemporaryFileIsDeletedFirstAndAnAbortedOneAtTheEnd) {
    writeFile("news.dnl", "left over from a broken run ");
    writeFile("news.htm", "current");
    {
        ReplaceFile r("news.htm");
        // The constructor has already deleted the stale file, before any chunk came, so its bytes
        // cannot end up in front of the new ones.
        EXPECT_FALSE(fs::exists("news.dnl"));
        EXPECT_EQ(add(r, "fresh"), 0);
        EXPECT_EQ(readFile("news.dnl"), "fresh");
    } // the download broke off
    EXPECT_EQ(files(), (std::set<std::string>{"news.htm"}));
    EXPECT_EQ(readFile("news.htm"), "current");
}

TEST_F(Replace, TheTargetIsFoundRegardlessOfCase) {
    writeFile("News.htm", "old");
    EXPECT_EQ(download("NEWS.HTM", "new"), 1);
    // The existing file keeps its spelling. On a file system that tells case apart, using the
    // requested name as it stands would leave two files.
    EXPECT_EQ(readFile("News.htm"), "new");
    EXPECT_EQ(files().count("NEWS.HTM"), 0u);
}

TEST_F(Replace, AChunkThatCannotBeOpenedFailsTheDownload) {
    writeFile("news.htm", "current");
    fs::create_directory("news.dnl"); // in the way of the temporary file
    ReplaceFile r("news.htm");
    EXPECT_EQ(add(r, "abc"), -1);
    EXPECT_STREQ(r.message(), replaceOpenFailed);
    // The first failure sticks: later chunks and the commit fail too, and the message stays that
    // of the first. The missing news.old shows that the original was not even moved aside.
    EXPECT_EQ(add(r, "def"), -1);
    EXPECT_EQ(r.write(nullptr, 0), -1);
    EXPECT_STREQ(r.message(), replaceOpenFailed);
    EXPECT_EQ(readFile("news.htm"), "current");
    EXPECT_FALSE(fs::exists("news.old"));
}

// A file-size limit makes the write stop short, even for root.
TEST_F(Replace, AShortWriteFailsTheDownloadAndNothingIsCommitted) {
    writeFile("news.htm", "current");
    ReplaceFile r("news.htm");
    EXPECT_EQ(add(r, "first chunk "), 0);
    rlimit before;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    // The first chunk took 12 bytes, so only 4 of the second chunk's 30 fit below 16.
    small.rlim_cur = 16;
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is checked only after the limit is lifted, because the limit also holds for
    // anything the test itself writes to a file.
    int second = add(r, "second chunk that does not fit");
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(second, -1);
    EXPECT_STREQ(r.message(), replaceWriteFailed);
    EXPECT_EQ(add(r, "third"), -1); // the rest of the download is not written
    EXPECT_EQ(r.write(nullptr, 0), -1);
    EXPECT_STREQ(r.message(), replaceWriteFailed);
    // `r` is still alive here, so the temporary file went at the failure, not in the destructor.
    EXPECT_EQ(files(), (std::set<std::string>{"news.htm"}));
    EXPECT_EQ(readFile("news.htm"), "current");
}

// A commit has two steps: the original is renamed to .old, then the temporary file takes its name.
// The message tells which failed, replaceRenameFailed for the first and replaceSwapFailed for the
// second, where the original must be renamed back.
TEST_F(Replace, CommitFailuresPutTheOriginalBack) {
    // No chunk came: the temporary file is missing, the original comes back.
    writeFile("news.htm", "current");
    {
        ReplaceFile r("news.htm");
        EXPECT_EQ(r.write(nullptr, 0), -1);
        EXPECT_STREQ(r.message(), replaceSwapFailed);
    }
    EXPECT_EQ(files(), (std::set<std::string>{"news.htm"}));
    EXPECT_EQ(readFile("news.htm"), "current");
    // The same on a first download: there was no original to recover.
    {
        // A missing original is no error in the first step, so the message is again that of the
        // second.
        ReplaceFile r("first.htm");
        EXPECT_EQ(r.write(nullptr, 0), -1);
        EXPECT_STREQ(r.message(), replaceSwapFailed);
    }
    // The old name is a folder that cannot be replaced: the original stays where it is.
    fs::create_directories("news.old/keep");
    {
        // Here the first step fails with a complete download at hand. The temporary file stays
        // until the destructor removes it.
        ReplaceFile r("news.htm");
        EXPECT_EQ(add(r, "new"), 0);
        EXPECT_EQ(r.write(nullptr, 0), -1);
        EXPECT_STREQ(r.message(), replaceRenameFailed);
        EXPECT_TRUE(fs::exists("news.dnl"));
    }
    EXPECT_EQ(readFile("news.htm"), "current");
    EXPECT_FALSE(fs::exists("news.dnl"));
}

TEST_F(Replace, NamesThatAreNotPlainFileNamesAreRefused) {
    // The test works one level down so that "../escape.htm" would land in folder_, where files()
    // would show it. "help" is refused as the name of an existing folder.
    fs::create_directories("inside/help");
    fs::current_path("inside");
    const std::string tooLong(ReplaceFile::kMaxName + 1, 'n');
    const std::string longest(ReplaceFile::kMaxName, 'n');
    for (const std::string& name :
         {std::string("../escape.htm"), std::string("a/b.htm"), std::string("a\\b.htm"),
          std::string("/tmp/x.htm"), std::string("c:x.htm"), std::string(".."), std::string("."),
          std::string(".profile"), std::string(""), std::string("two words"), std::string("nul"),
          std::string("NUL.HTM"), std::string("help"), std::string("\xe9t\xe9"), tooLong}) {
        // The name is judged in the constructor, so refused() holds before any write, and each
        // later call fails with the same message.
        ReplaceFile r(name.c_str());
        EXPECT_TRUE(r.refused()) << name;
        EXPECT_EQ(add(r, "payload"), -1) << name;
        EXPECT_EQ(r.write(nullptr, 0), -1) << name;
        EXPECT_STREQ(r.message(), replaceNameRefused) << name;
    }
    ReplaceFile none(nullptr);
    EXPECT_TRUE(none.refused());
    // Nothing was written anywhere: here, above or in the folder.
    EXPECT_EQ(files(), (std::set<std::string>{"inside"}));
    EXPECT_TRUE(fs::is_empty("help"));
    // The counterpart: letters of both cases, digits, '_', '-' and a dot pass, and so does a name
    // of exactly kMaxName characters, while one more was refused above.
    for (const std::string& name : {std::string("NEWS_2-a.HTM"), longest})
        EXPECT_EQ(download(name.c_str(), "ok"), 1) << name;
}

} // namespace
