/*
 * Types keys and sets text in single-line fields, in boxes of several lines and in the DataEntry
 * wrapper round either, then compares text, cursor, scroll, focus and drawn pixels with worked
 * values. The fixtures build each widget on the shared full frame, so the expected numbers follow
 * from 6 x 13 glyphs, save in the scroll test, which builds its own font. The box fixture extends
 * the field fixture so that one test can hold both kinds. Keys are sent after Show, except through
 * DataEntry.
 */
#include "UiTestSupport.h"

#include "ui/BitMap.h"
#include "ui/DataEntry.h"
#include "ui/DisplayContext.h"
#include "ui/Field.h"
#include "ui/Font.h"
#include "ui/Frame.h"
#include "ui/Keyboard.h"
#include "ui/TextBox.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The normal font is 6 pixels wide and 13 high; the text cursor 2 x 13.
class FieldTest : public ScreenTest {
protected:
    // The rectangle is the text area alone; a frame is drawn outside it. The error check does not
    // stop the test, so a field that failed to build is still returned.
    std::unique_ptr<Field> field(Rect r, int centred = 0, int framed = 0) {
        auto f = std::make_unique<Field>("f", context_->fullFrame, r, context_->normalFont,
                                         context_->textCursor, centred, framed);
        EXPECT_EQ(f->error, nullptr);
        return f;
    }
    // Columns of the row band [x, x+w) that hold any ink (0) in rows y..y+12.
    static std::string inked(int x, int y, int w) {
        // One character per column, so an index into the string is also a distance in pixels from
        // x.
        std::string s;
        for (int i = 0; i < w; ++i) {
            bool any = false;
            for (int j = 0; j < 13; ++j)
                any |= pixel(x + i, y + j) == 0;
            s += any ? '#' : '.';
        }
        return s;
    }
};

TEST_F(FieldTest, CapacityFollowsTheNarrowestGlyph) {
    auto f = field(Rect(100, 100, 84, 13));
    // 84 pixels / 6 per glyph = 14 characters.
    EXPECT_EQ(f->capacity, 14);
    f->Show();
    // The fifteenth letter, 'o', meets a full field and is dropped; the first fourteen stay as
    // they were.
    for (int i = 0; i < 15; ++i)
        f->NewChar('a' + i);
    EXPECT_STREQ(f->GetText(), "abcdefghijklmn");
    // Text that is too long is cut to the capacity rather than refused, and the cursor ends up
    // behind the last character kept.
    f->SetText("0123456789abcdefghij");
    EXPECT_STREQ(f->GetText(), "0123456789abcd");
    EXPECT_EQ(f->cursor, 14);
}

TEST_F(FieldTest, KeysEditAtTheCursor) {
    struct Case {
        std::vector<int> keys;
        const char* text;
        int cursor;
    };
    // The cursor counts the characters to its left. Backspace at the start and Del at the end
    // change nothing, and codes outside the printable range are ignored, yet NewChar returns 1 for
    // them too.
    const Case cases[] = {
        {{'a', 'b', 'c'}, "abc", 3},
        {{'a', 'b', key::Left, 'X'}, "aXb", 2},
        {{'a', 'b', key::Home, key::Del}, "b", 0},
        {{'a', 'b', key::Home, key::Right, key::Backspace}, "b", 0},
        {{'a', key::Backspace, key::Backspace}, "", 0},
        {{'a', 'b', key::Home, key::End, 'c'}, "abc", 3},
        {{'a', 0, 256, key::Tab, key::Enter, key::Escape, 127, 31, key::F1, 'b'}, "ab", 2},
        {{'a', key::Del}, "a", 1},
    };
    for (const Case& c : cases) {
        // A new field for each case, so that no text or cursor position carries over.
        auto f = field(Rect(10, 10, 120, 13));
        f->Show();
        for (int k : c.keys)
            EXPECT_EQ(f->NewChar(k), 1);
        EXPECT_STREQ(f->GetText(), c.text);
        EXPECT_EQ(f->cursor, c.cursor);
    }
}

TEST_F(FieldTest, ScrollKeepsTheCursorInView) {
    hideCursor();
    // Letters 6 wide, '.' 2 wide: the capacity counts the narrowest glyph.
    Font font;
    // Every character shares the 6 pixel 'a' picture; '.' is then replaced by the 2 pixel cursor
    // picture, which makes it the narrowest glyph.
    for (int c = 0; c < 128; ++c)
        font.DefChar(c, context_->normalFont->glyphs[int{'a'}]);
    font.DefChar('.', context_->textCursor);
    Field f("f", context_->fullFrame, Rect(100, 100, 60, 13), &font, context_->textCursor);
    // 60 / 2 = 30 characters, though just ten letters fit in view. The field can therefore hold
    // more than it shows and has to scroll.
    EXPECT_EQ(f.capacity, 30);
    f.Show();
    f.SetFocus(1);
    for (int i = 0; i < 20; ++i)
        f.NewChar('a');
    EXPECT_EQ(f.scroll, 20 * 6 + 2 - 60); // the cursor sits at the right edge
    f.NewChar(key::Home);
    EXPECT_EQ(f.scroll, 0);
    f.NewChar(key::End);
    EXPECT_EQ(f.scroll, 62);
    // Eight steps take the cursor from 20 to 12, at 12 * 6 = 72 pixels in the text. That is 72 -
    // 62 = 10 pixels from the left edge, more than one glyph, so the scroll stays.
    for (int i = 0; i < 8; ++i)
        f.NewChar(key::Left);
    EXPECT_EQ(f.scroll, 62); // still in view
    f.NewChar(key::Left);    // within one glyph of the left edge: five stay visible
    EXPECT_EQ(f.cursor, 11);
    // Cursor 11 is at 66, just 4 pixels from the edge at scroll 62. The new scroll of 36 leaves 30
    // pixels, five glyphs, to its left.
    EXPECT_EQ(f.scroll, 6 * 6);
}

