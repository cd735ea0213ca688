/*
 * Keeps a software framebuffer with a palette, a clip region and a status code, and draws
 * rectangles and images into it. All functions share one state object; setVideoMode sizes the
 * pixels and must succeed with a graphics mode before drawing has an effect. Drawing changes only
 * this memory and raises a generation counter, by which a presenter can tell that it has to
 * redraw. Each call that can be made to fail for tests checks its fault flag along with its
 * arguments.
 */
#include "platform/video/Graphics.h"

#include "platform/video/Png.h"
#include "platform/video/VideoBackend.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// The default corners form an empty region. Any region that is not empty lies inside the
// framebuffer, since setVideoMode and setClipRgn cut it to the screen; the drawing code indexes
// pixels on that basis.
struct ClipRegion {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1; // inclusive; empty when x2 < x1 or y2 < y1
    bool empty() const { return x2 < x1 || y2 < y1; }
};

// A width of 0 stands for text mode. pixels holds width * height bytes, row by row.
struct GraphicsState {
    std::int16_t mode = kDefaultMode;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    std::uint32_t palette[256] = {};
    std::int16_t colour = 0;
    ClipRegion clip;
    std::int16_t status = GROK;
    std::uint64_t generation = 0;
    bool faults[6] = {};
};

GraphicsState& state() {
    static GraphicsState s;
    return s;
}

// The enumerator is the index, so faults needs as many elements as GraphicsCall has values.
bool faulty(GraphicsCall call) {
    return state().faults[static_cast<int>(call)];
}

bool graphicsMode() {
    return state().width > 0;
}

// Copies the bytes because an image buffer need not be aligned for 16-bit access. Words are in
// host byte order.
std::int16_t readWord(const void* p, int index) {
    std::int16_t v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(p) + 2 * index, 2);
    return v;
}

void writeWord(void* p, int index, std::int16_t v) {
    std::memcpy(static_cast<std::uint8_t*>(p) + 2 * index, &v, 2);
}

// Fills columns x1..x2 of rows y1..y2 after cutting to the clip region; returns
// whether anything was cut away.
bool fillClipped(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    GraphicsState& s = state();
    const ClipRegion& c = s.clip;
    int cx1 = std::max(x1, c.x1), cy1 = std::max(y1, c.y1);
    int cx2 = std::min(x2, c.x2), cy2 = std::min(y2, c.y2);
    // Compared before the empty check, but a fill with nothing left returns true as well and
    // leaves the generation alone. With a clip of 0..639, columns -5..10 become 0..10 and count as
    // cut.
    bool cut = cx1 != x1 || cy1 != y1 || cx2 != x2 || cy2 != y2;
    if (c.empty() || cx2 < cx1 || cy2 < cy1) return true;
    for (int y = cy1; y <= cy2; ++y)
        std::memset(&s.pixels[static_cast<size_t>(y) * s.width + cx1], colour,
                    static_cast<size_t>(cx2 - cx1 + 1));
    ++s.generation;
    return cut;
}

} // namespace

std::int16_t setVideoMode(std::int16_t mode) {
    GraphicsState& s = state();
    if (faulty(GraphicsCall::SetMode)) {
        s.status = GRERROR;
        return 0;
    }
    int w = 0, h = 0;
    if (mode == kMode640x480) {
        w = 640;
        h = 480;
    } else if (mode == kMode800x600) {
        w = 800;
        h = 600;
    } else if (mode != kDefaultMode) {
        s.status = GRERROR;
        return 0;
    }
    // The back-end is opened before any state changes, so on failure the old mode and picture stay
    // and only the status differs.
    if (w > 0 && !videoBackend().open(w, h)) {
        s.status = GRERROR;
        return 0;
    }
    if (w == 0 && graphicsMode()) videoBackend().hide();
    s.mode = mode;
    s.width = w;
    s.height = h;
    // For text mode this leaves no pixels, and the region below becomes 0..-1, which is empty. The
    // palette is not touched by a mode change.
    s.pixels.assign(static_cast<size_t>(w) * h, 0);
    s.clip = ClipRegion{0, 0, w - 1, h - 1};
    s.colour = 0;
    s.status = GROK;
    ++s.generation;
    // Non-zero in each mode: 25 for text, 480 / 16 = 30 and 600 / 16 = 37.
    return static_cast<std::int16_t>(w == 0 ? 25 : h / 16);
}

