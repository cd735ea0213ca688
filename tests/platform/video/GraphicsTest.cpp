/*
 * Draws into an 8-bit framebuffer through the graphics calls and reads it back with pixelAt, on a
 * headless back-end so that no display is needed. Each test starts in a fresh 640x480 mode. Two
 * results are kept apart: the return value says whether a call could run, while grStatus says how
 * it went, so a rectangle cut by the clip region or the screen edge still succeeds but reports
 * GRCLIPPED. Corners are inclusive, and the pixel counts rest on that.
 */
#include "platform/video/Graphics.h"
#include "platform/video/Png.h"
#include "platform/video/VideoBackend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace platform;

namespace {

class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setVideoBackend(makeHeadlessBackend());
        resetGraphics();
        ASSERT_NE(setVideoMode(kMode640x480), 0);
    }
    void TearDown() override { resetGraphics(); }

    // Builds an image block: three 16-bit words for width, height and 8, then one byte a pixel. A
    // 2 by 2 image takes 6 + 4 = 10 bytes.
    static std::vector<std::uint8_t> image(int w, int h, std::uint8_t fill) {
        std::vector<std::uint8_t> b(6 + static_cast<size_t>(w) * h, fill);
        std::int16_t hdr[3] = {static_cast<std::int16_t>(w), static_cast<std::int16_t>(h), 8};
        std::memcpy(b.data(), hdr, 6);
        return b;
    }
    static int count(std::uint8_t value) {
        int n = 0;
        for (int y = 0; y < screenHeight(); ++y)
            for (int x = 0; x < screenWidth(); ++x)
                n += pixelAt(x, y) == value;
        return n;
    }
};

TEST_F(GraphicsTest, ModesGiveTheirSizesAndTextModeHasNoFramebuffer) {
    VideoConfig c;
    getVideoConfig(&c);
    EXPECT_EQ(c.numxpixels, 640);
    EXPECT_EQ(c.numypixels, 480);
    EXPECT_EQ(c.bitsperpixel, 8);
    EXPECT_EQ(c.numcolors, 256);
    ASSERT_NE(setVideoMode(kMode800x600), 0);
    getVideoConfig(&c);
    EXPECT_EQ(c.numxpixels, 800);
    EXPECT_EQ(c.numypixels, 600);
    EXPECT_EQ(setVideoMode(0x13), 0);
    ASSERT_NE(setVideoMode(kDefaultMode), 0);
    EXPECT_EQ(framebuffer(), nullptr);
    EXPECT_EQ(rectangle(GFILLINTERIOR, 0, 0, 1, 1), 0);
    EXPECT_LT(grStatus(), 0);
    // The same mode worked in SetUp, so the 0 below comes from the injected fault alone.
    setGraphicsFault(GraphicsCall::SetMode, true);
    EXPECT_EQ(setVideoMode(kMode640x480), 0);
}

TEST_F(GraphicsTest, RectanglesAndTheirStatus) {
    struct Case {
        const char* what;
        std::int16_t control, x1, y1, x2, y2;
        int painted;
        std::int16_t status;
    };
    // Columns 10 to 19 and rows 10 to 14 fill 10 * 5 = 50 pixels, and their outline has 2 * 10 + 2
    // * 5 - 4 = 26, with the corners counted once. At the screen edge columns 630 to 639 and rows
    // 470 to 479 remain, 10 * 10 = 100.
    const Case cases[] = {
        {"fill inside", GFILLINTERIOR, 10, 10, 19, 14, 50, GROK},
        {"outline", GBORDER, 10, 10, 19, 14, 26, GROK},
        {"single pixel", GFILLINTERIOR, 5, 5, 5, 5, 1, GROK},
        {"zero width draws nothing", GFILLINTERIOR, 10, 10, 9, 20, 0, GROK},
        {"swapped rows draw nothing", GBORDER, 10, 20, 19, 10, 0, GROK},
        {"partly off screen", GFILLINTERIOR, 630, 470, 649, 489, 100, GRCLIPPED},
        {"wholly off screen", GFILLINTERIOR, 700, 10, 710, 20, 0, GRCLIPPED},
    };
    for (const Case& c : cases) {
        // Clears the last case's pixels, or count(7) would add them up.
        resetGraphics();
        setVideoMode(kMode640x480);
        setColor(7);
        EXPECT_NE(rectangle(c.control, c.x1, c.y1, c.x2, c.y2), 0) << c.what;
        EXPECT_EQ(grStatus(), c.status) << c.what;
        EXPECT_EQ(count(7), c.painted) << c.what;
    }
}

TEST_F(GraphicsTest, ClipRegionCutsDrawingAndAnEmptyOneDrawsNothing) {
    setColor(9);
    setClipRgn(10, 10, 14, 14);
    rectangle(GFILLINTERIOR, 0, 0, 100, 100);
    EXPECT_EQ(grStatus(), GRCLIPPED);
    EXPECT_EQ(count(9), 25);
    EXPECT_EQ(pixelAt(9, 10), 0);
    EXPECT_EQ(pixelAt(14, 14), 9);
    // The right edge lies left of the left edge, so no pixel is inside. Drawing still returns
    // success and reports clipping.
    setClipRgn(50, 50, 49, 60); // empty
    setColor(3);
    EXPECT_NE(rectangle(GFILLINTERIOR, 0, 0, 639, 479), 0);
    EXPECT_EQ(grStatus(), GRCLIPPED);
    auto img = image(4, 4, 5);
    putImage(50, 50, img.data(), GPSET);
    EXPECT_EQ(grStatus(), GRCLIPPED);
    EXPECT_EQ(count(3) + count(5), 0);
}

