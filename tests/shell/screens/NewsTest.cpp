// The News screen's downloads, with the chunks posted on "A" as the client API
// posts them: a whole file, a chunk that cannot be written, names that are not
// plain file names, chunks of another file, and a second form.

#include "GoldenImage.h"
#include "ShellScreenRig.h"

#include "service/Requests.h"
#include "shell/News.h"

#include <filesystem>

namespace {

using Lines = std::vector<std::string>;

// Drives the News screen by posting form and file messages on "A", pumping the rig after each, and
// then looking at the transfer, the owner's messages and the files on disk. A form opens a
// transfer, chunks with bytes add to the download, and an empty chunk ends it. The screen is
// opened once the base SetUp has the client API up, and closeScreens drops it before the base
// TearDown takes the API down.
class NewsTest : public ApiScreenTest {
protected:
    void SetUp() override {
        ApiScreenTest::SetUp();
        news_ = std::make_unique<News>(owner().address());
        rig().pump();
    }
    void closeScreens() override { news_.reset(); }
    void submit() {
        AsubmitForm form;
        postOnA(form);
        rig().pump();
    }
    // The block's length is also passed as the message's last argument. With empty bytes both are
    // 0, which is how a test marks the end of a file.
    void chunk(const std::string& name, const std::string& bytes) {
        AloadFile m(name.c_str(), DataBlock(bytes.data(), static_cast<std::int32_t>(bytes.size())),
                    static_cast<std::int32_t>(bytes.size()));
        postOnA(m);
        rig().pump();
    }
    // The files of the folder, and of the one above it that a bad name could reach.
    Lines files() const {
        Lines out;
        for (const auto& e : std::filesystem::directory_iterator(folder_))
            out.push_back(e.path().filename().string());
        // A directory iterator promises no order, so the names are sorted to compare with a fixed
        // list.
        std::sort(out.begin(), out.end());
        return out;
    }