TEST_F(FieldTest, CentredTextAndFocusByClick) {
    hideCursor();
    auto f = field(Rect(100, 100, 60, 13), 1);
    f->SetText("abc");
    f->Show();
    // Centring is a negative scroll: 18 pixels of text in 60 give -21, which moves the text 21
    // pixels to the right.
    EXPECT_EQ(f->scroll, (18 - 60) / 2);
    EXPECT_EQ(inked(100, 100, 60).find('#'), 21u); // equal space both sides

    auto g = field(Rect(100, 200, 60, 13));
    g->SetText("abcdef");
    g->Show();
    struct Case {
        int x;
        int cursor;
    };
    // A click goes to the nearest gap between glyphs: 2 is nearer to 0, while 3 is half a glyph
    // and rounds up to 1. Past the 36 pixels of text the cursor stops at the end, 6.
    for (Case c : {Case{0, 0}, Case{2, 0}, Case{3, 1}, Case{8, 1}, Case{9, 2}, Case{59, 6}}) {
        g->FocusAt(Point(c.x, 0));
        EXPECT_EQ(g->cursor, c.cursor) << c.x;
        EXPECT_EQ(g->focus, 1);
    }
    EXPECT_EQ(g->HitPoint(Point(105, 203)), Point(5, 3));
    // The field covers columns 100 to 159, so 160 is already outside and gives (-1, -1).
    EXPECT_EQ(g->HitPoint(Point(160, 203)), Point(-1, -1));
    // The point that HitPoint returns for a miss takes the focus away when passed on to FocusAt.
    g->FocusAt(Point(-1, -1));
    EXPECT_EQ(g->focus, 0);
}

TEST_F(FieldTest, HiddenFieldsDrawNothingAndFramesSitOutside) {
    hideCursor();
    context_->fullFrame->Clear(1);
    auto f = field(Rect(100, 100, 60, 13), 0, 1);
    f->SetText("text");
    // The area checked reaches well past the frame, so neither text nor outline may appear before
    // Show.
    EXPECT_EQ(count(Rect(90, 90, 80, 40), 255), 80 * 40);
    f->Show();
    EXPECT_EQ(pixel(98, 98), 0);   // outline two pixels outside
    // The text area ends at column 159 and row 112; two pixels further gives 161 and 114.
    EXPECT_EQ(pixel(161, 114), 0); // right and bottom edges
    EXPECT_EQ(pixel(99, 99), 255);
    EXPECT_NE(inked(100, 100, 24), "........................");
    f->HaltRender();
    f->SetText("other");
    EXPECT_STREQ(f->GetText(), "other"); // changed, not drawn
}

// Inherits field(), which the DataEntry test needs beside a box.
class TextBoxTest : public FieldTest {
protected:
    std::unique_ptr<TextBox> box(int lines, int framed = 0) {
        auto b = std::make_unique<TextBox>("tb", context_->fullFrame, Rect(50, 50, 120, 13 * lines),
                                           context_->normalFont, context_->textCursor, framed);
        EXPECT_EQ(b->error, nullptr);
        // The number of lines comes from the height: 39 pixels / 13 = 3.
        EXPECT_EQ(b->Lines(), lines);
        return b;
    }
};

