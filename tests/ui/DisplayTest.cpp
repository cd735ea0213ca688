/*
 * Checks the drawing layers from the display up to text by drawing on the test platform and
 * reading single pixels back. Each test builds a small resource file in a temporary folder, loads
 * it, and only then makes bitmaps and a display from it. DisplayTest covers construction, injected
 * graphics failures, the cursor's save-under and frames; TextTest adds a frame, a font and a text
 * cursor on top for glyphs, lines and bitmap states. Failures are read from return values and from
 * the error texts the objects keep.
 */
#include "UiTestSupport.h"

#include "ui/BitMap.h"
#include "ui/Display.h"
#include "ui/Font.h"
#include "ui/Frame.h"
#include "ui/ImageFile.h"
#include "ui/ToolkitMemory.h"

#include <gtest/gtest.h>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// A display over a test palette, with cursors from a small resource file:
// a 4 x 4 pointer (AND 0, OR 9), a 6 x 6 wait cursor and a 4 x 4 hand.
class DisplayTest : public ::testing::Test {
protected:
    // The order matters: the resource file must be written and loaded before the bitmaps are made,
    // and these before make() hands them to a display.
    void SetUp() override {
        resetPlatform();
        dir_.write("parlomex.pal", testPalette());
        dir_.write("cursors.res", resourceFile({makeRecord("pand", ' ', solid(4, 4, 0)),
                                                makeRecord("por", ' ', solid(4, 4, 9)),
                                                makeRecord("wait", ' ', solid(6, 6, 0)),
                                                makeRecord("hand", ' ', solid(4, 4, 0))}));
        ASSERT_EQ(preload_images("cursors.res"), 1);
        pointerAnd_ = new BitMap("pand");
        pointerOr_ = new BitMap("por");
        wait_ = new BitMap("wait");
        hand_ = new BitMap("hand");
    }
    void TearDown() override {
        // The display holds the cursor bitmaps it was given, so it is deleted before them.
        // Deleting a null display is harmless.
        delete display_;
        for (BitMap* b : {pointerAnd_, pointerOr_, wait_, hand_})
            delete b;
        closeImageFile();
    }

    // Overwrites display_ without deleting the old one, so a test that makes a second display
    // deletes the first itself. The display made last is left to TearDown. What the constructor
    // prints is kept in stderr_.
    Display* make(std::int16_t mode = 0x101) {
        CaptureStderr();
        display_ = new Display(mode, "parlomex", Rect(0, 0, 640, 480), pointerAnd_, pointerOr_,
                               wait_, hand_, hand_);
        stderr_ = GetCapturedStderr();
        return display_;
    }

    static int pixel(int x, int y) { return platform::pixelAt(x, y); }
    // The right and bottom edges are exclusive, so a 20 x 20 rectangle counts at most 400 pixels.
    static int count(Rect r, int value) {
        int n = 0;
        for (int y = r.y(); y < r.y() + r.h(); ++y)
            for (int x = r.x(); x < r.x() + r.w(); ++x)
                n += pixel(x, y) == value;
        return n;
    }

    HookGuard hooks_;
    TempDir dir_;
    BitMap *pointerAnd_ = nullptr, *pointerOr_ = nullptr, *wait_ = nullptr, *hand_ = nullptr;
    Display* display_ = nullptr;
    std::string stderr_;
};

TEST_F(DisplayTest, ConstructionSetsModeAndFindsBlackAndWhite) {
    Display* d = make();
    ASSERT_EQ(d->error, nullptr);
    EXPECT_EQ(stderr_, "width=640 height=480 bperpel=8 numcols=256\n");
    EXPECT_EQ(d->black, 0);
    EXPECT_EQ(d->white, 255);
    EXPECT_EQ(d->cursorKind, kCursorNone);
    EXPECT_EQ(d->screenSize, Size(640, 480));
    EXPECT_EQ(platform::palette()[255], 0x3f3f3fu);
    delete d;
    // The pointer is cleared so that TearDown cannot delete the same display again if the test
    // ends before another is made.
    display_ = nullptr;
    EXPECT_EQ(platform::currentMode(), platform::kDefaultMode);
    // The mode decides the screen size, while the drawing area stays the rectangle handed in: 800
    // x 600 against 640 x 480.
    d = make(0x103);
    EXPECT_EQ(d->screenSize, Size(800, 600));
    EXPECT_EQ(d->full, Rect(0, 0, 640, 480));
}