void getVideoConfig(VideoConfig* config) {
    if (config == nullptr) return;
    const GraphicsState& s = state();
    config->numxpixels = static_cast<std::int16_t>(s.width);
    config->numypixels = static_cast<std::int16_t>(s.height);
    config->bitsperpixel = static_cast<std::int16_t>(graphicsMode() ? 8 : 0);
    config->numcolors = static_cast<std::int16_t>(graphicsMode() ? 256 : 0);
    config->mode = s.mode;
}

std::int16_t remapAllPalette(const std::int32_t* colours) {
    GraphicsState& s = state();
    if (colours == nullptr || !graphicsMode() || faulty(GraphicsCall::RemapPalette)) {
        s.status = GRERROR;
        return 0;
    }
    // The mask keeps the low six bits of each component and drops the top byte: 0xff4020 becomes
    // 0x3f0020.
    for (int i = 0; i < 256; ++i)
        s.palette[i] = static_cast<std::uint32_t>(colours[i]) & 0x3f3f3f;
    // The pixels are the same, but they now show in other colours.
    ++s.generation;
    s.status = GROK;
    return 1;
}

std::int16_t setColor(std::int16_t colour) {
    GraphicsState& s = state();
    if (!graphicsMode() || colour < 0 || colour > 255 || faulty(GraphicsCall::SetColor)) {
        s.status = GRINVALIDPARAMETER;
        return -1;
    }
    // Handing back the old index lets a caller restore it after drawing.
    std::int16_t old = s.colour;
    s.colour = colour;
    s.status = GROK;
    return old;
}

void setFillMask(const unsigned char*) {
    state().status = GROK;
}

std::int16_t rectangle(std::int16_t control, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                       std::int16_t y2) {
    GraphicsState& s = state();
    if (!graphicsMode()) {
        s.status = GRNOTGRAPHICS;
        return 0;
    }
    if ((control != GBORDER && control != GFILLINTERIOR) || faulty(GraphicsCall::Rectangle)) {
        s.status = GRINVALIDPARAMETER;
        return 0;
    }
    s.status = GROK;
    // Has to come before the border case, which would otherwise draw lines for swapped corners.
    if (x2 < x1 || y2 < y1) return 1;
    auto colour = static_cast<std::uint8_t>(s.colour);
    bool cut;
    if (control == GFILLINTERIOR) {
        cut = fillClipped(x1, y1, x2, y2, colour);
    } else {
        // The border is four fills one pixel thick. The corners are painted twice, which does no
        // harm as a fill overwrites. The |= evaluates every side even after one was cut.
        cut = fillClipped(x1, y1, x2, y1, colour);
        cut |= fillClipped(x1, y2, x2, y2, colour);
        cut |= fillClipped(x1, y1, x1, y2, colour);
        cut |= fillClipped(x2, y1, x2, y2, colour);
    }
    if (cut) s.status = GRCLIPPED;
    return 1;
}

void setClipRgn(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    GraphicsState& s = state();
    // Corners off the screen can leave the region empty: at a width of 640, columns 600..700
    // become 600..639, while 700..800 become 700..639 and nothing is drawn. In text mode the
    // result is always empty.
    s.clip.x1 = std::max<int>(x1, 0);
    s.clip.y1 = std::max<int>(y1, 0);
    s.clip.x2 = std::min<int>(x2, s.width - 1);
    s.clip.y2 = std::min<int>(y2, s.height - 1);
    s.status = GROK;
}

std::int32_t imageSize(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    std::int32_t w = std::max(0, x2 - x1 + 1);
    std::int32_t h = std::max(0, y2 - y1 + 1);
    state().status = GROK;
    // Three 16-bit header words plus one byte per pixel: corners (0,0) and (9,4) need 6 + 10 * 5 =
    // 56 bytes.
    return 6 + w * h;
}

