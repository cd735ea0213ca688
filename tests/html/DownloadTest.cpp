// Remote pages and images in chunks into cache files, through a scripted service.

#include "HtmlTestSupport.h"

#include "html/Html.h"
#include "service/Chunks.h"
#include "ui/BitMap.h"
#include "ui/Display.h"

#include <filesystem>
#include <string>

using namespace htmltest;

namespace {

class DownloadTest : public ViewerTest {
protected:
    // URLs are remembered for the whole run: each test has its own.
    std::string url(const std::string& name) {
        return "http:///" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/" +
               name;
    }
    std::string cacheFile(std::int32_t n, bool image = false) {
        return folder_->read(cacheFileName(n, image));
    }
    ChunkScript script;
};

TEST_F(DownloadTest, APageArrivesInChunksIntoItsCacheFile) {
    std::string body = "<h1>News</h1>";
    for (int i = 0; i < 40; ++i)
        body += "<p>item " + std::to_string(i);
    script.serve(url("news.htm"), body);
    script.hold = true;
    open(url("news.htm"));
    ASSERT_EQ(script.requests.size(), 0u);
    script.pump();
    ASSERT_EQ(script.requests.size(), 1u);
    // Until the last chunk the frame stays empty and the wait cursor is up.
    EXPECT_EQ(viewer_->top, -1);
    EXPECT_EQ(pageRequestPending, 1);
    EXPECT_EQ(display_->cursorKind, kCursorWait);
    script.answer(script.requests[0]);
    std::int32_t n = script.requests[0].number;
    EXPECT_EQ(cacheFile(n), body);
    ASSERT_EQ(viewer_->top, 0);
    EXPECT_EQ(viewer_->shownPage()->url, url("news.htm"));
    EXPECT_GT(inkInFrame(), 0);
    EXPECT_EQ(pageRequestPending, 0);
    EXPECT_EQ(display_->cursorKind, kCursorPointer);
    EXPECT_EQ(findChunk(url("news.htm").c_str()), n);
    EXPECT_TRUE(viewer_->pending.empty());
    EXPECT_EQ(selectDepth, 0); // every chunk released the viewer
}

TEST_F(DownloadTest, AFetchedPageIsReadFromItsCacheFileAfterwards) {
    script.serve(url("a.htm"), "<a href=\"b.htm\">b</a> page a");
    script.serve(url("b.htm"), "<a href=\"a.htm\">a</a> page b");
    open(url("a.htm"));
    script.pump();
    ASSERT_EQ(viewer_->top, 0);
    click(at(5, 8));
    script.pump();
    ASSERT_EQ(viewer_->top, 1);
    EXPECT_EQ(viewer_->shownPage()->url, url("b.htm")); // relative to the remote page
    ASSERT_EQ(script.requests.size(), 2u);
    click(at(5, 8)); // back to a: known, no request
    script.pump();
    EXPECT_EQ(script.requests.size(), 2u);
    EXPECT_EQ(viewer_->top, 2);
    EXPECT_EQ(viewer_->shownPage()->url, url("a.htm"));
    EXPECT_EQ(pageRequestPending, 0);
}

TEST_F(DownloadTest, ALinkClickedTwiceAsksOnceAndANewOneDropsTheFirst) {
    script.serve(url("start.htm"), "<a href=\"one.htm\">one</a><br><a href=\"two.htm\">two</a>");
    open(url("start.htm"));
    script.pump();
    ASSERT_EQ(viewer_->top, 0);
    script.hold = true;
    click(at(5, 8));
    click(at(5, 8));
    script.pump();
    ASSERT_EQ(script.requests.size(), 2u); // start, one
    click(at(5, 20));
    script.pump();
    ASSERT_EQ(script.requests.size(), 3u);
    std::int32_t one = script.requests[1].number;
    std::int32_t two = script.requests[2].number;
    EXPECT_NE(one, two);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>("late");
    EXPECT_EQ(htmlChunkArrived(one, bytes, 4), -1); // refused and not written
    EXPECT_FALSE(folder_->exists(cacheFileName(one, false)));
    EXPECT_EQ(htmlChunkArrived(one, nullptr, 0), -1);
    EXPECT_EQ(viewer_->top, 0);
    script.serve(url("two.htm"), "page two");
    script.answer(script.requests[2]);
    EXPECT_EQ(viewer_->top, 1);
    EXPECT_EQ(viewer_->shownPage()->url, url("two.htm"));
}

TEST_F(DownloadTest, ImagesArriveIntoTheirPatchAndLaterOnesComeFromTheCache) {
    script.serve(url("pics.htm"), "<img src=\"pic.img\" width=20 height=10><br>"
                                  "<img src=\"pic.img\" width=20 height=10>");
    script.serve(url("pic.img"), imageFileBytes(20, 10, 44));
    script.chunkBytes = 64;
    open(url("pics.htm"));
    script.pump();
    ASSERT_EQ(viewer_->top, 0);
    // The first patch asked; the second found the same download pending.
    ASSERT_EQ(script.requests.size(), 2u);
    EXPECT_EQ(script.requests[1].url, url("pic.img"));
    EXPECT_EQ(cacheFile(script.requests[1].number, true), imageFileBytes(20, 10, 44));
    EXPECT_EQ(count(kFrame, 44), 200); // drawn at once into the first patch
    viewer_->Grey(0);                  // the next drawing: the second from the cache
    script.pump();
    EXPECT_EQ(script.requests.size(), 2u);
    EXPECT_EQ(count(kFrame, 44), 400);
}

TEST_F(DownloadTest, ABrokenImageDrawsNothing) {
    script.serve(url("pics.htm"), "<img src=\"bad.img\" width=20 height=10>x");
    script.serve(url("bad.img"), "not an image");
    open(url("pics.htm"));
    script.pump();
    viewer_->Grey(0);
    script.pump();
    EXPECT_EQ(script.requests.size(), 2u);
    EXPECT_EQ(viewer_->top, 0);
}

TEST_F(DownloadTest, ACacheFileOfAnEarlierRunIsOverwritten) {
    std::int32_t n = nextDownloadNumber;
    folder_->write(cacheFileName(n, false), "<h1>stale page of an earlier run</h1>");
    script.serve(url("fresh.htm"), "fresh");
    open(url("fresh.htm"));
    script.pump();
    EXPECT_EQ(cacheFile(n), "fresh");
    // An empty download leaves an empty file, not the old one.
    folder_->write(cacheFileName(n + 1, false), "stale");
    script.serve(url("empty.htm"), "");
    viewer_->OpenUrl(nullptr, nullptr, nullptr, url("empty.htm").c_str(), nullptr);
    script.pump();
    EXPECT_EQ(cacheFile(n + 1), "");
}

TEST_F(DownloadTest, StaleCacheFilesAreRemovedAtStartUp) {
    for (const char* name : {"$$000000.htm", "$$000123.IMG", "$$999999.img"})
        folder_->write(name, "old");
    for (const char* name : {"$$12.htm", "$$000000.txt", "keep.htm", "$$0000001.htm"})
        folder_->write(name, "mine");
    std::filesystem::create_directory(folder_->path() + "/$$000001.htm");
    removeStaleCacheFiles();
    EXPECT_TRUE(folder_->exists("$$000001.htm")); // only files go
    for (const char* name : {"$$000000.htm", "$$000123.IMG", "$$999999.img"})
        EXPECT_FALSE(folder_->exists(name)) << name;
    for (const char* name : {"$$12.htm", "$$000000.txt", "keep.htm", "$$0000001.htm"})
        EXPECT_TRUE(folder_->exists(name)) << name;
}

TEST_F(DownloadTest, ADownloadThatCannotBeWrittenIsNeitherShownNorRemembered) {
    std::int32_t n = nextDownloadNumber;
    std::filesystem::create_directory(folder_->path() + "/" + cacheFileName(n, false));
    script.serve(url("a.htm"), "page a");
    open(url("a.htm"));
    script.pump();
    EXPECT_EQ(viewer_->top, -1);
    EXPECT_STREQ(viewer_->message, kChunkOpenFailed);
    EXPECT_EQ(findChunk(url("a.htm").c_str()), -1);
    EXPECT_EQ(pageRequestPending, 0);
    EXPECT_EQ(display_->cursorKind, kCursorPointer);
    EXPECT_GT(inkInFrame(), 0); // the message
    // A short write: the disk is full.
    std::int32_t m = nextDownloadNumber;
    std::filesystem::create_symlink("/dev/full", folder_->path() + "/" + cacheFileName(m, false));
    script.serve(url("b.htm"), "page b");
    viewer_->OpenUrl(nullptr, nullptr, nullptr, url("b.htm").c_str(), nullptr);
    script.pump();
    EXPECT_EQ(viewer_->top, -1);
    EXPECT_STREQ(viewer_->message, kChunkWriteFailed);
    EXPECT_EQ(findChunk(url("b.htm").c_str()), -1);
    EXPECT_EQ(selectDepth, 0);
    // Asked again, it is fetched afresh.
    std::filesystem::remove(folder_->path() + "/" + cacheFileName(m, false));
    viewer_->OpenUrl(nullptr, nullptr, nullptr, url("b.htm").c_str(), nullptr);
    script.pump();
    EXPECT_EQ(script.requests.size(), 3u);
    EXPECT_EQ(viewer_->top, 0);
}

TEST_F(DownloadTest, APageCannotBeFetchedOffline) {
    script.disconnect();
    open(url("news.htm"), false);
    script.pump();
    EXPECT_TRUE(script.requests.empty());
    EXPECT_STREQ(viewer_->message, kPageOffline);
    EXPECT_TRUE(viewer_->pending.empty());
    EXPECT_EQ(pageRequestPending, 0);
    EXPECT_EQ(display_->cursorKind, kCursorPointer);
    EXPECT_GT(inkInFrame(), 0);
}

} // namespace
