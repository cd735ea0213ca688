// Lays out arbitrary bytes as a page, local or arriving in chunks from the
// service, with pictures and forms, draws it on the headless screen, scrolls
// it and clicks and types over it.

#include "comms/ErrorOutput.h"
#include "html/Element.h"
#include "html/Html.h"
#include "html/HtmlResources.h"
#include "platform/input/InputHooks.h"
#include "platform/video/Graphics.h"
#include "platform/video/VideoBackend.h"
#include "service/ApiState.h"
#include "tools/mkres/ResourceWriter.h"
#include "ui/BitMap.h"
#include "ui/Button.h"
#include "ui/Display.h"
#include "ui/Font.h"
#include "ui/Frame.h"
#include "ui/ImageFile.h"
#include "ui/Keyboard.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Builds one headless screen for the whole process, then for each input opens a viewer on it,
// feeds it the page and plays a fixed round of clicks and keys. The first byte decides whether the
// page is read from a local file or handed over in chunks as a reply to the viewer's request.
// Display, frame, buttons, fonts and pictures are shared by all runs, while the viewer lives for
// one run only. The setup has to finish first, since it also moves the process into a temporary
// folder where the relative file names land.
struct Screen {
    Display* display = nullptr;
    Frame* frame = nullptr;
    Button* nav[kNavButtons] = {};
};

void add(std::vector<std::uint8_t>& out, const std::string& name, const Canvas& picture) {
    std::vector<std::uint8_t> r = recordBytes(makeRecord(name, kFlagKeep, picture));
    out.insert(out.end(), r.begin(), r.end());
}

// A space stays blank and every other code gets the same mark, so these glyphs differ by record
// name rather than by shape.
Canvas glyph(int w, int h, int code) {
    Canvas c(w, h, 255);
    if (code != ' ') c.fill(1, 2, 1, h - 4, 0);
    return c;
}

// Aborts on a load error, so a broken setup stops at once instead of running pages without their
// pictures.
BitMap* picture(const char* name) {
    auto* b = new BitMap(name);
    if (b->error != nullptr) std::abort();
    return b;
}

// The static is filled by the lambda on the first call, and later calls return the same Screen.
Screen& screen() {
    static Screen s = [] {
        char pattern[] = "/tmp/html_page_fuzz_XXXXXX";
        if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
        // The viewer's and the loaders' warnings go nowhere; libFuzzer keeps
        // its own output. (Corpus folders must be given as absolute paths.)
        if (std::FILE* quiet = std::fopen("/dev/null", "w")) {
            setErrorOutput(quiet);
            stderr = quiet;
        }
        platform::setVideoBackend(platform::makeHeadlessBackend());
        std::vector<std::uint8_t> res;
        for (int code = 0; code < 127; ++code) {
            // Code 65 becomes records "fn65" and "fb65"; the fonts are loaded further down by the
            // bare prefixes "fn" and "fb".
            add(res, "fn" + std::to_string(code), glyph(6, 13, code));
            add(res, "fb" + std::to_string(code), glyph(9, 15, code));
        }
        for (const char* name : {"pointer1", "waitcurs", "hand1"})
            add(res, name, Canvas(16, 16, 255));
        for (const char* name : {"pointer2", "hand2"})
            add(res, name, Canvas(16, 16, 0));
        add(res, "tcur", Canvas(2, 13, 255));
        add(res, "ck", Canvas(13, 13, 20));
        add(res, "sb", Canvas(60, 18, 22));
        add(res, "nv", Canvas(23, 23, 30));
        std::uint32_t palette[256] = {};
        palette[255] = 0x3f3f3f;
        if (!writeFile("fuzz.res", res) || !writeFile("fuzz.pal", paletteBytes(palette)))
            std::abort();
        // Pictures a page may name.
        std::vector<std::uint8_t> good =
            singleImageBytes(makeRecord("x", kFlagOnce, Canvas(30, 20, 44)));
        if (!writeFile("good.img", good) || !writeFile("bad.img", {1, 2, 3})) std::abort();
        // Comes after fuzz.res is written and before the first picture() call, which asks for its
        // records by name.
        if (!preload_images("fuzz.res")) std::abort();
        Screen out;
        out.display = new Display(0x101, "fuzz", Rect(0, 0, 640, 480), picture("pointer1"),
                                  picture("pointer2"), picture("waitcurs"), picture("hand1"),
                                  picture("hand2"));
        if (out.display->error != nullptr) std::abort();
        out.frame = new Frame(out.display, Rect(102, 120, 495, 270), Point(0, 0));
        htmlResources.textType = lookupElement("$T");
        htmlResources.optionType = lookupElement("OPTION");
        htmlResources.normalFont = Font::Load("fn", 255);
        htmlResources.highFont = Font::Load("fn", 255);
        htmlResources.hotFont = Font::Load("fn", 249);
        htmlResources.linkFont = Font::Load("fn", 252);
        htmlResources.bigFont = Font::Load("fb", 255);
        htmlResources.textCursor = picture("tcur");
        // Both states point to one BitMap, so neither field is its sole owner.
        htmlResources.checkUp = htmlResources.checkDown = picture("ck");
        htmlResources.submitUp = htmlResources.submitDown = picture("sb");
        htmlResources.listUpUp = htmlResources.listUpDown = picture("ck");
        htmlResources.listDownUp = htmlResources.listDownDown = picture("ck");
        BitMap* nav = picture("nv");
        Frame* full = new Frame(out.display, Rect(0, 0, 640, 480), Point(0, 0));
        for (int i = 0; i < kNavButtons; ++i) {
            // Buttons are 23 wide at a spacing of 24: number 2 starts at x = 152, and the click
            // aimed at it later falls at x = 158.
            out.nav[i] = new Button("nav", full, Rect(104 + 24 * i, 402, 23, 23), nav, nav, nav);
            navButtons[i] = out.nav[i];
            out.nav[i]->Show();
        }
        return out;
    }();
    return s;
}

