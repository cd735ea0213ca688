/*
 * Drives the one graphics screen and draws the mouse cursor in software on top of it. Construction
 * loads the palette, sets the mode, finds the black and white indices and blanks the screen before
 * the cursor is set up; a failing step goes through failed(), which sets `error`. Drawing calls
 * shift their rectangle by full's origin, take the cursor down where needed, draw, and put it back
 * once the graphics status is good. They share cursorKind, cursorRect and saveUnder; cursorRect is
 * in screen coordinates, unlike the rectangles passed in.
 */
#include "ui/Display.h"

#include "platform/video/Graphics.h"
#include "ui/BitMap.h"
#include "ui/ImageFile.h"

#include <cstdio>
#include <cstring>

namespace {

// Holds the palette failure text, the one text formatted at run time.
char displayErrorText[68];

constexpr std::uint32_t kBlackEntry = 0x000000;
constexpr std::uint32_t kWhiteEntry = 0x3f3f3f;

Rect moved(Rect r, Point by) {
    return Rect(Point::plus(r.origin, by), r.size);
}

::Size imageSizeOf(const BitMap* b) {
    return b != nullptr ? b->size : ::Size();
}

} // namespace

int graphicsStatusOk() {
    std::int16_t s = platform::grStatus();
    return s == platform::GROK || s == platform::GRCLIPPED;
}

Display::Display(std::int16_t modeArg, const char* paletteName, Rect fullArg, BitMap* pointerAnd,
                 BitMap* pointerOr, BitMap* wait, BitMap* handAnd, BitMap* handOr)
    : mode(modeArg) {
    palette = load_palette(paletteName);
    if (palette == nullptr) {
        // The text goes into static storage because `error` keeps only a pointer, which is read
        // after the constructor has returned.
        std::snprintf(displayErrorText, sizeof displayErrorText, "unable to load palette %s\n",
                      paletteName);
        {
            failed(displayErrorText);
            return;
        }
    }
    if (!SetMode()) {
        failed(error);
        return;
    }
    platform::VideoConfig config;
    platform::getVideoConfig(&config);
    screenSize = ::Size(config.numxpixels, config.numypixels);
    bitsPerPixel = config.bitsperpixel;
    numColours = config.numcolors;
    full = fullArg;
    std::fprintf(stderr, "width=%d height=%d bperpel=%d numcols=%d\n", screenSize.w, screenSize.h,
                 bitsPerPixel, numColours);
    std::fflush(stderr);
    black = white = -1;
    // A later match overwrites an earlier one, so with black at entries 0 and 16 the index becomes
    // 16. Blank fills with `black`, so this search has to come before it.
    for (int i = 0; i < numColours && i < 256; ++i) {
        if (palette[i] == kBlackEntry) black = i;
        if (palette[i] == kWhiteEntry) white = i;
    }
    if (black < 0 || white < 0) {
        failed("Unable to locate black/white in colour palette");
        return;
    }
    if (!Blank()) {
        failed(error);
        return;
    }
    cursorImages[kCursorPointer][0] = pointerAnd;
    cursorImages[kCursorPointer][1] = pointerOr;
    cursorImages[kCursorWait][0] = wait;
    cursorImages[kCursorWait][1] = nullptr;
    cursorImages[kCursorHand][0] = handAnd;
    cursorImages[kCursorHand][1] = handOr;
    cursorRect = Rect(Point(0, 0), imageSizeOf(pointerAnd));
    cursorKind = kCursorNone;
    // Both pictures are drawn at the same corner, and SetCursor saves only the area of the AND
    // picture; a larger OR picture would leave pixels behind that are never restored.
    if (!(imageSizeOf(pointerAnd) == imageSizeOf(pointerOr))) {
        failed("Pointer cursors different size");
        return;
    }
    if (!(imageSizeOf(handAnd) == imageSizeOf(handOr))) {
        failed("Hand cursors different size");
        return;
    }
    ::Size largest = imageSizeOf(pointerAnd);
    for (const BitMap* b : {pointerOr, wait, handAnd, handOr})
        largest = ::Size::max(largest, imageSizeOf(b));
    // One buffer serves the three cursor kinds, so it is sized for the largest picture. Corners
    // are inclusive: a width of 32 gives a right edge of 31.
    saveUnder = static_cast<std::uint8_t*>(toolkitAlloc(
        static_cast<std::size_t>(platform::imageSize(0, 0, static_cast<std::int16_t>(largest.w - 1),
                                                     static_cast<std::int16_t>(largest.h - 1)))));
    if (saveUnder == nullptr) {
        failed("Unable to allocate cursor save space");
        return;
    }
    SetClip(Rect(0, 0, full.w(), full.h()));
    error = nullptr;
}

