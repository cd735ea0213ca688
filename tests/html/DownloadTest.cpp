// Remote pages and images in chunks into cache files, through a scripted service.

#include "HtmlTestSupport.h"

#include "html/Html.h"
#include "html/HtmlResources.h"
#include "service/Chunks.h"
#include "ui/BitMap.h"
#include "ui/Button.h"
#include "ui/Display.h"
#include "ui/Frame.h"

#include <filesystem>
#include <string>

using namespace htmltest;

namespace {

// Runs the viewer against a ChunkScript in place of the service. A request the viewer makes is
// seen by the script only in pump(); it is then recorded in requests and answered at once, unless
// hold is set, when the test answers it with answer() or feeds chunks itself with deliver(). A
// request's number ties together its chunks, its cache file and what findChunk() returns.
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
    // What a screen that covers the viewer draws: the whole screen black,
    // where pages, buttons, images and messages all have white or colours.
    int cover() {
        frameOfScreen()->Fill(Rect(0, 0, 640, 480), 0);
        // Read back from the screen, as covered() compares with the pixel colours found there.
        return pixel(0, 0);
    }
    int covered(int colour) { return count(Rect(0, 0, 640, 480), colour); }
    // Sends one chunk past the script. It does not end the download: that takes a call of
    // deliverChunk with null and 0.
    void deliver(std::int32_t n, const std::string& bytes) {
        deliverChunk(n, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                     static_cast<std::int32_t>(bytes.size()));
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
    // Still waiting in the line: the script has not read it yet.
    ASSERT_EQ(script.requests.size(), 0u);
    script.pump();
    ASSERT_EQ(script.requests.size(), 1u);
    // Until the last chunk the frame stays empty and the wait cursor is up.
    EXPECT_EQ(viewer_->top, -1);
    EXPECT_EQ(pageRequestPending, 1);
    EXPECT_EQ(display_->cursorKind, kCursorWait);
    // Sends all chunks and the end mark, after which the page is shown.
    script.answer(script.requests[0]);
    std::int32_t n = script.requests[0].number;
    EXPECT_EQ(cacheFile(n), body);
    ASSERT_EQ(viewer_->top, 0);
    EXPECT_EQ(viewer_->shownPage()->url, url("news.htm"));
    EXPECT_GT(inkInFrame(), 0);
    EXPECT_EQ(pageRequestPending, 0);
    EXPECT_EQ(display_->cursorKind, kCursorPointer);
    // The finished download is now known by its address, which is what spares a second request
    // later.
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
    // Following a link puts a new page on top even if the same address is already below: a, b, a.
    EXPECT_EQ(viewer_->top, 2);
    EXPECT_EQ(viewer_->shownPage()->url, url("a.htm"));
    EXPECT_EQ(pageRequestPending, 0);
}

// A viewer waits for one page at a time. The same link again keeps the pending download, while a
// different link replaces it, and whatever still comes for the replaced one is refused.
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
    // The end mark of a dropped download is refused too and must not bring its page up.
    EXPECT_EQ(htmlChunkArrived(one, nullptr, 0), -1);
    EXPECT_EQ(viewer_->top, 0);
    // The page may be set up this late because the held request is answered only in the next line.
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
    // A second drawing must not ask for the broken image again: the two requests are the page and
    // the image.
    viewer_->Grey(0);
    script.pump();
    EXPECT_EQ(script.requests.size(), 2u);
    EXPECT_EQ(viewer_->top, 0);
}

