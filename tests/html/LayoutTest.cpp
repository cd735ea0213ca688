// Layout geometry on the 8 x 12 test font (big font 10 x 16), worked out by hand.

#include "HtmlTestSupport.h"

#include "html/Element.h"
#include "html/Page.h"
#include "ui/Field.h"
#include "ui/Frame.h"
#include "ui/ScrollBox.h"
#include "ui/TextBox.h"
#include "ui/ToolkitMemory.h"

#include <climits>
#include <cstdint>
#include <string>

using namespace htmltest;

namespace {

// Lays pages out without opening a viewer: a test hands markup to layout() or dump(), which builds
// a page against a bare frame of a chosen width, and compares the resulting stripes and patches
// with figures worked out from the glyph sizes. The fixture keeps the pages and frames until
// TearDown, so a test may hold pointers into several layouts at once.
class LayoutTest : public ViewerTest {
protected:
    void TearDown() override {
        // Released in the reverse order of their making: the pages were built against the frames,
        // and the frames on display_, which belongs to the base fixture.
        for (Page* p : pages_)
            freePage(p);
        for (Frame* f : frames_)
            delete f;
        ViewerTest::TearDown();
    }

    // The page laid out against a frame of the width, without a viewer.
    Page* layout(const std::string& html, int width = 400) {
        // Made before the arena hooks go in, because the frame is deleted on its own in TearDown
        // and must not depend on the page's memory.
        auto* frame = new Frame(display_, Rect(0, 0, width, 100), Point(0, 0));
        frames_.push_back(frame);
        Page* page = newPage("file:///~/t.htm", frame);
        pages_.push_back(page);
        // The hooks serve whichever page is current, so the page is set first and both are undone
        // after the build. Left in place, they would send later toolkit allocations to this page's
        // arena.
        currentPage = page;
        setToolkitAllocator(arenaAlloc, arenaFree);
        buildPage(page, std::vector<std::uint8_t>(html.begin(), html.end()));
        setToolkitAllocator(nullptr, nullptr);
        currentPage = nullptr;
        return page;
    }
    std::string dump(const std::string& html, int width = 400) {
        return layoutDump(layout(html, width));
    }

