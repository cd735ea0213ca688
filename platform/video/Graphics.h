#pragma once
// The graphics calls the toolkit draws with, over one 8-bit framebuffer and a
// palette of 256 six-bit colours. Modes: 0x101 (640x480), 0x103 (800x600) and
// -1 (text: no framebuffer). Every call sets the status that grStatus reports.
//
// Rules the toolkit relies on:
// - an empty clip region (right left of left, or bottom above top) draws nothing;
// - rectangles with swapped corners draw nothing and succeed;
// - output that is partly or wholly clipped reports GRCLIPPED, never an error;
// - getImage reads the screen regardless of the clip region; off-screen pixels
//   read as 0.

#include <cstdint>

namespace platform {

inline constexpr std::int16_t kDefaultMode = -1;
inline constexpr std::int16_t kMode640x480 = 0x101;
inline constexpr std::int16_t kMode800x600 = 0x103;

// rectangle control
inline constexpr std::int16_t GBORDER = 2;
inline constexpr std::int16_t GFILLINTERIOR = 3;

// putImage actions
inline constexpr std::int16_t GOR = 0;
inline constexpr std::int16_t GAND = 1;
inline constexpr std::int16_t GPRESET = 2;
inline constexpr std::int16_t GPSET = 3;
inline constexpr std::int16_t GXOR = 4;

// grStatus values
inline constexpr std::int16_t GROK = 0;
inline constexpr std::int16_t GRCLIPPED = 2;
inline constexpr std::int16_t GRERROR = -1;
inline constexpr std::int16_t GRNOTGRAPHICS = -2;
inline constexpr std::int16_t GRINVALIDPARAMETER = -3;

// The third word of an image header; nothing reads it.
inline constexpr std::int16_t kImageHeaderTag = 8;

struct VideoConfig {
    std::int16_t numxpixels = 0;
    std::int16_t numypixels = 0;
    std::int16_t bitsperpixel = 0;
    std::int16_t numcolors = 0;
    std::int16_t mode = kDefaultMode;
};

// Non-zero on success. A graphics mode clears the screen to 0, resets the
// clip region to the whole screen and shows the window of the back-end.
std::int16_t setVideoMode(std::int16_t mode);
void getVideoConfig(VideoConfig* config);
// 256 entries of red | green << 8 | blue << 16, each 0-63. Non-zero on success.
std::int16_t remapAllPalette(const std::int32_t* colours);
// The previous colour, or -1 when the index is outside 0-255 or no graphics mode is set.
std::int16_t setColor(std::int16_t colour);
// Only the solid fill (null) is supported; any mask fills solid.
void setFillMask(const unsigned char* mask);
// Non-zero on success (drawing nothing counts as success).
std::int16_t rectangle(std::int16_t control, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                       std::int16_t y2);
// Inclusive corners, cut to the screen.
void setClipRgn(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
// 6 + w * h with w = x2 - x1 + 1 and h = y2 - y1 + 1, each at least 0.
std::int32_t imageSize(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void getImage(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, void* image);
void putImage(std::int16_t x, std::int16_t y, const void* image, std::int16_t action);
std::int16_t grStatus();

// --- beyond the library: what the back-ends and tests see ---

// The framebuffer, width * height bytes, row by row; null in text mode.
const std::uint8_t* framebuffer();
int screenWidth();
int screenHeight();
std::int16_t currentMode();
// The 256 palette entries as last loaded (six-bit components, red in the low byte).
const std::uint32_t* palette();
// The palette index at (x, y); -1 outside the screen or in text mode.
int pixelAt(int x, int y);
// Counts every change of the framebuffer or the palette (presenters redraw on change).
std::uint64_t videoGeneration();

// Writes the framebuffer as an indexed PNG with the current palette. False on failure.
bool saveScreenshot(const char* path);

// Calls that tests can make fail.
enum class GraphicsCall { SetMode, RemapPalette, SetColor, Rectangle, GetImage, PutImage };
void setGraphicsFault(GraphicsCall call, bool fail);
// Back to text mode, no faults, black palette; for tests.
void resetGraphics();

} // namespace platform
