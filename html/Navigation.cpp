// Opening pages and images: local ones at once, remote ones in chunks through
// the client API into cache files; the page stack and the anchor history.

#include "html/Drawing.h"
#include "html/Element.h"
#include "html/Forms.h"
#include "html/Html.h"
#include "platform/dos/DosFiles.h"
#include "service/ApiState.h"
#include "service/Chunks.h"
#include "ui/BitMap.h"
#include "ui/Display.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

int pageRequestPending = 0;
std::int32_t nextDownloadNumber = 0;

const char kChunkOpenFailed[] = "Error reading file in Html::LoadChunk";
const char kChunkWriteFailed[] = "Error writing file in Html::LoadChunk";
const char kPageOffline[] = "Not connected: the page cannot be fetched";
const char kPageAddressTooLong[] = "The page address is too long to send";
const char kPageIncomplete[] = "Part of the page was lost: it is not shown";
const char kFormOffline[] = "Not connected: the form was not sent";
const char kFormTooLong[] = "The form is too long to send";

namespace {

// Downloads some of whose chunks came while no viewer waited for them (another
// viewer was current): their cache files lack those chunks.
std::set<std::int32_t> lostDownloads;

bool hasImageExtension(const std::string& path) {
    std::size_t dot = path.rfind('.');
    return dot != std::string::npos && compareNoCase(path.c_str() + dot, ".img") == 0;
}

// An image that draws nothing takes the place of one that cannot be loaded.
BitMap* loadedImage(const char* name) {
    auto* image = new BitMap(name);
    if (image == nullptr || image->error != nullptr) image = new BitMap();
    return image;
}

} // namespace

void Html::OpenUrl(Page* page, Stripe* stripe, Patch* imagePatch, const char* url,
                   const char* anchor) {
    if (url == nullptr) return;
    SelectedViewer selected(this);
    std::string resolved = resolveUrl(url, currentPage);
    std::string anchorCopy = anchor != nullptr ? anchor : "";
    bool pageRequest = imagePatch == nullptr;
    if (isLocalUrl(resolved)) {
        std::string path = localPath(resolved, localRoot);
        if (path.empty()) return;
        if (pageRequest) {
            gotodocument(path.c_str(), resolved.c_str(),
                         anchor != nullptr ? anchorCopy.c_str() : nullptr);
            return;
        }
        if (!hasImageExtension(path)) return;
        imagePatch->content = loadedImage(path.substr(0, path.rfind('.')).c_str());
        if (page == shownPage()) drawPatch(page, stripe, imagePatch);
        return;
    }
    for (const PendingDownload& d : pending)
        if (d.url == resolved) return;
    if (pageRequest) discardPending();
    std::int32_t known = findChunk(resolved.c_str());
    if (known >= 0) traceLine(("HTML " + resolved + " local as " + std::to_string(known)).c_str());
    PendingDownload d{};
    d.url = resolved;
    d.number = known >= 0 ? known : nextDownloadNumber++;
    d.page = page;
    d.stripe = stripe;
    d.imagePatch = imagePatch;
    d.anchor = anchorCopy;
    d.hasAnchor = anchor != nullptr;
    d.fromCache = known >= 0;
    pending.push_back(d);
    if (pageRequest) {
        pageRequestPending = 1;
        display->SetCursor(kCursorWait);
    }
    if (known >= 0) {
        traceLine("Before LoadChunk");
        LoadChunk(d.number, nullptr, 0);
    } else {
        traceLine("about to call pxRequestChunk");
        if (pxRequestChunk(resolved.c_str(), d.number) != 0) requestFailed(d.number);
    }
}

void Html::discardPending() {
    pending.clear();
}

// A request that cannot be sent would wait for ever: it is dropped, and for
// a page the viewer says why.
void Html::requestFailed(std::int32_t number) {
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (pending[i].number != number) continue;
        bool pageRequest = pending[i].imagePatch == nullptr;
        pending.erase(pending.begin() + static_cast<long>(i));
        if (!pageRequest) return;
        pageRequestPending = 0;
        display->SetCursor(kCursorPointer);
        message = apiState.has(ApiConnected) ? kPageAddressTooLong : kPageOffline;
        showMessage();
        return;
    }
}