TEST_F(GraphicsTest, PutImageActions) {
    struct Case {
        std::int16_t action;
        std::uint8_t before, source, after;
    };
    // For example 0x0c | 0x03 = 0x0f and 0x0c & 0x06 = 0x04, and GPRESET stores the inverted
    // source, so 0x0f gives 0xf0.
    const Case cases[] = {{GOR, 0x0c, 0x03, 0x0f},   {GAND, 0x0c, 0x06, 0x04},
                          {GPSET, 0x0c, 0x03, 0x03}, {GXOR, 0xff, 0xff, 0x00},
                          {GXOR, 0x0f, 0xff, 0xf0},  {GPRESET, 0, 0x0f, 0xf0}};
    for (const Case& c : cases) {
        setColor(c.before);
        rectangle(GFILLINTERIOR, 0, 0, 3, 3);
        auto img = image(2, 2, c.source);
        putImage(1, 1, img.data(), c.action);
        EXPECT_EQ(grStatus(), GROK);
        EXPECT_EQ(pixelAt(1, 1), c.after) << "action " << c.action;
        EXPECT_EQ(pixelAt(2, 2), c.after);
        EXPECT_EQ(pixelAt(3, 3), c.before);
    }
    auto empty = image(0, 5, 1);
    putImage(0, 0, empty.data(), GPSET);
    EXPECT_EQ(grStatus(), GROK);
    auto bad = image(2, 2, 1);
    // Overwrites the width, the first word of the header; a negative size is an error where the
    // zero width above is not.
    std::int16_t neg = -2;
    std::memcpy(bad.data(), &neg, 2);
    putImage(0, 0, bad.data(), GPSET);
    EXPECT_LT(grStatus(), 0);
    putImage(0, 0, nullptr, GPSET);
    EXPECT_LT(grStatus(), 0);
}

TEST_F(GraphicsTest, GetImageIgnoresClipAndReadsOffScreenAsZero) {
    setColor(4);
    rectangle(GFILLINTERIOR, 0, 0, 1, 1);
    setClipRgn(100, 100, 101, 101);
    EXPECT_EQ(imageSize(-1, -1, 1, 1), 6 + 9);
    EXPECT_EQ(imageSize(5, 5, 4, 9), 6);
    std::vector<std::uint8_t> buf(static_cast<size_t>(imageSize(-1, -1, 1, 1)));
    getImage(-1, -1, 1, 1, buf.data());
    EXPECT_EQ(grStatus(), GRCLIPPED);
    std::int16_t hdr[3];
    std::memcpy(hdr, buf.data(), 6);
    EXPECT_EQ(hdr[0], 3);
    EXPECT_EQ(hdr[1], 3);
    // Row -1 and column -1 lie off the screen and read as 0, which leaves the painted 2 by 2
    // square in the lower right of the 3 by 3 block.
    const std::uint8_t expect[9] = {0, 0, 0, 0, 4, 4, 0, 4, 4};
    EXPECT_EQ(0, std::memcmp(buf.data() + 6, expect, 9));
    getImage(0, 0, 1, 1, buf.data());
    EXPECT_EQ(grStatus(), GROK);
}

TEST_F(GraphicsTest, PaletteAndColourChecks) {
    std::int32_t pal[256];
    for (int i = 0; i < 256; ++i)
        pal[i] = i & 63;
    EXPECT_NE(remapAllPalette(pal), 0);
    EXPECT_EQ(palette()[5], 5u);
    EXPECT_EQ(setColor(256), -1);
    EXPECT_EQ(setColor(-1), -1);
    setColor(12);
    EXPECT_EQ(setColor(13), 12);
    setGraphicsFault(GraphicsCall::RemapPalette, true);
    EXPECT_EQ(remapAllPalette(pal), 0);
}

TEST_F(GraphicsTest, ScreenshotIsIndexedWithTheWidenedPalette) {
    std::int32_t pal[256] = {};
    // Red is in the low byte, green in the next and blue in the third, six bits each. Widening to
    // eight bits turns 63 into 255, 32 into 130 and 1 into 4.
    pal[1] = 63 | (32 << 8) | (1 << 16);
    remapAllPalette(pal);
    setColor(1);
    rectangle(GFILLINTERIOR, 3, 4, 3, 4);
    const char* path = "graphics_test_shot.png";
    ASSERT_TRUE(saveScreenshot(path));
    IndexedImage img;
    ASSERT_TRUE(readIndexedPng(path, img));
    EXPECT_EQ(img.width, 640);
    EXPECT_EQ(img.height, 480);
    EXPECT_EQ(img.pixels[4 * 640 + 3], 1);
    EXPECT_EQ(img.pixels[0], 0);
    EXPECT_EQ(img.palette[1], 255u | (130u << 8) | (4u << 16));
    std::remove(path);
    EXPECT_FALSE(readIndexedPng("no_such_file.png", img));
}

} // namespace
