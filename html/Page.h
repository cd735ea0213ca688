#pragma once
// A page: one loaded document with its element tree, its layout in stripes of
// patches and every object built for it, all taken from the page's own arena,
// so that a page is freed as a whole when it leaves the viewer's stack. While
// a viewer operation runs, the toolkit's allocation hooks point at the arena
// of the current page and toolkit frees are ignored.

#include "ui/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Button;
class Display;
class Font;
class Frame;
class Html;
class ScrollBox;
struct Element;
struct Patch;

// Click handler of a patch: event 1 move, 2 press, 3 release, at a screen
// point. A nonzero result stops the hit test (links, on release). A handler
// may store a button in *pressed for the viewer to track.
using ClickHandler = int (*)(Display* display, Patch* patch, int event, Point screen,
                             Button** pressed);

inline constexpr std::int32_t kAlignStripeLeft = 2;
inline constexpr std::int32_t kAlignStripeCentre = 6;

struct LayoutState {
    std::int32_t leftMargin;
    std::int32_t listCounter;
    std::int32_t indent;
    std::int32_t alignment;
    Font* font;
    Element* link; // the enclosing A with an href, or the enclosing FORM
    Element* form; // the enclosing FORM, whatever lies between
    ClickHandler click;
};

// A horizontal band of the page; coordinates are page pixels.
struct Stripe {
    std::int32_t top;
    std::int32_t height;
    std::int32_t used; // where the next patch goes
    std::int32_t alignment;
    const char* anchor; // an anchor that begins in this stripe
    Patch* patches;
    Stripe* next;
};

// A rectangle given to one element: a run of words, a list marker, an image,
// a rule or a form control. Pages hold thousands, so it is kept small: a
// selection list's arrows live in its element's object, and the click
// handler is kept as its number (patchClick, setPatchClick).
struct Patch {
    std::int32_t x;
    std::int32_t width;
    std::int16_t height; // sizes are capped at 32767 (images) or far below
    std::int16_t length; // characters of a text patch, under 255
    std::uint8_t click;
    Element* element;
    Element* link;
    void* content; // the text, the image, or the control's widget
    Font* font;    // of a text patch
    Patch* next;
};
static_assert(sizeof(Patch) == 56);

struct ArenaBlock {
    ArenaBlock* next;
    std::int32_t used;
    std::int32_t capacity;
    // The data follow, 64-bit aligned.
    unsigned char* data() { return reinterpret_cast<unsigned char*>(this + 1); }
};
static_assert(sizeof(ArenaBlock) % 8 == 0);

inline constexpr std::int32_t kArenaBlockBytes = 8192;
inline constexpr std::size_t kArenaLargest = 2048; // larger requests get a block of their own
inline constexpr std::size_t kArenaAlignment = 8;

// Widgets whose destructors must run when the page goes: list boxes keep
// their lines on the ordinary heap.
struct PageFinaliser {
    PageFinaliser* next;
    ScrollBox* box;
};

inline constexpr int kPositions = 5;

struct Page {
    Element* root = nullptr;
    Frame* frame = nullptr;
    LayoutState state{};
    std::int32_t viewWidth = 0;
    Stripe* currentStripe = nullptr;
    // The current stripe's last patch: only the stripe being filled needs
    // one, and pages hold thousands of stripes.
    Patch* lastPatch = nullptr;
    Stripe* stripes = nullptr;
    Stripe** stripeTail = &stripes;
    ArenaBlock* blocks = nullptr; // newest normal block first
    std::int32_t positions[kPositions] = {};
    std::int32_t positionIndex = 0;
    std::string url; // the base of relative URLs
    PageFinaliser* finalisers = nullptr;
    // Controls the last drawing showed; halted before the next, so that a
    // control scrolled out of view never draws itself.
    std::vector<Patch*> shownControls;

    std::int32_t& position() { return positions[positionIndex]; }
};

extern Html* currentViewer;
extern Page* currentPage;
extern int selectDepth;

// The toolkit's allocation hooks while a viewer is selected.
void* arenaAlloc(std::size_t bytes);
void arenaFree(void* block);
ArenaBlock* arenaNewBlock();
// Grows or shrinks the newest allocation of the current page in place; false
// when the block is not the newest or has no room.
bool arenaExtend(void* block, std::size_t oldBytes, std::size_t newBytes);
// Whether the memory lies in one of the page's blocks.
bool pageOwns(const Page* page, const void* memory);
// Bytes of all the page's blocks, headers included.
std::size_t arenaBytes(const Page* page);
// A NUL-terminated copy of n bytes from the toolkit allocator.
char* copyText(const char* text, std::size_t n);

// Where arena blocks come from (zero-filled); tests replace it to run out of memory.
using ArenaBlockSource = void* (*)(std::size_t bytes);
void setArenaBlockSource(ArenaBlockSource source);

void freePage(Page* page);
// Drops the oldest page of the current viewer other than the current page;
// 1 when one was dropped.
int dropOldestPage();

// A new empty page (not current); null when no memory.
Page* newPage(const char* url, Frame* frame);
// Parses the bytes into the current page and lays it out against the frame.
void buildPage(Page* page, const std::vector<std::uint8_t>& bytes);
// Loads, parses and lays out a page file; null when it cannot be read.
Page* Loadpage(const char* path, const char* url, Frame* frame);