int Html::LoadChunk(std::int32_t number, const std::uint8_t* data, std::int32_t length) {
    std::size_t index = 0;
    while (index < pending.size() && pending[index].number != number)
        ++index;
    if (index == pending.size()) return 0;
    SelectedViewer selected(this);
    PendingDownload& d = pending[index];
    std::string file = cacheFileName(number, d.imagePatch != nullptr);
    // Chunks of it went to no viewer: what is left would make a cut page.
    if (!d.fromCache && lostDownloads.erase(number) != 0) {
        if (!d.failed && d.imagePatch == nullptr) message = kPageIncomplete;
        d.failed = true;
    }
    if (data != nullptr) {
        if (d.failed) return 0;
        // The first chunk empties the file, so it holds this download alone.
        std::FILE* f = platform::openFile(file, d.started ? "ab" : "wb");
        if (f == nullptr) {
            message = kChunkOpenFailed;
            d.failed = true;
            return 0;
        }
        d.started = true;
        std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
        bool written = std::fwrite(data, 1, n, f) == n;
        if (std::fclose(f) != 0) written = false;
        if (!written) {
            message = kChunkWriteFailed;
            d.failed = true;
            return 0;
        }
        message = nullptr;
        return 1;
    }
    traceLine("loadchunk: buf == null");
    // Taken off the list first: showing the page may change the list.
    PendingDownload done = d;
    pending.erase(pending.begin() + static_cast<long>(index));
    if (done.failed) {
        finishFailed(done);
        return 0;
    }
    if (!done.fromCache && !done.started) {
        // An empty download: the file must not keep older bytes.
        if (std::FILE* f = platform::openFile(file, "wb")) std::fclose(f);
    }
    if (done.imagePatch == nullptr) {
        traceLine(("loadchunk: (" + std::to_string(number) + ")").c_str());
        gotodocument(file.c_str(), done.url.c_str(),
                     done.hasAnchor ? done.anchor.c_str() : nullptr);
        pageRequestPending = 0;
        display->SetCursor(kCursorPointer);
    } else {
        Page* previous = currentPage;
        currentPage = done.page;
        traceLine(("loadchunk: tag = (" + std::to_string(number) + ")").c_str());
        std::string name = file.substr(0, file.rfind('.'));
        done.imagePatch->content = new BitMap(name.c_str());
        currentPage = previous;
        // Greyed, the image is drawn with the page when the viewer is uncovered.
        if (done.page == shownPage() && !greyed) drawPatch(done.page, done.stripe, done.imagePatch);
    }
    registerChunk(done.url.c_str(), number);
    return 1;
}

// A download with a chunk that could not be written is neither shown nor
// registered, so the next request fetches it afresh.
void Html::finishFailed(const PendingDownload& done) {
    platform::removeFile(cacheFileName(done.number, done.imagePatch != nullptr));
    if (done.imagePatch == nullptr) {
        pageRequestPending = 0;
        display->SetCursor(kCursorPointer);
        showMessage();
        return;
    }
    Page* previous = currentPage;
    currentPage = done.page;
    done.imagePatch->content = new BitMap();
    currentPage = previous;
}

int htmlChunkArrived(std::int32_t number, const std::uint8_t* data, std::int32_t length) {
    Html* viewer = currentViewer;
    if (viewer == nullptr || !viewer->waitsFor(number)) {
        // It may be another viewer's, which must then not show what is left.
        lostDownloads.insert(number);
        return -1;
    }
    return viewer->LoadChunk(number, data, length) ? 0 : -1;
}

bool Html::waitsFor(std::int32_t number) const {
    for (const PendingDownload& d : pending)
        if (d.number == number) return true;
    return false;
}

void Html::gotodocument(const char* path, const char* url, const char* anchor) {
    traceLine(("gotodocument: path = (" + std::string(path) + ")").c_str());
    // Loading may drop the pages that the URL and anchor came from.
    std::string urlCopy = url;
    std::string anchorCopy = anchor != nullptr ? anchor : "";
    Page* page = Loadpage(path, urlCopy.c_str(), frame);
    if (page == nullptr) return;
    if (top >= kMaxPages - 1) dropOldestPage();
    if (Page* below = shownPage()) haltControls(below);
    // Keys must reach the page now shown only, also when the focus lies on
    // another viewer's page.
    forgetFocus();
    pages[++top] = page;
    currentPage = page;
    if (anchor != nullptr && PushAnchor(anchorCopy.c_str())) {
        page->positions[0] = page->positions[1];
        page->positionIndex = 0;
    }
    // Greyed, the viewer lies under another screen: the page is drawn when
    // it is uncovered.
    if (!greyed) displaypage(this, 1, 0, 0);
}

int Html::PushAnchor(const char* name) {
    Page* page = currentPage;
    if (page == nullptr) return 0;
    for (Stripe* s = page->stripes; s != nullptr; s = s->next) {
        if (s->anchor == nullptr || std::strcmp(s->anchor, name) != 0) continue;
        if (page->positionIndex == kPositions - 1) {
            for (int i = 1; i < kPositions; ++i)
                page->positions[i - 1] = page->positions[i];
            --page->positionIndex;
        }
        page->positions[++page->positionIndex] = s->top;
        return 1;
    }
    return 0;
}
