// Drawing, scrolling, the navigation buttons and the hit test.

#include "HtmlTestSupport.h"

#include "html/Drawing.h"
#include "html/Html.h"
#include "html/HtmlResources.h"
#include "ui/Button.h"
#include "ui/Display.h"
#include "ui/Font.h"
#include "ui/Keyboard.h"

#include <string>

using namespace htmltest;

namespace {

class DrawingTest : public ViewerTest {
protected:
    // Lines of one word each, 12 pixels apart, the first at 4.
    std::string lines(int n) {
        std::string html;
        for (int i = 0; i < n; ++i)
            html += "line" + std::to_string(i) + "<br>";
        return html;
    }
    int position() { return viewer_->shownPage()->position(); }
};

TEST_F(DrawingTest, ScrollStepsAreEighthsOfTheFrameAndSnapToStripes) {
    page("long.htm", lines(100));
    open(localUrl("long.htm"));
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(viewer_->canScrollUp, 0);
    EXPECT_EQ(viewer_->canScrollDown, 1);
    EXPECT_EQ(navState(kNavPageUp), kButtonGrey);
    EXPECT_EQ(navState(kNavLineUp), kButtonGrey);
    EXPECT_EQ(navState(kNavPageDown), kButtonUp);
    clickNav(kNavLineDown); // 33 lies in the line at 28: the next one, at 40, comes to the top
    EXPECT_EQ(position(), 40);
    EXPECT_EQ(navState(kNavLineUp), kButtonUp);
    clickNav(kNavPageDown); // 40 + 236 = 276 lies in the line at 268
    EXPECT_EQ(position(), 280);
    clickNav(kNavPageUp); // 280 - 236 = 44 lies in the line at 40, which is kept
    EXPECT_EQ(position(), 40);
    viewer_->Key(key::Up); // 7: the line at 4
    EXPECT_EQ(position(), 4);
    EXPECT_EQ(viewer_->canScrollUp, 1);
    viewer_->Key(key::Up); // negative: back to the top
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(viewer_->canScrollUp, 0);
    viewer_->Key(key::Up); // nothing above: no change
    EXPECT_EQ(position(), 0);
    viewer_->Key(key::PgDn);
    EXPECT_EQ(position(), 244);
}

TEST_F(DrawingTest, ALastStripeShowsWhenMoreThanATwentiethOfTheFrameIsLeft) {
    folder_->write("a.img", imageFileBytes(10, 300, 40));
    folder_->write("b.img", imageFileBytes(10, 30, 41));
    // The second image's stripe begins at 4 + 253 = 257: 13 of its pixels would show.
    page("p13.htm", "<img src=a.img width=10 height=253><br><img src=b.img width=10 height=30>");
    open(localUrl("p13.htm"));
    EXPECT_EQ(count(kFrame, 41), 0);
    EXPECT_EQ(viewer_->canScrollDown, 1);
    // One pixel higher, 14 show: the stripe is drawn, cut by the frame.
    page("p14.htm", "<img src=a.img width=10 height=252><br><img src=b.img width=10 height=30>");
    open(localUrl("p14.htm"));
    EXPECT_EQ(count(kFrame, 41), 10 * 14);
    // The first image is drawn at its own size, cut by the frame: 266 of 300 rows.
    EXPECT_EQ(count(kFrame, 40), 10 * 266 - 10 * 14);
}

TEST_F(DrawingTest, AShortPageCanScrollNowhere) {
    page("short.htm", "just a line");
    open(localUrl("short.htm"));
    EXPECT_EQ(viewer_->canScrollUp, 0);
    EXPECT_EQ(viewer_->canScrollDown, 0);
    for (int b : {kNavPageUp, kNavPageDown, kNavLineUp, kNavLineDown, kNavBack})
        EXPECT_EQ(navState(b), kButtonGrey) << b;
    EXPECT_EQ(navState(kNavExit), kButtonUp);
    EXPECT_GT(inkInFrame(), 0);
    viewer_->Key(key::PgDn);
    EXPECT_EQ(position(), 0);
    // A grey button cannot be pressed.
    viewer_->Mouse(2, navPoint(kNavPageDown));
    EXPECT_EQ(viewer_->pressed, nullptr);
    EXPECT_EQ(viewer_->Mouse(3, navPoint(kNavPageDown)), 0);
    EXPECT_EQ(position(), 0);
}

TEST_F(DrawingTest, APositionPastTheEndDrawsNothingAndCanScrollUp) {
    page("short.htm", "just a line");
    open(localUrl("short.htm"));
    viewer_->shownPage()->position() = 100; // the page ends at 16
    displaypage(viewer_, 1, 0);
    EXPECT_EQ(inkInFrame(), 0);
    EXPECT_EQ(viewer_->canScrollUp, 1);
    EXPECT_EQ(viewer_->canScrollDown, 0);
    for (int i = 0; i < 3; ++i) // 67, 34, then 1 inside the top band
        viewer_->Key(key::Up);
    EXPECT_EQ(position(), 0);
    EXPECT_GT(inkInFrame(), 0);
}

TEST_F(DrawingTest, GreyingTurnsEveryButtonGreyAndBack) {
    page("long.htm", lines(100));
    open(localUrl("long.htm"));
    viewer_->Grey(1);
    for (int b = 0; b < kNavButtons; ++b)
        EXPECT_EQ(navState(b), kButtonGrey) << b;
    viewer_->Grey(0);
    EXPECT_EQ(navState(kNavExit), kButtonUp);
    EXPECT_EQ(navState(kNavPageDown), kButtonUp);
    EXPECT_EQ(navState(kNavBack), kButtonGrey);
}

TEST_F(DrawingTest, RulesAreInsetTwentyPixels) {
    page("hr.htm", "<hr>");
    open(localUrl("hr.htm"));
    // The band of 10, then the rule's stripe at 14: a box of height 2 from 20 to 380.
    EXPECT_EQ(pixel(kFrame.x() + 19, kFrame.y() + 14), 255);
    EXPECT_EQ(pixel(kFrame.x() + 20, kFrame.y() + 14), 0);
    EXPECT_EQ(pixel(kFrame.x() + 379, kFrame.y() + 15), 0);
    EXPECT_EQ(pixel(kFrame.x() + 380, kFrame.y() + 14), 255);
}

TEST_F(DrawingTest, TheHandShowsOverLinksAndGoesWhenThePointerLeaves) {
    page("links.htm", "<a href=\"other.htm\">link</a> plain");
    open(localUrl("links.htm"));
    viewer_->Mouse(1, at(5, 8));
    EXPECT_EQ(display_->cursorKind, kCursorHand);
    viewer_->Mouse(1, at(60, 8));
    EXPECT_EQ(display_->cursorKind, kCursorPointer);
    viewer_->Mouse(1, at(5, 8));
    viewer_->Mouse(1, Point(kFrame.x() + 5, kFrame.y() - 3)); // above the frame
    EXPECT_EQ(display_->cursorKind, kCursorPointer);
}

TEST_F(DrawingTest, PointsOutsideTheFrameReachNoPatch) {
    // The link scrolls out above the frame; the strip above the frame is the
    // hosting screen's, even where the page would lie behind it.
    page("other.htm", "other");
    page("links.htm", "<a href=\"other.htm\">link</a><br>" + lines(60));
    open(localUrl("links.htm"));
    clickNav(kNavLineDown);
    ASSERT_EQ(position(), 40);
    click(Point(kFrame.x() + 5, kFrame.y() - 30)); // page y 10 under the old mapping
    EXPECT_EQ(viewer_->top, 0);
    click(Point(kFrame.x() - 3, kFrame.y() + 5)); // left of the frame
    EXPECT_EQ(viewer_->top, 0);
    clickNav(kNavLineUp);
    clickNav(kNavLineUp);
    click(at(5, 8));
    EXPECT_EQ(viewer_->top, 1);
}

TEST_F(DrawingTest, EachKindOfTextHasItsFont) {
    page("fonts.htm", "<a href=\"x.htm\">link</a> <b>bold</b> <em>em</em> <strong>strong</strong> "
                      "<cite>cite</cite> <code>code</code> <var>var</var> plain"
                      "<h1>big</h1><h2>hot</h2><b><a href=\"y.htm\">boldlink</a></b>");
    open(localUrl("fonts.htm"));
    struct Case {
        const char* text;
        Font* font;
        int ink;
    };
    const Case cases[] = {
        {"link ", htmlResources.linkFont, kLinkInk},
        {"bold ", htmlResources.highFont, 0},
        {"em ", htmlResources.highFont, 0},
        {"strong ", htmlResources.highFont, 0},
        {"cite ", htmlResources.hotFont, 249},
        {"code ", htmlResources.hotFont, 249},
        {"var ", htmlResources.hotFont, 249},
        {"plain ", htmlResources.normalFont, 0},
        {"big ", htmlResources.bigFont, 0},
        {"hot ", htmlResources.hotFont, 249},
        {"boldlink ", htmlResources.linkFont, kLinkInk},
    };
    const Page* shown = viewer_->shownPage();
    for (const Case& c : cases) {
        const Patch* p = patchWith(shown, c.text);
        ASSERT_NE(p, nullptr) << c.text;
        EXPECT_EQ(p->font, c.font) << c.text;
        // The bar of the first glyph, column 1, rows 2 to 9.
        EXPECT_EQ(pixel(kFrame.x() + p->x + 1, kFrame.y() + stripeWith(shown, c.text)->top + 5),
                  c.ink)
            << c.text;
    }
}

} // namespace
