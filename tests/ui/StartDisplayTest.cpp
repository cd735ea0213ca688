/*
 * Checks the start and stop of the display, and the picture file that it reads. The
 * StartDisplayTest cases run against the real assets through ScreenTest and compare the loaded
 * pictures with their text listing. StartDisplayFailures builds small picture files in a temporary
 * folder instead, leaves out one needed piece at a time and compares the result and error output
 * of StartDisplay. Start-up finds its files by relative name, so the current folder decides which
 * set is read.
 */
#include "UiTestSupport.h"

#include "platform/input/Mouse.h"
#include "ui/BitMap.h"
#include "ui/Display.h"
#include "ui/DisplayContext.h"
#include "ui/Font.h"
#include "ui/Frame.h"
#include "ui/ImageFile.h"
#include "ui/ImageTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

struct Listed {
    std::string flag;
    int width, height;
};

// Reads four fields a picture, split at white space, and stops at the first entry that does not
// parse. A file that cannot be opened gives an empty map, and a repeated name keeps its last
// entry.
std::map<std::string, Listed> listing() {
    std::map<std::string, Listed> out;
    std::ifstream in(std::string(PARLOMEX_UI_ASSET_DIR) + "/parlomex.lst");
    std::string name, flag;
    int w, h;
    while (in >> name >> flag >> w >> h)
        out[name] = {flag, w, h};
    return out;
}

using StartDisplayTest = ScreenTest;

TEST_F(StartDisplayTest, EverythingIsUp) {
    DisplayContext& c = *context_;
    EXPECT_EQ(displayContext, context_);
    ASSERT_NE(c.display, nullptr);
    EXPECT_EQ(c.fullFrame->rect, Rect(0, 0, 640, 480));
    EXPECT_EQ(c.helpFrame->rect, Rect(102, 120, 495, 270));
    EXPECT_EQ(c.aboutFrame->rect, Rect(190, 145, 320, 230));
    EXPECT_EQ(c.display->cursorKind, kCursorPointer);
    // Relies on the pointer starting at (0, 0), before any input has moved it.
    EXPECT_EQ(pixel(0, 0), 0); // the pointer's black tip at the top-left corner
    EXPECT_EQ(c.display->black, 0);
    EXPECT_EQ(c.display->white, 255);
    // Fonts fit the 13-pixel fields; the password font shows '*' for every code but 0.
    for (Font* f : {c.normalFont, c.highFont, c.hotFont, c.iconFont, c.statusFont})
        EXPECT_LE(f->MaxSize().h, 13);
    EXPECT_EQ(c.normalFont->CharWidth('A'), 6);
    // Compares pointers, not pixels: both codes share one glyph.
    EXPECT_EQ(c.passwordFont->glyphs[int{'7'}], c.passwordFont->glyphs[int{'x'}]);
    EXPECT_EQ(c.passwordFont->CharWidth(0), 0);
    BitMap* hot = c.hotFont->glyphs[int{'H'}];
    int inked = 0;
    // Walks the glyph's pixels, which start 6 bytes into the image. Each must be one of the two
    // colours allowed below.
    for (int i = 0; i < hot->size.w * hot->size.h; ++i) {
        std::uint8_t v = hot->image[6 + i];
        EXPECT_TRUE(v == 249 || v == 255) << int(v);
        inked += v == 249;
    }
    // Without this, a glyph made up only of 255 would pass the loop.
    EXPECT_GT(inked, 5);
    EXPECT_EQ(c.textCursor->Size().h, 13);
}

TEST_F(StartDisplayTest, EveryRecordReadsBackAtItsListedSize) {
    std::map<std::string, Listed> pictures = listing();
    // The toolkit's own pictures at least; the screens' pictures come on top.
    ASSERT_GE(pictures.size(), 5u * 127 + 5 + 1 + 171);
    int records = 0;
    for (ImageRecord* r = imageRecords(); r != nullptr; r = r->next)
        ++records;
    // The listing is keyed by name, so a name listed twice would make this count differ from the
    // number of records.
    EXPECT_EQ(records, static_cast<int>(pictures.size()));
    for (const auto& [name, want] : pictures) {
        BitMap b(name.c_str());
        // Stops the test on a failed load, before the size of that bitmap is asked for.
        ASSERT_EQ(b.error, nullptr) << name;
        EXPECT_EQ(b.Size(), Size(want.width, want.height)) << name;
        BitMap again(name.c_str()); // flags 'once' and 'keep' serve a second request too
        EXPECT_EQ(again.error, nullptr) << name;
    }
    // Every button picture of the image table, the arrows of the range fields at 15 x 15.
    for (int i = 0; i < ImageTable::kEntries; ++i)
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(pictures.count(ImageTable::names[i][s]), 1u) << ImageTable::names[i][s];
    for (int i : {ImageTable::kRangeLeft, ImageTable::kRangeRight}) {
        EXPECT_EQ((*table_)[i].up->Size(), Size(15, 15));
        EXPECT_EQ((*table_)[i].down->Size(), Size(15, 15));
    }
    // The two entries look alike, but must not share one bitmap.
    EXPECT_EQ((*table_)[8].up->Size(), (*table_)[20].up->Size());
    EXPECT_NE((*table_)[8].up, (*table_)[20].up); // separate copies
    // The cursors share one size.
    for (const char* n : {"pointer1", "pointer2", "hand1", "hand2", "waitcurs"})
        EXPECT_EQ(Size(pictures[n].width, pictures[n].height), Size(16, 20)) << n;
}

