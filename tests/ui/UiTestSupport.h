#pragma once
// Shared fixtures of the toolkit tests: a headless screen, the toolkit's own
// resources from this build, pixel probes and a fatal hook that throws.

#include "platform/video/Graphics.h"
#include "tools/mkres/Canvas.h"
#include "tools/mkres/ResourceWriter.h"
#include "ui/Geometry.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

struct DisplayContext;
class ImageTable;

// Thrown by the test fatal hook instead of ending the program.
struct FatalCalled : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Installs the throwing fatal hook and a trace stream for its lifetime.
class HookGuard {
public:
    HookGuard();
    ~HookGuard();
    std::string trace() const { return trace_.str(); }
    void clearTrace() { trace_.str(""); }

private:
    std::ostringstream trace_;
};

// Runs the test in a fresh temporary folder (file fixtures go there).
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    void write(const std::string& name, const std::string& text) const;

private:
    std::string path_;
    std::string previous_;
};

// Headless graphics and input, empty mouse queue, no resource file open.
void resetPlatform();

// A screen started from this build's resources: display context, frames,
// fonts and the loaded image table.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static int pixel(int x, int y) { return platform::pixelAt(x, y); }
    // Number of pixels of the value inside the rectangle.
    static int count(Rect r, int value);
    // Hides the software cursor, so probes see only what widgets drew.
    void hideCursor();

    HookGuard hooks_;
    DisplayContext* context_ = nullptr;
    ImageTable* table_ = nullptr;
    std::string previousDir_;
};

// A packed picture of w x h with every pixel `value`.
Canvas solid(int w, int h, std::uint8_t value);
// Bytes of a resource file holding the records in order.
std::vector<std::uint8_t> resourceFile(const std::vector<PictureRecord>& records);
// A palette with black at 0 and white at 255 and greys elsewhere.
std::vector<std::uint8_t> testPalette();
