// The page screens About and Help over local pages: what they show, their
// exit, the keys reaching the viewer, and an error shown over them.

#include "GoldenImage.h"
#include "ShellScreenRig.h"

#include "html/HtmlResources.h"
#include "platform/video/Graphics.h"
#include "shell/About.h"
#include "shell/Help.h"
#include "shell/Param.h"

#include <filesystem>

namespace {

// Opens the About and Help screens over small pages written into the test's folder, feeds them
// clicks and keys, and checks their pictures, the messages their owner gets and the shared
// navigation buttons. SetUp writes the pages and creates theParam before a test opens a screen,
// because About shows the version from it. TearDown goes the other way: screens first, then a
// pump, then theParam.
const char* const kAboutPage = "<html><body><h2>Parlomex</h2>"
                               "<p>The client of the Parlomex matchmaking service.</p>"
                               "</body></html>\n";

// Long enough to scroll.
std::string helpPage() {
    std::string page = "<html><body><h2>Help</h2>";
    for (int i = 1; i <= 40; ++i)
        page += "<p>Line " + std::to_string(i) + " of the help page.</p>";
    return page + "</body></html>\n";
}

class PageScreensTest : public ShellScreenTest {
protected:
    void SetUp() override {
        ShellScreenTest::SetUp();
        // The path is relative, and works because the base SetUp has made the test's folder the
        // current one.
        std::filesystem::create_directory("help");
        writeFile("help/about.htm", kAboutPage);
        writeFile("help/help.htm", helpPage());
        theParam = new Param;
        theParam->version = "  V1.4a";
        trace_ = std::make_unique<TraceCapture>();
    }
    void TearDown() override {
        about_.reset();
        help_.reset();
        // Closing a screen leaves messages such as Mrestore to be delivered, so the rig is pumped
        // while it still exists.
        rig().pump();
        trace_.reset();
        delete theParam;
        // The pointer is global, so it must not go on pointing at the deleted object.
        theParam = nullptr;
        ShellScreenTest::TearDown();
    }
    // The pixels of a frame's rectangle.
    static std::vector<std::uint8_t> pixels(Rect r) {
        // Row by row from the top left, so two readings of the same rectangle can be compared
        // directly.
        std::vector<std::uint8_t> out;
        for (int y = r.y(); y < r.y() + r.h(); ++y)
            for (int x = r.x(); x < r.x() + r.w(); ++x)
                out.push_back(platform::pixelAt(x, y));
        return out;
    }

    std::unique_ptr<About> about_;
    std::unique_ptr<Help> help_;
    std::unique_ptr<TraceCapture> trace_;
};

const std::string kAboutExit = "click 351 393\n";
const std::string kHelpExit = "click 356 432\n";

TEST_F(PageScreensTest, AboutShowsTheVersionAndItsPageAndEndsOnExit) {
    about_ = std::make_unique<About>(owner().address());
    rig().pump();
    EXPECT_EQ(owner().count(Mgrey::Kind), 1);
    EXPECT_EQ(textOf(*about_, "version"), "  V1.4a");
    act("move 630 470\n");
    expectMatchesGolden(rig().shot("about"), "tests/shell/screens/golden/about.png");
    act(kAboutExit);
    EXPECT_EQ(owner().count(Mabout_ok::Kind), 1);
    about_.reset();
    rig().pump();
    // Mabout_ok came from the click, but Mrestore is looked for after the screen has been
    // destroyed and the queue pumped.
    EXPECT_EQ(owner().count(Mrestore::Kind), 1);
    std::string trace = trace_->text();
    EXPECT_NE(trace.find("About()\n"), std::string::npos);
    EXPECT_NE(trace.find("~About\n"), std::string::npos);
    EXPECT_NE(trace.find("About::Stop()\n"), std::string::npos);
}

TEST_F(PageScreensTest, HelpShowsItsPageScrollsByKeyAndEndsOnExit) {
    help_ = std::make_unique<Help>(owner().address());
    rig().pump();
    // The frame's pixels are compared before and after a key, so the pointer should play no part
    // in them.
    rig().hideCursor();
    act("move 630 470\n");
    expectMatchesGolden(rig().shot("help"), "tests/shell/screens/golden/help.png");
    // Covers x from 102 to 596 and y from 120 to 389, as pixels() stops short of x + w and y + h.
    Rect frame(102, 120, 495, 270);
    std::vector<std::uint8_t> first = pixels(frame);
    // At the top of the page there is nothing above, so page-up is grey until PgDn has moved the
    // text.
    EXPECT_EQ(navButtons[kNavPageUp]->GetState(), kButtonGrey);
    act("key PgDn\n");
    EXPECT_NE(pixels(frame), first) << "the page did not move";
    EXPECT_EQ(navButtons[kNavPageUp]->GetState(), kButtonUp) << "there is more above now";
    act(kHelpExit);
    EXPECT_EQ(owner().count(Mhelp_leave::Kind), 1);
}

TEST_F(PageScreensTest, ASecondErrorTakesThePlaceOfTheFirst) {
    help_ = std::make_unique<Help>(owner().address());
    rig().pump();
    // Pumping after each message puts the first error on show before the second arrives. Help's
    // opening greys once and each error once more, which makes the 3 below.
    for (const char* text : {"first", "second"}) {
        Merror e(text);
        owner().send(e, help_->address());
        rig().pump();
    }
    // Its error screen greys the screen below the Help screen.
    EXPECT_EQ(owner().count(Mgrey::Kind), 3);
    act("click 330 268\n"); // the error screen's continue
    // Had the first error screen stayed, it would hold the pointer now.
    act(kHelpExit);
    EXPECT_EQ(owner().count(Mhelp_leave::Kind), 1);
}

TEST_F(PageScreensTest, APageScreenGivesBackTheButtonsOfTheOneBelow) {
    about_ = std::make_unique<About>(owner().address());
    rig().pump();
    Button* below[6];
    // Copies of the pointers, not of the buttons; they stay good because About remains open under
    // Help.
    std::copy(std::begin(navButtons), std::end(navButtons), below);
    // Help's owner is the About screen here, not the test's recorder.
    help_ = std::make_unique<Help>(about_->address());
    rig().pump();
    // Without this the final comparison would also pass if Help had never put in buttons of its
    // own.
    EXPECT_NE(navButtons[2], below[2]);
    help_.reset();
    rig().pump();
    EXPECT_TRUE(std::equal(std::begin(below), std::end(below), std::begin(navButtons)));
}

} // namespace
