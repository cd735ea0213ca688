/*
 * Builds everything a viewer test needs without real game data, and plays the service for it. Each
 * test gets a headless screen, a temporary current folder and a generated resource file, from
 * which the fonts, pictures and navigation buttons are loaded before open() makes a viewer.
 * Teardown goes the other way, from the viewer down to the folder. Parser and layout results are
 * turned into short strings for comparison. ChunkScript stands at the far end of the message
 * routers: pump() drains them, records what was asked or submitted and answers page requests in
 * chunks.
 */
#include "HtmlTestSupport.h"

#include "BuildScreen.h"

#include "framework/LoopbackRouter.h"
#include "framework/Messages.h"
#include "html/Drawing.h"
#include "html/Element.h"
#include "html/Html.h"
#include "html/HtmlResources.h"
#include "html/StringBuffer.h"
#include "platform/input/InputHooks.h"
#include "platform/video/Graphics.h"
#include "platform/video/VideoBackend.h"
#include "service/ApiState.h"
#include "service/Chunks.h"
#include "service/ClientApi.h"
#include "tools/mkres/ResourceWriter.h"
#include "ui/BitMap.h"
#include "ui/Button.h"
#include "ui/Display.h"
#include "ui/Font.h"
#include "ui/Frame.h"
#include "ui/ImageFile.h"
#include "ui/Keyboard.h"
#include "ui/MouseQueue.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace htmltest {

namespace {

// The ink is a bar one pixel wide at column 1, rows 2 to 9, on a ground of 255. Tests read pixels
// at these places, so moving the bar breaks them.
Canvas glyph(int w, int h, bool blank) {
    Canvas c(w, h, 255);
    if (!blank) c.fill(1, 2, 1, 8, 0);
    return c;
}

// Each character code is its own record, named by the prefix and the decimal code: "tn65" is the
// letter A. Only 32, the space, has no ink, and codes from 127 up get no record.
void addFont(std::vector<std::uint8_t>& out, const std::string& name, int w, int h) {
    for (int code = 0; code < 127; ++code) {
        std::vector<std::uint8_t> r = recordBytes(
            makeRecord(name + std::to_string(code), kFlagKeep, glyph(w, h, code == 32)));
        out.insert(out.end(), r.begin(), r.end());
    }
}

// Pictures are one solid colour, so a test can recognise one by counting its pixels.
void addPicture(std::vector<std::uint8_t>& out, const std::string& name, int w, int h,
                std::uint8_t colour) {
    std::vector<std::uint8_t> r = recordBytes(makeRecord(name, kFlagKeep, Canvas(w, h, colour)));
    out.insert(out.end(), r.begin(), r.end());
}

// The names must match those that SetUp() loads. Both files are written by relative name, so the
// temporary folder has to be current already.
void writeResources() {
    std::vector<std::uint8_t> res;
    addFont(res, "tn", kGlyphW, kGlyphH);
    addFont(res, "tb", kBigW, kBigH);
    for (const char* name : {"pointer1", "waitcurs", "hand1"})
        addPicture(res, name, 16, 16, 255); // AND pictures that change nothing
    // Zero changes nothing when it is ORed in, so the pointer cannot disturb the pixels a test
    // counts.
    for (const char* name : {"pointer2", "hand2"})
        addPicture(res, name, 16, 16, 0);
    addPicture(res, "tcur", 2, kGlyphH, 255);
    addPicture(res, "ckup", kCheckSize, kCheckSize, kCheckUpColour);
    addPicture(res, "ckdn", kCheckSize, kCheckSize, kCheckDownColour);
    addPicture(res, "sbup", kSubmitW, kSubmitH, kSubmitUpColour);
    addPicture(res, "sbdn", kSubmitW, kSubmitH, kSubmitDownColour);
    addPicture(res, "luup", kCheckSize, kCheckSize, 24);
    addPicture(res, "ludn", kCheckSize, kCheckSize, 25);
    addPicture(res, "ldup", kCheckSize, kCheckSize, 26);
    addPicture(res, "lddn", kCheckSize, kCheckSize, 27);
    addPicture(res, "nvup", 20, 20, kNavUpColour);
    addPicture(res, "nvdn", 20, 20, kNavDownColour);
    addPicture(res, "nvgr", 20, 20, kNavGreyColour);
    ASSERT_TRUE(writeFile("test.res", res));
    // Entries are greys from 2 to 61 in each channel, on a scale that ends at 63: entry 249 gives
    // 249 % 60 + 2 = 11. Only 0 and 255, set afterwards, are full black and full white.
    std::uint32_t palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = static_cast<std::uint32_t>((i % 60 + 2) * 0x010101);
    palette[0] = 0;
    palette[255] = 0x3f3f3f;
    ASSERT_TRUE(writeFile("test.pal", paletteBytes(palette)));
}

} // namespace

