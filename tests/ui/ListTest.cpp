/*
 * Two list widgets are tested, both by their returned state and by the pixels they paint. ListBox
 * has a fixed number of lines and scrolling shifts the text itself, while ScrollBox keeps a
 * growing list and moves a window over it, whose first line is top. In both, -1 stands for no
 * selection, and a refused call returns 0 or nullptr and leaves its reason in error. The fixture
 * builds the boxes and rowLook reads a row's font back from the screen.
 */
#include "UiTestSupport.h"

#include "ui/DisplayContext.h"
#include "ui/Font.h"
#include "ui/Frame.h"
#include "ui/ListBox.h"
#include "ui/ScrollBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// norm is 6 x 13 (ink 0, paper 255); high 6 x 13 on paper 10; hot ink 249.
class ListTest : public ScreenTest {
protected:
    std::unique_ptr<ListBox> list(Rect r, Font* selected = nullptr) {
        auto b = std::make_unique<ListBox>("lb", context_->fullFrame, r, context_->normalFont,
                                           selected != nullptr ? selected : context_->highFont);
        EXPECT_EQ(b->error, nullptr);
        return b;
    }
    // The height is an exact multiple of 13, so the box shows just the requested number of rows.
    // Its corner at (300, 100) is repeated in the rowLook and HitTest calls of the tests.
    std::unique_ptr<ScrollBox> scroll(int lines, int selectable = 1) {
        auto b = std::make_unique<ScrollBox>("sb", context_->fullFrame,
                                             Rect(300, 100, 120, 13 * lines), context_->normalFont,
                                             context_->highFont, context_->hotFont, selectable, 0);
        EXPECT_EQ(b->visibleLines, lines);
        return b;
    }
    static std::vector<std::string> lines(ListBox& b) {
        std::vector<std::string> out;
        // The index stays below GetLines, because GetField returns nullptr out of range and a
        // std::string cannot be built from that.
        for (int i = 0; i < b.GetLines(); ++i)
            out.push_back(b.GetField(i));
        return out;
    }
    // Which font painted row r of a box at (x, y): 'h' high paper, 'o' hot ink, 'n' plain.
    static char rowLook(int x, int y, int r) {
        Rect row(x, y + 13 * r, 60, 13);
        // High paper is tested first, so it decides when both colours occur. A hot row is
        // recognised by its ink alone and therefore needs visible text; a blank one would read as
        // 'n'.
        if (count(row, 10) > 0) return 'h';
        if (count(row, 249) > 0) return 'o';
        return 'n';
    }
};

TEST_F(ListTest, MetricsComeFromBothFonts) {
    Font* big = Font::Load("big", 255);
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(big->MaxSize().h, 15);
    // Each measure takes the font that fits worst or best: the taller one sets the line height,
    // the narrower one the number of characters per line.
    auto b = list(Rect(10, 10, 90, 200), big);
    EXPECT_EQ(b->GetLines(), 13); // 200 / 15, not 200 / 13
    EXPECT_EQ(b->lineHeight, 15);
    EXPECT_EQ(b->width, 15); // 90 / 6 beats 90 / 9
    // Twenty characters go in and the text is cut at the width of 15.
    b->SetField(0, "0123456789abcdefghij");
    EXPECT_STREQ(b->GetField(0), "0123456789abcde");
    b->SetField(0, "short");
    EXPECT_STREQ(b->GetField(0), "short");
    // Valid lines run from 0 to 12, so 13 is the first one refused.
    EXPECT_EQ(b->SetField(13, "x"), 0);
    EXPECT_STREQ(b->error, "Line out of range in ListBox::SetField");
    EXPECT_EQ(b->GetField(-1), nullptr);
    EXPECT_STREQ(b->error, "Line out of range in ListBox::GetField");
    // A rectangle lower than one line holds no line and must not divide by it.
    auto flat = list(Rect(10, 300, 90, 5));
    EXPECT_EQ(flat->GetLines(), 0);
    EXPECT_EQ(flat->Scroll(0), 1);
    EXPECT_EQ(flat->Show(), 1);
}

TEST_F(ListTest, ListBoxScrollRotatesTheLines) {
    struct Case {
        std::vector<std::string> before;
        int selected;
        std::uint8_t option;
        std::vector<std::string> after;
        int selectedAfter;
    };
    // Options 0 and 1 shift the text up and down by one line, 2 and 3 by the number of lines less
    // one, which is 3 for four lines. Text pushed off the end is lost and blanks come in. The
    // selection travels with its line, as 0 to 3 in the last case, and becomes -1 when that line
    // leaves the box.
    const Case cases[] = {
        {{"A", "B", "C"}, 1, 0, {"B", "C", ""}, 0},
        {{"A", "B", "C"}, 0, 0, {"B", "C", ""}, -1},
        {{"A", "B", "C"}, 2, 1, {"", "A", "B"}, -1},
        {{"A", "B", "C", "D"}, -1, 2, {"D", "", "", ""}, -1},
        {{"A", "B", "C", "D"}, 0, 3, {"", "", "", "A"}, 3},
    };
    for (const Case& c : cases) {
        auto b = list(Rect(10, 10, 60, 13 * static_cast<int>(c.before.size())));
        for (size_t i = 0; i < c.before.size(); ++i)
            b->SetField(static_cast<int>(i), c.before[i].c_str());
        b->SetState(c.selected);
        EXPECT_EQ(b->Scroll(c.option), 1);
        EXPECT_EQ(lines(*b), c.after);
        EXPECT_EQ(b->GetState(), c.selectedAfter);
    }
    auto b = list(Rect(10, 10, 60, 26));
    EXPECT_EQ(b->Scroll(4), 0);
    EXPECT_STREQ(b->error, "Bad option in ListBox::Scroll");
    // A height of 26 gives two lines, 0 and 1, so 2 is out of range.
    EXPECT_EQ(b->SetState(2), 0);
    EXPECT_STREQ(b->error, "Line out of range in ListBox::SetState");
}