// The caller provides the buffer, with room for what imageSize returns for the same corners. The
// layout is width, height and tag as words, then the rows without padding, as putImage expects.
void getImage(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, void* image) {
    GraphicsState& s = state();
    if (!graphicsMode()) {
        s.status = GRNOTGRAPHICS;
        return;
    }
    if (image == nullptr || faulty(GraphicsCall::GetImage)) {
        s.status = GRINVALIDPARAMETER;
        return;
    }
    int w = std::max(0, x2 - x1 + 1), h = std::max(0, y2 - y1 + 1);
    writeWord(image, 0, static_cast<std::int16_t>(w));
    writeWord(image, 1, static_cast<std::int16_t>(h));
    writeWord(image, 2, kImageHeaderTag);
    auto* out = static_cast<std::uint8_t*>(image) + 6;
    bool cut = false;
    for (int row = 0; row < h; ++row) {
        int y = y1 + row;
        for (int col = 0; col < w; ++col) {
            int x = x1 + col;
            if (x < 0 || y < 0 || x >= s.width || y >= s.height) {
                // Written as 0 rather than skipped, so the buffer holds no stale bytes and the
                // rows keep their full width.
                out[static_cast<size_t>(row) * w + col] = 0;
                cut = true;
            } else {
                out[static_cast<size_t>(row) * w + col] =
                    s.pixels[static_cast<size_t>(y) * s.width + x];
            }
        }
    }
    s.status = cut ? GRCLIPPED : GROK;
}

void putImage(std::int16_t x, std::int16_t y, const void* image, std::int16_t action) {
    GraphicsState& s = state();
    if (!graphicsMode()) {
        s.status = GRNOTGRAPHICS;
        return;
    }
    // The range check on action is what lets the default case below stand for GXOR.
    if (image == nullptr || faulty(GraphicsCall::PutImage) || action < GOR || action > GXOR) {
        s.status = GRINVALIDPARAMETER;
        return;
    }
    // The size comes from the image itself, so the buffer must really hold 6 + w * h bytes.
    int w = readWord(image, 0), h = readWord(image, 1);
    if (w < 0 || h < 0) {
        s.status = GRINVALIDPARAMETER;
        return;
    }
    const auto* in = static_cast<const std::uint8_t*>(image) + 6;
    const ClipRegion& c = s.clip;
    bool cut = false;
    for (int row = 0; row < h; ++row) {
        int py = y + row;
        for (int col = 0; col < w; ++col) {
            int px = x + col;
            // This test also keeps the index below within pixels, because the clip region never
            // reaches past the screen.
            if (c.empty() || px < c.x1 || px > c.x2 || py < c.y1 || py > c.y2) {
                cut = true;
                continue;
            }
            std::uint8_t v = in[static_cast<size_t>(row) * w + col];
            std::uint8_t& d = s.pixels[static_cast<size_t>(py) * s.width + px];
            switch (action) {
            case GOR:
                d |= v;
                break;
            case GAND:
                d &= v;
                break;
            case GPRESET:
                // Stores the inverted source whatever was there before: 0x0f gives 0xf0. The cast
                // is needed because ~ works on int.
                d = static_cast<std::uint8_t>(~v);
                break;
            case GPSET:
                d = v;
                break;
            default:
                d ^= v;
                break;
            }
        }
    }
    // Also counts when every pixel was clipped, which costs a redraw at most.
    if (w > 0 && h > 0) ++s.generation;
    s.status = cut ? GRCLIPPED : GROK;
}

std::int16_t grStatus() {
    return state().status;
}

// The pointer holds only until the next setVideoMode or resetGraphics, which replace the pixels.
const std::uint8_t* framebuffer() {
    return graphicsMode() ? state().pixels.data() : nullptr;
}
int screenWidth() {
    return state().width;
}
int screenHeight() {
    return state().height;
}
std::int16_t currentMode() {
    return state().mode;
}
const std::uint32_t* palette() {
    return state().palette;
}

int pixelAt(int x, int y) {
    const GraphicsState& s = state();
    // In text mode width is 0, so every position fails this test and gives -1.
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return -1;
    return s.pixels[static_cast<size_t>(y) * s.width + x];
}

std::uint64_t videoGeneration() {
    return state().generation;
}

// Reports failure through the result alone; grStatus keeps its earlier value.
bool saveScreenshot(const char* path) {
    const GraphicsState& s = state();
    if (path == nullptr || !graphicsMode()) return false;
    return writeIndexedPng(path, s.width, s.height, s.pixels.data(), s.palette);
}

// A fault stays until it is switched off here or resetGraphics clears them all.
void setGraphicsFault(GraphicsCall call, bool fail) {
    state().faults[static_cast<int>(call)] = fail;
}

void resetGraphics() {
    GraphicsState& s = state();
    // Assigning in place keeps references to the state valid. The generation starts again from 0.
    s = GraphicsState{};
}

} // namespace platform