TEST_F(DisplayTest, PaletteRules) {
    auto palette = testPalette();
    // Stores an entry as four bytes, lowest first: entry 17 fills bytes 68 to 71.
    auto setEntry = [&](std::vector<std::uint8_t>& p, int i, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            p[4 * i + k] = static_cast<std::uint8_t>(v >> (8 * k));
    };
    // Black now stands at 0 and 17 and white at 30 and 255. Taking the last match gives 17 and
    // 255, where taking the first would give 0 and 30.
    std::vector<std::uint8_t> twice = palette;
    setEntry(twice, 17, 0);
    setEntry(twice, 30, 0x3f3f3f);
    twice.insert(twice.end(), 100, 1); // longer than 1024 bytes: the rest is ignored
    dir_.write("parlomex.pal", twice);
    Display* d = make();
    ASSERT_EQ(d->error, nullptr);
    EXPECT_EQ(d->black, 17); // the last match wins
    EXPECT_EQ(d->white, 255);
    delete d;

    // Entry 255 was the only white, so the search fails after the mode has been set, and the
    // constructor has to put the default mode back.
    std::vector<std::uint8_t> noWhite = palette;
    setEntry(noWhite, 255, 0x101010);
    dir_.write("parlomex.pal", noWhite);
    d = make();
    EXPECT_STREQ(d->error, "Unable to locate black/white in colour palette");
    EXPECT_EQ(platform::currentMode(), platform::kDefaultMode);
    delete d;

    // A palette is 256 entries of four bytes, so 1023 bytes is one short and counts as a failed
    // load.
    palette.resize(1023);
    dir_.write("parlomex.pal", palette);
    d = make();
    EXPECT_STREQ(d->error, "unable to load palette parlomex\n");
    EXPECT_EQ(d->palette, nullptr);
}

TEST_F(DisplayTest, GraphicsFailuresGiveTheirTexts) {
    struct Case {
        platform::GraphicsCall call;
        const char* text;
    };
    // Each case breaks one graphics call that the constructor makes, and the text tells which step
    // failed. The fault must be set before make() and cleared afterwards, or it would spill into
    // the next case.
    const Case cases[] = {{platform::GraphicsCall::SetMode, "Unable to set requested mode"},
                          {platform::GraphicsCall::RemapPalette, "Failed to set all black palette"},
                          {platform::GraphicsCall::SetColor, "Failed to set colour for fill"},
                          {platform::GraphicsCall::Rectangle, "Failed to fill display with black"}};
    for (const Case& c : cases) {
        platform::setGraphicsFault(c.call, true);
        Display* d = make();
        EXPECT_STREQ(d->error, c.text);
        platform::setGraphicsFault(c.call, false);
        delete d;
        display_ = nullptr;
    }
    Display* d = make();
    ASSERT_EQ(d->error, nullptr);
    platform::setGraphicsFault(platform::GraphicsCall::PutImage, true);
    // Drawing calls report failure twice, by a zero or null result and by the error text, and the
    // display stays usable afterwards.
    EXPECT_EQ(d->PutImage(Rect(0, 0, 1, 1), pointerOr_->image, 3), 0);
    EXPECT_STREQ(d->error, "_putimage failed in Display::PutImage");
    platform::setGraphicsFault(platform::GraphicsCall::PutImage, false);
    platform::setGraphicsFault(platform::GraphicsCall::GetImage, true);
    EXPECT_EQ(d->GetImage(Rect(0, 0, 2, 2)), nullptr);
    EXPECT_STREQ(d->error, "_getimage failed in Display::GetImage");
    platform::setGraphicsFault(platform::GraphicsCall::GetImage, false);
    platform::setGraphicsFault(platform::GraphicsCall::Rectangle, true);
    EXPECT_EQ(d->Box(Rect(0, 0, 2, 2), 1), 0);
    EXPECT_STREQ(d->error, "_rectangle failed in Display::Box");
    EXPECT_EQ(d->PutBox(Rect(0, 0, 2, 2), 1), 0);
    EXPECT_STREQ(d->error, "_rectangle failed in Display::PutBox");
    platform::setGraphicsFault(platform::GraphicsCall::Rectangle, false);
    // A call that succeeds clears the error text of the failure before it.
    EXPECT_EQ(d->Box(Rect(0, 0, 2, 2), 1), 1);
    EXPECT_EQ(d->error, nullptr);
}

