/*
 * Brings up the graphics side in a fixed order and takes it down again. StartDisplay starts the
 * mouse and the resource file, then loads the cursor pictures the Display is given, then makes the
 * frames that refer to that Display, and loads the fonts last, filling in the context as it goes.
 * It stops at the first failure without undoing earlier steps. StopDisplay shuts the mouse down
 * and deletes the Display; pictures, frames and fonts stay.
 */
#include "ui/DisplayContext.h"

#include "ui/BitMap.h"
#include "ui/Display.h"
#include "ui/Font.h"
#include "ui/Frame.h"
#include "ui/ImageFile.h"
#include "ui/MouseQueue.h"
#include "ui/ToolkitHooks.h"

#include <iostream>
#include <vector>

DisplayContext* displayContext = nullptr;

namespace {

// Pictures, frames and fonts of the start-up live as long as the program; kept
// here so they stay reachable after the context is gone.
std::vector<const void*>& programLifetime() {
    static auto* objects = new std::vector<const void*>; // never destroyed
    return *objects;
}

// Records the object and hands it back, so it can wrap a `new` in place. Null passes through
// unrecorded for the caller to test.
template <typename T>
T* keep(T* object) {
    if (object != nullptr) programLifetime().push_back(object);
    return object;
}

int fail(const char* text) {
    std::cerr << text << std::endl;
    return -1;
}

} // namespace

DisplayContext::DisplayContext() {
    if (displayContext == nullptr) displayContext = this;
}

// Clears the global only if it points here, so a second context going away leaves the first one
// registered.
DisplayContext::~DisplayContext() {
    if (displayContext == this) displayContext = nullptr;
}

void traceShort(std::ostream& stream, std::int16_t value) {
    stream << value;
}

int StartDisplay(DisplayContext* c, std::int16_t videoMode) {
    if (!MouseQueue::init(::Size(640, 480))) return fail("Mouse initialisation failed");
    if (!preload_images("parlomex.res")) return fail("preload_iamges failed");
    if (std::ostream* trace = toolkitTrace()) {
        traceShort(*trace, videoMode);
        *trace << std::endl;
    }
    BitMap* hand2 = keep(new BitMap("hand2"));
    BitMap* hand1 = keep(new BitMap("hand1"));
    BitMap* wait = keep(new BitMap("waitcurs"));
    BitMap* pointer2 = keep(new BitMap("pointer2"));
    BitMap* pointer1 = keep(new BitMap("pointer1"));
    c->display = new Display(videoMode, "parlomex", Rect(0, 0, 640, 480), pointer1, pointer2, wait,
                             hand1, hand2);
    if (c->display == nullptr || c->display->error != nullptr) {
        std::cerr << "new Display failed" << std::endl;
        if (c->display != nullptr) std::cerr << c->display->error << std::endl;
        return -1;
    }
    c->helpFrame = keep(new Frame(c->display, Rect(102, 120, 495, 270), Point(0, 0)));
    if (c->helpFrame == nullptr || c->helpFrame->error != nullptr)
        return fail("new help frame failed");
    c->aboutFrame = keep(new Frame(c->display, Rect(190, 145, 320, 230), Point(0, 0)));
    if (c->aboutFrame == nullptr || c->aboutFrame->error != nullptr)
        return fail("new about frame failed");
    c->fullFrame = keep(new Frame(c->display, Rect(0, 0, 640, 480), Point(0, 0)));
    if (c->fullFrame == nullptr || c->fullFrame->error != nullptr) return fail("new frame failed");
    c->textCursor = keep(new BitMap("textcurs"));
    if (c->textCursor == nullptr || c->textCursor->error != nullptr)
        return fail("new cursor bitmap failed");
    c->display->SetCursor(0);
    if ((c->normalFont = keep(Font::Load("norm", 255))) == nullptr)
        return fail("load_font 1 failed");
    if ((c->highFont = keep(Font::Load("high", 255))) == nullptr) return fail("load_font 2 failed");
    // The colour is ORed into the pixels when a picture is expanded, so the same glyphs in another
    // colour need a second set of pictures.
    if ((c->hotFont = keep(Font::Load("norm", 249))) == nullptr) return fail("hotfont failed");
    if ((c->iconFont = keep(Font::Load("icon", 255))) == nullptr)
        return fail("clubtype_font failed");
    if ((c->statusFont = keep(Font::Load("stat", 255))) == nullptr)
        return fail("status_font failed");
    if ((c->passwordFont = keep(Font::LoadSingleGlyph("norm", 42))) == nullptr)
        return fail("make_pw_font failed");
    return 0;
}

void StopDisplay(DisplayContext* c) {
    MouseQueue::shutdown();
    if (c == nullptr || c->display == nullptr) return;
    c->display->SetCursor(3);
    delete c->display;
    // A second StopDisplay then returns at the null test instead of deleting the Display twice.
    c->display = nullptr;
}