    std::unique_ptr<News> news_;
};

const std::string kExit = "click 356 432\n";

TEST_F(NewsTest, ShowsItsFrameWhileThePageIsAwaited) {
    EXPECT_EQ(owner().count(Mgrey::Kind), 1);
    ASSERT_NE(news_->viewer(), nullptr);
    act("move 630 470\n");
    expectMatchesGolden(rig().shot("news"), "tests/shell/screens/golden/news.png");
    act(kExit);
    EXPECT_EQ(owner().count(Mnews_leave::Kind), 1);
}

TEST_F(NewsTest, AWholeDownloadReplacesTheFile) {
    writeFile("notes.txt", "the old notes");
    submit();
    ASSERT_NE(news_->transfer(), nullptr);
    chunk("notes.txt", std::string(100, 'a'));
    // The number is the running total, not the size of the last chunk: 100 here, then 200 after
    // the next one.
    EXPECT_EQ(textOf(*news_->transfer(), "notef"), "Transfer In Progress (100) bytes");
    chunk("notes.txt", std::string(100, 'b'));
    EXPECT_EQ(textOf(*news_->transfer(), "notef"), "Transfer In Progress (200) bytes");
    EXPECT_EQ(news_->bytes(), 200);
    EXPECT_EQ(news_->fileName(), "notes.txt");
    // The empty chunk finishes the job: the transfer goes, the report has level 0, the new bytes
    // stand under notes.txt and the previous file is kept as notes.old.
    chunk("notes.txt", "");
    EXPECT_EQ(news_->transfer(), nullptr);
    EXPECT_EQ(reports(), Lines{"Download complete,0"});
    EXPECT_EQ(readFile("notes.txt"), std::string(100, 'a') + std::string(100, 'b'));
    EXPECT_EQ(readFile("notes.old"), "the old notes");
    EXPECT_EQ(files(), (Lines{"notes.old", "notes.txt"}));
    // Count and name are cleared at the end, so the next download starts from 0.
    EXPECT_EQ(news_->bytes(), 0);
    EXPECT_EQ(news_->fileName(), "");
    std::string trace = trace_->text();
    EXPECT_NE(trace.find("News:AloadFile\n"), std::string::npos);
    EXPECT_NE(trace.find("Bytes Transferred 200\n"), std::string::npos);
}

TEST_F(NewsTest, AChunkThatCannotBeWrittenFailsTheDownload) {
    writeFile("notes.txt", "the old notes");
    submit();
    {
        // The first 100 bytes fit under 150, but the second chunk would need 200. The 10 bytes
        // after it would make just 110, yet the count stays at 100, so a failed write also shuts
        // out the chunks that follow.
        FileSizeLimit full(150); // the second chunk runs out of room
        chunk("notes.txt", std::string(100, 'a'));
        chunk("notes.txt", std::string(100, 'b'));
        chunk("notes.txt", std::string(10, 'c'));
    }
    EXPECT_EQ(news_->bytes(), 100) << "only the chunk that was written counts";
    chunk("notes.txt", "");
    EXPECT_EQ(news_->transfer(), nullptr);
    EXPECT_EQ(reports(), Lines{"Download failed,1"});
    // After a failure the old file keeps its name and text, and neither a notes.old nor a partial
    // file is left.
    EXPECT_EQ(readFile("notes.txt"), "the old notes");
    EXPECT_EQ(files(), Lines{"notes.txt"});
}

TEST_F(NewsTest, RefusesNamesThatAreNotPlainFileNames) {
    // Parent, absolute, sub-folder and drive paths, dot names, the DOS device name nul, a name
    // with a space, and no name.
    const char* names[] = {"../escaped.txt",
                           "/tmp/escaped.txt",
                           "sub/x.txt",
                           "C:\\x.txt",
                           "..",
                           ".profile",
                           "nul",
                           "a b.txt",
                           ""};
    for (const char* name : names) {
        // Clearing the owner for each name lets the count of 1 below show that the later chunks
        // added no second report.
        owner().clear();
        submit();
        chunk(name, "evil");
        EXPECT_EQ(reports(), Lines{"Download refused: not a plain file name,1"}) << name;
        EXPECT_EQ(news_->transfer(), nullptr) << name;
        // Its later chunks are dropped without another word.
        chunk(name, "more");
        chunk(name, "");
        EXPECT_EQ(reports().size(), 1u) << name;
    }
    EXPECT_TRUE(files().empty());
    // files() lists just the test's own folder, so a file that got out to the parent has to be
    // looked for separately.
    EXPECT_FALSE(std::filesystem::exists(folder_.parent_path() / "escaped.txt"));
    // A download after them runs as ever.
    owner().clear();
    // No form is posted first: the last refusal closed its transfer, and this download runs from
    // its chunks alone.
    chunk("fine.txt", "ok");
    chunk("fine.txt", "");
    EXPECT_EQ(reports(), Lines{"Download complete,0"});
    EXPECT_EQ(readFile("fine.txt"), "ok");
}

TEST_F(NewsTest, ChunksOfAnotherFileAreRefusedDuringADownload) {
    submit();
    chunk("a.txt", "0123456789");
    chunk("b.txt", "other");
    chunk("b.txt", ""); // does not end a.txt's download
    EXPECT_TRUE(reports().empty());
    EXPECT_NE(news_->transfer(), nullptr);
    chunk("a.txt", "");
    EXPECT_EQ(reports(), Lines{"Download complete,0"});
    EXPECT_EQ(readFile("a.txt"), "0123456789");
    EXPECT_EQ(files(), Lines{"a.txt"});
}

TEST_F(NewsTest, ASecondFormTakesThePlaceOfTheFirstTransfer) {
    submit();
    submit();
    EXPECT_NE(news_->transfer(), nullptr);
    std::string trace = trace_->text();
    // The three lines must follow one another directly: the old transfer is gone and stopped
    // before the new one is made.
    EXPECT_NE(trace.find("~Transfer\nTransfer::stop()\nTransfer\n"), std::string::npos) << trace;
    chunk("a.txt", "x");
    chunk("a.txt", "");
    EXPECT_EQ(news_->transfer(), nullptr);
    // Had the first Transfer stayed, it would hold the pointer now.
    act(kExit);
    EXPECT_EQ(owner().count(Mnews_leave::Kind), 1);
}

TEST_F(NewsTest, AFormThatBringsNoFileEndsItsTransfer) {
    // The service's end of a file it could not send (or one not safe to write).
    submit();
    ASSERT_NE(news_->transfer(), nullptr);
    // No name and no bytes counts as a failed download, whereas no name with bytes is refused for
    // its name in the test above.
    chunk("", "");
    EXPECT_EQ(news_->transfer(), nullptr);
    EXPECT_NE(owner().last(Mdisperror::Kind).find("Download failed"), std::string::npos);
    // A refused form.
    submit();
    ASSERT_NE(news_->transfer(), nullptr);
    Merror refused("form refused");
    postOnA(refused);
    rig().pump();
    EXPECT_EQ(news_->transfer(), nullptr);
    EXPECT_EQ(owner().count(Merror::Kind), 1);
    EXPECT_TRUE(files().empty());
    act(kExit);
    EXPECT_EQ(owner().count(Mnews_leave::Kind), 1) << "the page can be left again";
}

TEST_F(NewsTest, PassesRefusalsOnAndDropsADownloadCutShort) {
    Merror refused("operation failed");
    postOnA(refused);
    rig().pump();
    EXPECT_EQ(owner().count(Merror::Kind), 1);
    submit();
    chunk("a.txt", "half");
    // Until the closing chunk arrives the bytes sit in a.dnl, so a file called a.txt is not
    // touched by a half-finished download.
    EXPECT_EQ(files(), Lines{"a.dnl"});
    // Closing the screen in mid-download must remove the partial file too.
    news_.reset();
    rig().pump();
    EXPECT_TRUE(files().empty());
}

} // namespace