TEST_F(DownloadTest, ACacheFileOfAnEarlierRunIsOverwritten) {
    // Read before opening, the counter tells which number, and so which cache file, the next
    // download will use.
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
    // Removed are names of $$, six digits and .htm or .img, also in capitals; two or seven digits,
    // another extension or a missing $$ protect a file.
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

// Two ways to fail, opening and writing. Both have to show their own message, clear the pending
// state and leave the address unknown to findChunk, so that a later request goes out again.
TEST_F(DownloadTest, ADownloadThatCannotBeWrittenIsNeitherShownNorRemembered) {
    std::int32_t n = nextDownloadNumber;
    // A folder with the cache file's name makes opening it for writing fail.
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
    // The link can be opened, but every write to /dev/full fails for lack of space.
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
    // One for a.htm and two for b.htm.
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

// While greyed the viewer still takes in chunks and changes its page, but must not draw, because
// another screen lies over it. Grey(0) then draws the current state in one go.
TEST_F(DownloadTest, AGreyedViewerDrawsWhatArrivesOnlyWhenUngreyed) {
    script.serve(url("a.htm"), "<a href=\"b.htm\">b</a> page a");
    script.serve(url("b.htm"), "<img src=\"pic.img\" width=20 height=10> page b");
    script.serve(url("pic.img"), imageFileBytes(20, 10, 44));
    open(url("a.htm"));
    script.pump();
    ASSERT_EQ(viewer_->top, 0);
    script.hold = true;
    click(at(5, 8));
    script.pump();
    ASSERT_EQ(script.requests.size(), 2u);
    viewer_->Grey(1);
    // From here on any pixel of another colour means that the viewer drew.
    int colour = cover();
    script.answer(script.requests[1]);
    ASSERT_EQ(viewer_->top, 1);
    EXPECT_EQ(covered(colour), 640 * 480); // neither the page nor a button drew
    // The new page must not enable its buttons either; their state is set on ungreying.
    for (int b = 0; b < kNavButtons; ++b)
        EXPECT_EQ(navState(b), kButtonGrey) << b;
    viewer_->Grey(0);
    EXPECT_GT(count(kFrame, 255), 0);
    EXPECT_EQ(navState(kNavBack), kButtonUp);
    EXPECT_EQ(navState(kNavExit), kButtonUp);
    // The drawing asked for the image; it arrives while the viewer is covered.
    script.pump();
    ASSERT_EQ(script.requests.size(), 3u);
    viewer_->Grey(1);
    cover();
    script.answer(script.requests[2]);
    EXPECT_EQ(covered(colour), 640 * 480);
    viewer_->Grey(0);
    EXPECT_EQ(count(kFrame, 44), 200);
    script.pump();
    EXPECT_EQ(script.requests.size(), 3u); // kept in its patch, not asked again
}

// The failure is recorded in message and the cursor goes back to the pointer at once; only the
// drawing of the text waits for Grey(0).
TEST_F(DownloadTest, AGreyedViewerSaysWhyADownloadFailedWhenUngreyed) {
    std::int32_t n = nextDownloadNumber;
    std::filesystem::create_directory(folder_->path() + "/" + cacheFileName(n, false));
    script.serve(url("a.htm"), "page a");
    script.hold = true;
    open(url("a.htm"));
    script.pump();
    viewer_->Grey(1);
    int colour = cover();
    script.answer(script.requests[0]);
    EXPECT_STREQ(viewer_->message, kChunkOpenFailed);
    EXPECT_EQ(covered(colour), 640 * 480);
    EXPECT_EQ(display_->cursorKind, kCursorPointer);
    viewer_->Grey(0);
    // Across the foot of the frame.
    EXPECT_GT(count(Rect(kFrame.x() + 4, kFrame.y() + kFrame.h() - 14, 200, 12), 255), 0);
    // With no page to show, only the message strip is drawn and the top 100 rows keep the cover's
    // colour.
    EXPECT_EQ(count(Rect(kFrame.x(), kFrame.y(), kFrame.w(), 100), colour), kFrame.w() * 100);
}

// A page with a missing chunk must be dropped when the end mark comes, whether the gap is at the
// start or at the end.
TEST_F(DownloadTest, ChunksLostToAnotherViewerFailTheDownload) {
    // Three chunks; the first or the last of them goes to another viewer.
    for (int lost : {0, 2}) {
        SCOPED_TRACE(lost);
        std::string name = "a" + std::to_string(lost) + ".htm";
        std::string body = std::string(250, 'x');
        script.hold = true;
        open(url(name));
        script.pump();
        ASSERT_FALSE(script.requests.empty());
        // The list grows over both rounds, so the last entry is this round's request.
        std::int32_t n = script.requests.back().number;
        for (int i = 0; i < 3; ++i) {
            // 250 bytes make chunks of 100, 100 and 50; substr stops at the end of the text.
            std::string chunk = body.substr(static_cast<std::size_t>(i) * 100, 100);
            if (i != lost) {
                deliver(n, chunk);
                continue;
            }
            page("b.htm", "b");
            // Building a second viewer makes it the current one, so the chunk for the first
            // viewer's download reaches the wrong one and is refused.
            auto* other = new Html(display_, frame_, navButtons, localUrl("b.htm").c_str());
            EXPECT_EQ(htmlChunkArrived(n, reinterpret_cast<const std::uint8_t*>(chunk.data()),
                                       static_cast<std::int32_t>(chunk.size())),
                      -1);
            delete other;
            viewer_->Mouse(1, at(5, 5)); // current again
        }
        // The end mark comes to the right viewer, yet the download counts as incomplete and its
        // file is removed.
        deliverChunk(n, nullptr, 0);
        EXPECT_EQ(viewer_->top, -1);
        EXPECT_EQ(findChunk(url(name).c_str()), -1);
        EXPECT_FALSE(folder_->exists(cacheFileName(n, false)));
        EXPECT_STREQ(viewer_->message, kPageIncomplete);
        EXPECT_EQ(pageRequestPending, 0);
        EXPECT_TRUE(viewer_->pending.empty());
        // Asked again, it is fetched afresh and whole.
        script.serve(url(name), body);
        script.hold = false;
        viewer_->OpenUrl(nullptr, nullptr, nullptr, url(name).c_str(), nullptr);
        script.pump();
        ASSERT_EQ(viewer_->top, 0);
        EXPECT_EQ(cacheFile(script.requests.back().number), body);
    }
}

// Closing the viewer has to undo what its downloads left in shared state, the pending mark and the
// wait cursor, and chunks that come later must find nothing to write to.
TEST_F(DownloadTest, DestroyingTheViewerEndsItsDownloads) {
    script.hold = true;
    open(url("a.htm"));
    script.pump();
    ASSERT_EQ(script.requests.size(), 1u);
    ASSERT_EQ(pageRequestPending, 1);
    ASSERT_EQ(display_->cursorKind, kCursorWait);
    closeViewer();
    EXPECT_EQ(pageRequestPending, 0);
    EXPECT_EQ(display_->cursorKind, kCursorPointer);
    std::int32_t n = script.requests[0].number;
    EXPECT_EQ(htmlChunkArrived(n, reinterpret_cast<const std::uint8_t*>("late"), 4), -1);
    EXPECT_EQ(htmlChunkArrived(n, nullptr, 0), -1);
    EXPECT_FALSE(folder_->exists(cacheFileName(n, false)));
    EXPECT_EQ(findChunk(url("a.htm").c_str()), -1);
}

TEST_F(DownloadTest, AnImageThatCannotBeWrittenDrawsNothingAndIsNotRemembered) {
    std::int32_t n = nextDownloadNumber;
    // The page takes number n and its image n + 1, so the failing link is laid at the image's
    // name.
    std::filesystem::create_symlink("/dev/full",
                                    folder_->path() + "/" + cacheFileName(n + 1, true));
    script.serve(url("pics.htm"), "<img src=\"pic.img\" width=20 height=10>x");
    script.serve(url("pic.img"), imageFileBytes(20, 10, 44));
    open(url("pics.htm"));
    script.pump();
    ASSERT_EQ(viewer_->top, 0);
    ASSERT_EQ(script.requests.size(), 2u);
    ASSERT_EQ(script.requests[1].number, n + 1);
    EXPECT_EQ(count(kFrame, 44), 0);
    EXPECT_EQ(findChunk(url("pic.img").c_str()), -1);
    // The link was removed along with the failed download.
    EXPECT_FALSE(folder_->exists(cacheFileName(n + 1, true)));
    EXPECT_TRUE(viewer_->pending.empty());
    EXPECT_EQ(viewer_->top, 0);
    // The patch holds an image that draws nothing: later drawings do not ask again.
    viewer_->Grey(0);
    script.pump();
    EXPECT_EQ(script.requests.size(), 2u);
    EXPECT_EQ(count(kFrame, 44), 0);
}

// Image downloads belong to the page that asked for them. Going back drops b, so its held image
// request has to go as well, or its chunks would arrive for a patch that no longer exists.
TEST_F(DownloadTest, DroppingAPageEndsItsImageDownloads) {
    script.serve(url("a.htm"), "<a href=\"b.htm\">b</a> page a");
    script.serve(url("b.htm"), "<a href=\"a.htm\">a</a><img src=\"pic.img\" width=20 height=10>");
    script.serve(url("pic.img"), imageFileBytes(20, 10, 44));
    open(url("a.htm"));
    script.pump();
    script.hold = true;
    click(at(5, 8));
    script.pump();
    ASSERT_EQ(script.requests.size(), 2u);
    script.answer(script.requests[1]); // b arrives and asks for its image, which is held
    script.pump();
    ASSERT_EQ(viewer_->top, 1);
    ASSERT_EQ(script.requests.size(), 3u);
    // This one is the image; the page's own entry went when b arrived.
    ASSERT_EQ(viewer_->pending.size(), 1u);
    clickNav(kNavBack);
    ASSERT_EQ(viewer_->top, 0);
    EXPECT_TRUE(viewer_->pending.empty());
    std::int32_t n = script.requests[2].number;
    std::string image = imageFileBytes(20, 10, 44);
    // A complete, valid image is sent, so the refusal is due to the dropped page alone.
    EXPECT_EQ(htmlChunkArrived(n, reinterpret_cast<const std::uint8_t*>(image.data()),
                               static_cast<std::int32_t>(image.size())),
              -1);
    EXPECT_EQ(htmlChunkArrived(n, nullptr, 0), -1);
    EXPECT_FALSE(folder_->exists(cacheFileName(n, true)));
    EXPECT_EQ(count(kFrame, 44), 0);
}

TEST_F(DownloadTest, ARequestThatDoesNotFitTheLineIsDroppedWithAMessage) {
    // Requests nobody reads fill the line to the service; a long address
    // soon no longer fits.
    script.hold = true;
    open(url("start.htm"));
    // The script is never pumped here, so the line is not emptied. The loop ends at the first
    // message; 20 addresses of over 400 characters are the upper limit.
    for (int i = 0; i < 20 && viewer_->message == nullptr; ++i)
        viewer_->OpenUrl(nullptr, nullptr, nullptr,
                         (url(std::to_string(i)) + std::string(400, 'u')).c_str(), nullptr);
    EXPECT_STREQ(viewer_->message, kPageAddressTooLong);
    // Earlier requests were each replaced by the next, and the one that failed is taken off as
    // well.
    EXPECT_TRUE(viewer_->pending.empty());
    EXPECT_EQ(pageRequestPending, 0);
    EXPECT_EQ(display_->cursorKind, kCursorPointer);
    EXPECT_GT(inkInFrame(), 0);
}

} // namespace
