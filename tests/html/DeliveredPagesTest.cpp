// The delivered pages with this build's own fonts and pictures, on the
// headless screen: every picture and link they name exists, and screenshots
// of them are written under the build folder for a person to look at.

#include "BuildScreen.h"
#include "HtmlTestSupport.h"
#include "tests/support/GoldenImage.h"

#include "html/Element.h"
#include "html/Html.h"
#include "html/HtmlResources.h"
#include "platform/video/Graphics.h"
#include "ui/BitMap.h"
#include "ui/Button.h"
#include "ui/Display.h"
#include "ui/DisplayContext.h"
#include "ui/Frame.h"
#include "ui/ImageTable.h"
#include "ui/Keyboard.h"
#include "ui/WidgetLoaders.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace htmltest;
namespace fs = std::filesystem;

namespace {

// Reads in binary so the pages are served byte for byte; a file that cannot be opened gives an
// empty string.
std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets a fresh screen and a temporary folder with the help pages installed, then builds
// its viewer through show(). TearDown frees them in the reverse order of use.
class DeliveredPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen_ = std::make_unique<BuildScreen>();
        ASSERT_TRUE(screen_->ok()) << screen_->error();
        context_ = screen_->context();
        table_ = screen_->table();
        folder_ = std::make_unique<TempFolder>();
        // Installed under the current folder, where HelpPage later looks for help by relative
        // path.
        installHelpPages(".");
        fs::create_directories(fs::path(PARLOMEX_BUILD_DIR) / "screenshots");
    }

    void TearDown() override {
        // The viewer was given the buttons and the frame, so it goes first and the screen last.
        // The global navButtons are set to null because the next test would otherwise find deleted
        // buttons there. All of this also runs after a failed SetUp, when the pointers are still
        // null.
        delete viewer_;
        for (Button* b : nav_)
            delete b;
        for (Button*& b : navButtons)
            b = nullptr;
        folder_.reset();
        screen_.reset();
    }

    // The navigation buttons of the Help and News screens, and the screen's backdrop.
    void hostAsHelpScreen(Frame* pageFrame) {
        Frame* screen = context_->fullFrame;
        screen->Fill(Rect(0, 0, 640, 480), 0);
        // A border of 4 pixels round the page frame, hence 8 more in width and height.
        screen->Fill(Rect(pageFrame->rect.x() - 4, pageFrame->rect.y() - 4, pageFrame->rect.w() + 8,
                          pageFrame->rect.h() + 8),
                     1);
        struct Nav {
            const char* name;
            Rect rect;
            int entry;
        };
        // A row's position is its index in navButtons, so reordering the rows would give a button
        // the role of another.
        const Nav navs[kNavButtons] = {
            {"pgup", Rect(128, 402, 23, 23), 42}, {"pgdn", Rect(176, 402, 23, 23), 43},
            {"exit", Rect(307, 421, 99, 22), 18}, {"back", Rect(307, 445, 99, 22), 5},
            {"up", Rect(104, 402, 23, 23), 44},   {"down", Rect(152, 402, 23, 23), 45},
        };
        for (int i = 0; i < kNavButtons; ++i) {
            nav_[i] = new_Button(navs[i].name, screen, navs[i].rect, table_->entry(navs[i].entry));
            navButtons[i] = nav_[i];
        }
    }

    Html* show(Frame* pageFrame, const std::string& url) {
        hostAsHelpScreen(pageFrame);
        viewer_ = new Html(context_->display, pageFrame, navButtons, url.c_str());
        EXPECT_EQ(viewer_->ShowButtons(), 1);
        return viewer_;
    }

    // Writes the screen into the build folder; its path.
    std::string screenshot(const std::string& name) {
        // Hidden so that the pointer does not show in the picture.
        context_->display->SetCursor(kCursorNone);
        std::string path = std::string(PARLOMEX_BUILD_DIR) + "/screenshots/" + name;
        EXPECT_TRUE(platform::saveScreenshot(path.c_str())) << path;
        return path;
    }

    // Every IMG of the shown page has its picture, as large as the page says.
    void expectEveryPictureLoaded() {
        int images = 0;
        for (Stripe* s = viewer_->shownPage()->stripes; s != nullptr; s = s->next)
            for (Patch* p = s->patches; p != nullptr; p = p->next) {
                // Only an image element's content may be cast to BitMap, so other kinds are passed
                // over first.
                if (p->element->object == nullptr || p->element->object->kind != kImageObject)
                    continue;
                ++images;
                auto* image = static_cast<BitMap*>(p->content);
                auto* object = static_cast<ImageObject*>(p->element->object);
                ASSERT_NE(image, nullptr) << object->src.url;
                EXPECT_EQ(image->Size(), Size(object->width, object->height)) << object->src.url;
            }
        // Without this a page that lost all its images would pass.
        EXPECT_GT(images, 0);
    }

    // Draws the whole page, a frame at a time, so that every picture is asked for.
    void scrollThrough() {
        // The limit of 200 keys ends the loop even if the flag never clears. The second loop
        // returns to the top, where later screenshots start.
        for (int i = 0; i < 200 && viewer_->canScrollDown; ++i)
            viewer_->Key(key::PgDn);
        for (int i = 0; i < 200 && viewer_->canScrollUp; ++i)
            viewer_->Key(key::PgUp);
    }

    // Counts the pixels that are not colour 255; the right and bottom edges are exclusive.
    int inkIn(Rect r) {
        int n = 0;
        for (int y = r.y(); y < r.y() + r.h(); ++y)
            for (int x = r.x(); x < r.x() + r.w(); ++x)
                n += platform::pixelAt(x, y) != 255;
        return n;
    }

    std::unique_ptr<BuildScreen> screen_;
    std::unique_ptr<TempFolder> folder_;
    DisplayContext* context_ = nullptr;
    ImageTable* table_ = nullptr;
    Html* viewer_ = nullptr;
    Button* nav_[kNavButtons] = {};
};