TEST_F(DisplayTest, CursorSavesAndRestoresTheScreen) {
    Display* d = make();
    // The last argument of Box picks white or black: 1 paints pixels of 255 and 0 paints pixels of
    // 0.
    d->Box(Rect(0, 0, 640, 480), 1);
    EXPECT_EQ(d->SetCursor(kCursorPointer), kCursorNone);
    // The pointer combines the screen with AND 0 and then OR 9, so it shows 9 on any background.
    // It covers 0 to 3 both ways, which leaves (4,4) white.
    EXPECT_EQ(pixel(0, 0), 9);
    EXPECT_EQ(pixel(3, 3), 9);
    EXPECT_EQ(pixel(4, 4), 255);
    EXPECT_EQ(d->SetCursor(kCursorPointer), kCursorPointer); // same kind: nothing drawn
    d->MoveCursor(Point(100, 50));
    EXPECT_EQ(pixel(0, 0), 255);
    EXPECT_EQ(pixel(100, 50), 9);
    d->MoveCursor(Point(900, 900)); // clamped to the last column and row of full
    EXPECT_EQ(d->cursorRect.origin, Point(639, 479));
    EXPECT_EQ(pixel(639, 479), 9);
    EXPECT_EQ(pixel(100, 50), 255);
    // Drawing under the cursor keeps it on top and the save-under current.
    d->MoveCursor(Point(10, 10));
    // The box covers 8 to 17 and the pointer 10 to 13, so (11,11) still shows the cursor and
    // (17,17) the box. Hiding the cursor must then uncover the new black and not the white saved
    // earlier.
    d->Box(Rect(8, 8, 10, 10), 0);
    EXPECT_EQ(pixel(11, 11), 9);
    EXPECT_EQ(pixel(17, 17), 0);
    d->SetCursor(kCursorNone);
    EXPECT_EQ(pixel(11, 11), 0);
    EXPECT_EQ(pixel(10, 10), 0);
}

TEST_F(DisplayTest, CursorKindsOfDifferentSizesLeaveNoTrail) {
    Display* d = make();
    d->Box(Rect(0, 0, 640, 480), 1);
    // Moving while no cursor is shown only sets the place where the next kind appears.
    d->MoveCursor(Point(50, 50));
    d->SetCursor(kCursorWait); // 6 x 6, larger than the pointer
    // (55,55) is the far corner of the 6 x 6 cursor and lies outside a 4 x 4 one. Restoring with
    // the pointer's size would leave this pixel behind.
    EXPECT_EQ(pixel(55, 55), 0);
    EXPECT_EQ(d->cursorRect.size, Size(6, 6));
    d->MoveCursor(Point(200, 200));
    EXPECT_EQ(pixel(55, 55), 255) << "the wait cursor left a trail";
    d->SetCursor(kCursorPointer);
    d->SetCursor(kCursorNone);
    // The area takes in both cursors that stood at (200,200), so 400 white pixels mean that
    // neither left anything.
    EXPECT_EQ(count(Rect(190, 190, 20, 20), 255), 400);
}

TEST_F(DisplayTest, DrawingTouchingTheCursorEdgeDoesNotHideIt) {
    Display* d = make();
    d->MoveCursor(Point(20, 20));
    d->SetCursor(kCursorPointer);
    // The buffer's address serves as a sign: if it is unchanged after the put, the pixels under
    // the cursor were not saved anew.
    std::uint8_t* saved = d->saveUnder;
    // A put whose rectangle only touches the cursor's left edge.
    std::vector<std::uint8_t> raw = {1, 0, 1, 0, 8, 0, 5};
    // The put covers column 19 only and the cursor begins at 20. With exclusive right edges the
    // two touch without overlapping.
    EXPECT_EQ(d->PutImage(Rect(19, 20, 1, 1), raw.data(), 3), 1);
    EXPECT_EQ(pixel(19, 20), 5);
    EXPECT_EQ(pixel(20, 20), 9);
    EXPECT_EQ(d->saveUnder, saved);
    // SetClip returns the rectangle that was in force before, which lets a caller put it back
    // later.
    Rect old = d->SetClip(Rect(-50, -50, 2000, 2000));
    EXPECT_EQ(old, Rect(0, 0, 640, 480));
    EXPECT_EQ(d->SetClip(old), Rect(-50, -50, 2000, 2000)); // as handed, not cut
}