// The old current folder is noted before it is changed, so that the destructor can go back.
TempFolder::TempFolder() : previous_(std::filesystem::current_path().string()) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/html_test_XXXXXX";
    path_ = mkdtemp(pattern);
    std::filesystem::current_path(path_);
}

TempFolder::~TempFolder() {
    // The process leaves the folder before deleting it. The error code overload keeps a failed
    // removal from throwing out of a destructor.
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void TempFolder::write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path p = std::filesystem::path(path_) / name;
    // Lets a name contain subfolders, which need not exist yet.
    std::filesystem::create_directories(p.parent_path());
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // when the function returns.
    std::ofstream(p, std::ios::binary) << bytes;
}

// A missing file reads as an empty string; use exists() to tell the two apart.
std::string TempFolder::read(const std::string& name) const {
    std::ifstream in(std::filesystem::path(path_) / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempFolder::exists(const std::string& name) const {
    return std::filesystem::exists(std::filesystem::path(path_) / name);
}

std::string imageFileBytes(int w, int h, std::uint8_t colour) {
    std::vector<std::uint8_t> b =
        singleImageBytes(makeRecord("x", kFlagFromFile, Canvas(w, h, colour)));
    // Built from the range, so zero bytes inside the image data are kept.
    return std::string(b.begin(), b.end());
}

// The order matters: the folder must be current before the resources are written, and they must be
// preloaded before pictures and fonts are looked up by name.
void ViewerTest::SetUp() {
    resetHeadlessScreen();
    folder_ = std::make_unique<TempFolder>();
    writeResources();
    ASSERT_EQ(preload_images("test.res"), 1);
    // pictures_ owns every picture made here. The check is an EXPECT because ASSERT cannot be used
    // in a function that returns a value.
    auto picture = [this](const char* name) {
        auto* b = new BitMap(name);
        EXPECT_EQ(b->error, nullptr) << name;
        pictures_.push_back(b);
        return b;
    };
    BitMap* pointerAnd = picture("pointer1");
    BitMap* pointerOr = picture("pointer2");
    BitMap* wait = picture("waitcurs");
    BitMap* handAnd = picture("hand1");
    BitMap* handOr = picture("hand2");
    display_ = new Display(0x101, "test", Rect(0, 0, 640, 480), pointerAnd, pointerOr, wait,
                           handAnd, handOr);
    ASSERT_EQ(display_->error, nullptr);
    frame_ = new Frame(display_, kFrame, Point(0, 0));
    htmlResources = HtmlResources{};
    // Loaded with 255, a font shows the glyph bar in its own 0; loaded with 249 or kLinkInk, it
    // shows the bar in that colour. Tests tell fonts apart by this.
    htmlResources.normalFont = Font::Load("tn", 255);
    htmlResources.highFont = Font::Load("tn", 255);
    htmlResources.hotFont = Font::Load("tn", 249);
    htmlResources.bigFont = Font::Load("tb", 255);
    htmlResources.linkFont = Font::Load("tn", kLinkInk);
    htmlResources.textType = lookupElement("$T");
    htmlResources.optionType = lookupElement("OPTION");
    htmlResources.textCursor = picture("tcur");
    htmlResources.checkUp = picture("ckup");
    htmlResources.checkDown = picture("ckdn");
    htmlResources.submitUp = picture("sbup");
    htmlResources.submitDown = picture("sbdn");
    htmlResources.listUpUp = picture("luup");
    htmlResources.listUpDown = picture("ludn");
    htmlResources.listDownUp = picture("ldup");
    htmlResources.listDownDown = picture("lddn");
    // All the navigation buttons share these three pictures, which are freed through pictures_ and
    // not with a button.
    BitMap* up = picture("nvup");
    BitMap* down = picture("nvdn");
    BitMap* grey = picture("nvgr");
    static const char* const kNames[] = {"pgup", "pgdn", "exit", "back", "up", "down"};
    for (int i = 0; i < kNavButtons; ++i) {
        // Buttons are 20 wide and 24 apart, so button 2 covers 148 to 167. navPoint() repeats this
        // layout and must change with it.
        nav_[i] = new Button(kNames[i], display_ == nullptr ? nullptr : frameOfScreen(),
                             Rect(100 + 24 * i, 400, 20, 20), up, down, grey);
        navButtons[i] = nav_[i];
    }
}

// Users go before what they use: the viewer first, then buttons, pictures, frames and finally the
// display.
void ViewerTest::TearDown() {
    closeViewer();
    for (Button*& b : nav_) {
        delete b;
        b = nullptr;
    }
    // These are the same buttons that nav_ has just deleted, so the pointers are only cleared.
    for (Button*& b : navButtons)
        b = nullptr;
    for (BitMap* b : pictures_)
        delete b;
    pictures_.clear();
    delete screenFrame_;
    screenFrame_ = nullptr;
    delete frame_;
    frame_ = nullptr;
    delete display_;
    display_ = nullptr;
    // Drops the pointers to the deleted pictures before the next test can see them.
    htmlResources = HtmlResources{};
    closeImageFile();
    // Last, because this restores the previous current folder and removes the files.
    folder_.reset();
}

// Made on first use and covering the whole screen, so button rectangles are in screen coordinates.
// The display must exist by then.
Frame* ViewerTest::frameOfScreen() {
    if (screenFrame_ == nullptr)
        screenFrame_ = new Frame(display_, Rect(0, 0, 640, 480), Point(0, 0));
    return screenFrame_;
}

// Only one viewer exists at a time, and the fixture owns it. Pages, patches and widgets taken from
// the previous viewer are dead after this call.
Html* ViewerTest::open(const std::string& url, bool showButtons) {
    closeViewer();
    viewer_ = new Html(display_, frame_, navButtons, url.c_str());
    if (showButtons) viewer_->ShowButtons();
    return viewer_;
}

void ViewerTest::closeViewer() {
    delete viewer_;
    viewer_ = nullptr;
}

int ViewerTest::pixel(int x, int y) const {
    return platform::pixelAt(x, y);
}

// The right and bottom edges are excluded, so a solid block of 10 by 14 counts 140 and an empty
// rectangle counts 0.
int ViewerTest::count(Rect r, int value) const {
    int n = 0;
    for (int y = r.y(); y < r.y() + r.h(); ++y)
        for (int x = r.x(); x < r.x() + r.w(); ++x)
            n += platform::pixelAt(x, y) == value;
    return n;
}

// The centre of a button: half of its 20 pixels added to its left edge at 100 + 24 * index and to
// its top at 400.
Point ViewerTest::navPoint(int index) const {
    return Point(110 + 24 * index, 410);
}

// Move, press and release at one point. Tests that need the state in between send the three codes
// themselves.
void ViewerTest::click(Point p) {
    viewer_->Mouse(1, p);
    viewer_->Mouse(2, p);
    viewer_->Mouse(3, p);
}

int ViewerTest::navState(int index) const {
    return nav_[index]->GetState();
}

// For tests that need an arena but no viewer. The allocator goes in only once a page is current,
// and comes out again before that page is freed.
ArenaScope::ArenaScope() : page_(newPage("test", nullptr)) {
    currentPage = page_;
    setToolkitAllocator(arenaAlloc, arenaFree);
}

ArenaScope::~ArenaScope() {
    setToolkitAllocator(nullptr, nullptr);
    currentPage = nullptr;
    freePage(page_);
}

// Siblings are separated by spaces and children sit inside their parent's brackets: a P holding
// the text a and a B around b gives "(P 'a' (B 'b'))". A null list gives an empty string.
std::string treeDump(const Element* first) {
    std::string out;
    for (const Element* e = first; e != nullptr; e = e->next) {
        if (!out.empty()) out += ' ';
        if (isTextElement(e)) {
            out += "'" + std::string(e->text->text()) + "'";
            continue;
        }
        out += "(" + std::string(e->type->name);
        for (int i = 0; i < e->attributeCount; ++i) {
            const Attribute& a = e->attributes[i];
            // An attribute without a name shows as a question mark; one without a value shows its
            // name alone, which differs from an empty value.
            out += " " + std::string(a.name != nullptr ? a.name : "?");
            if (a.value != nullptr) out += "=" + std::string(a.value->text());
        }
        if (e->firstChild != nullptr) out += " " + treeDump(e->firstChild);
        out += ")";
    }
    return out;
}

std::string patchText(const Patch* p) {
    // Content is characters only for patches drawn by d_text; for a control it is a widget, so the
    // test must come before the cast.
    if (p->element->type->elementClass->display != d_text || p->content == nullptr) return "";
    // The length sets the end of the text, so the content need not end in a zero.
    return std::string(static_cast<const char*>(p->content), static_cast<std::size_t>(p->length));
}

// One line per stripe, with top and height, then x, width and height of each patch. A stripe at 4
// of height 12 holding "ab " at x 4, 30 wide, gives "4 12: 4+30x12 'ab '".
std::string layoutDump(const Page* page) {
    std::string out;
    for (const Stripe* s = page->stripes; s != nullptr; s = s->next) {
        // Stripes without patches are pure spacing and leave no line, though they still show in
        // the next stripe's top.
        if (s->patches == nullptr) continue;
        out += std::to_string(s->top) + " " + std::to_string(s->height) + ":";
        for (const Patch* p = s->patches; p != nullptr; p = p->next) {
            out += " " + std::to_string(p->x) + "+" + std::to_string(p->width) + "x" +
                   std::to_string(p->height);
            std::string t = patchText(p);
            if (!t.empty()) out += " '" + t + "'";
        }
        out += "\n";
    }
    return out;
}

// The whole text must match, including the space that ends a word, as in "link ". The first match
// wins and null means none.
const Stripe* stripeWith(const Page* page, const std::string& text) {
    for (const Stripe* s = page->stripes; s != nullptr; s = s->next)
        for (const Patch* p = s->patches; p != nullptr; p = p->next)
            if (patchText(p) == text) return s;
    return nullptr;
}

// Searches in the same order as stripeWith(), so for one text the two return a patch and the
// stripe that holds it.
const Patch* patchWith(const Page* page, const std::string& text) {
    for (const Stripe* s = page->stripes; s != nullptr; s = s->next)
        for (const Patch* p = s->patches; p != nullptr; p = p->next)
            if (patchText(p) == text) return p;
    return nullptr;
}

// Flags left by an earlier test are cleared before the start, and the connection is declared only
// after it. A constructor cannot use ASSERT, hence the EXPECT.
ChunkScript::ChunkScript() {
    apiState.clear(~0u);
    EXPECT_EQ(pxInit(), 0);
    apiState.set(ApiConnected);
}

ChunkScript::~ChunkScript() {
    pxExit();
    apiState.clear(~0u);
}

void ChunkScript::disconnect() {
    // Only the flag goes; the routers stay, so pump() can still collect what was queued.
    apiState.clear(ApiConnected);
}

void ChunkScript::answer(const Request& r) {
    auto it = pages.find(r.url);
    std::string bytes = it != pages.end() ? it->second : "<P>not found";
    // With chunkBytes at 10, a page of 25 bytes goes out as 10, 10 and 5. chunkBytes must be above
    // zero or the loop would not advance.
    for (std::size_t at = 0; at < bytes.size(); at += static_cast<std::size_t>(chunkBytes)) {
        std::size_t n =
            std::min<std::size_t>(static_cast<std::size_t>(chunkBytes), bytes.size() - at);
        deliverChunk(r.number, reinterpret_cast<const std::uint8_t*>(bytes.data() + at),
                     static_cast<std::int32_t>(n));
    }
    // The empty chunk comes last in every answer and is all that an empty page gets.
    deliverChunk(r.number, nullptr, 0);
}

void ChunkScript::pump() {
    // A missing router is skipped, so pump() may be called at any time. Messages of other kinds
    // are taken off the queue and dropped.
    while (routerA != nullptr && routerA->poll() > 0) {
        std::unique_ptr<Message> m(routerA->receive());
        if (m && m->kind() == AsubmitForm::Kind) ++announcements;
    }
    while (routerU != nullptr && routerU->poll() > 0) {
        std::unique_ptr<Message> m(routerU->receive());
        if (!m) break;
        if (auto* r = dynamic_cast<UrequestChunk*>(m.get())) {
            requests.push_back({r->url.text(), r->chunk});
            // With hold set, requests are only recorded, and a test can pass them to answer()
            // later. A request queued while an answer is delivered is picked up by this same loop.
            if (!hold) answer(requests.back());
        } else if (auto* f = dynamic_cast<UsubmitForm*>(m.get())) {
            forms.push_back({f->action.text(), f->data.text()});
        }
    }
}

} // namespace htmltest
