/*
 * Shared ground for the UI tests: it resets the platform, starts the toolkit on a headless screen
 * and builds small picture files and palettes. HookGuard and TempDir change state of the whole
 * process, the toolkit's hooks and the current folder, and undo it in their destructors.
 * ScreenTest does the same for the display and its folder through SetUp and TearDown.
 */
#include "UiTestSupport.h"

#include "platform/input/InputHooks.h"
#include "platform/video/VideoBackend.h"
#include "ui/Display.h"
#include "ui/DisplayContext.h"
#include "ui/ImageFile.h"
#include "ui/ImageTable.h"
#include "ui/Keyboard.h"
#include "ui/MouseQueue.h"
#include "ui/ToolkitHooks.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Throws so that control does not go back into the code that reported the fatal error; a test can
// catch it and read the text.
void throwingFatal(const char* text, int) {
    throw FatalCalled(text);
}

std::string currentDir() {
    return std::filesystem::current_path().string();
}

} // namespace

HookGuard::HookGuard() {
    setFatalHook(&throwingFatal);
    setToolkitTrace(&trace_);
}

// Clears the hooks rather than restoring earlier ones, so guards must not be nested.
HookGuard::~HookGuard() {
    setFatalHook(nullptr);
    setToolkitTrace(nullptr);
}

TempDir::TempDir() : previous_(currentDir()) {
    // mkdtemp writes the final name into this array, so it must be writable.
    char pattern[] = "/tmp/ui_test_XXXXXX";
    path_ = mkdtemp(pattern);
    std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
    // Leaves the folder before deleting it. The error code overload keeps a failed removal from
    // throwing out of the destructor.
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    ASSERT_TRUE(writeFile(path_ + "/" + name, bytes));
}

void TempDir::write(const std::string& name, const std::string& text) const {
    write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

void resetPlatform() {
    platform::resetInput();
    platform::setVideoBackend(platform::makeHeadlessBackend());
    platform::resetGraphics();
    MouseQueue::reset();
    resetKeyboard();
    closeImageFile();
}

void ScreenTest::SetUp() {
    resetPlatform();
    previousDir_ = currentDir();
    // Must come before StartDisplay, which opens its files in the current folder.
    std::filesystem::current_path(PARLOMEX_UI_ASSET_DIR);
    context_ = new DisplayContext();
    ASSERT_EQ(StartDisplay(context_), 0);
    table_ = new ImageTable();
    ASSERT_EQ(table_->Load(), 0);
}

void ScreenTest::TearDown() {
    delete table_;
    StopDisplay(context_);
    delete context_;
    closeImageFile();
    std::filesystem::current_path(previousDir_);
}

// Reads the screen itself, so a visible cursor inside the rectangle is counted too. The right and
// bottom edges are exclusive.
int ScreenTest::count(Rect r, int value) {
    int n = 0;
    for (int y = r.y(); y < r.y() + r.h(); ++y)
        for (int x = r.x(); x < r.x() + r.w(); ++x)
            n += platform::pixelAt(x, y) == value;
    return n;
}

void ScreenTest::hideCursor() {
    context_->display->SetCursor(kCursorNone);
}

Canvas solid(int w, int h, std::uint8_t value) {
    return Canvas(w, h, value);
}

// Records simply follow one another, with no header; an empty list gives an empty file.
std::vector<std::uint8_t> resourceFile(const std::vector<PictureRecord>& records) {
    std::vector<std::uint8_t> out;
    for (const PictureRecord& r : records) {
        std::vector<std::uint8_t> b = recordBytes(r);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

std::vector<std::uint8_t> testPalette() {
    std::uint32_t p[256];
    // Greys run from 2 to 61 and repeat every 60 entries: 61 gives 3, or 0x030303. The ends are
    // set after the loop, so 0 and 255 stay the only darkest and brightest colours.
    for (int i = 0; i < 256; ++i)
        p[i] = static_cast<std::uint32_t>((i % 60 + 2) * 0x010101);
    p[0] = 0;
    p[255] = 0x3f3f3f;
    return paletteBytes(p);
}