TEST_F(DisplayTest, FramesTranslateClipAndMapPoints) {
    Display* d = make();
    d->Box(Rect(0, 0, 640, 480), 1);
    // Drawing coordinates are relative to the frame's corner, so (0,0) in the frame is (100,100)
    // on the screen.
    Frame f(d, Rect(100, 100, 50, 40), Point(0, 0));
    ASSERT_EQ(f.Fill(Rect(0, 0, 5, 5), 0), 1);
    EXPECT_EQ(pixel(100, 100), 0);
    EXPECT_EQ(pixel(99, 99), 255);
    // The fill starts at (145,135) on the screen and would reach past the frame, whose last pixel
    // is (149,139).
    f.Fill(Rect(45, 35, 20, 20), 0); // clipped to the frame's rectangle
    EXPECT_EQ(pixel(149, 139), 0);
    EXPECT_EQ(pixel(150, 140), 255);
    f.SetOrigin(Point(0, 20)); // scrolled: drawing moves 20 rows up
    // Row 30 less the origin's 20 plus the frame's 100 gives screen row 110.
    f.Fill(Rect(10, 30, 1, 1), 0);
    EXPECT_EQ(pixel(110, 110), 0);
    // ToLocal undoes that mapping and then subtracts the rectangle's corner. Screen x 115 is frame
    // x 15, one past a rectangle of 10 to 14, and a point outside gives (-1,-1).
    EXPECT_EQ(f.ToLocal(Point(110, 110), Rect(10, 30, 5, 5)), Point(0, 0));
    EXPECT_EQ(f.ToLocal(Point(115, 110), Rect(10, 30, 5, 5)), Point(-1, -1));
    EXPECT_EQ(f.ToLocal(Point(110, 115), Rect(10, 30, 5, 5)), Point(-1, -1));
    // Clear ignores the origin; the frame's rectangle stays as the clip.
    f.Clear(0);
    EXPECT_EQ(count(Rect(100, 100, 50, 40), 0), 50 * 40);
    EXPECT_EQ(f.SetRect(Rect(0, 0, 0, 0)), Rect(100, 100, 50, 40));
    f.Fill(Rect(0, 0, 10, 10), 0); // an empty frame draws nothing and succeeds
    EXPECT_EQ(f.error, nullptr);
    EXPECT_EQ(pixel(0, 0), 255);
}

} // namespace

namespace {

// Glyphs of a small proportional font "t": space 3 wide, 'A' 5, 'B' 7, all 4
// high, ink 0 on paper 255; a text cursor of 2 x 4.
class TextTest : public DisplayTest {
protected:
    // The base class makes its bitmaps from cursors.res, which is then closed and replaced by
    // text.res. The display made here is given those earlier bitmaps.
    void SetUp() override {
        DisplayTest::SetUp();
        closeImageFile();
        Canvas a(5, 4, 0), b(7, 4, 0), space(3, 4, 255), tall(2, 9, 0);
        dir_.write(
            "text.res",
            resourceFile({makeRecord("pand", ' ', solid(4, 4, 0)),
                          makeRecord("por", ' ', solid(4, 4, 9)), makeRecord("t32", ' ', space),
                          makeRecord("t65", ' ', a), makeRecord("t66", ' ', b),
                          makeRecord("cur", ' ', solid(2, 4, 255)), makeRecord("o32", ' ', space),
                          makeRecord("v9", ' ', tall)}));
        ASSERT_EQ(preload_images("text.res"), 1);
        make();
        ASSERT_EQ(display_->error, nullptr);
        frame_ = new Frame(display_, Rect(0, 0, 640, 480), Point(0, 0));
        font_ = Font::Load("t", 255);
        ASSERT_NE(font_, nullptr);
        cursor_ = new BitMap("cur");
        // The screen starts at 0, the same value as ink, so row() shows untouched background as
        // '#' too and only painted paper stands out.
        display_->Box(Rect(0, 0, 640, 480), 0);
    }
    void TearDown() override {
        delete cursor_;
        // The frame was made on the display, so it goes before the base class deletes the display.
        delete frame_;
        DisplayTest::TearDown();
    }