    std::vector<Page*> pages_;
    std::vector<Frame*> frames_;
};

// Markup and the exact layoutDump() text expected for it, in which stripes without patches do not
// appear.
struct Case {
    const char* html;
    const char* layout;
};

// The first line starts at 4 and a line of normal text is 12 high, so the second starts at 16.
// Widths include the blank drawn after each word: "aaaa " is 5 x 8 = 40. A heading has a 16 pixel
// band on either side: T at 4 + 16 = 20, the next text at 20 + 16 + 16 = 52. Centred text of 24
// pixels starts at (400 - 24) / 2 = 188.
TEST_F(LayoutTest, TextWrapsInRunsOfWholeWords) {
    const Case cases[] = {
        // Nine 5-character words fill 360 of 400 pixels; a tenth would reach 400.
        {"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk",
         "4 12: 0+360x12 'aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii '\n"
         "16 12: 0+80x12 'jjjj kkkk '\n"},
        {"  a \n\t  b  ", "4 12: 0+32x12 'a b '\n"}, // blanks close up to one
        {"x<br>y", "4 12: 0+16x12 'x '\n16 12: 0+16x12 'y '\n"},
        {"<p>x", "16 12: 0+16x12 'x '\n"}, // a band of the font's height first
        {"<hr>x", "14 10: 0+400x10\n34 12: 0+16x12 'x '\n"},
        {"<h1>T</h1>x", "20 16: 0+20x16 'T '\n52 12: 0+16x12 'x '\n"},
        {"<h1></h1>x", "4 12: 0+16x12 'x '\n"}, // an empty heading adds nothing
        {"<h2>T</h2>", "20 12: 0+16x12 'T '\n"},
        {"<center>ab</center>x", "4 12: 188+24x12 'ab '\n16 12: 0+16x12 'x '\n"},
        {"<img src=a.img>x", "4 12: 0+0x0 0+16x12 'x '\n"}, // no size: no room
        {"ab<img src=a.img width=390 height=30>",
         "4 12: 0+24x12 'ab '\n16 30: 0+390x30\n"}, // does not fit: next line
        {"<head><title>t</title></head><b>x</b> <i>y</i>", "4 12: 0+16x12 'x ' 16+16x12 'y '\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dump(c.html), c.layout) << c.html;
}

TEST_F(LayoutTest, LongWordsAreCutAndRunsStayBelow255Characters) {
    // One word of 200 characters is cut after 126, which with the blank makes a patch of 127. At
    // 1016 pixels that patch is wider than the 400 pixel frame, and it is still placed.
    Page* page = layout(std::string(200, 'w'));
    const Patch* p = patchWith(page, std::string(126, 'w') + " ");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->length, 127);
    EXPECT_EQ(patchText(p), std::string(126, 'w') + " ");
    EXPECT_EQ(p->width, 127 * kGlyphW);

    std::string words;
    for (int i = 0; i < 100; ++i)
        words += "ab ";
    // At 3000 pixels the 100 words (2400 pixels) would fit one line, so only the run limit breaks
    // it. 84 words make 252 characters, and one more would make 255. The other 16 words are 48
    // characters, 384 pixels.
    std::string lines = dump(words, 3000);
    std::string first;
    for (int i = 0; i < 84; ++i)
        first += "ab ";
    EXPECT_EQ(lines, "4 12: 0+2016x12 '" + first + "'\n16 12: 0+384x12 '" +
                         std::string(words, 0, 48) + "'\n");
}

// After the filler 24 pixels are left. "yyyy " needs 40 and moves down, while "y " needs 16 and
// ends at 392, on the same line. The B element makes the break fall between two texts, not inside
// one.
TEST_F(LayoutTest, AWordThatDoesNotFitTheRestOfALineStartsTheNext) {
    std::string filler(46, 'x'); // 47 characters with its blank: 376 pixels
    EXPECT_EQ(dump("<b>" + filler + "</b>yyyy zz"),
              "4 12: 0+376x12 '" + filler + " '\n16 12: 0+64x12 'yyyy zz '\n");
    EXPECT_EQ(dump("<b>" + filler + "</b>y"), "4 12: 0+376x12 '" + filler + " ' 376+16x12 'y '\n");
}

// One level indents by 2 x 8 = 16. The mark takes the 16 pixels at the indent and the text follows
// at 32; a nested list shifts both by another 16. The end of a list starts no new line, so text
// behind it goes on beside the last item.
TEST_F(LayoutTest, ListsIndentByTwiceTheFontWidth) {
    const Case cases[] = {
        {"<ul><li>one<li>two</ul>",
         "4 12: 16+16x12 '*  ' 32+32x12 'one '\n16 12: 16+16x12 '*  ' 32+32x12 'two '\n"},
        {"<ol><li>a<li>b<li>c</ol>",
         "4 12: 16+16x12 '1.' 32+16x12 'a '\n16 12: 16+16x12 '2.' 32+16x12 'b '\n"
         "28 12: 16+16x12 '3.' 32+16x12 'c '\n"},
        {"<menu><li>m</menu>", "4 12: 16+16x12 32+16x12 'm '\n"},
        {"<ul><li>a<ul><li>b</ul></ul>",
         "4 12: 16+16x12 '*  ' 32+16x12 'a '\n16 12: 32+16x12 '*  ' 48+16x12 'b '\n"},
        {"<li>x", "4 12: 0+0x12 '*  ' 0+16x12 'x '\n"}, // outside a list
        {"<ul><li>a</ul>b", "4 12: 16+16x12 '*  ' 32+16x12 'a ' 48+16x12 'b '\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dump(c.html), c.layout) << c.html;
    // Continuation lines keep the item's indent.
    std::string item = "<ul><li>";
    for (int i = 0; i < 10; ++i)
        item += "wwww ";
    // From x = 32 nine words of 40 pixels end at 392, so the tenth wraps, to 32 and not to 0.
    std::string lines = dump(item);
    EXPECT_NE(lines.find("\n16 12: 32+40x12 'wwww '\n"), std::string::npos) << lines;
}

// Boxes and buttons take their picture plus 4 pixels each way: 13 + 4 = 17, 40 + 4 = 44. A text
// input is its characters plus 4, so size 3 gives 3 x 8 + 4 = 28. A text area has no such margin:
// 10 x 8 by 2 x 12.
TEST_F(LayoutTest, ControlsGetTheirPatchSizes) {
    const Case cases[] = {
        {"<input type=text name=t>", "4 16: 0+164x16\n"}, // size 0: 20 characters
        {"<input type=TEXT name=t size=3>", "4 16: 0+28x16\n"},
        {"<input type=radio name=r><input type=checkbox name=c>", "4 17: 0+17x17 17+17x17\n"},
        {"<input type=submit>", "4 20: 0+44x20\n"},
        {"<input name=n><input type=hidden name=h>x", "4 12: 0+16x12 'x '\n"},
        {"<select name=s size=2><option>aa<option>bbbb</select>", "4 52: 0+55x52\n"},
        {"<select><option>aa</select>x", "4 12: 0+16x12 'x '\n"}, // no name, no list
        {"<textarea name=t rows=2 cols=10>x</textarea>", "4 24: 0+80x24\n"},
        {"<textarea rows=2 cols=10>x</textarea>", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dump(c.html), c.layout) << c.html;
    Page* page = layout("<select name=s size=2><option>aa<option selected>bbbb</select>"
                        "<textarea name=t rows=2 cols=10>one two</textarea>");
    const Stripe* s = page->stripes;
    // The page's own list can hold stripes without patches, which layoutDump() leaves out, so they
    // are skipped by hand here.
    while (s != nullptr && s->patches == nullptr)
        s = s->next;
    ASSERT_NE(s, nullptr);
    const Patch* list = s->patches;
    // The casts rely on the order of the markup: the select is the first patch and the text area
    // the one after it.
    auto* box = static_cast<ScrollBox*>(list->content);
    // The patch less the arrow column and the 4 pixel margin: 55 - 13 - 4 = 38 wide, 52 - 4 = 48
    // high.
    EXPECT_EQ(box->rect.size, Size(55 - kCheckSize - 4, 48));
    EXPECT_EQ(box->GetCount(), 2);
    // The state is the index of the selected option, counted from 0.
    EXPECT_EQ(box->GetState(), 1);
    auto* area = static_cast<TextBox*>(list->next->content);
    EXPECT_EQ(area->Lines(), 2);
    EXPECT_STREQ(area->GetField(0), "one two"); // the content is one text: one line
    EXPECT_STREQ(area->GetField(1), "");
}

TEST_F(LayoutTest, AnchorsMarkTheirStripe) {
    Page* page = layout("a<br><a name=here>b</a>");
    // Drawn text has a blank after each word, so the search needs "b ", not "b".
    const Stripe* s = stripeWith(page, "b ");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->anchor, "here");
    EXPECT_EQ(stripeWith(page, "a ")->anchor, nullptr);
}

TEST_F(LayoutTest, AVeryTallPageKeepsItsStripesInOrder) {
    // Over 65 536 images of the greatest height: taller than a 32-bit top can say.
    std::string html;
    // 65600 x 32767 is 2149515200, about two million above INT32_MAX. Each image is as wide as the
    // frame, so no two share a line.
    for (int i = 0; i < 65600; ++i)
        html += "<img src=x width=400 height=32767>";
    Page* page = layout(html);
    std::int64_t previous = 0;
    int stripes = 0;
    for (const Stripe* s = page->stripes; s != nullptr; s = s->next, ++stripes) {
        // ASSERT ends the test at the first bad stripe instead of reporting tens of thousands.
        ASSERT_GE(s->top, previous) << stripes;
        // Added in 64 bits, as a 32-bit sum could overflow and hide the very error looked for.
        ASSERT_LE(std::int64_t(s->top) + s->height, std::int64_t(INT32_MAX)) << stripes;
        previous = s->top;
    }
    // More stripes than images: none may be dropped once the tops reach their limit.
    EXPECT_GT(stripes, 65600);
}

} // namespace
