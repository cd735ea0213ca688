// Loading a page from its file and freeing it again.

#include "html/Drawing.h"
#include "html/Forms.h"
#include "html/Html.h"
#include "html/HtmlResources.h"
#include "html/Layout.h"
#include "html/Lexer.h"
#include "html/Page.h"
#include "html/Parser.h"
#include "service/ApiState.h"
#include "ui/Frame.h"
#include "ui/ScrollBox.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

// Destructors run before any block is freed, because the boxes they work on lie inside those
// blocks.
void freePage(Page* page) {
    // The widgets live in the arena; only their heap parts need their destructors.
    for (PageFinaliser* f = page->finalisers; f != nullptr; f = f->next)
        f->box->~ScrollBox();
    for (ArenaBlock* b = page->blocks; b != nullptr;) {
        // The link is part of the block, so it is read before the block goes.
        ArenaBlock* next = b->next;
        std::free(b);
        b = next;
    }
    delete page;
}

// Returns 0 when there is no current viewer to ask.
int dropOldestPage() {
    return currentViewer != nullptr ? currentViewer->dropOldestPage() : 0;
}

Page* newPage(const char* url, Frame* frame) {
    // Without memory for the Page this gives null instead of throwing, and Loadpage passes the
    // null on to its caller.
    auto* page = new (std::nothrow) Page;
    if (page == nullptr) return nullptr;
    page->url = url != nullptr ? url : "";
    page->frame = frame;
    return page;
}

void buildPage(Page* page, const std::vector<std::uint8_t>& bytes) {
    PageSource in(bytes.data(), bytes.size());
    // An empty page has a null root, which createObjects accepts. Objects are created only once
    // the tree is complete, and layout comes after both.
    page->root = parseDocument(in, page);
    createObjects(page->root);
    page->viewWidth = frameSize(page->frame).w;
    page->state = LayoutState{};
    page->state.font = htmlResources.normalFont;
    page->state.click = noClick;
    page->state.alignment = kAlignStripeLeft;
    // Controls made during layout must draw nothing until the page is drawn.
    Rect kept = page->frame->SetRect(Rect(0, 0, 0, 0));
    NewStripe(page);
    layoutPage(page);
    page->frame->SetRect(kept);
    page->positionIndex = 0;
    page->positions[0] = 0;
}

Page* Loadpage(const char* path, const char* url, Frame* frame) {
    traceLine(("Loadpage (" + std::string(path) + ")").c_str());
    // A path starting with two slashes is refused before any file is opened.
    if (std::strncmp(path, "//", 2) == 0) return nullptr;
    std::vector<std::uint8_t> bytes;
    if (!readTextFile(path, bytes)) return nullptr;
    Page* page = newPage(url, frame);
    if (page == nullptr) return nullptr;
    // Every failure returns above this line, so a page that cannot be loaded does not become
    // currentPage. It is set before the build and stays set afterwards.
    currentPage = page;
    buildPage(page, bytes);
    return page;
}