TEST_F(ListTest, ListBoxSelectionAndHits) {
    // rowLook counts pixels on the screen, so the cursor is taken off first.
    hideCursor();
    auto b = list(Rect(20, 40, 60, 39));
    for (int i = 0; i < 3; ++i)
        b->SetField(i, "line");
    b->Show();
    b->SetState(1);
    EXPECT_EQ(rowLook(20, 40, 0), 'n');
    EXPECT_EQ(rowLook(20, 40, 1), 'h');
    b->SetState(-1);
    EXPECT_EQ(rowLook(20, 40, 1), 'n');
    // The box covers x 20 to 79 and y 40 to 78; its right and bottom edges lie outside. For y 78
    // the line is (78 - 40) / 13 = 2, while x 80 is already a miss.
    EXPECT_EQ(b->HitTest(Point(20, 40)), 0);
    EXPECT_EQ(b->HitTest(Point(79, 78)), 2);
    EXPECT_EQ(b->HitTest(Point(80, 40)), -1);
}

TEST_F(ListTest, ScrollBoxGrowsScrollsAndMarks) {
    hideCursor();
    auto b = scroll(5);
    b->Show();
    EXPECT_EQ(b->SetField(5, "six"), 1);
    EXPECT_EQ(b->GetCount(), 6);
    EXPECT_STREQ(b->GetField(4), "");
    EXPECT_EQ(b->Find("six"), 5);
    EXPECT_EQ(b->Find("Six"), -1);
    EXPECT_EQ(b->SetField(-1, "x"), 0);
    EXPECT_STREQ(b->error, "Line out of range in ScrollBox::SetField");
    EXPECT_EQ(b->GetField(6), nullptr);
    EXPECT_STREQ(b->error, "Line out of range in ScrollBox::GetField");

    // With six lines and five visible, top can reach 6 - 5 = 1 at most.
    EXPECT_EQ(b->Scroll(0), 1);
    EXPECT_EQ(b->top, 1);
    EXPECT_EQ(b->Scroll(2), 1); // a window less one on, held at count - visible
    EXPECT_EQ(b->top, 1);
    // A window less one back would be 1 - 4 = -3, which is held at 0.
    EXPECT_EQ(b->Scroll(3), 1);
    EXPECT_EQ(b->top, 0);
    EXPECT_EQ(b->Scroll(9), 0);
    EXPECT_STREQ(b->error, "Bad option in ScrollBox::Scroll");

    auto few = scroll(5);
    for (const char* s : {"a", "b", "c"})
        few->Append(s);
    // Three lines in a window of five make count less visible -2, and top must not follow it below
    // 0.
    few->Scroll(0);
    EXPECT_EQ(few->top, 0);

    // Selected beats hot; hot beats plain.
    for (int i = 0; i < 5; ++i)
        b->SetField(i, "text");
    b->SetState(1);
    b->SetHot(1);
    // Only one line is hot at a time: moving the mark to 2 takes it off 1, which still shows as
    // selected.
    b->SetHot(2);
    EXPECT_EQ(rowLook(300, 100, 1), 'h');
    EXPECT_EQ(rowLook(300, 100, 2), 'o');
    b->SetHot(1);
    EXPECT_EQ(rowLook(300, 100, 1), 'h');
    EXPECT_EQ(rowLook(300, 100, 2), 'n');
    EXPECT_EQ(b->SetState(6), 0);
    EXPECT_STREQ(b->error, "Line out of range in ScrollBox::SetState");
    EXPECT_EQ(b->HitTest(Point(300, 100 + 13 * 4)), 4);

    // Scrolling puts top at 1. Deleting a line leaves five, which all fit, so top must fall back
    // to 0.
    b->Scroll(0);
    b->DeleteField(0);
    EXPECT_EQ(b->GetCount(), 5);
    EXPECT_EQ(b->top, 0);
    EXPECT_EQ(b->GetState(), -1);
    // The selection is gone, but hot keeps its number.
    EXPECT_EQ(b->hot, 1); // kept
    EXPECT_EQ(b->DeleteField(5), 0);
    EXPECT_STREQ(b->error, "Line out of range in ScrollBox::DeleteField");
    b->Clear();
    EXPECT_EQ(b->GetCount(), 0);
    // Clearing does not touch hot either, so it may name a line that no longer exists. Check it
    // against GetCount before using it as an index.
    EXPECT_EQ(b->hot, 1);
}

TEST_F(ListTest, NonSelectableScrollBoxIgnoresThePointer) {
    auto b = scroll(3, 0);
    b->Append("a");
    // On a box that is not selectable, SetState and SetHot report success and change nothing, so
    // the result does not tell a caller whether a mark was set.
    EXPECT_EQ(b->SetState(0), 1);
    EXPECT_EQ(b->GetState(), -1);
    EXPECT_EQ(b->SetHot(0), 1);
    EXPECT_EQ(b->hot, -1);
    // The point lies on the line "a", which a selectable box would report as 0.
    EXPECT_EQ(b->HitTest(Point(301, 101)), -1);
}

} // namespace
