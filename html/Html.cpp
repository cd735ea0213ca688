/*
 * Runs a page viewer: pointer and key events become scrolling, link following and going back over
 * a stack of pages. Mouse, Key, ShowButtons and Grey select the viewer while they work, which sets
 * currentViewer and currentPage and sends the toolkit's allocations to the arena. Mouse remembers
 * the pressed button and acts on its release. A page must pass through forgetPage before it is
 * freed, because downloads, shown controls, the focus, the pressed button and the hovered link may
 * point into it.
 */
#include "html/Html.h"

#include "html/Drawing.h"
#include "html/Element.h"
#include "html/Forms.h"
#include "html/HtmlResources.h"
#include "service/ApiState.h"
#include "service/Chunks.h"
#include "ui/Button.h"
#include "ui/Display.h"
#include "ui/Field.h"
#include "ui/Frame.h"
#include "ui/Keyboard.h"
#include "ui/TextBox.h"
#include "ui/ToolkitMemory.h"

#include <cstring>
#include <string>

namespace {

constexpr int kMove = 1;
constexpr int kPress = 2;
constexpr int kRelease = 3;

// Shared by all viewers, so only the first one of a run removes old files, not those fetched
// since.
bool cacheCleared = false;

} // namespace

Html::Html(Display* displayArg, Frame* frameArg, Button** buttonsArg, const char* url,
           const char* localRootArg)
    : display(displayArg), frame(frameArg), buttons(buttonsArg),
      localRoot(localRootArg != nullptr ? localRootArg : ".") {
    SelectedViewer selected(this);
    // Download numbers restart at 0 in every run, so files of an earlier run
    // would be taken for this run's.
    if (!cacheCleared) {
        removeStaleCacheFiles();
        cacheCleared = true;
    }
    setChunkHandler(htmlChunkArrived);
    OpenUrl(nullptr, nullptr, nullptr, url, nullptr);
}

Html::~Html() {
    // pageRequestPending is shared by all viewers, so it may be cleared only when the request is
    // this viewer's own. A page request is the entry without an image patch, looked for before
    // pending is emptied.
    bool ownRequest = false;
    for (const PendingDownload& d : pending)
        ownRequest |= d.imagePatch == nullptr;
    {
        SelectedViewer selected(this);
        while (top >= 0) {
            Page* oldest = pages[0];
            forgetPage(oldest);
            freePage(oldest);
            for (int i = 0; i < top; ++i)
                pages[i] = pages[i + 1];
            pages[top--] = nullptr;
        }
        // Select pointed it at the shown page, which is now freed, and Release does not reset it.
        currentPage = nullptr;
    }
    pending.clear();
    if (ownRequest) pageRequestPending = 0;
    if (currentViewer == this) currentViewer = nullptr;
    display->SetCursor(kCursorPointer);
}

// Calls may nest, and only the outermost pair switches the allocator, so each Select needs its
// Release. Release leaves currentViewer and currentPage as they are.
void Html::Select() {
    if (selectDepth == 0) setToolkitAllocator(arenaAlloc, arenaFree);
    currentViewer = this;
    currentPage = shownPage();
    ++selectDepth;
}

void Html::Release() {
    if (--selectDepth == 0) setToolkitAllocator(nullptr, nullptr);
}

// Negative is up. A page step leaves an eighth of the old view visible: a height of 320 gives 280
// for a page and 40 for a line.
int Html::scrollAmount(int button) const {
    int h = frameSize(frame).h;
    switch (button) {
    case kNavPageUp:
        return -(7 * h / 8);
    case kNavPageDown:
        return 7 * h / 8;
    case kNavLineUp:
        return -(h / 8);
    case kNavLineDown:
        return h / 8;
    default:
        return 0;
    }
}

int Html::Mouse(int kind, Point screen) {
    display->MoveCursor(screen);
    SelectedViewer selected(this);
    Page* page = shownPage();
    if (kind == kMove) {
        if (pressed != nullptr) {
            // Moving off a held button lets it go without acting, since the later release then
            // finds no navigation button.
            if (!pressed->HitTest(screen)) {
                pressed->SetState(kButtonUp);
                pressed = nullptr;
            }
        } else if (page != nullptr) {
            hitPatch(display, page, kMove, screen, &pressed);
        }
        return 0;
    }
    if (kind == kPress) {
        bool found = false;
        // Without a page the search starts at the exit button, so the viewer can still be left.
        for (int i = page != nullptr ? 0 : kNavExit; i < kNavButtons; ++i) {
            Button* b = buttons[i];
            if (b == nullptr || !b->HitTest(screen)) continue;
            if (b->GetState() == kButtonGrey) break;
            b->SetState(kButtonDown);
            pressed = b;
            found = true;
            break;
        }
        if (page != nullptr && !found) hitPatch(display, page, kPress, screen, &pressed);
        return 0;
    }
    if (kind != kRelease) return 0;
    int index = -1;
    // The index stays -1 when nothing is pressed or a page's own control is. Testing pressed keeps
    // a null entry in buttons from matching a null pressed.
    for (int i = 0; i < kNavButtons && pressed != nullptr; ++i)
        if (buttons[i] == pressed) index = i;
    bool scrollButton = index == kNavPageUp || index == kNavPageDown || index == kNavLineUp ||
                        index == kNavLineDown;
    if (page != nullptr && scrollButton) {
        pressed->SetState(kButtonUp);
        pressed = nullptr;
        page->position() += scrollAmount(index);
        displaypage(this, 1, scrollAmount(index), greyed);
        return 0;
    }
    if (index == kNavExit) {
        pressed->SetState(kButtonUp);
        pressed = nullptr;
        return 1;
    }
    if (page != nullptr && index == kNavBack) {
        pressed->SetState(kButtonUp);
        pressed = nullptr;
        // Back first returns to earlier positions in the page, then drops the page. With
        // positionIndex 2 and two pages, two releases step to 1 and 0, and the third shows the
        // page below.
        if (page->positionIndex > 0) {
            --page->positionIndex;
            displaypage(this, 1, 0, greyed);
        } else if (top > 0) {
            dropShownPage();
            displaypage(this, 1, 0, greyed);
        }
        return 0;
    }
    if (page != nullptr) {
        if (Patch* link = hitPatch(display, page, kRelease, screen, &pressed)) followLink(link);
    }
    return 0;
}

