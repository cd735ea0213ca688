#pragma once
// The page viewer that the About, Help, News and Welcome screens embed. It
// shows pages in one drawing Frame, drives the hosting screen's six
// navigation buttons, keeps a stack of the last five pages, loads local pages
// from the help folder at once and fetches remote pages and images from the
// service in chunks into cache files. It is a plain object, not a process:
// the hosting screen passes it the pointer and key events it receives.

#include "html/Page.h"
#include "ui/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

class Button;
class Display;
class Frame;

inline constexpr int kMaxPages = 5;

// One requested remote page or image that has not arrived yet.
struct PendingDownload {
    std::string url;
    std::int32_t number; // also the cache file's number
    Page* page;          // the page that asked for an image; null for a page request
    Stripe* stripe;
    Patch* imagePatch; // null for a page request
    std::string anchor;
    bool hasAnchor;
    bool fromCache; // the URL was fetched before in this run
    bool started;   // a chunk was written: the cache file holds this download only
    bool failed;    // a chunk could not be written
};

// 1 while a page download is pending.
extern int pageRequestPending;
// The number of the next new download, from 0 in every run.
extern std::int32_t nextDownloadNumber;

// Texts the viewer keeps in `message` when something fails.
extern const char kChunkOpenFailed[];  // "Error reading file in Html::LoadChunk"
extern const char kChunkWriteFailed[]; // "Error writing file in Html::LoadChunk"
extern const char kPageOffline[];
extern const char kPageAddressTooLong[];
extern const char kPageIncomplete[];
extern const char kFormOffline[];
extern const char kFormTooLong[];

class Html {
public:
    Html(Display* display, Frame* frame, Button** buttons, const char* url,
         const char* localRoot = ".");
    ~Html();
    Html(const Html&) = delete;
    Html& operator=(const Html&) = delete;

    // Kind 1 moved, 2 pressed, 3 released; 1 exactly when the exit button is released.
    int Mouse(int kind, Point screen);
    void Key(int key);
    // 1 when all six drew; else 0 with the failing button's text in `message`.
    int ShowButtons();
    void Grey(int grey);
    // Page requests pass null page, stripe and patch.
    void OpenUrl(Page* page, Stripe* stripe, Patch* imagePatch, const char* url,
                 const char* anchor);
    // With data, appends one chunk to the download's cache file; without, the
    // download is complete. 1 on success.
    int LoadChunk(std::int32_t number, const std::uint8_t* data, std::int32_t length);
    // Whether a download of that number is pending.
    bool waitsFor(std::int32_t number) const;
    // 1 when the shown page has a stripe with that anchor.
    int PushAnchor(const char* name);
    void Select();
    void Release();

    Page* shownPage() const { return top >= 0 ? pages[top] : nullptr; }
    // The oldest page that is not the current one, freed; 1 when there was one.
    int dropOldestPage();
    void submitForm(const char* action, const char* data);
    void gotodocument(const char* path, const char* url, const char* anchor);

    Display* display;
    Frame* frame;
    Button** buttons;
    Button* pressed = nullptr;
    Page* pages[kMaxPages] = {};
    std::int32_t top = -1;
    std::int32_t canScrollUp = 0;
    std::int32_t canScrollDown = 0;
    const char* localRoot;
    std::vector<PendingDownload> pending;
    const char* message = nullptr;
    int greyed = 0;

private:
    int scrollAmount(int button) const;
    void followLink(Patch* patch);
    void dropShownPage();
    // Forgets everything that points into a page about to be freed.
    void forgetPage(Page* page);
    void discardPending();
    void requestFailed(std::int32_t number);
    void finishFailed(const PendingDownload& download);
    void showMessage();

    bool messageWaiting_ = false; // a message came while greyed
};

// Makes a viewer current for the life of the guard, on every path out.
class SelectedViewer {
public:
    explicit SelectedViewer(Html* viewer) : viewer_(viewer) { viewer_->Select(); }
    ~SelectedViewer() { viewer_->Release(); }
    SelectedViewer(const SelectedViewer&) = delete;
    SelectedViewer& operator=(const SelectedViewer&) = delete;

private:
    Html* viewer_;
};

// The chunk handler every viewer installs: 0 when the current viewer took the
// chunk, -1 otherwise.
int htmlChunkArrived(std::int32_t number, const std::uint8_t* data, std::int32_t length);

// "$$%06d.htm" or "$$%06d.img".
std::string cacheFileName(std::int32_t number, bool image);
// Removes the cache files a earlier run left in the current folder.
void removeStaleCacheFiles();

// The URL resolved against the current page, at most 511 characters.
std::string resolveUrl(const char* url, const Page* current);
// Whether the URL begins "file:///" (any case).
bool isLocalUrl(const std::string& url);
// The file a local URL names under the root, or "" when it names none there:
// only "file:///~/..." paths are local pages, and ".." may not leave the root.
std::string localPath(const std::string& url, const char* root);