// Releases what the constructor obtained and returns to the default mode. The pointers are nulled
// because the destructor still runs on an object whose `error` is set and would otherwise free
// them a second time. `text` must outlive the object, as only its address is kept.
void Display::failed(const char* text) {
    error = text;
    if (palette != nullptr) toolkitFree(palette);
    if (saveUnder != nullptr) toolkitFree(saveUnder);
    palette = nullptr;
    saveUnder = nullptr;
    platform::setVideoMode(platform::kDefaultMode);
}

Display::~Display() {
    platform::setVideoMode(platform::kDefaultMode);
    if (palette != nullptr) toolkitFree(palette);
    if (saveUnder != nullptr) toolkitFree(saveUnder);
}

std::uint8_t Display::colourIndex(int colour) const {
    return static_cast<std::uint8_t>(colour == 0 ? black : white);
}

int Display::SetMode() {
    if (platform::setVideoMode(mode) == 0) {
        error = "Unable to set requested mode";
        return 0;
    }
    return 1;
}

int Display::Blank() {
    // With every entry black the fill below can't be seen, whatever the pixels held before; the
    // real colours come back only once the screen is filled with one index.
    std::int32_t blackPalette[256] = {};
    if (platform::remapAllPalette(blackPalette) == 0) {
        error = "Failed to set all black palette";
        return 0;
    }
    if (platform::setColor(static_cast<std::int16_t>(black)) < 0) {
        error = "Failed to set colour for fill";
        return 0;
    }
    platform::setFillMask(nullptr);
    if (platform::rectangle(platform::GFILLINTERIOR, 0, 0,
                            static_cast<std::int16_t>(screenSize.w - 1),
                            static_cast<std::int16_t>(screenSize.h - 1)) == 0) {
        error = "Failed to fill display with black";
        return 0;
    }
    std::int32_t real[256];
    for (int i = 0; i < 256; ++i)
        real[i] = static_cast<std::int32_t>(palette != nullptr ? palette[i] : 0);
    if (platform::remapAllPalette(real) == 0) {
        error = "Failed to set colour palette";
        return 0;
    }
    return 1;
}

// Remembers the rectangle as passed, before the shift and the cut to `full`, so a caller can hand
// the result back to restore it. With full's origin at x 20 and room enough, a rectangle at x 10
// of width 100 clips to 30 through 129.
Rect Display::SetClip(Rect r) {
    Rect old = clip;
    clip = r;
    Rect region = full.intersect(moved(r, full.origin));
    platform::setClipRgn(region.origin.x, region.origin.y,
                         static_cast<std::int16_t>(region.x() + region.w() - 1),
                         static_cast<std::int16_t>(region.y() + region.h() - 1));
    return old;
}

int Display::PutImage(Rect at, const std::uint8_t* image, std::int16_t action) {
    Rect target = moved(at, full.origin);
    // A cursor in the target area has to come off first: its save-under would otherwise hold the
    // old pixels, and the next cursor move would paint them over the new picture. When no cursor
    // is shown, SetCursor gives kCursorNone and neither call changes anything.
    bool overlap = target.intersects(cursorRect);
    std::int8_t old = kCursorNone;
    if (overlap) old = SetCursor(kCursorNone);
    platform::putImage(target.origin.x, target.origin.y, image, action);
    if (!graphicsStatusOk()) {
        error = "_putimage failed in Display::PutImage";
        return 0;
    }
    if (overlap) SetCursor(old);
    error = nullptr;
    return 1;
}

std::uint8_t* Display::GetImage(Rect r) {
    Rect target = moved(r, full.origin);
    bool overlap = target.intersects(cursorRect);
    auto x2 = static_cast<std::int16_t>(target.x() + target.w() - 1);
    auto y2 = static_cast<std::int16_t>(target.y() + target.h() - 1);
    std::int32_t bytes = platform::imageSize(target.origin.x, target.origin.y, x2, y2);
    auto* buffer = static_cast<std::uint8_t*>(toolkitAlloc(static_cast<std::size_t>(bytes)));
    // The buffer is allocated before the cursor is hidden, so this return has no cursor to put
    // back.
    if (buffer == nullptr) {
        error = "allocate failed in Display::GetImage";
        return nullptr;
    }
    std::int8_t old = kCursorNone;
    if (overlap) old = SetCursor(kCursorNone);
    platform::getImage(target.origin.x, target.origin.y, x2, y2, buffer);
    if (!graphicsStatusOk()) {
        error = "_getimage failed in Display::GetImage";
        toolkitFree(buffer);
        return nullptr;
    }
    if (overlap) SetCursor(old);
    error = nullptr;
    return buffer;
}

