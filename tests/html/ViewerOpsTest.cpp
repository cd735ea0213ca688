// The viewer's public operations: buttons, the page stack, anchors, focus.

#include "HtmlTestSupport.h"

#include "html/Drawing.h"
#include "html/Forms.h"
#include "html/Html.h"
#include "html/HtmlResources.h"
#include "platform/dos/DosPath.h"
#include "ui/BitMap.h"
#include "ui/Button.h"
#include "ui/Display.h"
#include "ui/Field.h"
#include "ui/Keyboard.h"
#include "ui/TextBox.h"

#include <string>

using namespace htmltest;

namespace {

// Drives one viewer through its mouse, key and URL calls and reads the results from the page
// stack, the shown page's position, the button states and the focus globals. A test writes its
// pages first, opens one and then clicks; a followed link puts a page on top, and Back takes it
// off again. The tests expect at most five pages on the stack and five positions in a page's
// history. The position and URL helpers read the shown page unchecked, so a page must be open. The
// two tests at the end check URL functions without a viewer.
class ViewerOpsTest : public ViewerTest {
protected:
    int position() { return viewer_->shownPage()->position(); }
    std::string shownUrl() { return viewer_->shownPage()->url; }
    // Sixty of these make a page long enough to scroll. The anchor tests count 12 units for each
    // line and 4 above the first.
    std::string lines(int n) {
        std::string html;
        for (int i = 0; i < n; ++i)
            html += "line<br>";
        return html;
    }
};

TEST_F(ViewerOpsTest, ExitWorksEvenWithoutAPage) {
    // This page is not written beforehand, so nothing goes on the stack and top stays at -1.
    open(localUrl("missing.htm"));
    EXPECT_EQ(viewer_->top, -1);
    EXPECT_EQ(count(kFrame, 255), 0); // nothing drawn
    // Without a page the search starts at the exit button.
    viewer_->Mouse(2, navPoint(kNavPageDown));
    EXPECT_EQ(viewer_->pressed, nullptr);
    viewer_->Mouse(2, navPoint(kNavLineDown)); // pressable, does nothing
    EXPECT_EQ(viewer_->Mouse(3, navPoint(kNavLineDown)), 0);
    // Moving off a held button only lets that button up. Exit needs a press (2) of its own, and
    // the release (3) on it returns 1.
    viewer_->Mouse(1, navPoint(kNavExit));
    EXPECT_EQ(navState(kNavLineDown), kButtonUp);
    viewer_->Mouse(2, navPoint(kNavExit));
    EXPECT_EQ(navState(kNavExit), kButtonDown);
    EXPECT_EQ(viewer_->Mouse(3, navPoint(kNavExit)), 1);
    EXPECT_EQ(navState(kNavExit), kButtonUp);
}

TEST_F(ViewerOpsTest, APressThatLeavesItsButtonDoesNothing) {
    page("long.htm", lines(60));
    open(localUrl("long.htm"));
    viewer_->Mouse(2, navPoint(kNavPageDown));
    EXPECT_EQ(navState(kNavPageDown), kButtonDown);
    // The move (1) off the button restores its up state and clears pressed, so the release finds
    // nothing to act on and the page stays at 0.
    viewer_->Mouse(1, at(200, 100));
    EXPECT_EQ(navState(kNavPageDown), kButtonUp);
    EXPECT_EQ(viewer_->pressed, nullptr);
    EXPECT_EQ(viewer_->Mouse(3, at(200, 100)), 0);
    EXPECT_EQ(position(), 0);
    viewer_->Mouse(2, navPoint(kNavExit));
    viewer_->Mouse(1, at(10, 10));
    EXPECT_EQ(viewer_->Mouse(3, at(10, 10)), 0);
}

TEST_F(ViewerOpsTest, ShowButtonsReportsAButtonThatCannotDraw) {
    page("a.htm", "a");
    open(localUrl("a.htm"));
    EXPECT_EQ(viewer_->ShowButtons(), 1);
    EXPECT_EQ(viewer_->message, nullptr);
    // The call before this one succeeded without a message, so the 0 and the message below can
    // only come from this unloaded image.
    nav_[kNavExit]->images[kButtonUp]->Unload();
    EXPECT_EQ(viewer_->ShowButtons(), 0);
    EXPECT_STREQ(viewer_->message, "Bitmap image unloaded in BitMap::PutImage");
}

TEST_F(ViewerOpsTest, LinksPushPagesAndBackDropsThem) {
    page("help/a.htm", "<a href=\"b.htm\">to b</a><br>" + lines(60));
    page("help/b.htm", "<a href=\"a.htm\">to a</a> page b");
    open("file:///~/help/a.htm");
    // Line down goes from 0 to 40 but line up returns to 4, not 0. The link's line is still under
    // the click at that offset.
    clickNav(kNavLineDown);
    ASSERT_EQ(position(), 40);
    clickNav(kNavLineUp);
    ASSERT_EQ(position(), 4);
    click(at(5, 8));
    ASSERT_EQ(viewer_->top, 1);
    EXPECT_EQ(shownUrl(), "file:///~/help/b.htm");
    // Back is enabled once a page lies under the shown one, and turns grey again when the bottom
    // page is reached.
    EXPECT_EQ(navState(kNavBack), kButtonUp);
    clickNav(kNavBack);
    EXPECT_EQ(viewer_->top, 0);
    EXPECT_EQ(shownUrl(), "file:///~/help/a.htm");
    EXPECT_EQ(navState(kNavBack), kButtonGrey);
}

TEST_F(ViewerOpsTest, ASixthPageDropsTheFirstAndBackFindsTheFifthWhereItWasLeft) {
    for (int i = 1; i <= 6; ++i)
        page("p" + std::to_string(i) + ".htm",
             "<a href=\"p" + std::to_string(i + 1) + ".htm\">next</a><br>" + lines(60));
    open(localUrl("p1.htm"));
    // Each page links to the next, so four clicks leave p1 to p5 at indexes 0 to 4 and the stack
    // is full.
    for (int i = 2; i <= 5; ++i)
        click(at(5, 8));
    ASSERT_EQ(viewer_->top, 4);
    viewer_->Key(key::Down);
    ASSERT_EQ(position(), 40);
    // The name resolves against p5. With five pages held, p1 goes, the others move down one place
    // and p6 takes index 4, so top does not change.
    viewer_->OpenUrl(nullptr, nullptr, nullptr, "p6.htm", nullptr);
    EXPECT_EQ(viewer_->top, 4);
    EXPECT_EQ(shownUrl(), "file:///~/p6.htm");
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(viewer_->pages[0]->url, "file:///~/p2.htm");
    clickNav(kNavBack);
    EXPECT_EQ(shownUrl(), "file:///~/p5.htm");
    EXPECT_EQ(position(), 40);
}

TEST_F(ViewerOpsTest, AnAnchorOnANewPageIsItsStartAndBackLeavesIt) {
    page("a.htm", "<a href=\"b.htm#mid\">go</a>");
    page("b.htm", lines(30) + "<a name=mid>middle</a><br>" + lines(30));
    open(localUrl("a.htm"));
    click(at(5, 8));
    ASSERT_EQ(viewer_->top, 1);
    // Thirty lines of 12 units below the top 4 put the anchor at 364. It fills position slot 0
    // instead of adding a second one, so a single Back leaves the page.
    EXPECT_EQ(position(), 4 + 30 * 12);
    EXPECT_EQ(viewer_->shownPage()->positionIndex, 0);
    clickNav(kNavBack);
    EXPECT_EQ(viewer_->top, 0);
}

TEST_F(ViewerOpsTest, AnchorJumpsKeepAHistoryOfFive) {
    std::string html;
    for (int i = 1; i <= 5; ++i)
        html += "<a name=a" + std::to_string(i) + ">anchor</a><br>" + lines(30);
    page("a.htm", "<a href=\"b.htm\">b</a>");
    page("b.htm", html);
    open(localUrl("a.htm"));
    click(at(5, 8));
    // The page opens with position 0 in slot 0. The first four jumps fill slots 1 to 4, and the
    // fifth pushes that opening position out, which leaves the five anchors.
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(viewer_->PushAnchor(("a" + std::to_string(i)).c_str()), 1);
    // An unknown anchor returns 0 and must leave the history alone, or the index and the tops
    // below would be off.
    EXPECT_EQ(viewer_->PushAnchor("none"), 0);
    Page* b = viewer_->shownPage();
    EXPECT_EQ(b->positionIndex, 4);
    int tops[5];
    // An anchor line and its 30 plain lines take 31 * 12 = 372 units, so the tops are 4, 376, 748,
    // 1120 and 1492.
    for (int i = 0; i < 5; ++i)
        tops[i] = 4 + i * 31 * 12;
    for (int i = 4; i >= 1; --i) {
        EXPECT_EQ(b->position(), tops[i]);
        clickNav(kNavBack);
    }
    EXPECT_EQ(b->positionIndex, 0);
    EXPECT_EQ(b->position(), tops[0]); // the first jump; the page's top is forgotten
    // At slot 0 there is no earlier position, so Back now drops the page itself; b must not be
    // used after this.
    clickNav(kNavBack);
    EXPECT_EQ(viewer_->top, 0);
}

TEST_F(ViewerOpsTest, ALinkToAnUnknownAnchorRedrawsThePageUnchanged) {
    page("a.htm", "<a href=\"#nowhere\">jump</a><br>" + lines(40));
    open(localUrl("a.htm"));
    // The anchor belongs to the shown page, so the link neither pushes a page nor adds a position
    // when the name is not found.
    click(at(5, 8));
    EXPECT_EQ(viewer_->top, 0);
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(viewer_->shownPage()->positionIndex, 0);
}

TEST_F(ViewerOpsTest, KeysGoToTheFocusedFieldOnlyWhileItsPageIsShown) {
    page("a.htm", "<form action=x><input type=text name=t></form><a href=\"b.htm\">b</a>");
    page("b.htm", "<a href=\"a.htm\">a</a>");
    open(localUrl("a.htm"));
    click(at(10, 10));
    ASSERT_NE(focusedField, nullptr);
    // The pointer is kept across the page change. It stays good because a.htm remains on the stack
    // under b.htm.
    Field* field = focusedField;
    viewer_->Key('h');
    viewer_->Key('i');
    EXPECT_STREQ(field->GetText(), "hi");
    click(at(170, 8)); // the link, right of the field
    ASSERT_EQ(viewer_->top, 1);
    EXPECT_EQ(focusedField, nullptr);
    // The amount of ink is compared before and after the key, which would reveal a hidden field
    // drawing itself over the shown page.
    int ink = inkInFrame();
    viewer_->Key('x');
    EXPECT_STREQ(field->GetText(), "hi");
    EXPECT_EQ(inkInFrame(), ink); // nothing drew over the new page
    clickNav(kNavBack);
    EXPECT_STREQ(field->GetText(), "hi"); // the form keeps its contents
    click(at(10, 10));
    // The same Field object takes the focus again, so Back shows the kept page and does not build
    // it anew.
    EXPECT_EQ(focusedField, field);
    page("c.htm", "<form action=x><input type=text name=u></form>");
    viewer_->OpenUrl(nullptr, nullptr, nullptr, "c.htm", nullptr);
    click(at(10, 10));
    ASSERT_NE(focusedField, nullptr);
    clickNav(kNavBack); // the focused page is dropped
    EXPECT_EQ(focusedField, nullptr);
}

TEST_F(ViewerOpsTest, AnotherViewersFirstPageTakesTheFocus) {
    page("a.htm", "<form action=x><input type=text name=t></form>");
    page("t.htm", "<form action=x><textarea name=t rows=2 cols=10></textarea></form>");
    page("b.htm", "page b");
    for (const char* name : {"a.htm", "t.htm"}) {
        SCOPED_TRACE(name);
        open(localUrl(name));
        click(at(10, 10));
        // One of the two pointers is set, depending on whether the page has a text input or a text
        // area; text() reads whichever it is.
        Field* field = focusedField;
        TextBox* area = focusedTextArea;
        ASSERT_TRUE(field != nullptr || area != nullptr);
        auto text = [&] {
            return std::string(field != nullptr ? field->GetText() : area->GetField(0));
        };
        viewer_->Key('h');
        {
            // A screen with a viewer of its own covers the first one.
            Html second(display_, frame_, navButtons, localUrl("b.htm").c_str());
            ASSERT_EQ(second.top, 0);
            EXPECT_EQ(focusedField, nullptr);
            EXPECT_EQ(focusedTextArea, nullptr);
            // For the kind of control that the page lacks, the fallback equals the expected value,
            // so only the real one is tested.
            EXPECT_EQ(field != nullptr ? field->focus : 0, 0);
            EXPECT_EQ(area != nullptr ? area->focusLine : -1, -1);
            int ink = inkInFrame();
            second.Key('x');
            EXPECT_EQ(text(), "h");
            EXPECT_EQ(inkInFrame(), ink);
        }
        viewer_->Grey(0); // its screen is restored
        // The focus was taken away and does not come back by itself, so the field is clicked
        // again. Its text is still "h", and the next key makes it "hi".
        click(at(10, 10));
        viewer_->Key('i');
        EXPECT_EQ(text(), "hi");
    }
}

TEST_F(ViewerOpsTest, APathBeginningWithTwoSlashesIsRefused) {
    page("a.htm", "a");
    page("b.htm", "b");
    open(localUrl("a.htm"));
    platform::setDriveRoot('C', folder_->path());
    {
        // gotodocument is called directly here, so the viewer is selected for the length of this
        // block.
        SelectedViewer selected(viewer_);
        // Both calls pass the same URL and differ only in the path, so the second slash alone
        // decides the refusal.
        viewer_->gotodocument("//b.htm", "file:///~/b.htm", nullptr);
        EXPECT_EQ(viewer_->top, 0);
        viewer_->gotodocument("/b.htm", "file:///~/b.htm", nullptr); // the same file
        EXPECT_EQ(viewer_->top, 1);
    }
    platform::resetDriveRoots();
}

TEST_F(ViewerOpsTest, OnlyAnAElementIsFollowedAsALink) {
    page("next.htm", "next");
    page("a.htm", "<a href=\"next.htm\"><form action=\"elsewhere.htm\">words</form></a>");
    page("elsewhere.htm", "wrong");
    open(localUrl("a.htm"));
    // The words lie in the form inside the link. Following either the link or the form's action
    // would raise top to 1.
    click(at(5, 8));
    EXPECT_EQ(viewer_->top, 0);
}

TEST_F(ViewerOpsTest, EveryOperationLeavesTheViewerReleased) {
    page("a.htm", "<a href=\"b.htm\">b</a><form action=x><input type=text name=t></form>");
    page("b.htm", "b");
    open(localUrl("a.htm"));
    EXPECT_EQ(selectDepth, 0);
    click(at(5, 8));
    viewer_->Key('a');
    viewer_->Key(key::Down);
    viewer_->ShowButtons();
    viewer_->Grey(1);
    viewer_->Grey(0);
    viewer_->OpenUrl(nullptr, nullptr, nullptr, "a.htm", nullptr);
    // No request with this number was made. A stray chunk must also leave the select count
    // balanced, both here and through the free function.
    viewer_->LoadChunk(12345, reinterpret_cast<const std::uint8_t*>("x"), 1);
    htmlChunkArrived(12345, nullptr, 0);
    EXPECT_EQ(selectDepth, 0);
    // Outside the viewer the toolkit allocates from the heap again.
    void* memory = toolkitAlloc(16);
    // Memory taken from the page would be tied to the page's life, though its user outside the
    // viewer knows nothing of the page.
    EXPECT_FALSE(pageOwns(viewer_->shownPage(), memory));
    toolkitFree(memory);
}

TEST_F(ViewerOpsTest, TheDestructorLetsGoOfEverything) {
    page("a.htm", "<form action=x><input type=text name=t></form>");
    open(localUrl("a.htm"));
    // The focus is set first, so that the destructor has a pointer into its page to clear.
    click(at(10, 10));
    ASSERT_NE(focusedField, nullptr);
    closeViewer();
    EXPECT_EQ(focusedField, nullptr);
    EXPECT_EQ(currentViewer, nullptr);
    EXPECT_EQ(currentPage, nullptr);
    EXPECT_EQ(selectDepth, 0);
    EXPECT_EQ(htmlChunkArrived(0, nullptr, 0), -1); // no viewer takes chunks
}

struct UrlCase {
    const char* page;
    const char* url;
    const char* resolved;
};

TEST(Urls, ResolveAgainstTheShownPage) {
    const UrlCase cases[] = {
        {"file:///~/help/help.htm", "about.htm", "file:///~/help/about.htm"},
        {"http:///news.htm", "a.htm", "http:///a.htm"},
        {"http:///news.htm", "/x.htm", "http:/x.htm"},
        {"http:///dir/news.htm", "sub/a.htm", "http:///dir/sub/a.htm"},
        {"http:///news.htm", "file:///~/help/help.htm", "file:///~/help/help.htm"},
        {"page", "x.htm", "http:x.htm"}, // no scheme anywhere: http
        {nullptr, "anything", "anything"},
    };
    for (const UrlCase& c : cases) {
        Page page;
        if (c.page != nullptr) page.url = c.page;
        EXPECT_EQ(resolveUrl(c.url, c.page != nullptr ? &page : nullptr), c.resolved) << c.url;
    }
    // Long results are cut: 600 characters come back as 511.
    EXPECT_EQ(resolveUrl(std::string(600, 'u').c_str(), nullptr).size(), 511u);
}

TEST(Urls, LocalPathsStayInsideTheRoot) {
    struct Case {
        const char* url;
        const char* path;
    };
    // An empty path means refused. Dot parts are worked out first, so help/./x/../about.htm is
    // accepted, while help/../../etc/passwd climbs above the root and is not.
    const Case cases[] = {
        {"file:///~/help/help.htm", "./help/help.htm"},
        {"FILE:///~/help/about.htm", "./help/about.htm"},
        {"file:///~/help/./x/../about.htm", "./help/about.htm"},
        {"file:///~\\help\\about.htm", "./help/about.htm"},
        {"file:///~/help/../../etc/passwd", ""},
        {"file:///~/../secret.htm", ""},
        {"file:///~/c:/autoexec.bat", ""},
        {"file:///etc/passwd", ""}, // only paths under "~" are local pages
        {"file:///~/", ""},
        {"http:///news.htm", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(localPath(c.url, "."), c.path) << c.url;
    // The scheme matches in either case, but all three slashes are required.
    EXPECT_TRUE(isLocalUrl("FiLe:///x"));
    EXPECT_FALSE(isLocalUrl("file://x"));
}

} // namespace