    // Row 0 of the line as a string: '#' ink, '.' paper, '?' anything else.
    std::string row(int x, int y, int w) {
        std::string s;
        for (int i = 0; i < w; ++i) {
            int v = pixel(x + i, y);
            s += v == 0 ? '#' : (v == 255 ? '.' : '?');
        }
        return s;
    }

    Frame* frame_ = nullptr;
    Font* font_ = nullptr; // fonts live for the program
    BitMap* cursor_ = nullptr;
};

TEST_F(TextTest, FontMetrics) {
    EXPECT_EQ(font_->MaxSize(), Size(7, 4));
    EXPECT_EQ(font_->MinSize(), Size(3, 4));
    EXPECT_EQ(font_->CharWidth('A'), 5);
    // 200 wraps to 72, which is 'H'; neither font record exists for it here, so both sides give
    // the space's width.
    EXPECT_EQ(font_->CharWidth(200), font_->CharWidth(72)); // codes above 127 wrap
    EXPECT_EQ(font_->CharWidth('z'), 3);                    // missing: the space picture
    EXPECT_EQ(font_->TextWidth("AB A"), 5 + 7 + 3 + 5);
    EXPECT_EQ(font_->TextWidth(""), 0);
    Point pen(0, 0);
    // The second argument is the number of characters to draw. With 0 the pen stays put, and with
    // 2 it moves on by 5 + 7 = 12.
    EXPECT_EQ(font_->PutText("AB", 0, frame_, pen), 1);
    EXPECT_EQ(pen, Point(0, 0));
    EXPECT_EQ(font_->PutText("AB", 2, frame_, pen), 1);
    EXPECT_EQ(pen, Point(12, 0));
    // Valid codes are 0 to 127. A refused definition also leaves the font's largest size as it
    // was.
    EXPECT_EQ(font_->DefChar(128, cursor_), 0);
    EXPECT_STREQ(font_->error, "Bad character index in Font::DefChar");
    EXPECT_EQ(font_->DefChar(-1, cursor_), 0);
    EXPECT_EQ(font_->MaxSize(), Size(7, 4));

    // Font "o" has a picture for the space only, and that is enough to load: its other characters
    // fall back to it.
    Font* one = Font::Load("o", 255);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->CharWidth('Q'), 3);
    EXPECT_EQ(Font::Load("nofont", 255), nullptr) << "a font without pictures must not load";
    // One picture stands for the printable characters tried here, so '1' is as wide as 'A', while
    // code 0 takes no width.
    Font* stars = Font::LoadSingleGlyph("t", 65);
    ASSERT_NE(stars, nullptr);
    EXPECT_EQ(stars->CharWidth('1'), 5);
    EXPECT_EQ(stars->CharWidth(0), 0);
    EXPECT_EQ(Font::LoadSingleGlyph("t", 99), nullptr);
}

TEST_F(TextTest, DrawTextLineCases) {
    struct Case {
        const char* what;
        const char* text;
        int width;
        int offset;
        int cursor;
        const char* expect; // row 0 of the line, 20 pixels
    };
    // The cursor inverts what it covers: on the 'B' at column 5 it turns two ink columns into
    // paper, and on paper it shows as ink. In "ABAB" three glyphs end at 17 and the last would
    // need 24, so it is left out whole. With an offset of 2 the 'A' would start at -2 and is
    // dropped, and the 'B' starts at 5 - 2 = 3.
    const Case cases[] = {
        {"empty text paints white", "", 20, 0, -1, "...................."},
        {"cursor at 0 on empty text", "", 20, 0, 0, "##.................."},
        {"two glyphs then white", "AB", 20, 0, -1, "############........"},
        {"cursor XORs the glyph", "AB", 20, 0, 1, "#####..#####........"},
        {"only whole characters", "ABAB", 20, 0, -1, "#################..."},
        {"cursor beyond the drawn text", "ABAB", 20, 0, 3, "###################."},
        {"a glyph ending at the edge is drawn", "ABA", 17, 0, -1, "#################..."},
        {"offset drops a glyph that starts left", "AB", 20, 2, -1, "...#######.........."},
        {"negative offset moves the text right", "A", 20, -4, -1, "....#####..........."},
    };
    for (const Case& c : cases) {
        // Repainting black for each case keeps the paper of the previous line from passing for
        // paper drawn by this one.
        display_->Box(Rect(0, 0, 40, 10), 0);
        // The line is 20 wide on screen; a narrower rectangle leaves black beyond it.
        const char* err = drawTextLine(c.text, frame_, Rect(0, 0, c.width, 4),
                                       static_cast<std::int16_t>(c.offset), font_,
                                       c.cursor >= 0 ? cursor_ : nullptr, c.cursor);
        EXPECT_EQ(err, nullptr) << c.what;
        std::string expect = c.expect;
        // With a width of 17, columns 17 to 19 lie outside the line's rectangle and must still be
        // black, so the expected text is changed there.
        for (int i = c.width; i < 20; ++i)
            expect[static_cast<size_t>(i)] = '#';
        EXPECT_EQ(row(0, 0, 20), expect) << c.what;
    }
    // A glyph that failed to load reports its error.
    font_->DefChar('Q', new BitMap("gone"));
    // text.res has no record "gone", so the glyph exists without an image, and the bitmap's own
    // error text is what the line call returns.
    EXPECT_STREQ(drawTextLine("Q", frame_, Rect(0, 0, 20, 4), 0, font_),
                 "Bitmap image unloaded in BitMap::PutImage");
}