TEST_F(TextBoxTest, SetAndGetText) {
    auto b = box(3);
    EXPECT_EQ(b->SetText("a\n\nb"), 1);
    EXPECT_STREQ(b->GetField(0), "a");
    EXPECT_STREQ(b->GetField(1), "b");
    EXPECT_STREQ(b->GetField(2), "");
    EXPECT_EQ(b->SetText("1\n2\n3\n4"), 0);
    EXPECT_STREQ(b->error, "TextBox::SetText - too many lines");
    // The call reports failure, but the lines that fit have been stored.
    EXPECT_STREQ(b->GetField(2), "3");

    b->SetField(0, "x");
    b->SetField(1, "");
    b->SetField(2, "z");
    char buffer[32];
    // Unlike SetText, GetText keeps an empty line, so text with blank lines does not survive a
    // round trip. The limit leaves out the closing zero: at 4, four characters are written and the
    // zero follows.
    EXPECT_EQ(b->GetText(buffer, 30), 1);
    EXPECT_STREQ(buffer, "x\n\nz");
    b->SetField(1, "yyyy");
    EXPECT_EQ(b->GetText(buffer, 4), 0);
    EXPECT_STREQ(b->error, "TextBox::GetText - too much text");
    EXPECT_STREQ(buffer, "x\nyy");
    EXPECT_EQ(b->GetText(buffer, 7), 0);
    EXPECT_STREQ(buffer, "x\nyyyy\n"); // the line that ends at the limit keeps its newline
    // "x", newline, "yyyy", newline and "z" make 8 characters, exactly the limit.
    EXPECT_EQ(b->GetText(buffer, 8), 1);
    EXPECT_STREQ(buffer, "x\nyyyy\nz");

    EXPECT_EQ(b->SetField(3, "no"), 0);
    EXPECT_STREQ(b->error, "Range error in TextBox::SetField");
    EXPECT_EQ(b->GetField(-1), nullptr);
    EXPECT_STREQ(b->error, "Range error in TextBox::GetField");
}

TEST_F(TextBoxTest, EnterMovesTheFocusDownAndWraps) {
    auto b = box(2);
    b->Show();
    int consumed = -1;
    EXPECT_EQ(b->NewChar('a', &consumed, 0), 1); // no line focused: nothing happens
    EXPECT_EQ(consumed, 1);
    EXPECT_STREQ(b->GetField(0), "");
    b->Focus(0);
    b->NewChar('a', &consumed, 0);
    b->NewChar(key::Enter, &consumed, 0);
    EXPECT_EQ(b->focusLine, 1);
    b->NewChar('b', &consumed, 0);
    b->NewChar(key::Enter, &consumed, 1);
    EXPECT_EQ(b->focusLine, 0); // wrapped
    b->Focus(1);
    b->NewChar(key::Enter, &consumed, 0);
    EXPECT_EQ(consumed, 0); // given back to the caller
    EXPECT_EQ(b->focusLine, -1);
    EXPECT_EQ(b->lines[1]->focus, 0);
    EXPECT_STREQ(b->GetField(0), "a");
    EXPECT_STREQ(b->GetField(1), "b");
}

TEST_F(TextBoxTest, FocusRulesAndRanges) {
    auto b = box(3);
    b->Show();
    // 30 / 13 = 2, so the click falls in the third line.
    EXPECT_EQ(b->FocusAt(Point(10, 30)), 1);
    EXPECT_EQ(b->focusLine, 2);
    EXPECT_EQ(b->FocusAt(Point(10, 900)), 1); // clamped to the last line
    EXPECT_EQ(b->focusLine, 2);
    EXPECT_EQ(b->Focus(5), 0);
    EXPECT_STREQ(b->error, "Range error in TextBox::Focus");
    EXPECT_EQ(b->focusLine, -1);
    EXPECT_EQ(b->lines[2]->focus, 0) << "the old line keeps no cursor while keys go nowhere";
    EXPECT_EQ(b->FocusAt(Point(-1, -1)), 1);
    EXPECT_EQ(b->HitPoint(Point(51, 51)), Point(1, 1));
}

TEST_F(TextBoxTest, DataEntryGivesEnterBack) {
    auto f = field(Rect(10, 10, 60, 13));
    auto b = box(2);
    // The wrappers borrow the widgets, which the unique_ptrs above go on owning.
    DataEntry fe(f.get()), be(b.get());
    // Starts at 1 so that the 0 expected below must have been written by the call.
    int consumed = 1;
    fe.FocusOn();
    EXPECT_EQ(fe.NewChar(key::Enter, &consumed), 1);
    EXPECT_EQ(consumed, 0);
    fe.NewChar('q', &consumed);
    EXPECT_EQ(consumed, 1);
    EXPECT_STREQ(f->GetText(), "q");
    be.FocusOn();
    EXPECT_EQ(b->focusLine, 0);
    be.NewChar(key::Enter, &consumed);
    EXPECT_EQ(consumed, 1);
    be.NewChar(key::Enter, &consumed); // the last line, without wrap
    EXPECT_EQ(consumed, 0);
    // A type that is neither field nor box: each call leaves a trace line and returns a harmless
    // value without using the null pointer.
    DataEntry odd(7, nullptr);
    hooks_.clearTrace();
    EXPECT_EQ(odd.Render(), 0);
    odd.HaltRender();
    EXPECT_EQ(odd.HitTest(Point(1, 1)), Point(-1, -1));
    EXPECT_EQ(odd.NewChar('a', &consumed), 1);
    EXPECT_EQ(hooks_.trace(), "DataEntry::Render - unexpected type 7\n"
                              "DataEntry::HaltRender - unexpected type 7\n"
                              "DataEntry::HitTest - unexpected type 7\n"
                              "DataEntry::NewChar - unexpected type 7\n");
}

} // namespace