int Display::Box(Rect r, int colour) {
    Rect target = moved(r, full.origin);
    bool overlap = target.intersects(cursorRect);
    std::int8_t old = kCursorNone;
    if (overlap) old = SetCursor(kCursorNone);
    platform::setColor(colourIndex(colour));
    platform::rectangle(platform::GFILLINTERIOR, target.origin.x, target.origin.y,
                        static_cast<std::int16_t>(target.x() + target.w() - 1),
                        static_cast<std::int16_t>(target.y() + target.h() - 1));
    if (!graphicsStatusOk()) {
        error = "_rectangle failed in Display::Box";
        return 0;
    }
    if (overlap) SetCursor(old);
    error = nullptr;
    return 1;
}

int Display::PutBox(Rect r, int colour) {
    Rect target = moved(r, full.origin);
    std::int8_t old = SetCursor(kCursorNone);
    platform::setColor(colourIndex(colour));
    platform::rectangle(platform::GBORDER, target.origin.x, target.origin.y,
                        static_cast<std::int16_t>(target.x() + target.w() - 1),
                        static_cast<std::int16_t>(target.y() + target.h() - 1));
    if (!graphicsStatusOk()) {
        error = "_rectangle failed in Display::PutBox";
        return 0;
    }
    SetCursor(old);
    error = nullptr;
    return 1;
}

// Restores the pixels under the old cursor, saves those under the new one and draws it. The
// returned kind lets a caller hide the cursor and bring the same one back later; asking for the
// current kind draws nothing.
std::int8_t Display::SetCursor(std::int8_t kind) {
    if (kind < kCursorPointer || kind > kCursorNone) kind = kCursorNone;
    if (kind == cursorKind) return cursorKind;
    std::int8_t previous = cursorKind;
    // The cursor may lie outside the current clip rectangle, so restoring, saving and drawing work
    // on the whole of `full`.
    platform::setClipRgn(full.origin.x, full.origin.y,
                         static_cast<std::int16_t>(full.x() + full.w() - 1),
                         static_cast<std::int16_t>(full.y() + full.h() - 1));
    // The old cursor must be gone before the area is captured again, or its picture would be saved
    // as background.
    if (cursorKind != kCursorNone && saveUnder != nullptr) {
        platform::putImage(cursorRect.origin.x, cursorRect.origin.y, saveUnder, platform::GPSET);
        cursorKind = kCursorNone;
    }
    cursorKind = kind;
    if (kind >= 0 && kind < kCursorNone && saveUnder != nullptr) {
        BitMap* andImage = cursorImages[kind][0];
        BitMap* orImage = cursorImages[kind][1];
        // The save-under covers the picture of the kind drawn now, so cursors of
        // different sizes leave no trails.
        cursorRect.size = andImage != nullptr ? andImage->size : ::Size();
        platform::getImage(cursorRect.origin.x, cursorRect.origin.y,
                           static_cast<std::int16_t>(cursorRect.x() + cursorRect.w() - 1),
                           static_cast<std::int16_t>(cursorRect.y() + cursorRect.h() - 1),
                           saveUnder);
        // AND comes first, then OR. Where the AND pixel is 0xff and the OR pixel 0, the screen
        // keeps its value (0x5a stays 0x5a); where the AND pixel is 0, the OR pixel takes its
        // place.
        if (andImage != nullptr && andImage->image != nullptr)
            platform::putImage(cursorRect.origin.x, cursorRect.origin.y, andImage->image,
                               platform::GAND);
        if (orImage != nullptr && orImage->image != nullptr)
            platform::putImage(cursorRect.origin.x, cursorRect.origin.y, orImage->image,
                               platform::GOR);
    }
    platform::setClipRgn(clip.origin.x, clip.origin.y,
                         static_cast<std::int16_t>(clip.x() + clip.w() - 1),
                         static_cast<std::int16_t>(clip.y() + clip.h() - 1));
    return previous;
}

int Display::MoveCursor(Point p) {
    Point target = full.clamp(Point::plus(p, full.origin));
    if (target == cursorRect.origin) return 1;
    // SetCursor restores the saved pixels at cursorRect.origin, so the cursor is hidden before the
    // origin changes. A hidden cursor still moves, and appears at the new place when it is next
    // shown.
    std::int8_t old = SetCursor(kCursorNone);
    cursorRect.origin = target;
    SetCursor(old);
    return 1;
}
