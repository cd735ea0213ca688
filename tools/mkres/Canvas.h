/*
 * Holds a picture as one palette index per pixel and offers the clipped drawing steps the art is
 * built from. Filling, framing and copying all end in set, which ignores points outside the
 * picture, so shapes may overlap the border.
 */
#pragma once
// An 8-bit picture being drawn: palette indices, row by row.

#include <cstddef>
#include <cstdint>
#include <vector>

// The pixel at (x, y) is at y * width + x, so width and height must stay in step with the size of
// pixels.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    Canvas() = default;
    Canvas(int w, int h, std::uint8_t fill)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}

    void set(int x, int y, std::uint8_t v) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[static_cast<std::size_t>(y) * width + x] = v;
    }
    // Outside the picture this gives 0, which is also a valid index.
    std::uint8_t get(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height
                   ? pixels[static_cast<std::size_t>(y) * width + x]
                   : 0;
    }
    void fill(int x, int y, int w, int h, std::uint8_t v) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                set(i, j, v);
    }
    void frame(int x, int y, int w, int h, std::uint8_t v) {
        fill(x, y, w, 1, v);
        fill(x, y + h - 1, w, 1, v);
        fill(x, y, 1, h, v);
        fill(x + w - 1, y, 1, h, v);
    }
    // Copies `src` with its top-left at (x, y); pixels equal to `transparent` are skipped.
    void blit(const Canvas& src, int x, int y, int transparent = -1) {
        for (int j = 0; j < src.height; ++j)
            for (int i = 0; i < src.width; ++i) {
                std::uint8_t v = src.get(i, j);
                // The default of -1 equals no 8-bit value, so everything is copied.
                if (v != transparent) set(x + i, y + j, v);
            }
    }
};