// Opening with "wb" empties the file first, so a short page keeps no tail of a longer one before
// it.
void writeFile(const char* name, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    if (f == nullptr) std::abort();
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Screen& s = screen();
    if (size == 0) return 0;
    // Goes into the remote URL, so no run asks for an address that an earlier run used.
    static int run = 0;
    ++run;
    bool remote = data[0] & 1;
    const std::uint8_t* page = data + 1;
    std::size_t pageSize = size - 1;
    Html* viewer;
    if (remote) {
        // Connected as far as the viewer can tell; requests go nowhere.
        apiState.set(ApiConnected);
        std::string url = "http:///fuzz" + std::to_string(run) + ".htm";
        viewer = new Html(s.display, s.frame, navButtons, url.c_str());
        // Taken before any chunk is delivered, because the chunks must carry the number of the
        // viewer's own request; -1 stands in when nothing is pending.
        std::int32_t number = viewer->pending.empty() ? -1 : viewer->pending.front().number;
        // Bit 0 is set here, so steps run from 8 to 1786 bytes. A first byte of 3 gives 22, and a
        // 50-byte page arrives as 22, 22 and 6.
        std::size_t step = 1 + data[0] * 7u;
        for (std::size_t at = 0; at < pageSize; at += step)
            htmlChunkArrived(number, page + at,
                             static_cast<std::int32_t>(std::min(step, pageSize - at)));
        // The empty chunk closes the transfer; for a page of no bytes it is the only call.
        htmlChunkArrived(number, nullptr, 0);
    } else {
        // The flag outlives a run, so one left by an earlier remote page has to be cleared.
        apiState.clear(ApiConnected);
        writeFile("page.htm", page, pageSize);
        viewer = new Html(s.display, s.frame, navButtons, "file:///~/page.htm");
    }
    viewer->ShowButtons();
    // Press and release over a grid of the frame, typing after each.
    for (int y = 125; y < 390; y += 67)
        for (int x = 110; x < 590; x += 97) {
            Point p(x, y);
            viewer->Mouse(1, p);
            viewer->Mouse(2, p);
            viewer->Mouse(3, p);
            viewer->Key('a');
            viewer->Key(key::Enter);
        }
    for (int key : {key::PgDn, key::Down, key::PgDn, key::PgUp, key::Up})
        viewer->Key(key);
    viewer->Grey(1);
    viewer->Grey(0);
    for (int i = 0; i < kNavButtons; ++i) {
        Point p(110 + 24 * i, 410);
        viewer->Mouse(2, p);
        viewer->Mouse(3, p);
    }
    // The viewer goes before the cache is cleaned, and the shared screen stays for the next input.
    delete viewer;
    removeStaleCacheFiles();
    return 0;
}