TEST_F(DeliveredPagesTest, HelpPage) {
    show(context_->helpFrame, "file:///~/help/help.htm");
    ASSERT_EQ(viewer_->top, 0);
    EXPECT_GT(inkIn(context_->helpFrame->rect), 5000);
    EXPECT_EQ(viewer_->canScrollDown, 1);
    // Compared before any scrolling, while the top of the page is shown.
    expectMatchesGolden(screenshot("html_help.png"), "tests/html/golden/help.png");
    scrollThrough();
    expectEveryPictureLoaded();
    // Every anchor the page links to exists, and so does every page.
    std::set<std::string> anchors, pages;
    // Walks the element tree without recursion: the stack holds the first element of each sibling
    // list still to visit, and the inner loop follows next while pushing children.
    std::vector<Element*> todo{viewer_->shownPage()->root};
    while (!todo.empty()) {
        Element* e = todo.back();
        todo.pop_back();
        for (; e != nullptr; e = e->next) {
            if (e->firstChild != nullptr) todo.push_back(e->firstChild);
            if (e->object == nullptr || e->object->kind != kAnchorObject) continue;
            auto* a = static_cast<AnchorObject*>(e->object);
            if (a->href.anchor != nullptr) anchors.insert(a->href.anchor);
            // A link within the page has no url or an empty one and names no file to look for.
            if (a->href.url != nullptr && *a->href.url != '\0') pages.insert(a->href.url);
        }
    }
    EXPECT_GE(anchors.size(), 10u);
    for (const std::string& a : anchors)
        EXPECT_EQ(viewer_->PushAnchor(a.c_str()), 1) << a;
    for (const std::string& p : pages)
        EXPECT_TRUE(fs::exists(fs::path("help") / p)) << p;
    viewer_->PushAnchor("lobby");
    viewer_->Grey(0);
    screenshot("html_help_lobby.png");
}

TEST_F(DeliveredPagesTest, AboutPage) {
    show(context_->aboutFrame, "file:///~/help/about.htm");
    ASSERT_EQ(viewer_->top, 0);
    // Not scrolled first, so every picture has to be there after the first drawing.
    expectEveryPictureLoaded();
    screenshot("html_about.png");
}

TEST_F(DeliveredPagesTest, MatchmakerPages) {
    ChunkScript service;
    fs::path root = fs::path(PARLOMEX_SOURCE_DIR) / "assets/matchmaker/pages";
    for (const auto& e : fs::directory_iterator(root))
        if (e.is_regular_file())
            service.serve("http:///" + e.path().filename().string(), fileText(e.path()));
    service.chunkBytes = 2074; // as the matchmaker sends them
    show(context_->helpFrame, "http:///welcome.htm");
    service.pump();
    ASSERT_EQ(viewer_->top, 0);
    scrollThrough();
    // Scrolling draws new parts of the page, which ask for their pictures; these arrive only with
    // another pump.
    service.pump();
    expectEveryPictureLoaded();
    screenshot("html_welcome.png");
    viewer_->OpenUrl(nullptr, nullptr, nullptr, "news.htm", nullptr);
    service.pump();
    ASSERT_EQ(viewer_->top, 1);
    EXPECT_EQ(viewer_->shownPage()->url, "http:///news.htm");
    scrollThrough();
    service.pump();
    expectEveryPictureLoaded();
    screenshot("html_news.png");
    viewer_->Key(key::PgDn);
    screenshot("html_news_forms.png");
    // A request without a served page means that a page names a file which is not delivered.
    for (const auto& r : service.requests)
        EXPECT_TRUE(service.pages.count(r.url)) << "the pages name " << r.url;
}

} // namespace