TEST_F(TextTest, BitMapDrawingStates) {
    // With 1 as the last argument the image is unpacked at the first draw and then kept: the mode
    // falls to 0, the packed data is gone, and the second draw still works.
    BitMap lazy("t65", 255, 1);
    ASSERT_EQ(lazy.error, nullptr);
    EXPECT_EQ(lazy.PutImage(frame_, Point(0, 0)), 1);
    EXPECT_EQ(lazy.mode, 0);
    EXPECT_EQ(lazy.packed, nullptr);
    EXPECT_EQ(lazy.PutImage(frame_, Point(10, 0)), 1);
    // With 2 the packed data stays and the image is dropped again after the draw.
    BitMap each("t66", 255, 2);
    EXPECT_EQ(each.PutImage(frame_, Point(20, 0)), 1);
    EXPECT_EQ(each.image, nullptr);
    EXPECT_NE(each.packed, nullptr);
    BitMap gone("gone");
    // A bitmap whose record is missing can be constructed; drawing it is what returns 0.
    EXPECT_EQ(gone.PutImage(frame_, Point(0, 0)), 0);
    EXPECT_STREQ(gone.error, "Bitmap image unloaded in BitMap::PutImage");
    lazy.Unload();
    // Drawing after Unload fails even though the same bitmap was drawn before.
    EXPECT_EQ(lazy.PutImage(frame_, Point(0, 0)), 0);
    display_->Box(Rect(0, 0, 20, 20), 1);
    BitMap b("t65");
    // The box takes the bitmap's size, 5 x 4, so it covers columns 2 to 6 and rows 2 to 5. The
    // pixels at column 7 and row 6 are the first ones outside.
    EXPECT_EQ(b.FillBox(frame_, Point(2, 2), 0), 1);
    EXPECT_EQ(pixel(2, 2), 0);
    EXPECT_EQ(pixel(6, 5), 0);
    EXPECT_EQ(pixel(7, 2), 255);
    EXPECT_EQ(pixel(2, 6), 255);
    // A bitmap made without a name counts as empty and not as failed: drawing it succeeds and
    // paints nothing.
    BitMap empty;
    EXPECT_EQ(empty.PutImage(frame_, Point(0, 0)), 1);
    EXPECT_EQ(empty.Size(), Size(0, 0));
}

TEST_F(TextTest, NewBitMapFailureIsFatal) {
    hooks_.clearTrace();
    // new_BitMap treats a missing record as fatal, unlike the plain constructor, and the fatal
    // error arrives here as an exception. FAIL is reached only if the call returns.
    try {
        new_BitMap("absent");
        FAIL() << "no fatal error";
    } catch (const FatalCalled& e) {
        EXPECT_STREQ(e.what(), "Cannot load BitMap: absent");
    }
    // The trace line names the bitmap as well and is still there after the exception.
    EXPECT_NE(hooks_.trace().find("new_BitMap failed: absent\n"), std::string::npos);
    // On success the caller owns the bitmap and deletes it.
    BitMap* ok = new_BitMap("t65");
    EXPECT_EQ(ok->Size(), Size(5, 4));
    delete ok;
}

} // namespace