void Html::followLink(Patch* patch) {
    // Only an A element carries a link; a form inside one inherits its
    // handler but is no link itself.
    const char* url = linkUrl(patch->link);
    if (url == nullptr) return;
    const char* anchor = static_cast<AnchorObject*>(patch->link->object)->href.anchor;
    // The page holding them may be dropped while the next one loads.
    std::string urlCopy = url;
    std::string anchorCopy = anchor != nullptr ? anchor : "";
    // An empty URL with an anchor is a place in the shown page. A missing anchor is passed on as
    // null, not as an empty name.
    if (!urlCopy.empty()) {
        OpenUrl(nullptr, nullptr, nullptr, urlCopy.c_str(),
                anchor != nullptr ? anchorCopy.c_str() : nullptr);
    } else if (anchor != nullptr) {
        PushAnchor(anchorCopy.c_str());
        displaypage(this, 1, 0, greyed);
    }
}

void Html::Key(int key) {
    if (shownPage() == nullptr) return;
    SelectedViewer selected(this);
    int amount = 0;
    switch (key) {
    case key::Up:
        amount = scrollAmount(kNavLineUp);
        break;
    case key::Down:
        amount = scrollAmount(kNavLineDown);
        break;
    case key::PgUp:
        amount = scrollAmount(kNavPageUp);
        break;
    case key::PgDn:
        amount = scrollAmount(kNavPageDown);
        break;
    default:
        if (focusedField != nullptr) focusedField->NewChar(key);
        if (focusedTextArea != nullptr) {
            int consumed = 0;
            focusedTextArea->NewChar(key, &consumed, 1);
        }
        return;
    }
    // No grey button holds back a key, so the scroll limits are checked here.
    if ((amount < 0 && canScrollUp) || (amount > 0 && canScrollDown)) {
        shownPage()->position() += amount;
        displaypage(this, 1, amount, greyed);
    }
}

int Html::ShowButtons() {
    SelectedViewer selected(this);
    for (int i = 0; i < kNavButtons; ++i) {
        if (buttons[i] != nullptr && !buttons[i]->Show()) {
            message = buttons[i]->error;
            return 0;
        }
    }
    message = nullptr;
    return 1;
}

void Html::Grey(int grey) {
    SelectedViewer selected(this);
    greyed = grey;
    displaypage(this, 1, 0, grey);
    // Comes after the page is drawn, so that the page cannot cover the message.
    if (!grey && messageWaiting_) {
        messageWaiting_ = false;
        drawMessage(frame, message);
    }
}

void Html::forgetPage(Page* page) {
    // erase moves the next entry to i, so i advances only when nothing was removed. Page requests
    // have a null page and stay.
    for (std::size_t i = 0; i < pending.size();) {
        if (pending[i].page == page)
            pending.erase(pending.begin() + static_cast<long>(i));
        else
            ++i;
    }
    haltControls(page);
    // The focused widget is told of the loss, so it must still exist.
    if (pageOwns(page, focusedField) || pageOwns(page, focusedTextArea)) dropFocus();
    if (pageOwns(page, pressed)) pressed = nullptr;
    if (pageOwns(page, hoverLinkPatch)) hoverLinkPatch = nullptr;
}

// The current page is passed over even when it is the oldest. The pages above the freed one move
// down and keep their order.
int Html::dropOldestPage() {
    for (int i = 0; i <= top; ++i) {
        Page* page = pages[i];
        if (page == currentPage) continue;
        forgetPage(page);
        freePage(page);
        for (int j = i; j < top; ++j)
            pages[j] = pages[j + 1];
        pages[top--] = nullptr;
        return 1;
    }
    return 0;
}

void Html::dropShownPage() {
    Page* page = pages[top];
    forgetPage(page);
    // Keys must not reach a field of a page that is no longer shown.
    dropFocus();
    freePage(page);
    pages[top--] = nullptr;
    // The enclosing Select set currentPage to the page just freed, so it is set again.
    currentPage = shownPage();
}

void Html::submitForm(const char* action, const char* data) {
    // A form that does not fit one request would stop the client API's
    // routers for good, so it is refused here.
    if (std::strlen(action) + std::strlen(data) > static_cast<std::size_t>(kMaxFormText)) {
        message = kFormTooLong;
    } else if (!apiState.has(ApiConnected)) {
        message = kFormOffline;
    } else if (pxSubmitForm(action, data) != 0) {
        message = kFormTooLong;
    } else {
        return;
    }
    showMessage();
}

// Greyed, the viewer lies under another screen, which it must not draw over.
void Html::showMessage() {
    // Only a flag is kept, so a second failure while greyed replaces the first one's text.
    if (greyed)
        messageWaiting_ = true;
    else
        drawMessage(frame, message);
}