TEST_F(StartDisplayTest, StopDisplayRestoresTextMode) {
    // The fixture's TearDown stops the same context once more, so stopping has to be repeatable.
    StopDisplay(context_);
    EXPECT_EQ(context_->display, nullptr);
    EXPECT_EQ(platform::currentMode(), platform::kDefaultMode);
    StopDisplay(context_); // nothing left to stop
}

class StartDisplayFailures : public ::testing::Test {
protected:
    void SetUp() override { resetPlatform(); }
    // Runs before the members are destroyed, so the display and the picture file are closed while
    // the temporary folder still exists.
    void TearDown() override {
        StopDisplay(&context_);
        closeImageFile();
    }
    // Runs the start-up on the pictures given; its result and error output.
    std::pair<int, std::string> start(const std::vector<PictureRecord>& pictures,
                                      std::int16_t mode = 0x101) {
        // Closes the file and display left by an earlier call, so that each run reads the pictures
        // written below and starts afresh.
        closeImageFile();
        StopDisplay(&context_);
        dir_.write("parlomex.res", resourceFile(pictures));
        CaptureStderr();
        int r = StartDisplay(&context_, mode);
        std::string err = GetCapturedStderr();
        // Drop the Display's own size line.
        std::string size = "width=";
        // Cuts the first line only if the output begins with it. If there is no line end, find() +
        // 1 wraps to 0 and the text stays whole.
        if (err.rfind(size, 0) == 0) err = err.substr(err.find('\n') + 1);
        return {r, err};
    }
    HookGuard hooks_;
    TempDir dir_;
    DisplayContext context_;
};

TEST_F(StartDisplayFailures, EachStepReportsItsText) {
    dir_.write("parlomex.pal", testPalette());
    std::vector<PictureRecord> pics;
    // The five cursor pictures are there from the start, so the first step gets past the cursors
    // and fails at the next need.
    for (const char* n : {"hand2", "hand1", "waitcurs", "pointer2", "pointer1"})
        pics.push_back(makeRecord(n, ' ', solid(4, 4, 0)));
    struct Step {
        std::vector<const char*> add;
        const char* text;
    };
    // The steps build on each other: each adds the picture whose lack stopped the step before.
    // Adding "textcurs" moves the failure from the cursor bitmap to font 1, and "norm42" lets
    // start-up succeed.
    const Step steps[] = {{{}, "new cursor bitmap failed\n"},
                          {{"textcurs"}, "load_font 1 failed\n"},
                          {{"norm32"}, "load_font 2 failed\n"},
                          {{"high65"}, "clubtype_font failed\n"},
                          {{"icon32"}, "status_font failed\n"},
                          {{"stat40"}, "make_pw_font failed\n"},
                          {{"norm42"}, ""}};
    for (const Step& s : steps) {
        for (const char* n : s.add)
            pics.push_back(makeRecord(n, ' ', solid(3, 5, 255)));
        auto [result, err] = start(pics);
        EXPECT_EQ(err, s.text);
        // An empty text stands for success: its first character is 0, so the expected result is 0
        // and not -1.
        EXPECT_EQ(result, *s.text ? -1 : 0) << s.text;
        // After the Display exists the screen stays in graphics mode for the shell.
        EXPECT_EQ(platform::currentMode(), 0x101) << s.text;
    }
    auto [result, err] = start(pics, 0x103);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(platform::screenWidth(), 800);
    // The screen is 800 wide in this mode, yet the display still works in 640 x 480.
    EXPECT_EQ(context_.display->full, Rect(0, 0, 640, 480));
}

TEST_F(StartDisplayFailures, EarlyFailures) {
    platform::setMousePresent(false);
    auto [r1, e1] = start({});
    EXPECT_EQ(r1, -1);
    EXPECT_EQ(e1, "Mouse initialisation failed\n");
    EXPECT_EQ(platform::currentMode(), platform::kDefaultMode);
    platform::setMousePresent(true);
    // The file from the run above has to be closed before it is removed, so that the next start
    // must open it anew.
    closeImageFile();
    std::remove("parlomex.res");
    CaptureStderr();
    EXPECT_EQ(StartDisplay(&context_), -1); // no parlomex.res in the folder
    // The first message has no line end, so the second follows on the same line.
    EXPECT_EQ(GetCapturedStderr(), "Unable to open image filepreload_iamges failed\n");
    auto [r3, e3] = start({}); // no palette
    EXPECT_EQ(r3, -1);
    EXPECT_EQ(e3, "new Display failed\nunable to load palette parlomex\n\n");
}

} // namespace
