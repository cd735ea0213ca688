#pragma once
// Fixtures of the page viewer's tests: a headless screen with small
// fixed-width test fonts (so that layout can be worked out by hand), a page
// arena for the parser alone, dumps of trees and layouts, and a scripted
// chunk source standing in for the service.

#include "html/Page.h"
#include "ui/Geometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class BitMap;
class Button;
class Display;
class Frame;
class Html;
struct Element;

namespace htmltest {

// Every glyph of the normal, high, hot and link fonts is 8 x 12; of the big font 10 x 16.
inline constexpr int kGlyphW = 8;
inline constexpr int kGlyphH = 12;
inline constexpr int kBigW = 10;
inline constexpr int kBigH = 16;
// Glyph ink: a bar in column 1, rows 2-9. The link font ORs in 252.
inline constexpr int kLinkInk = 252;
// Control pictures: checkUp/checkDown 13 x 13, submit 40 x 16, list arrows 13 x 13.
inline constexpr int kCheckSize = 13;
inline constexpr int kSubmitW = 40;
inline constexpr int kSubmitH = 16;
inline constexpr std::uint8_t kCheckUpColour = 20, kCheckDownColour = 21;
inline constexpr std::uint8_t kSubmitUpColour = 22, kSubmitDownColour = 23;
inline constexpr std::uint8_t kNavUpColour = 30, kNavDownColour = 31, kNavGreyColour = 32;

// A fresh temporary folder as the current directory for the test's life.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& path() const { return path_; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::string path_;
    std::string previous_;
};

// The bytes of a single image file of w x h pixels of one colour.
std::string imageFileBytes(int w, int h, std::uint8_t colour);

// A headless 640 x 480 screen in a temporary folder, with the test fonts and
// pictures in HtmlResources, a viewer frame and six navigation buttons
// (20 x 20, in a row below the frame) in navButtons.
class ViewerTest : public ::testing::Test {
protected:
    static constexpr Rect kFrame{100, 100, 400, 270};
    void SetUp() override;
    void TearDown() override;

    // A viewer on the frame, opening the URL, with its buttons shown as a
    // hosting screen does (which clears the viewer's message); kept until the test ends.
    Html* open(const std::string& url, bool showButtons = true);
    void closeViewer();
    // Writes a page below the local root ("." = the temporary folder).
    void page(const std::string& name, const std::string& html) const {
        folder_->write(name, html);
    }
    static std::string localUrl(const std::string& name) { return "file:///~/" + name; }

    int pixel(int x, int y) const;
    // Pixels of the value in the rectangle.
    int count(Rect r, int value) const;
    // Pixels inside the frame that are not white.
    int inkInFrame() const { return kFrame.w() * kFrame.h() - count(kFrame, 255); }
    Point navPoint(int index) const;
    void click(Point p);
    void clickNav(int index) { click(navPoint(index)); }
    int navState(int index) const;
    // A point of the frame at page-view coordinates (x, y).
    static Point at(int x, int y) { return Point(kFrame.x() + x, kFrame.y() + y); }

    Frame* frameOfScreen();

    std::unique_ptr<TempFolder> folder_;
    Display* display_ = nullptr;
    Frame* screenFrame_ = nullptr;
    Frame* frame_ = nullptr;
    Html* viewer_ = nullptr;
    std::vector<BitMap*> pictures_;
    Button* nav_[6] = {};
};

// Makes a page current with the arena hooks installed, for code that runs
// without a viewer (lexer, parser, arena).
class ArenaScope {
public:
    ArenaScope();
    ~ArenaScope();
    Page* page() const { return page_; }

private:
    Page* page_;
};

// "(TAG attr=value ... children)" for elements, "'text'" for text elements.
std::string treeDump(const Element* first);
// One line per stripe holding patches: "top height: x+w x h 'text' | ...".
std::string layoutDump(const Page* page);
// The stripe whose patches hold the text (as drawn: words each followed by a blank).
const Stripe* stripeWith(const Page* page, const std::string& text);
const Patch* patchWith(const Page* page, const std::string& text);
std::string patchText(const Patch* patch);

// The client API initialised and marked connected, with a scripted service
// behind router "U": requests the viewer sends are answered from `pages` in
// chunks of `chunkBytes` and an empty chunk.
class ChunkScript {
public:
    ChunkScript();
    ~ChunkScript();
    void serve(const std::string& url, const std::string& bytes) { pages[url] = bytes; }
    // Takes what the viewer posted; answers the page requests (unless held).
    void pump();
    void disconnect();

    std::map<std::string, std::string> pages;
    int chunkBytes = 100;
    bool hold = false; // record requests without answering them
    struct Request {
        std::string url;
        std::int32_t number;
    };
    std::vector<Request> requests;
    struct Form {
        std::string action;
        std::string data;
    };
    std::vector<Form> forms;
    int announcements = 0; // AsubmitForm on router "A"
    // Delivers one request's bytes now.
    void answer(const Request& r);
};

} // namespace htmltest
